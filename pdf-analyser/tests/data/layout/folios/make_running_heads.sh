#!/bin/sh
# Remakes running_heads_lo_{sans,serif}.pdf: LibreOffice, a header holding
# a section's name with the page-number field set close after it, right
# aligned ("Harbour survey 3"), over several pages of prose; in a sans and
# a serif font.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d "$PWD/tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
paras=""
p=1
while [ $p -le 60 ]; do
  paras="$paras<text:p text:style-name=\"Body\">Paragraph $p of the harbour report. The survey boat left at dawn and worked along the northern quay, measuring the depth each hour and noting the tide as it turned.</text:p>"
  p=$((p + 1))
done
for font in "Liberation Sans:sans" "Liberation Serif:serif"; do
  name=${font%%:*} tag=${font##*:}
  cat >"$tmp/running_heads_lo_$tag.fodt" <<FODT
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="$name" svg:font-family="'$name'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles>
<style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="$name" fo:font-size="11pt"/></style:style>
<style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.2cm"/></style:style>
<style:style style:name="Head" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="10pt"/></style:style>
</office:styles>
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:header-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-bottom="0.5cm"/></style:header-style></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p text:style-name="Head">Harbour survey <text:page-number text:select-page="current">1</text:page-number></text:p></style:header></style:master-page></office:master-styles>
<office:body><office:text>$paras</office:text></office:body>
</office:document>
FODT
  soffice --headless --convert-to pdf --outdir . "$tmp/running_heads_lo_$tag.fodt" >/dev/null
done
