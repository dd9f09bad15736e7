#!/bin/sh
# Remakes lo_wide_gutter*.pdf: pandoc's DOCX of lo_wide_gutter.md through
# Writer: a table ruled under its header running onto a page that holds only
# its rows, where no line crosses the wide gap before its last column. In
# Writer's default face (Noto Serif), then in DejaVu Serif and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_wide_gutter.docx" lo_wide_gutter.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_wide_gutter.docx" >/dev/null 2>&1
cp "$tmp/lo_wide_gutter.pdf" .
../make_docx_face_prints.py lo_wide_gutter.md lo_wide_gutter
