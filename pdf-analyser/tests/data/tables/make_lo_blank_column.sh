#!/bin/sh
# Remakes lo_blank_column*.pdf: pandoc's DOCX of lo_blank_column.md
# through Writer (a table ruled under its header with one column left blank
# all the way down), in Writer's default face
# (Noto Serif), then in DejaVu Serif and Noto Sans. Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_blank_column.docx" lo_blank_column.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_blank_column.docx" >/dev/null 2>&1
cp "$tmp/lo_blank_column.pdf" .
../make_docx_face_prints.py lo_blank_column.md lo_blank_column
