#!/bin/sh
# Regenerates the LibreOffice-made Word 97 fixtures from their sources:
# libreoffice.doc from the HTML page (headings, nested and restarted lists,
# a table with merged cells, notes, a picture, Cyrillic and CJK text),
# numbered.doc from the flat ODF text (numbered headings, a list with its
# own labels continued after a quote) and nested-lists.doc from
# nested-lists.docx, which python-docx writes (numbered and bulleted lists
# with nested lists of their own; its twin for comparison), and pictures.doc
# and its twin pictures.docx from the flat ODF text that make_pictures_fodt.py
# writes (a picture in the line, floating pictures, a shape without one).
# text-boxes.doc and its twin text-boxes.docx come from the flat ODF text
# (a text frame holding a list, a shape with text); revisions.doc and ruby.doc
# from the .docx files that make_word_markup_docx.py writes (tracked
# deletions of a word, paragraphs, a table and a row; phonetic guides);
# header-boxes.doc and its twin header-boxes.docx from the flat ODF text
# (a text frame in the header, one in the footer and one in the body).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
/usr/bin/python3 make_lists_docx.py nested-lists.docx
/usr/bin/python3 make_pictures_fodt.py "$tmp/pictures.fodt"
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" "$tmp/pictures.fodt" >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to docx --outdir "$tmp" "$tmp/pictures.fodt" >/dev/null
cp "$tmp/pictures.doc" "$tmp/pictures.docx" .
/usr/bin/python3 make_word_markup_docx.py .
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" text-boxes.fodt header-boxes.fodt revisions.docx ruby.docx >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to docx --outdir "$tmp" text-boxes.fodt header-boxes.fodt >/dev/null
cp "$tmp/text-boxes.doc" "$tmp/text-boxes.docx" "$tmp/header-boxes.doc" "$tmp/header-boxes.docx" "$tmp/revisions.doc" "$tmp/ruby.doc" .
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" libreoffice_source.html numbered_source.fodt nested-lists.docx >/dev/null
cp "$tmp/libreoffice_source.doc" libreoffice.doc
cp "$tmp/numbered_source.doc" numbered.doc
cp "$tmp/nested-lists.doc" nested-lists.doc
rm -rf "$tmp"
