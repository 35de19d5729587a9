#!/usr/bin/env bash
# Every link of the README and the guides reaches a file of the tree, and a heading of it when the
# link names one (as GitHub makes a heading's anchor).
set -uo pipefail
source_dir=${1:?usage: links_test.sh SOURCE_DIR}
cd "$source_dir" || exit 1

anchors() {
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

failures=0 checked=0
for file in README.md docs/*.md; do
  while IFS= read -r link; do
    case $link in http://* | https://* | mailto:*) continue ;; esac
    checked=$((checked + 1))
    path=${link%%#*}
    fragment=
    [ "$path" != "$link" ] && fragment=${link#*#}
    if [ -z "$path" ]; then
      target=$file
    else
      target=$(dirname "$file")/$path
    fi
    if [ ! -e "$target" ]; then
      echo "$file: the link $link names no file ($target)" >&2
      failures=$((failures + 1))
    elif [ -n "$fragment" ] && ! anchors "$target" | grep -qxF -- "$fragment"; then
      echo "$file: the link $link names no heading of $target" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -o '\]([^)]*)' "$file" | sed 's/^](\(.*\))$/\1/')
done

echo "$checked links checked, $failures broken"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
