#!/usr/bin/env bash
# End to end through the ostrel command: preview and convert real files in a
# scratch folder, with the defaults and the appearance set through the
# stand-ins' files and environment.
set -euo pipefail
# The bootstrap's fonts only, whatever else the machine has.
export FONTCONFIG_FILE="$(cd "$(dirname "$0")/../.." && pwd)/scripts/fonts/fonts.conf"
ostrel=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export OSTREL_APPEARANCE=light
. "$(dirname "$0")/../command_checks.sh"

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
check "a good settings file brings no warning" run 0 "$work/o" "$work/good.err" "$ostrel" preview "$work/doc.md"
check "none at all" test ! -s "$work/good.err"
printf '{"theme.override.slug": "no-such-theme"}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
"$ostrel" preview "$work/doc.md" -o "$work/fallback.html" 2> "$work/fallback.err"
check "unknown override renders again with the tone's default" has "$work/fallback.html" "background: #FFFCF0"
check "and says so, naming the file" has "$work/fallback.err" \
  "ostrel: warning: unknown theme \"no-such-theme\" in $XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json; using the default theme"
check "on one line" test "$(wc -l < "$work/fallback.err")" -eq 1
check "--theme replaces the file's theme without a word about it" run 0 "$work/o" "$work/flag.err" \
  "$ostrel" preview "$work/doc.md" --theme nord
check "no word" test ! -s "$work/flag.err"
printf '{"theme.override.slug": "nord",}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
check "a settings file that is not JSON still renders" run 0 "$work/o" "$work/json.err" "$ostrel" preview "$work/doc.md" -o "$work/json.html"
check "with the default theme" has "$work/json.html" "background: #FFFCF0"
check "and says why, once" test "$(cat "$work/json.err")" = \
  "ostrel: warning: ignoring $XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json: not valid JSON (line 1, column 32); using the default settings"
rm "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
check "an unknown OSTREL_APPEARANCE still renders" run 0 "$work/o" "$work/env.err" \
  env OSTREL_APPEARANCE=drak "$ostrel" preview "$work/doc.md" -o "$work/env.html"
check "in the light tone" has "$work/env.html" "background: #FFFCF0"
check "and says so" test "$(cat "$work/env.err")" = \
  "ostrel: warning: unknown OSTREL_APPEARANCE \"drak\"; using the light appearance"

"$ostrel" preview "$work/doc.md" --theme nord -o "$work/flag.html"
check "--theme sets the override for one run" has "$work/flag.html" "background: #2E3440"
check "--theme leaves the defaults alone" test ! -e "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"


printf '%%PDF-1.4\n' > "$work/paper.pdf"
check "an error page exits 1" run 1 "$work/o" "$work/pdf.err" "$ostrel" preview "$work/paper.pdf" -o "$work/pdf.html"
check "pdf gets the unavailable page" has "$work/pdf.html" "<h1>Preview unavailable</h1>"
check "with the unsupported message" has "$work/pdf.html" "This file format is not supported."
check "and the reason on standard error" has "$work/pdf.err" "ostrel: This file format is not supported."

printf '\xff\xfe bad' > "$work/bad.md"
check "invalid UTF-8 exits 1" run 1 "$work/o" "$work/bad.err" "$ostrel" preview "$work/bad.md" -o "$work/bad.html"
check "invalid UTF-8 markdown gets the unavailable page" has "$work/bad.html" "This document is malformed or unsupported."
check "the page says why" has "$work/bad.html" "The file is not valid UTF-8 text."
check "and so does standard error" has "$work/bad.err" "The file is not valid UTF-8 text."

