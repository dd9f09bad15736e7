#!/bin/sh
# Writes each Markdown source of this folder as pandoc's DOCX and ODT of it;
# the tests read them back against their source. Needs pandoc (not part of
# the build).
set -e
cd "$(dirname "$0")"
for md in *.md; do
  for to in docx odt; do
    pandoc -f markdown -t $to -s "${md}" -o "${md%.md}.pandoc.$to"
  done
done
# pandoc's RTF of the lists: no list tables, items by their marks, further
# paragraphs indented as the item's text, code in a fixed-pitch font alone.
pandoc -f markdown -t rtf -s lists.md -o lists.pandoc.rtf
# LibreOffice's RTF and DOCX of pandoc's DOCX: right-to-left emphasis set as
# complex-script bold and italic alone (\ab, \ai; w:bCs, w:iCs).
tmp=$(mktemp -d)
for to in rtf docx; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $to --outdir "$tmp/$to" \
    rtl.pandoc.docx >/dev/null
  cp "$tmp/$to/rtl.pandoc.$to" "rtl.libreoffice.$to"
done
# LibreOffice's RTF, ODT, Word 97 and DOCX of pandoc's DOCX of the lists,
# and its RTF and Word 97 of pandoc's ODT: an item's further paragraphs and
# code are paragraphs of a list level with a blank bullet (in its DOCX the
# Symbol font's space, U+F020), or of no list, indented as the item's text.
for to in rtf odt doc docx; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $to --outdir "$tmp/lists-$to" \
    lists.pandoc.docx >/dev/null
  cp "$tmp/lists-$to/lists.pandoc.$to" "lists.libreoffice.$to"
done
for to in rtf doc; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $to --outdir "$tmp/lists-odt-$to" \
    lists.pandoc.odt >/dev/null
  cp "$tmp/lists-odt-$to/lists.pandoc.$to" "lists.libreoffice-odt.$to"
done
# A bullet item and paragraphs indented as far as its text, less far and
# not at all, from python-docx (make_indented_after_item.py) through LibreOffice.
/usr/bin/python3 make_indented_after_item.py
/usr/bin/python3 make_rtl_styles.py
# The lo-*.md sources and the LibreOffice files beside them are copies of
# handed-over samples (ORIGIN.md), not made here.
for to in rtf doc; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $to --outdir "$tmp/indented-$to" \
    indented-after-item.docx >/dev/null
  cp "$tmp/indented-$to/indented-after-item.$to" "indented-after-item.libreoffice.$to"
done
rm -rf "$tmp"
