# Sourced by the scripts: installs the Debian packages the project needs, then configures and builds.

# The one list of the Debian packages the project needs. The apt-get lines of README.md and docs/
# are made from these lists (each names its lists in a comment before it, and the test
# Docs.AptLinesComeFromTheOneList holds them to it), so a package is added here and nowhere else.

# To build the CUPS driver: the compiler and CMake (pkg-config finds the libraries below); libc6-dev
# has iconv; libcups2-dev is libcups and cups-config; cups-ppdc compiles the PPDs; libpng-dev and
# libjpeg-dev decode PNG and JPEG images; libqpdf-dev reads a PDF's page sizes; the receipt renderer
# draws QR codes with libqrencode, barcodes with libzint, and takes its fonts from xfonts-terminus
# and xfonts-base through FreeType at build time.
BUILD_PACKAGES=(cmake g++ make pkg-config libc6-dev libcups2-dev cups-ppdc libpng-dev libjpeg-dev libqpdf-dev libqrencode-dev libzint-dev libfreetype-dev xfonts-terminus xfonts-base)
# To build the printer application: PAPPL, avahi-client (asked whether avahi-daemon runs) and PAM
# (passwords).
APP_PACKAGES=(libpappl-dev libavahi-client-dev libpam0g-dev)
# To run the driver under a real scheduler: cups brings cups-driverd (lpinfo -m), cups-filters
# renders PDF and images as raster and brings the serial backend.
CUPS_PACKAGES=(cups-daemon cups-client cups cups-filters)
# To make the Debian packages (cpack -G DEB): dpkg-shlibdeps finds their dependencies, with file.
DEB_PACKAGES=(dpkg-dev file)
# Everything the build, the demo and the end-to-end tests need.
PACKAGES=("${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${CUPS_PACKAGES[@]}" "${DEB_PACKAGES[@]}")
# To build the tests: GoogleTest (a default configure builds them; -DBUILD_TESTING=OFF leaves them out).
TEST_BUILD_PACKAGES=(libgtest-dev)
# To run the printer side's tests: zbar-tools reads the codes of the rendered receipts back and
# tesseract-ocr their text.
PRINTER_TEST_PACKAGES=(zbar-tools tesseract-ocr)
# To run all the tests: those, and valgrind, clang with its sanitizer and libFuzzer runtimes,
# lintian, man, ipptool, Chromium and curl (the printer application's web page), qrencode (QR codes
# drawn into receipts and read back from the printed dots), iproute2 (the veth pairs of the tests'
# own LAN).
TEST_PACKAGES=("${TEST_BUILD_PACKAGES[@]}" "${PRINTER_TEST_PACKAGES[@]}" valgrind clang libclang-rt-14-dev lintian man-db cups-ipp-utils chromium curl qrencode iproute2)
# To benchmark: callgrind, wall times, peak memory, write calls; the grey dither's study reads its
# codes and text back as the printer side's tests do and draws its text in DejaVu Sans; ipptool
# drives the app under load.
BENCH_PACKAGES=("${PRINTER_TEST_PACKAGES[@]}" valgrind hyperfine time strace fonts-dejavu-core cups-ipp-utils)
# To check the documented installs on a clean Debian 12 root (scripts/check-install).
CHECK_INSTALL_PACKAGES=(debootstrap)

# Prints the apt-get line that installs the named lists (apt_line BUILD_PACKAGES CUPS_PACKAGES), as
# the documents write it.
apt_line() {
  local name line="apt-get install"
  local -a all=()
  for name in "$@"; do
    local -n list=$name
    all+=("${list[@]}")
  done
  for name in "${all[@]}"; do
    if [ $((${#line} + ${#name})) -ge 92 ]; then
      printf '    %s \\\n' "$line"
      line="   "
    fi
    line+=" $name"
  done
  printf '    %s\n' "$line"
}

require_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_project() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" -- --no-print-directory >/dev/null
}
