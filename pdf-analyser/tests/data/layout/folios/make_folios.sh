#!/bin/sh
# Remakes the folio fixtures: reportlab (make_folios.py), LibreOffice (a
# footer holding the page-number field over a copyright line) and Chromium
# (each page's number over an imprint line), each in a sans and a serif font.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_folios.py
tmp=$(mktemp -d "$PWD/tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
for font in "Liberation Sans:sans" "Liberation Serif:serif"; do
  name=${font%%:*} tag=${font##*:}
  paras=""
  for p in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36; do
    paras="$paras<text:p text:style-name=\"Body\">Paragraph $p of the harbour report. The survey boat left at dawn and worked along the northern quay, measuring the depth each hour and noting the tide as it turned.</text:p>"
  done
  cat >"$tmp/footer_lo_$tag.fodt" <<FODT
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="$name" svg:font-family="'$name'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles>
<style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="$name" fo:font-size="11pt"/></style:style>
<style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.2cm"/></style:style>
<style:style style:name="Folio" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="9pt"/></style:style>
<style:style style:name="Imprint" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="8pt"/></style:style>
</office:styles>
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:footer-style><style:header-footer-properties fo:min-height="1.2cm" fo:margin-top="0.5cm"/></style:footer-style></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:footer><text:p text:style-name="Folio"><text:page-number text:select-page="current">1</text:page-number></text:p><text:p text:style-name="Imprint">Copyright 2024 Harbour Survey Office. All rights reserved.</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>$paras</office:text></office:body>
</office:document>
FODT
  soffice --headless --convert-to pdf --outdir . "$tmp/footer_lo_$tag.fodt" >/dev/null
  body=""
  for p in 1 2 3; do
    body="$body<div class=page><p>Page $p of the harbour report. The survey boat left at dawn and worked along the northern quay.</p><p>Each hour the crew measured the depth of the water and noted the tide; by noon the basin was charted.</p><div class=foot><div class=folio>$p</div><div class=imprint>Printed by the Quay Press, Portsmouth. Copyright 2024.</div></div></div>"
  done
  cat >"$tmp/imprint_chromium_$tag.html" <<HTML
<!doctype html><meta charset=utf-8><style>
@page { size: A4; margin: 0 }
body { margin: 0; font-family: '$name'; font-size: 11pt }
.page { position: relative; height: 297mm; padding: 20mm 25mm; box-sizing: border-box; break-after: page }
.foot { position: absolute; left: 25mm; right: 25mm; bottom: 12mm }
.folio { text-align: center; font-size: 9pt }
.imprint { font-size: 8pt; margin-top: 2pt }
</style>$body
HTML
  chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir="$tmp/profile" \
    --print-to-pdf="imprint_chromium_$tag.pdf" "file://$tmp/imprint_chromium_$tag.html" 2>/dev/null
done
