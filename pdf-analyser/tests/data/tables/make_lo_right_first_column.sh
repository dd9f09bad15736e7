#!/bin/sh
# Remakes lo_right_first_column*.pdf: pandoc's DOCX of lo_right_first_column.md
# through Writer (tables ruled under their header whose first column is set
# flush right, one of them with a single row), in Writer's default face
# (Noto Serif), then in DejaVu Serif and Noto Sans. Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_right_first_column.docx" lo_right_first_column.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_right_first_column.docx" >/dev/null 2>&1
cp "$tmp/lo_right_first_column.pdf" .
../make_docx_face_prints.py lo_right_first_column.md lo_right_first_column
