#!/bin/sh
# Remakes lo_number_alone*.pdf: pandoc's DOCX of lo_number_alone.md (pandoc's
# Markdown, for the line breaks in cells) through Writer: a table ruled under
# its header whose cells break before a number left alone on the last line
# ("0."), and a table with a numbered list right under it. In Writer's
# default face (Noto Serif), then in DejaVu Serif and Noto Sans. Needs pandoc
# and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f markdown -t docx -o "$tmp/lo_number_alone.docx" lo_number_alone.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_number_alone.docx" >/dev/null 2>&1
cp "$tmp/lo_number_alone.pdf" .
../make_docx_face_prints.py lo_number_alone.md lo_number_alone -f markdown
