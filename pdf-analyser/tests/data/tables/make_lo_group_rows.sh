#!/bin/sh
# Remakes lo_group_rows*.pdf: pandoc's DOCX of lo_group_rows.md through
# Writer: a props table ruled under its header, its rows in groups under a
# label row that fills the first cell alone, opening the page and each
# continuation so no line crosses the gaps between its columns. In Writer's
# default face (Noto Serif), then in DejaVu Serif and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_group_rows.docx" lo_group_rows.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_group_rows.docx" >/dev/null 2>&1
cp "$tmp/lo_group_rows.pdf" .
../make_docx_face_prints.py lo_group_rows.md lo_group_rows