check "a missing file exits 1" run 1 "$work/o" "$work/missing.err" "$ostrel" preview "$work/missing.md" -o "$work/missing.html"
check "a missing file's page says so" has "$work/missing.html" "<p>This file does not exist.</p>"
check "a missing file is named as missing" has "$work/missing.err" "ostrel: no such file: $work/missing.md"
mkdir "$work/folder.md"
check "a directory exits 1" run 1 "$work/o" "$work/dir.err" "$ostrel" preview "$work/folder.md"
check "a directory is named as one" has "$work/dir.err" "is a directory: $work/folder.md"
mkdir "$work/folder.docx"
ln -s nowhere.md "$work/dangling.md"
: > "$work/empty.docx"
: > "$work/empty.xlsx"
: > "$work/empty.csv"
# file, message: the page of each road's failure, and convert's reason.
while IFS='|' read -r name message; do
  check "$name previews with exit 1" run 1 "$work/o" "$work/road.err" "$ostrel" preview "$work/$name" -o "$work/road.html"
  check "$name's page says why" has "$work/road.html" "<p>$message</p>"
  check "$name converts with exit 1" run 1 "$work/o" "$work/road.err" "$ostrel" convert "$work/$name"
done <<'CASES'
folder.docx|This is not a regular file and cannot be previewed.
dangling.md|This file does not exist.
empty.docx|This document is empty.
empty.xlsx|This document is empty.
empty.csv|This document is empty.
CASES
check "convert names an empty document" has "$work/road.err" "ostrel: This document is empty."
check "convert names a dangling link as missing" run 1 "$work/o" "$work/dangling.err" "$ostrel" convert "$work/dangling.md"
check "as missing" has "$work/dangling.err" "no such file: $work/dangling.md"
printf '' > "$work/empty.md"
check "an empty Markdown file is an empty page" run 0 "$work/o" "$work/e" "$ostrel" preview "$work/empty.md"

# Formats before Office 97 are refused with their own reason: the page shows
# it under the sentence, convert says it alone.
cp "$src/tools/ostrel/data/Word95.doc" "$work/word95.doc"
printf '\333\245\055\000\000\000\000\000' > "$work/word2.doc"
printf '\011\004\006\000\000\000\020\000\000\000\012\000\000\000' > "$work/excel4.xls"
while IFS='|' read -r name reason; do
  check "$name previews with exit 1" run 1 "$work/o" "$work/old.err" "$ostrel" preview "$work/$name" -o "$work/old.html"
  check "$name's page gives the reason" has "$work/old.html" "<p>This document is malformed or unsupported.</p>
<p>$reason</p>"
  check "$name's preview names it on standard error" has "$work/old.err" "ostrel: This document is malformed or unsupported. $reason"
  check "$name converts with exit 1" run 1 "$work/o" "$work/old.err" "$ostrel" convert "$work/$name"
  check "$name's conversion says why" cmp -s "$work/old.err" <(printf 'ostrel: %s\n' "$reason")
done <<'CASES'
word95.doc|Word 6.0/95 documents are not supported.
word2.doc|Word 2 documents are not supported.
excel4.xls|Excel 3 and 4 workbooks are not supported.
CASES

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
  check "missing file is named as missing" has "$work/err2.txt" "ostrel: no such file: $work/paper.txt"
fi

cp "$work/data.md" "$work/data-before.md"
check "--beside never replaces" run 0 "$work/o" "$work/e" "$ostrel" convert "$work/data.csv" --beside
check "the existing file is kept" cmp -s "$work/data.md" "$work/data-before.md"
check "the next name is taken" has "$work/data (converted).md" "|"

# Conventions of the command line.
check "--help exits 0" run 0 "$work/help.txt" "$work/e" "$ostrel" --help
check "--help lists the theme slugs" has "$work/help.txt" "nord"
check "--help lists the appearance values" has "$work/help.txt" "high-contrast-dark"
check "-h is --help" run 0 "$work/h.txt" "$work/e" "$ostrel" -h
check "--version exits 0" run 0 "$work/version.txt" "$work/e" "$ostrel" --version
check "--version prints the version" has "$work/version.txt" "ostrel "
check "an unknown option exits 2" run 2 "$work/o" "$work/unknown.err" "$ostrel" preview "$work/doc.md" --colour
check "and is named" has "$work/unknown.err" "unknown option: --colour"
check "an unknown appearance exits 2" run 2 "$work/o" "$work/app.err" "$ostrel" preview "$work/doc.md" --appearance purple
check "and is named" has "$work/app.err" "unknown appearance: purple"
check "no arguments exit 2" run 2 "$work/o" "$work/e" "$ostrel"
check "--opt=value is read" run 0 "$work/o" "$work/e" "$ostrel" preview "$work/doc.md" --theme=nord --appearance=dark -o "$work/eq.html"
check "with the theme it names" has "$work/eq.html" "background: #2E3440"
check "an unknown theme still renders" run 0 "$work/o" "$work/theme.err" "$ostrel" preview "$work/doc.md" --theme no-such -o "$work/unknown-theme.html"
check "with the fallback theme" has "$work/unknown-theme.html" "background: #FFFCF0"
check "and says so" has "$work/theme.err" "unknown theme \"no-such\""
mkdir -p "$XDG_CONFIG_HOME/ostrel/defaults"
printf '{"AppleInterfaceStyle": "Dark"}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/standard.json"
env -u OSTREL_APPEARANCE "$ostrel" preview "$work/doc.md" --theme no-such -o "$work/dark-fallback.html" 2> /dev/null
check "an unknown theme falls back for the saved dark appearance" has "$work/dark-fallback.html" "background: #1A1B26"
rm "$XDG_CONFIG_HOME/ostrel/defaults/standard.json"

