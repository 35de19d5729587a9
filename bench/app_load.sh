#!/usr/bin/env bash
# vorn-printer-app under a stream of text jobs from four clients at once, on one printer (the fake
# network printer): its resident memory after 1,000 jobs and after 4,000, and the median time of a
# Print-Job's answer over the first 500 jobs and over 500 after 3,000. Prints
# "RSS_1000_KIB RSS_4000_KIB FIRST_MS LATER_MS".
# usage: bench/app_load.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/vorn-bench-app-XXXXXX)
name=vorn-bench-app-$$  # PAPPL names its local socket after the program
app= printer=
trap 'kill $app $printer 2>/dev/null || true; wait 2>/dev/null || true; rm -f "/run/$name.sock" "/run/$name.sock.lock"; rm -rf "$work"' EXIT
ln -s "$build/bin/vorn-printer-app" "$work/$name"
mkdir -p "$work/printer" "$work/spool"
echo ok >"$work/printer/paper"
"$build/bin/fake-network-printer" "$work/printer" & printer=$!
until [ -e "$work/printer/port" ]; do sleep 0.05; done
tests=tests/printer_app
port=$(shuf -i 20000-29999 -n 1)
"$work/$name" server -o server-name=localhost -o server-port="$port" -o server-options=no-tls \
  -o spool-directory="$work/spool" -o log-file="$work/app.log" -o log-level=warn & app=$!
uri=ipp://localhost:$port
until ipptool -q "$uri/ipp/system" $tests/system-attributes.test 2>/dev/null; do sleep 0.1; done
ipptool -q -d name=till -d driver=vorn_80mm -d device="socket://127.0.0.1:$(cat "$work/printer/port")" \
  "$uri/ipp/system" $tests/create-printer.test
echo SALE >"$work/sale.txt"

# COUNT jobs from four clients at once, each answer's time in ms on a line of TIMES; then until the
# printer has printed them all.
batch() {
  local clients=()
  for _ in 1 2 3 4; do
    for _ in $(seq $(($1 / 4))); do
      start=$(date +%s%N)
      ipptool -q -f "$work/sale.txt" -d filetype=text/plain "$uri/ipp/print/till" print-job.test
      echo $((($(date +%s%N) - start) / 1000000))
    done >>"$2" &
    clients+=($!)
  done
  wait "${clients[@]}"
  until [[ $(ipptool -tv "$uri/ipp/print/till" get-printer-attributes.test) == \
    *"queued-job-count (integer) = 0"* ]]; do sleep 0.2; done
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status"; }
batch 500 "$work/first"
batch 500 "$work/warm"
rss_1000=$(rss)
batch 2000 "$work/warm"
batch 500 "$work/later"
batch 500 "$work/warm"
echo "$rss_1000 $(rss) $(median "$work/first") $(median "$work/later")"
