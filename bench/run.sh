#!/usr/bin/env bash
# The benchmarks: texttovorn against CUPS's gziptoany, cat and the reference loop; commandtovorn on a
# maintenance file and on a status command; texttovorn on a printer that never answers its paper
# query; rastertovorn against CUPS's rastertolabel (its DYMO
# model) on the same 1-bit receipt, its dithering rate, memory and bytes on the link; the sample
# receipt's time through a PPD queue on its default page (its length read first) against the 297 mm
# page named with the job; the grey dither's study (bench/dither_study.cpp: its tone against direct
# binary search, the grey codes and text read back, its time a row); vorn-printer-app's memory and
# Print-Job answer as jobs go by. Prints one markdown table and writes it to OUT.
# usage: bench/run.sh BUILD_DIR OUT
set -euo pipefail
build=$1 out=$2
text=$build/bin/texttovorn commands=$build/bin/commandtovorn
reference=$build/bench/reference-loop answering=$build/bench/answering-printer gziptoany=$(cups-config --serverbin)/filter/gziptoany
work=$(mktemp -d /tmp/vorn-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

: >"$work/empty"
while [ "$(stat -c %s "$work/receipt" 2>/dev/null || echo 0)" -lt 4096 ]; do
  cat examples/receipt.txt >>"$work/receipt"
done
truncate -s 4096 "$work/receipt"
yes "Flat white              2   7.00" | head -c $((64 << 20)) >"$work/large" || true
# A UTF-8 receipt, two accented letters or euro signs a line, for the code page conversion.
printf 'Caf\xc3\xa9 cr\xc3\xa8me          2   7,00 \xe2\x82\xac\nCroissant           1   3,20 \xe2\x82\xac\nTOTAL                  10,20 \xe2\x82\xac\n' >"$work/utf8-line"
while [ "$(stat -c %s "$work/utf8" 2>/dev/null || echo 0)" -lt $((8 << 20)) ]; do
  cat "$work/utf8-line" "$work/utf8-line" "$work/utf8-line" "$work/utf8-line" >>"$work/utf8"
done
printf '#CUPS-COMMAND\nAutoConfigure\nClean\nPrintSelfTestPage\n' >"$work/maintenance"
printf '#CUPS-COMMAND\nReportStatus\n' >"$work/status"
options="cupsDarkness=High Cut=CutMedia"

# Runs a program as a filter: the six arguments after its name, standard output discarded.
filter_args() { echo "1 bench receipt 1 '$options' $1"; }

instructions() {  # PROGRAM FILE [PPD]
  local cmd
  if [ "$1" = cat ]; then cmd="cat $2"; else cmd="$1 $(filter_args "$2")"; fi
  eval "PPD=${3:-} valgrind --tool=callgrind --callgrind-out-file=/dev/null $cmd" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
write_calls() {  # PROGRAM FILE [PPD]
  PPD=${3:-} strace -f -c -e trace=write -o "$work/strace" "$1" 1 bench receipt 1 "$options" "$2" >/dev/null 2>&1
  awk '$NF == "write" { print $4 }' "$work/strace"
}
seconds() {  # RUNS COMMAND: mean wall time
  hyperfine --style none --warmup 2 --runs "$1" --export-csv "$work/t.csv" "$2 >/dev/null" >/dev/null 2>&1
  awk -F, 'NR == 2 { print $2 }' "$work/t.csv"
}
peak_kib() {  # PROGRAM FILE
  /usr/bin/time -f %M "$1" 1 bench receipt 1 "$options" "$2" 2>&1 >/dev/null | tail -n 1
}
raster=$build/bin/rastertovorn label=$(cups-config --serverbin)/filter/rastertolabel
ppdc -d "$work/dymo" /usr/share/cups/drv/sample.drv
dymo=$work/dymo/dymo.ppd
"$build/bench/receipt-raster" 1 8000 "$work/long1.ras"         # a 1 m receipt, 1-bit
"$build/bench/receipt-raster" 8 23976 "$work/grey.ras"         # 3 m of grey (the longest page), to dither
"$build/bench/receipt-raster" 8 23976 "$work/3m.ras"   # 3 m at 203 dpi, the longest page
"$build/bench/receipt-raster" 8 800 "$work/10cm.ras"
cupsfilter -p "$build/ppd/vorn.ppd" -m application/vnd.cups-raster examples/receipt.pdf \
  >"$work/sample.ras" 2>/dev/null
calc() { awk "BEGIN { printf \"$1\", $2 }"; }  # FORMAT EXPRESSION
ratio() { calc %.4f "$1 / $2"; }
met() { [ "$1" = n/a ] && { echo n/a; return; }; awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { print ((op == "<=" ? v <= t : v >= t) ? "yes" : "NO") }'; }

echo "measuring (callgrind, hyperfine, /usr/bin/time)..." >&2
i_text_4k=$(instructions "$text" "$work/receipt")
i_gzip_4k=$(instructions "$gziptoany" "$work/receipt")
i_cat_4k=$(instructions cat "$work/receipt")
i_text_0=$(instructions "$text" "$work/empty")
i_ref_0=$(instructions "$reference" "$work/empty")
i_text_64m=$(instructions "$text" "$work/large")
i_ref_64m=$(instructions "$reference" "$work/large")
i_gzip_64m=$(instructions "$gziptoany" "$work/large")
i_cat_64m=$(instructions cat "$work/large")
i_cmd=$(instructions "$commands" "$work/maintenance")
bytes=$((64 << 20))
per_byte_text=$(calc %.3f "($i_text_64m - $i_text_0) / $bytes")
per_byte_ref=$(calc %.3f "($i_ref_64m - $i_ref_0) / $bytes")
utf8_bytes=$(stat -c %s "$work/utf8")
i_sent_utf8=$(instructions "$text" "$work/utf8")
options="cupsDarkness=High Cut=CutMedia CodePage=PC858"
i_conv_0=$(instructions "$text" "$work/empty")
i_conv_utf8=$(instructions "$text" "$work/utf8")
options="cupsDarkness=High Cut=CutMedia"
per_byte_sent=$(calc %.3f "($i_sent_utf8 - $i_text_0) / $utf8_bytes")
per_byte_conv=$(calc %.3f "($i_conv_utf8 - $i_conv_0) / $utf8_bytes")
rss_text=$(peak_kib "$text" "$work/receipt")
i_raster=$(instructions "$raster" "$work/long1.ras")
i_label=$(instructions "$label" "$work/long1.ras" "$dymo")
w_raster=$(write_calls "$raster" "$work/long1.ras")
w_label=$(write_calls "$label" "$work/long1.ras" "$dymo")
rss_3m=$(peak_kib "$raster" "$work/3m.ras")
rss_10cm=$(peak_kib "$raster" "$work/10cm.ras")
"$raster" 1 bench receipt 1 "$options" "$work/sample.ras" >"$work/sample.bin" 2>/dev/null
read -r link_bytes link_least < <("$build/bench/link-bytes" "$work/sample.bin")
rss_gzip=$(peak_kib "$gziptoany" "$work/receipt")

t_text_4k=$(seconds 50 "$text $(filter_args "$work/receipt")")
t_gzip_4k=$(seconds 50 "$gziptoany $(filter_args "$work/receipt")")
t_cat_4k=$(seconds 50 "cat $work/receipt")
t_text_64m=$(seconds 5 "$text $(filter_args "$work/large")")
t_gzip_64m=$(seconds 5 "$gziptoany $(filter_args "$work/large")")
t_cat_64m=$(seconds 5 "cat $work/large")
t_cmd=$(seconds 20 "$commands $(filter_args "$work/maintenance")")
# An empty back channel that stays open: a FIFO held open for reading and writing.
mkfifo "$work/back"
exec 7<>"$work/back"
t_status=$(calc %.3f "$(seconds 3 "$commands $(filter_args "$work/status") 3<&7")")
exec 7>&-
t_answered=$(calc %.4f "$(seconds 10 "$answering $commands $(filter_args "$work/status")")")
# The paper sensor asked before a receipt: a printer that never answers, against one that does.
exec 7<>"$work/back"
t_text_silent=$(calc %.4f "$(seconds 5 "$text $(filter_args "$work/receipt") 3<&7")")
exec 7>&-
t_text_answered=$(calc %.4f "$(seconds 10 "$answering $text $(filter_args "$work/receipt")")")
d_silent=$(calc %.4f "$t_text_silent - $t_text_answered")
throughput=$(calc %.1f "$bytes / $t_text_64m / 1e6")
t_dither=$(seconds 5 "$raster $(filter_args "$work/grey.ras")")
dither_rate=$(calc %.0f "23976 / $t_dither")

read -r t_receipt_long t_receipt_a4 < <(bench/receipt_time.sh "$build" 15)
read -r rss_app_1000 rss_app_4000 t_app_first t_app_later < <(bench/app_load.sh "$build")

# The grey dither's study: figures as KIND PICTURE METHOD VALUE lines.
mkdir "$work/dither"
"$build/bench/dither-study" "$work/dither" >"$work/dither.tsv"
study() { awk -F'\t' -v a="$1" -v b="$2" -v c="$3" '$1 == a && $2 == b && $3 == c { print $4 }' "$work/dither.tsv"; }
all_of() { awk -v s="$1" 'BEGIN { split(s, p, " of "); print (p[1] == p[2] && p[2] > 0 ? "yes" : "NO") }'; }
tone_row() {  # PICTURE
  local ours dbs
  ours=$(study tone "$1" driver) dbs=$(study tone "$1" "direct binary search")
  echo "| grey dither: tone error, $1 (both blurred, sigma 1.2 dots; grey levels) | $ours | direct binary search $dbs; before $(study tone "$1" "driver, before") | $(ratio "$ours" "$dbs") | <= 1.25 | $(met "$(ratio "$ours" "$dbs")" "<=" 1.25) |"
}
text_wrong() {  # METHOD: wrong characters at 6, 8 and 10 pt
  echo "$(study text 6 "$1" | cut -d' ' -f1)/$(study text 8 "$1" | cut -d' ' -f1)/$(study text 10 "$1" | cut -d' ' -f1)"
}
text_ours=$(text_wrong driver) text_before=$(text_wrong "driver, before")
text_met=$(awk -v a="$text_ours" -v b="$text_before" 'BEGIN { split(a, x, "/"); split(b, y, "/"); ok = "yes"; for (i = 1; i <= 3; i++) if (x[i] > y[i]) ok = "NO"; print ok }')
row_us=$(study speed photo driver)

r_job=$(ratio "$i_text_4k" "$i_gzip_4k")
r_wall=$(ratio "$t_text_64m" "$t_gzip_64m")
r_byte=$(ratio "$per_byte_text" "$per_byte_ref")
r_rss=$(ratio "$rss_text" "$rss_gzip")
r_link=$(calc %.1f "$throughput / 12.5")
r_raster=$(ratio "$i_raster" "$i_label")
r_writes=$(ratio "$w_raster" "$w_label")
r_dither=$(calc %.1f "$dither_rate / 2800")
r_rss_raster=$(ratio "$rss_3m" "$rss_10cm")
r_bytes=$(ratio "$link_bytes" "$link_least")
r_conv=$(ratio "$per_byte_conv" "$per_byte_sent")
r_receipt=n/a
[ "$t_receipt_a4" = n/a ] || r_receipt=$(ratio "$t_receipt_long" "$t_receipt_a4")
app_growth=$(calc %.0f "($rss_app_4000 - $rss_app_1000) / 3")
r_app_growth=$(ratio "$app_growth" "$rss_app_1000")
r_app_later=$(ratio "$t_app_later" "$t_app_first")
{
  echo "| measure | texttovorn / commandtovorn | compared with | ratio | target | met |"
  echo "|---|---|---|---|---|---|"
  echo "| instructions per job, 4 KiB receipt | $i_text_4k | gziptoany $i_gzip_4k | $r_job | <= 1.02 | $(met "$r_job" "<=" 1.02) |"
  echo "| wall time as sent, 64 MiB job, s | $(calc %.3f "$t_text_64m") | gziptoany $(calc %.3f "$t_gzip_64m") | $r_wall | <= 1.5 | $(met "$r_wall" "<=" 1.5) |"
  echo "| instructions per byte, 64 MiB job | $per_byte_text | reference loop $per_byte_ref | $r_byte | <= 1.10 | $(met "$r_byte" "<=" 1.10) |"
  echo "| peak resident memory, KiB | $rss_text | gziptoany $rss_gzip | $r_rss | <= 1.10 | $(met "$r_rss" "<=" 1.10) |"
  echo "| throughput, MB/s, 64 MiB job | $throughput | 100 Mbit/s link 12.5 | $r_link | >= 10 | $(met "$r_link" ">=" 10) |"
  echo "| status command, empty back channel, s | $t_status | | | <= 1.05 | $(met "$t_status" "<=" 1.05) |"
  echo "| status command, printer that answers, s | $t_answered | | | < 0.1 | $(met "$t_answered" "<=" 0.0999) |"
  echo "| texttovorn: receipt on a printer that never answers the paper query, s | $t_text_silent | printer that answers $t_text_answered | +$d_silent s | <= +0.5 s | $(met "$d_silent" "<=" 0.5) |"
  echo "| rastertovorn: instructions, 1 m 1-bit receipt | $i_raster | rastertolabel (DYMO) $i_label | $r_raster | <= 1.0 | $(met "$r_raster" "<=" 1.0) |"
  echo "| rastertovorn: write calls, same receipt | $w_raster | rastertolabel $w_label | $r_writes | <= 0.1 | $(met "$r_writes" "<=" 0.1) |"
  echo "| rastertovorn: 8-bit rows dithered a second, 576 dots | $dither_rate | fastest printer 2800 rows/s | $r_dither | >= 7.1 (50 us a row) | $(met "$r_dither" ">=" 7.1) |"
  tone_row gradient
  tone_row photo
  tone_row logo
  echo "| grey dither: grey QR codes (35 % on 10 %, 2.7 dots a module) read by zbarimg from the dots | $(study qr 2.7 driver) | before $(study qr 2.7 "driver, before"); direct binary search $(study qr 2.7 "direct binary search") | | all | $(all_of "$(study qr 2.7 driver)") |"
  echo "| grey dither: grey Code 128 bar codes read from the dots, 1.7 dots a module (2.0) | $(study code128 1.7 driver) ($(study code128 2.0 driver)) | before $(study code128 1.7 "driver, before") ($(study code128 2.0 "driver, before")) | | | |"
  echo "| grey dither: text at 6/8/10 pt, of $(study text 6 driver | cut -d' ' -f3) characters tesseract reads wrongly | $text_ours | before $text_before | | <= before | $text_met |"
  echo "| grey dither: microseconds a 576-dot row, photo | $row_us | 50 | $(ratio "$row_us" 50) | <= 1.0 | $(met "$(ratio "$row_us" 50)" "<=" 1.0) |"
  echo "| rastertovorn: peak resident memory, KiB, 3 m receipt | $rss_3m | 10 cm receipt $rss_10cm | $r_rss_raster | <= 1.10 | $(met "$r_rss_raster" "<=" 1.10) |"
  echo "| rastertovorn: bytes on the link, sample receipt | $link_bytes | least possible $link_least | $r_bytes | <= 1.02 | $(met "$r_bytes" "<=" 1.02) |"
  echo "| texttovorn: instructions per byte, UTF-8 receipt to PC858 | $per_byte_conv | as sent $per_byte_sent | $r_conv | <= 2.0 | $(met "$r_conv" "<=" 2.0) |"
  echo "| PPD queue: sample receipt, lp to its last byte, s, default page, its own length read first | $t_receipt_long | 297 mm page named $t_receipt_a4 | $r_receipt | <= 1.5 | $(met "$r_receipt" "<=" 1.5) |"
  echo "| vorn-printer-app: resident memory added per 1,000 text jobs, KiB (from 1,000 to 4,000 jobs) | $app_growth | resident after 1,000 jobs $rss_app_1000 | $r_app_growth | <= 0.05 | $(met "$r_app_growth" "<=" 0.05) |"
  echo "| vorn-printer-app: Print-Job answer, median ms, 500 jobs after 3,000 | $t_app_later | first 500 jobs $t_app_first | $r_app_later | <= 1.25 | $(met "$r_app_later" "<=" 1.25) |"
  echo "| instructions, 4 KiB receipt | $i_text_4k | cat $i_cat_4k | $(ratio "$i_text_4k" "$i_cat_4k") | | |"
  echo "| instructions, 64 MiB job | $i_text_64m | gziptoany $i_gzip_64m, cat $i_cat_64m | $(ratio "$i_text_64m" "$i_gzip_64m") | | |"
  echo "| wall time, 4 KiB receipt, ms | $(calc %.2f "$t_text_4k * 1000") | gziptoany $(calc %.2f "$t_gzip_4k * 1000"), cat $(calc %.2f "$t_cat_4k * 1000") | $(ratio "$t_text_4k" "$t_gzip_4k") | | |"
  echo "| wall time, 64 MiB job, s | $(calc %.3f "$t_text_64m") | cat $(calc %.3f "$t_cat_64m") | $(ratio "$t_text_64m" "$t_cat_64m") | | |"
  echo "| commandtovorn, maintenance file: instructions, wall ms | $i_cmd, $(calc %.2f "$t_cmd * 1000") | | | | |"
} | tee "$out"
