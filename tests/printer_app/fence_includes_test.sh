#!/usr/bin/env bash
# The PAPPL 1.3 workarounds stand on PAPPL alone: a file of pappl13/ includes only system headers and
# the files beside it, none of the project's; and the app names each of them as pappl13/....
set -uo pipefail
app=${1:?usage: fence_includes_test.sh APP_SOURCE_DIR}
cd "$app" || exit 1
project=$(cd .. && pwd)

failures=0 fence_files=0
for file in pappl13/*.cpp pappl13/*.h; do
  fence_files=$((fence_files + 1))
  while IFS= read -r line; do
    name=$(sed -E 's/^#include ["<]([^">]+)[">].*/\1/' <<<"$line")
    case $line in
      '#include "'*)
        if [[ $name == */* || ! -f pappl13/$name ]]; then
          echo "$file: $line: not a file of pappl13/"
          failures=$((failures + 1))
        fi ;;
      '#include <'*)
        # A project header reached through an include path, as <...>.
        if [ -n "$(find "$project" -path "$project/build*" -prune -o -path "$project/.git" -prune \
                   -o -name "$(basename "$name")" -path "*/$name" -print -quit)" ]; then
          echo "$file: $line: a header of the project"
          failures=$((failures + 1))
        fi ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*/#include /')
done

fence_headers=$(cd pappl13 && ls *.h)
for file in *.cpp *.h; do
  for header in $fence_headers; do
    if grep -qE "^#include \"$header\"" "$file"; then
      echo "$file: includes $header by its bare name, not as pappl13/$header"
      failures=$((failures + 1))
    fi
  done
done

echo "$fence_files files of pappl13/ read, $failures faults"
[ "$fence_files" -gt 0 ] && [ "$failures" -eq 0 ]
