#!/bin/sh
# Remakes lo_lone_column*.pdf: pandoc's DOCX of lo_lone_column.md (pandoc's
# Markdown, for the page break) through Writer. A table ruled under its header
# whose one long cell fills two whole pages under the header Writer repeats,
# then, after a page break, a table of other columns and a label over a list.
# In Writer's default face (Noto Serif), then in DejaVu Serif and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f markdown -t docx -o "$tmp/lo_lone_column.docx" lo_lone_column.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_lone_column.docx" >/dev/null 2>&1
cp "$tmp/lo_lone_column.pdf" .
../make_docx_face_prints.py lo_lone_column.md lo_lone_column -f markdown
