#!/usr/bin/env bash
# The configure step with a PAPPL other than 1.3 stops and says why, and builds the CUPS driver alone
# when the printer app is turned off; with this machine's PAPPL 1.3 it goes on.
set -uo pipefail
source_dir=${1:?usage: pappl_version_test.sh SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
real_pc=$(pkg-config --variable=pcfiledir pappl)/pappl.pc
failures=0

configure() {  # VERSION [CMAKE ARGS...]: the configure's output in $scratch/out, its status returned
  local version=$1
  shift
  mkdir -p "$scratch/pc"
  sed "s/^Version: .*/Version: $version/" "$real_pc" >"$scratch/pc/pappl.pc"
  rm -rf "$scratch/build"
  PKG_CONFIG_PATH="$scratch/pc" cmake -S "$source_dir" -B "$scratch/build" -DBUILD_TESTING=OFF "$@" \
    >"$scratch/out" 2>&1
}

for version in 1.4.4 1.3.0 2.0.0; do
  if configure "$version"; then
    echo "PAPPL $version: the configure went on"
    failures=$((failures + 1))
  elif ! tr -s ' \n' ' ' <"$scratch/out" | grep -q "PAPPL $version is found, and vorn-printer-app is made for PAPPL 1.3"; then
    echo "PAPPL $version: the configure stopped without saying why:"
    cat "$scratch/out"
    failures=$((failures + 1))
  fi
done
if ! configure 1.4.4 -DVORN_PRINTER_APP=OFF || ! grep -q "vorn-printer-app is not built" "$scratch/out"; then
  echo "PAPPL 1.4.4 with VORN_PRINTER_APP=OFF: no driver-only configure:"
  cat "$scratch/out"
  failures=$((failures + 1))
fi
if ! configure 1.3.4 || ! grep -q "vorn-printer-app" "$scratch/build/Makefile"; then
  echo "PAPPL 1.3.4: the app is not configured:"
  cat "$scratch/out"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
