#!/usr/bin/env bash
# Makes the fixtures of the text-or-OCR verdicts with real producers: groff
# (-Tpdf, and -Tps through ps2pdf), Apache FOP, Ghostscript (page images),
# img2pdf and qpdf (a text page and a scanned page in one file), MuPDF (an
# HTML page with box-drawing characters), LibreOffice Draw (drawings only)
# and tesseract (a searchable scan). Run it from anywhere; it writes next to
# itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A man-page-like text page.
cat > text.ms <<'ROFF'
.TL
Field notes
.PP
The survey team walked the northern ridge in the morning and counted the
birds that nest among the rocks. Every count was written down twice, once
in the field book and once on the tally sheet, so that the two could be
compared in the evening.
.PP
In the afternoon the wind rose and the team moved down into the valley,
where the river bends around the old mill. The water was high after the
rain of the previous week, and the stepping stones were under water.
.PP
The results of the day are kept with the other notes of the season; the
totals will be added to the yearly report when the last survey is done.
ROFF
groff -ms -Tpdf text.ms > text.pdf

# A scanned page: a page of text rendered to an image, with no text left.
cat > scan.ms <<'ROFF'
.PP
This page was printed and scanned again. Its words are only pixels now,
and no text of the page can be read without recognising it first.
.PP
The second paragraph of the scanned page says the same in other words:
an image of letters is not yet text.
ROFF
groff -ms -Tpdf scan.ms > scan_source.pdf
gs -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r100 -sOutputFile=scan.png scan_source.pdf
img2pdf --pagesize A4 -o scan.pdf scan.png
# Text page first, scanned page second.
qpdf --empty --pages text.pdf scan.pdf -- "$here/text_and_scan.pdf"

# Short pages with a rule line: a run of one character under a title.
rule() { printf "%0.s$1" $(seq 1 "$2"); }
cat > rule.fo <<FO
<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="page" page-width="210mm" page-height="297mm" margin="25mm">
      <fo:region-body/>
    </fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="page">
    <fo:flow flow-name="xsl-region-body" font-family="Helvetica" font-size="12pt">
      <fo:block>Release notes</fo:block>
      <fo:block>$(rule '~' 55)</fo:block>
      <fo:block space-before="6pt">This release mends the installer and adds two translations.</fo:block>
    </fo:flow>
  </fo:page-sequence>
</fo:root>
FO
fop -q -fo rule.fo -pdf "$here/rule_tilde_fop.pdf" 2>/dev/null
man_page() {
  cat <<ROFF
.TH NOTES 1
.SH NAME
notes \- install notes
.SH DESCRIPTION
$(rule "$1" 55)
.br
Unpack the archive and run the setup script.
ROFF
}
man_page '=' > rule_equals.man
groff -man -Tpdf rule_equals.man > "$here/rule_equals_groff.pdf"
man_page '_' > rule_underscore.man
groff -man -Tps rule_underscore.man | ps2pdf - "$here/rule_underscore_ps2pdf.pdf"

# An HTML page with box-drawing characters, printed by MuPDF: its built-in
# monospace font has no such glyphs, so they are drawn as glyph 0.
cat > boxes.xhtml <<'HTML'
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Layers</title>
<style>body { font-family: monospace }</style></head><body>
<p>The request passes through three layers before it reaches the store.</p>
<pre>
┌──────────┐   ┌──────────┐   ┌──────────┐
│ gateway  │───│ service  │───│  store   │
└──────────┘   └──────────┘   └──────────┘
</pre>
<p>Each layer keeps its own log, and the gateway answers when the others fail.</p>
</body></html>
HTML
mutool convert -o "$here/box_drawing_mupdf.pdf" boxes.xhtml

# Drawings only: shapes and no text at all.
cat > drawing.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<rect x="20" y="20" width="160" height="100" fill="#3a7" stroke="#000" stroke-width="3"/>
<circle cx="280" cy="90" r="60" fill="#e84" stroke="#000" stroke-width="3"/>
<path d="M40 260 L200 160 L360 260 Z" fill="#48c" stroke="#000" stroke-width="3"/>
</svg>
SVG
soffice --headless --convert-to pdf:draw_pdf_Export drawing.svg >/dev/null 2>&1
cp drawing.pdf "$here/drawings_libreoffice.pdf"

# A searchable scan: tesseract writes the page image with its text invisible on top.
tesseract scan.png searchable pdf >/dev/null 2>&1
cp searchable.pdf "$here/searchable_tesseract.pdf"
# A text page and a searchable scan in one file.
qpdf --empty --pages text.pdf searchable.pdf -- "$here/text_and_searchable_scan.pdf"

# Searchable scans of a page of three paragraphs set a blank line apart,
# recognised by tesseract from images at 300 and at 100 dpi (at 100 dpi
# tesseract sizes the invisible text larger than its line pitch).
cat > paragraphs.ms <<'ROFF'
.nr PD 1v
.nr PI 0
.LP
The lighthouse keeper wrote the weather into the log every evening, with
the strength of the wind, the height of the waves and the ships that passed
the point before dark.
.LP
In winter the lamp burned for sixteen hours a day, and the oil was carried up
the stairs in two cans, one in each hand, so that the keeper would not have
to climb the tower twice.
.LP
The last entry in the log was made on a calm night in March, when the new
electric lamp was lit for the first time and the keeper went home.
ROFF
groff -ms -Tpdf paragraphs.ms > paragraphs.pdf
for dpi in 300 100; do
  # The top of the page only: the three paragraphs.
  pdftoppm -r "$dpi" -gray -png -singlefile -W $((2480 * dpi / 300)) -H $((1100 * dpi / 300)) \
    paragraphs.pdf "paragraphs_$dpi"
  tesseract "paragraphs_$dpi.png" "paragraphs_$dpi" pdf >/dev/null 2>&1
  cp "paragraphs_$dpi.pdf" "$here/paragraphs_tesseract_${dpi}dpi.pdf"
done
