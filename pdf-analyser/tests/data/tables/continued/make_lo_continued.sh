#!/bin/sh
# Remakes the LibreOffice Writer prints of pandoc's DOCX of
#   lo_continued.md  a table of short names beside their meanings over four
#                    pages, its header repeated at each page top and rows cut
#                    by the breaks
#   lo_row_rest.md   three tables under one header, the first one's last row
#                    cut by the page break in one column alone
# each in Writer's default face (NAME.pdf, Noto Serif), then in DejaVu Serif
# and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for doc in lo_continued lo_row_rest; do
  pandoc -f gfm -t docx -o "$tmp/$doc.docx" $doc.md
  soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/$doc.docx" >/dev/null 2>&1
  cp "$tmp/$doc.pdf" .
  ../../make_docx_face_prints.py $doc.md $doc
done