# Reading only regular files of bounded size.
mkfifo "$work/pipe.md"
check "a FIFO is refused, not waited on" run 1 "$work/o" "$work/fifo.err" timeout 20 "$ostrel" preview "$work/pipe.md" -o "$work/fifo.html"
check "saying it is not a regular file" has "$work/fifo.html" "<p>This is not a regular file and cannot be previewed.</p>"
check "naming why" has "$work/fifo.err" "not a regular file"
check "convert refuses a FIFO too" run 1 "$work/o" "$work/fifo2.err" timeout 20 "$ostrel" convert "$work/pipe.md"
check "saying it cannot be converted" has "$work/fifo2.err" "ostrel: This is not a regular file and cannot be converted."
check "not that it cannot be previewed" bash -c '! grep -q previewed "$1"' _ "$work/fifo2.err"
ln -s /dev/zero "$work/zero.md"
check "a device behind a link is refused" run 1 "$work/o" "$work/zero.err" timeout 20 "$ostrel" preview "$work/zero.md"
check "naming why" has "$work/zero.err" "not a regular file"
truncate -s 257M "$work/huge.md"
check "a file over 256 MiB is refused" run 1 "$work/o" "$work/huge.err" timeout 20 "$ostrel" preview "$work/huge.md" -o "$work/huge.html"
check "naming the limit" has "$work/huge.err" "larger than 256 MiB"
check "as the resource limit" has "$work/huge.html" "<p>This document exceeds the preview resource limit.</p>"
check "convert refuses it too" run 1 "$work/o" "$work/huge2.err" timeout 20 "$ostrel" convert "$work/huge.md"
check "as the resource limit" has "$work/huge2.err" "This document exceeds the conversion resource limit."
rm "$work/huge.md"

# Where -o writes.
cp "$work/doc.md" "$work/input.md"
check "-o naming the input is refused" run 1 "$work/o" "$work/self.err" "$ostrel" preview "$work/input.md" -o "$work/input.md"
check "the input is kept" cmp -s "$work/doc.md" "$work/input.md"
ln -s input.md "$work/input-link.md"
check "-o through a link to the input is refused" run 1 "$work/o" "$work/e" "$ostrel" preview "$work/input.md" -o "$work/input-link.md"
check "the input is kept again" cmp -s "$work/doc.md" "$work/input.md"
printf 'old' > "$work/target.html"
ln -s target.html "$work/link.html"
check "-o through a symlink" run 0 "$work/o" "$work/e" "$ostrel" preview "$work/doc.md" -o "$work/link.html"
check "keeps the link" test -L "$work/link.html"
check "and writes its target" has "$work/target.html" "<h1>Hello</h1>"
ln -s new-target.html "$work/dangling.html"
check "-o through a dangling symlink" run 0 "$work/o" "$work/e" "$ostrel" preview "$work/doc.md" -o "$work/dangling.html"
check "creates the target" has "$work/new-target.html" "<h1>Hello</h1>"
# A private null device where we may make one, so that a broken build can
# never replace the system's /dev/null.
null_device=/dev/null
if [ "$(id -u)" -eq 0 ] && mknod -m 666 "$work/null" c 1 3 2>/dev/null; then null_device="$work/null"; fi
if [ "$null_device" != /dev/null ]; then
  check "-o to a device writes through" run 0 "$work/o" "$work/e" "$ostrel" preview "$work/doc.md" -o "$null_device"
  check "and leaves it a device" test -c "$null_device"
