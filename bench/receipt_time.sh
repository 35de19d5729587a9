#!/usr/bin/env bash
# The sample receipt (examples/receipt.pdf, 100 mm of content) from lp to its last byte at the
# printer, on the queue's default page (pdftovorn reads the document's page sizes first) and on the
# 297 mm page named with the job (nothing read first), side by side under a private scheduler:
# prints the two median times in seconds. Needs root (cupsd runs the filters as lp).
# usage: bench/receipt_time.sh BUILD_DIR RUNS
set -euo pipefail
build=$1 runs=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "the receipt's time needs root, for a private scheduler; skipped" >&2
  echo "n/a n/a"
  exit 0
fi
work=$(mktemp -d /tmp/vorn-bench-cups-XXXXXX)
trap 'scripts/private-scheduler stop "$work" >/dev/null 2>&1; rm -rf "$work"' EXIT
DESTDIR=$work/root cmake --install "$build" >/dev/null
scripts/private-scheduler start "$work" "$work/root" "$build/bin/record-backend" >/dev/null
export CUPS_SERVER=$work/cups.sock
# The recording backend never answers the paper query: without it, the time is the page's alone.
lpadmin -p receipt -E -v "record:$work/out" -m vorn/vorn.ppd -o PaperSensor=NoPaperSensor 2>/dev/null

# Seconds from lp to the record backend's finished file.
one() {
  local start id
  start=$(date +%s%N)
  id=$(lp -d receipt "$@" examples/receipt.pdf | sed 's/.*-\([0-9]*\) .*/\1/')
  until [ -e "$work/out/job-$id.bin" ]; do sleep 0.001; done
  awk -v s="$start" -v e="$(date +%s%N)" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
one >/dev/null && one -o PageSize=80x297mm >/dev/null  # warm up
for _ in $(seq "$runs"); do one >>"$work/default.t"; one -o PageSize=80x297mm >>"$work/named.t"; done
echo "$(median <"$work/default.t") $(median <"$work/named.t")"
