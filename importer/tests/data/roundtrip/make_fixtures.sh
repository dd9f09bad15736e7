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
# LibreOffice's RTF and DOCX of pandoc's DOCX: right-to-left emphasis set as
# complex-script bold and italic alone (\ab, \ai; w:bCs, w:iCs).
tmp=$(mktemp -d)
for to in rtf docx; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $to --outdir "$tmp/$to" \
    rtl.pandoc.docx >/dev/null
  cp "$tmp/$to/rtl.pandoc.$to" "rtl.libreoffice.$to"
done
rm -rf "$tmp"
