#!/usr/bin/env bash
# Every apt-get line of the README and the guides installs exactly the packages of the lists in
# scripts/lib/setup.sh that the comment above its block names (<!-- apt-get: LIST ... -->).
set -uo pipefail
source_dir=${1:?usage: apt_lines_test.sh SOURCE_DIR}
cd "$source_dir" || exit 1
. scripts/lib/setup.sh

failures=0 checked=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# Prints, for each apt-get install line (its continuations joined), one record:
# FILE<TAB>LINE<TAB>LISTS<TAB>PACKAGES. LISTS is what the comments right above the line's block name
# ("-" when none do); PACKAGES leaves out options and files (./build/x.deb).
apt_records() {
  awk '
    FNR == 1 { lists = "-"; in_block = 0; joining = 0 }
    joining {
      text = text " " $0
      if ($0 !~ /\\$/) { emit(); joining = 0 }
      next
    }
    /^<!-- apt-get:/ {
      lists = $0; sub(/^<!-- apt-get:[ ]*/, "", lists); sub(/[ ]*-->.*$/, "", lists)
      next
    }
    /^<!--/ { next }
    /^    / {
      in_block = 1
      if ($0 ~ /^ +apt-get install /) {
        start = FNR; text = $0
        if ($0 ~ /\\$/) joining = 1; else emit()
      }
      next
    }
    /^$/ { if (in_block) { in_block = 0; lists = "-" } next }
    { lists = "-"; in_block = 0 }
    function emit(   n, i, words, packages) {
      gsub(/\\/, " ", text)
      n = split(text, words, /[ ]+/)
      packages = ""
      for (i = 1; i <= n; i++) {
        if (words[i] == "" || words[i] == "apt-get" || words[i] == "install") continue
        if (words[i] ~ /^-/ || words[i] ~ /\//) continue
        if (words[i] == "#") break
        packages = packages " " words[i]
      }
      if (packages != "") print FILENAME "\t" start "\t" lists "\t" substr(packages, 2)
    }
  ' "$@"
}

sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u; }

while IFS=$'\t' read -r file line lists packages; do
  checked=$((checked + 1))
  if [ "$lists" = "-" ]; then
    fail "$file:$line: an apt-get line without an <!-- apt-get: LIST ... --> comment above its block"
    continue
  fi
  expected=()
  for list in $lists; do
    if ! declare -p "$list" >/dev/null 2>&1; then
      fail "$file:$line: scripts/lib/setup.sh has no list $list"
      continue 2
    fi
    declare -n items=$list
    expected+=("${items[@]}")
    unset -n items
  done
  missing=$(comm -23 <(echo "${expected[*]}" | sorted) <(echo "$packages" | sorted) | tr '\n' ' ')
  extra=$(comm -13 <(echo "${expected[*]}" | sorted) <(echo "$packages" | sorted) | tr '\n' ' ')
  if [ -n "$missing$extra" ]; then
    fail "$file:$line: the apt-get line differs from $lists:${missing:+ it lacks $missing}${extra:+ it has $extra, which the lists do not}
it should read:
$(apt_line $lists)"
  fi
done < <(apt_records README.md docs/*.md)

# A comment whose block has no apt-get line names lists for nothing.
named=$(grep -c '^<!-- apt-get:' README.md docs/*.md | awk -F: '{ n += $2 } END { print n }')
[ "$named" -eq "$checked" ] || fail "$named apt-get comments, but $checked apt-get lines under them and elsewhere"
[ "$checked" -gt 0 ] || fail "no apt-get line found in README.md or docs/"

echo "$checked apt-get lines checked, $failures wrong"
[ "$failures" -eq 0 ]
