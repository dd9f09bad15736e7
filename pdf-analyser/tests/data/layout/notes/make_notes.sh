#!/bin/sh
# Remakes the footnote fixtures: LibreOffice documents of three pages with a
# footnote on each (its number set before its one-line note at the foot),
# in a sans and a serif face, without and with a page-number footer, and
# one of two pages whose notes repeat their wording ("... in week 3"); and
# reportlab pages whose raised note mark stands before its note over the
# page's folio (make_notes.py).
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_notes.py
tmp=$(mktemp -d "$PWD/tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
NOTES="The old boiler is taken away by the supplier.|Tenants on the top floor move out for a week.|The lift stays in service throughout the works."
# make OUT FACE PARAGRAPHS EVERY FOLIO REPEATED: a note on every EVERYth paragraph.
make() {
  out=$1 name=$2 paras=$3 every=$4 folio=$5 repeated=$6
  body="" n=1 p=1
  while [ $p -le $paras ]; do
    note=""
    if [ $((p % every)) -eq 2 ]; then
      if [ $repeated = yes ]; then
        text="The old boiler is taken away by the supplier in week $n."
      else
        text=$(echo "$NOTES" | cut -d'|' -f$n)
      fi
      note="<text:note text:id=\"n$n\" text:note-class=\"footnote\"><text:note-citation>$n</text:note-citation><text:note-body><text:p text:style-name=\"Footnote\">$text</text:p></text:note-body></text:note>"
      n=$((n + 1))
    fi
    body="$body<text:p text:style-name=\"Standard\">Paragraph $p of the works plan. The heating is replaced floor by floor while the tenants stay in their flats, and each floor is closed for two days.$note The crew starts at eight and leaves the stairs clear by five.</text:p>"
    p=$((p + 1))
  done
  foot=""
  [ $folio = yes ] && foot="<style:footer><text:p text:style-name=\"Folio\"><text:page-number text:select-page=\"current\">1</text:page-number></text:p></style:footer>"
  cat >"$tmp/$out.fodt" <<FODT
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="$name" svg:font-family="'$name'"/></office:font-face-decls>
<office:styles>
<style:style style:name="Standard" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.25cm"/><style:text-properties style:font-name="$name" fo:font-size="11pt"/></style:style>
<style:style style:name="Footnote" style:family="paragraph"><style:paragraph-properties fo:margin-left="0.6cm" fo:text-indent="-0.6cm"/><style:text-properties style:font-name="$name" fo:font-size="9pt"/></style:style>
<style:style style:name="Folio" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties style:font-name="$name" fo:font-size="10pt"/></style:style>
</office:styles>
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:footer-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-top="0.4cm"/></style:footer-style></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">$foot</style:master-page></office:master-styles>
<office:body><office:text>$body</office:text></office:body>
</office:document>
FODT
  soffice --headless --convert-to pdf --outdir . "$tmp/$out.fodt" >/dev/null
}
for face in "DejaVu Sans:sans" "Liberation Serif:serif"; do
  name=${face%%:*} tag=${face##*:}
  make notes_lo_$tag "$name" 40 13 no no
  make notes_folio_lo_$tag "$name" 40 13 yes no
done
make notes_repeated_lo_sans "DejaVu Sans" 30 10 no yes
