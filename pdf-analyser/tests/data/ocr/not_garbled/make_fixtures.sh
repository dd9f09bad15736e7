#!/bin/sh
# Readable pages that a garbled-text test once sent to OCR: a pdfTeX listing
# of camel-cased C in a proportional font on a fixed grid, and XeLaTeX prose
# with runs of private-use icons (fontawesome5) inside its lines.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
cp "$here/listing_camel_case.tex" "$here/xelatex_inline_icons.tex" .
pdflatex -interaction=batchmode listing_camel_case.tex >/dev/null
xelatex -interaction=batchmode xelatex_inline_icons.tex >/dev/null
cp listing_camel_case.pdf xelatex_inline_icons.pdf "$here/"
