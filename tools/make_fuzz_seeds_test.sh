#!/usr/bin/env bash
# scripts/make-fuzz-seeds in a copy of the tree whose soffice prints an error
# and exits 0, as LibreOffice does when it cannot load a file: the run must
# fail and leave every committed seed as it was.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/command_checks.sh"

tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$src/scripts/make-fuzz-seeds" "$tree/scripts/"
cp -r "$src/scripts/fuzz-seeds" "$tree/scripts/"
mkdir -p "$tree/node_modules/commonmark-spec" && cp "$src/node_modules/commonmark-spec/spec.txt" "$tree/node_modules/commonmark-spec/"
for d in importer/fuzz/corpus/importer_zip_fuzzer libs/compiler/fuzz/corpus/diagram_compile_fuzzer \
  libs/markdown-parser/fuzz/corpus/markdown_parse_fuzzer; do
  mkdir -p "$tree/$d" && printf 'committed seed\n' > "$tree/$d/seed"
done
( cd "$tree" && find . -type f | sort | xargs sha1sum ) > "$work/before"

printf '#!/bin/sh\necho "Error: source file could not be loaded"\nexit 0\n' > "$work/bin/soffice"
# zip is not a build dependency; the run must not need it to fail safely.
printf '#!/bin/sh\n: > "$2"\n' > "$work/bin/zip"
chmod +x "$work/bin/soffice" "$work/bin/zip"

check "a run whose documents were not written fails" \
  run 1 "$work/out" "$work/err" env PATH="$work/bin:$PATH" "$tree/scripts/make-fuzz-seeds"
check "it says which document is missing" has "$work/err" "report.docx was not written"
( cd "$tree" && find . -type f | sort | xargs sha1sum ) > "$work/after"
check "no committed seed is deleted or changed" cmp -s "$work/before" "$work/after"
checks_done
