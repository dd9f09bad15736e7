#!/usr/bin/env bash
# Makes the page-break paragraph fixtures: a paragraph that opens on the
# last line of a page or column and goes on in the next one, and sentences
# cut by a page break. Needs pdflatex (Debian's texlive) and LibreOffice.
# Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in indent_pdftex sentence_end_pdftex two_columns_pdftex; do
  cp "$here/$name.tex" "$work/"
  (cd "$work" && pdflatex -interaction=batchmode "$name.tex" >/dev/null)
  cp "$work/$name.pdf" "$here/"
done
python3 "$here/make_fodt.py"
for name in indent_libreoffice block_libreoffice; do
  soffice --headless --convert-to pdf --outdir "$work" "$here/$name.fodt" >/dev/null
  cp "$work/$name.pdf" "$here/"
done
"$here/make_twoside.sh"
