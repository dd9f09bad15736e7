#!/bin/sh
# Remakes lo_centred_one_row*.pdf: pandoc's DOCX of lo_centred_one_row.md
# through Writer: tables ruled under their header whose cells are all
# centred and that hold a single row (one of them wrapped in every cell but
# the first), so the first column starts in from the rule with no empty
# corner before it; then a centred table that does have an empty corner,
# its first row's label left blank. In Writer's default face (Noto Serif),
# then in DejaVu Serif and Noto Sans. Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_centred_one_row.docx" lo_centred_one_row.md
soffice "-env:UserInstallation=file://$tmp/profile" --headless --convert-to pdf --outdir "$tmp" \
  "$tmp/lo_centred_one_row.docx" >/dev/null 2>&1
cp "$tmp/lo_centred_one_row.pdf" .
../make_docx_face_prints.py lo_centred_one_row.md lo_centred_one_row
