#!/usr/bin/env bash
# End to end through the ostrel command: preview and convert real files in a
# scratch folder, with the defaults and the appearance set through the
# stand-ins' files and environment.
set -euo pipefail
ostrel=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export OSTREL_APPEARANCE=light
fails=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fails=$((fails + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }

printf '# Hello\n\nSome *text* and ==marks==.\n' > "$work/doc.md"
"$ostrel" preview "$work/doc.md" -o "$work/doc.html"
check "markdown previews as a page" has "$work/doc.html" "<h1>Hello</h1>"
check "light tone uses its default theme" has "$work/doc.html" "background: #FFFCF0"

OSTREL_APPEARANCE=dark "$ostrel" preview "$work/doc.md" -o "$work/dark.html"
check "dark tone uses tokyo-night" has "$work/dark.html" "background: #1A1B26"

mkdir -p "$XDG_CONFIG_HOME/ostrel/defaults"
printf '{"theme.override.slug": "nord"}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
"$ostrel" preview "$work/doc.md" -o "$work/nord.html"
check "override from the group defaults" has "$work/nord.html" "background: #2E3440"
printf '{"theme.override.slug": "no-such-theme"}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
"$ostrel" preview "$work/doc.md" -o "$work/fallback.html"
check "unknown override renders again with the tone's default" has "$work/fallback.html" "background: #FFFCF0"
rm "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"

"$ostrel" preview "$work/doc.md" --theme nord -o "$work/flag.html"
check "--theme sets the override for one run" has "$work/flag.html" "background: #2E3440"
check "--theme leaves the defaults alone" test ! -e "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"

printf '%%PDF-1.4\n' > "$work/paper.pdf"
"$ostrel" preview "$work/paper.pdf" -o "$work/pdf.html"
check "pdf gets the unavailable page" has "$work/pdf.html" "<h1>Preview unavailable</h1>"
check "with the unsupported message" has "$work/pdf.html" "This file format is not supported."

printf '\xff\xfe bad' > "$work/bad.md"
"$ostrel" preview "$work/bad.md" -o "$work/bad.html"
check "invalid UTF-8 markdown gets the unavailable page" has "$work/bad.html" "This document is malformed or unsupported."

"$ostrel" preview "$work/missing.md" -o "$work/missing.html"
check "unreadable file gets the read message" has "$work/missing.html" "Ostrel could not read this document."

printf 'a,b\n1,2\n' > "$work/data.csv"
if "$ostrel" convert "$work/data.csv" -o "$work/data.md" 2> "$work/err.txt"; then
  check "csv converts" has "$work/data.md" "|"
else
  check "convert failure names its reason" has "$work/err.txt" "ostrel: "
  check "no partial output after a failure" test ! -e "$work/data.md"
fi

if "$ostrel" convert "$work/paper.txt" 2> "$work/err2.txt"; then
  check "missing file fails" false
else
  check "missing file reports the read message" has "$work/err2.txt" "Ostrel could not read this document."
fi

# PDF: misnamed and damaged files fail with a message, never a crash.
printf '<!doctype html><p>not a pdf</p>' > "$work/page.pdf"
printf '\211PNG\r\n\032\n0000' > "$work/image.pdf"
head -c 1500 "$src/pdf-analyser/tests/data/letter.pdf" > "$work/cut.pdf"
for f in page image cut; do
  "$ostrel" convert "$work/$f.pdf" -o "$work/$f.md" 2> "$work/$f.err" && rc=0 || rc=$?
  check "$f.pdf fails with exit code 1" test "$rc" -eq 1
  check "$f.pdf names the malformed document" has "$work/$f.err" "This document is malformed or unsupported."
done
"$ostrel" convert "$src/pdf-analyser/tests/data/letter.pdf" -o "$work/letter.md" 2> "$work/letter.err" || true
check "a pdf without extracted text asks for OCR" has "$work/letter.err" "needs OCR"

if [ "$fails" -ne 0 ]; then echo "$fails checks failed"; exit 1; fi
