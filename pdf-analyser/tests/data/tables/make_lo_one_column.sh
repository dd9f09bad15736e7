#!/bin/sh
# Remakes the LibreOffice Writer prints of tables of one column and of text
# under short rules that is no table:
#   lo_one_column*.pdf             pandoc's DOCX of lo_one_column.md: a
#                                  one-column table under a header, one with an
#                                  empty header row and a second column filled
#                                  in one row, and a long one whose header
#                                  Writer repeats at the next pages' tops
#   lo_one_column_negatives*.pdf   pandoc's DOCX of lo_one_column_negatives.md:
#                                  a heading, a paragraph, a bold line, short
#                                  lines and a caption between horizontal rules,
#                                  and a one-cell header holding a paragraph
#   lo_short_rule_negatives*.pdf   lo_short_rule_negatives.fodt: paragraph
#                                  borders short of the measure, set in by their
#                                  padding (a running head, a bold lead over
#                                  short lines, a caption, a boxed paragraph)
# each in Writer's default face, then in two others: DejaVu Serif and Noto Sans
# for pandoc's documents (their default is Noto Serif), Noto Serif and Noto
# Sans for the hand-written one (its default is DejaVu Serif).
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for doc in lo_one_column lo_one_column_negatives; do
  pandoc -f gfm -t docx -o "$tmp/$doc.docx" $doc.md
  soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/$doc.docx" >/dev/null 2>&1
  cp "$tmp/$doc.pdf" .
  ../make_docx_face_prints.py $doc.md $doc
done
doc=lo_short_rule_negatives
for face in "" "Noto Serif" "Noto Sans"; do
  name=$doc
  [ -z "$face" ] || name="${name}_$(echo "$face" | tr 'A-Z ' 'a-z_')"
  style="<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-family=\"'$face'\"/></style:default-style>"
  [ -n "$face" ] || style=""
  sed "s#<!-- FACE -->#$style#" $doc.fodt > "$tmp/$name.fodt"
  soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/$name.fodt" >/dev/null 2>&1
  cp "$tmp/$name.pdf" .
done
