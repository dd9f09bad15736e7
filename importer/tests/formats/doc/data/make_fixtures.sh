#!/bin/sh
# Regenerates the LibreOffice-made Word 97 fixtures from their sources:
# libreoffice.doc from the HTML page (headings, nested and restarted lists,
# a table with merged cells, notes, a picture, Cyrillic and CJK text) and
# numbered.doc from the flat ODF text (numbered headings, a list with its
# own labels continued after a quote).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" libreoffice_source.html numbered_source.fodt >/dev/null
cp "$tmp/libreoffice_source.doc" libreoffice.doc
cp "$tmp/numbered_source.doc" numbered.doc
rm -rf "$tmp"
