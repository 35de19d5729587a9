# Sourced by the scripts: installs the Debian packages the project needs, then configures and builds.

# To build, and to run the driver under a real scheduler (cups brings cups-driverd, for lpinfo -m;
# libc6-dev has iconv; cups-filters renders PDF and images as raster; libpng-dev and libjpeg-dev
# decode PNG and JPEG images; libpappl-dev builds the printer application; the app also asks
# avahi-client whether avahi-daemon runs and PAM for passwords; the receipt renderer draws QR codes
# with libqrencode, barcodes with libzint, and takes its fonts from xfonts-terminus and xfonts-base
# through FreeType at build time).
PACKAGES=(cmake g++ make pkg-config libc6-dev libcups2-dev libpng-dev libjpeg-dev libqpdf-dev libpappl-dev libavahi-client-dev libpam0g-dev cups-daemon cups-client cups-ppdc cups cups-filters dpkg-dev libqrencode-dev libzint-dev libfreetype-dev xfonts-terminus xfonts-base)
# To test: GoogleTest, valgrind, clang with its sanitizer and libFuzzer runtimes, lintian, man,
# ipptool, Chromium and curl (the printer application's web page), qrencode and zbar-tools (QR codes
# drawn into receipts and read back from the printed dots), tesseract-ocr (the rendered receipts'
# text read back), iproute2 (the veth pairs of the tests' own LAN).
TEST_PACKAGES=(libgtest-dev valgrind clang libclang-rt-14-dev lintian man-db cups-ipp-utils chromium curl qrencode zbar-tools tesseract-ocr iproute2)
# To benchmark: callgrind, wall times, peak memory, write calls.
BENCH_PACKAGES=(valgrind hyperfine time strace)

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
