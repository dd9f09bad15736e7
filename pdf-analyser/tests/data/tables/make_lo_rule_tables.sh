#!/bin/sh
# Remakes the LibreOffice Writer prints of tables ruled once or not at all,
# and of text that is no table under such rules or bold lines:
#   lo_headless_tables*.pdf      pandoc's DOCX of lo_headless_tables.md: a
#                                table whose header row is empty (the rule over
#                                its first row), one with an empty header cell
#                                over its last column, one with an empty corner
#                                over centred cells
#   odt_bold_header_tables*.pdf  pandoc's ODT of odt_bold_header_tables.md:
#                                tables without rules under bold header rows
#   lo_rule_negatives*.pdf       lo_rule_negatives.fodt: paragraph rules over
#                                prose set in two columns, a bullet list and
#                                numbered headings
#   lo_bold_line_negatives*.pdf  lo_bold_line_negatives.fodt: bold leads side
#                                by side over two columns of prose, bold
#                                numbered headings in the body's size
# each in Writer's default face, then in two others: DejaVu Serif and Noto Sans
# for pandoc's documents (their default is Noto Serif), Noto Serif and Noto
# Sans for the hand-written ones (their default is DejaVu Serif).
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx -o "$tmp/lo_headless_tables.docx" lo_headless_tables.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_headless_tables.docx" >/dev/null 2>&1
cp "$tmp/lo_headless_tables.pdf" .
../make_docx_face_prints.py lo_headless_tables.md lo_headless_tables
../make_odt_face_prints.py odt_bold_header_tables.md odt_bold_header_tables
for doc in lo_rule_negatives lo_bold_line_negatives; do
  for face in "" "Noto Serif" "Noto Sans"; do
    name=$doc
    [ -z "$face" ] || name="${name}_$(echo "$face" | tr 'A-Z ' 'a-z_')"
    style="<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-family=\"'$face'\"/></style:default-style>"
    [ -n "$face" ] || style=""
    sed "s#<!-- FACE -->#$style#" $doc.fodt > "$tmp/$name.fodt"
    soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/$name.fodt" >/dev/null 2>&1
    cp "$tmp/$name.pdf" .
  done
done
