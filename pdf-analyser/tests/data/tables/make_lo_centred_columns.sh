#!/bin/sh
# Remakes lo_centred_columns*.pdf: pandoc's DOCX of lo_centred_columns.md
# through Writer: a table ruled under its header whose cells are all centred,
# so its first column starts in from the rule with no empty corner before
# it. In Writer's default face (Noto Serif), then in DejaVu Serif and Noto
# Sans. Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_centred_columns.docx" lo_centred_columns.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_centred_columns.docx" >/dev/null 2>&1
cp "$tmp/lo_centred_columns.pdf" .
../make_docx_face_prints.py lo_centred_columns.md lo_centred_columns
