#!/bin/sh
# Remakes lo_group_rows*.pdf and lo_row_tails*.pdf: pandoc's DOCX of each
# source through Writer, in Writer's default face (Noto Serif), then in DejaVu
# Serif and Noto Sans. lo_group_rows.md: a props table ruled under its header,
# its rows in groups under a label row that fills the first cell alone,
# opening the page and each continuation, so no line crosses the gaps between
# its columns. lo_row_tails.md: a seven-column table whose narrow last column
# wraps each row over many lines, so a row broken over a page leaves a long
# tail in that column alone under the repeated header.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in lo_group_rows lo_row_tails; do
  pandoc -f gfm -t docx -o "$tmp/$name.docx" "$name.md"
  soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/$name.docx" >/dev/null 2>&1
  cp "$tmp/$name.pdf" .
  ../make_docx_face_prints.py "$name.md" "$name"
done