fi
mkfifo "$work/out.fifo"
timeout 30 cat "$work/out.fifo" > "$work/from-fifo.html" &
reader=$!
check "-o to a FIFO writes through" run 0 "$work/o" "$work/e" timeout 20 "$ostrel" preview "$work/doc.md" -o "$work/out.fifo"
wait "$reader"
check "the reader gets the page" has "$work/from-fifo.html" "<h1>Hello</h1>"
check "the FIFO stays a FIFO" test -p "$work/out.fifo"
check "-o naming a directory is refused" run 1 "$work/o" "$work/e" "$ostrel" preview "$work/doc.md" -o "$work"
check "no temporary file is left" test -z "$(find "$work" -name '.ostrel-*')"

# Links a page must not follow.
cat > "$work/links.md" <<'MD'
[a](javascript:alert(1)) [b](JaVaScRiPt:alert(2)) [c](&#106;avascript:alert(3))
[d](vbscript:x) [e](file:///etc/passwd) [f](data:text/html,x) [g][ref] <javascript:alert(4)>
[ok](https://example.com/)

[ref]: javascript:alert(5)
MD
"$ostrel" preview "$work/links.md" -o "$work/links.html"
check "unsafe links have an empty href" test "$(grep -o '<a href=""' "$work/links.html" | wc -l)" -eq 8
check "no unsafe scheme reaches the page" test -z "$(grep -ioE 'href="(javascript|vbscript|file|data):' "$work/links.html")"
check "safe links are kept" has "$work/links.html" '<a href="https://example.com/">ok</a>'
printf 'a\0b\n' > "$work/nul.md"
"$ostrel" preview "$work/nul.md" -o "$work/nul.html"
check "U+0000 becomes U+FFFD" has "$work/nul.html" "$(printf 'a\xef\xbf\xbdb')"

ooxml=$src/importer/tests/data/ooxml
"$ostrel" preview "$ooxml/notes.docx" -o "$work/docx.html"
check "docx previews with its headings" has "$work/docx.html" "<h1>Field Notes</h1>"
check "docx previews with its table" has "$work/docx.html" "<table>"
"$ostrel" preview "$ooxml/slides.pptx" -o "$work/pptx.html"
check "pptx previews with its slide titles" has "$work/pptx.html" "Budget</strong></h2>"
check "pptx previews with its bullets" has "$work/pptx.html" "Ship in May"
"$ostrel" convert "$ooxml/report.docx" -o "$work/report.md"
check "docx converts with nested list items" has "$work/report.md" "  - Domestic"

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
check "a pdf with text converts to its text" has "$work/letter.md" "Page 1 of a short letter."
ocr=$src/pdf-analyser/tests/data/ocr
"$ostrel" convert "$ocr/text_and_scan.pdf" -o "$work/scan.md" 2> "$work/scan.err" && rc=0 || rc=$?
check "a text page and a scanned page convert" test "$rc" -eq 0
check "with the text page's words" has "$work/scan.md" "counted the birds that nest among the rocks"
check "and a warning naming the scanned page" has "$work/scan.err" "warning: page 2 of 2 needs OCR"
"$ostrel" convert "$src/pdf-analyser/tests/data/detector/scanned.pdf" -o "$work/scanned.md" 2> "$work/scanned.err" \
  && rc=0 || rc=$?
check "a scanned pdf fails" test "$rc" -eq 1
check "saying it needs OCR, not that it cannot be previewed" \
  has "$work/scanned.err" "This document needs OCR before it can be converted."
"$ostrel" convert "$ocr/drawings_libreoffice.pdf" -o "$work/drawings.md" 2> "$work/drawings.err" && rc=0 || rc=$?
check "a pdf of drawings only fails" test "$rc" -eq 1
check "saying it has no text, not that it is malformed" \
  cmp -s "$work/drawings.err" <(printf 'ostrel: This PDF has no text to convert.\n')

checks_done
