#!/usr/bin/env bash
# Makes the PDF fixtures of the extraction tests with real producers:
# reportlab (rotated, raised, letter-spaced, underlined, white and invisible
# text), LibreOffice (Hebrew and Arabic paragraphs) and pdfTeX (two columns).
# Needs python3-reportlab, soffice and pdflatex; writes next to itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
c = canvas.Canvas("features.pdf", pagesize=A4, invariant=1)
c.setFont("Helvetica", 12)
c.drawString(72, 760, "Plain words on a line.")
# Rise and character spacing stay in the graphics state: keep them local.
c.saveState()
t = c.beginText(72, 730)
t.setFont("Helvetica", 12)
t.textOut("E = mc")
t.setRise(5)
t.setFont("Helvetica", 8)
t.textOut("2")
c.drawText(t)
c.restoreState()
c.saveState()
t = c.beginText(72, 700)
t.setFont("Helvetica", 12)
t.setCharSpace(6)
t.textOut("SPACED")
c.drawText(t)
c.restoreState()
c.setFont("Helvetica", 12)
c.drawString(72, 670, "Underlined by a line")
c.setLineWidth(0.6)
c.line(72, 668, 72 + c.stringWidth("Underlined by a line", "Helvetica", 12), 668)
c.drawString(72, 640, "Underlined by a rectangle")
c.rect(72, 637.5, c.stringWidth("Underlined by a rectangle", "Helvetica", 12), 0.7, stroke=0, fill=1)
c.setFillColorRGB(1, 1, 1)
c.drawString(72, 610, "White words")
c.setFillColorRGB(0, 0, 0)
t = c.beginText(72, 580)
t.setTextRenderMode(3)
t.textOut("Invisible words")
c.drawText(t)
c.setFont("Helvetica-Bold", 12)
c.drawString(72, 550, "Bold words")
c.saveState()
c.translate(400, 400)
c.rotate(90)
c.setFont("Helvetica", 12)
c.drawString(0, 0, "Turned text")
c.restoreState()
c.showPage()
c.save()
PY
cp features.pdf "$here/features.pdf"

cat > rtl.html <<'HTML'
<html><head><meta charset="utf-8"><title>rtl</title></head><body>
<p dir="rtl">שלום עולם</p>
<p dir="rtl">مرحبا بالعالم</p>
<p>Latin line</p>
</body></html>
HTML
soffice --headless --infilter="HTML (StarWriter)" --convert-to pdf rtl.html >/dev/null 2>&1
cp rtl.pdf "$here/rtl_libreoffice.pdf"

# Indented code lines: spaces inside the run, and spaces in a run of their own
# (a differently coloured span) before the text.
cat > code.fodt <<'ODT'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="P1" style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans Mono" fo:font-family="'DejaVu Sans Mono'" fo:font-size="10pt"/></style:style>
<style:style style:name="T1" style:family="text"><style:text-properties fo:color="#888888"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="P1">for x in items:</text:p>
<text:p text:style-name="P1"><text:s text:c="4"/>print(x)</text:p>
<text:p text:style-name="P1"><text:span text:style-name="T1"><text:s text:c="8"/></text:span>deeper(x)</text:p>
</office:text></office:body></office:document>
ODT
soffice --headless --convert-to pdf code.fodt >/dev/null 2>&1
cp code.pdf "$here/code_libreoffice.pdf"

cat > columns.tex <<'TEX'
\documentclass[twocolumn]{article}
\pdfcompresslevel=9
\begin{document}
\section{Left}
The first column holds these words about apples.

\newpage
\section{Right}
The second column holds other words about pears.
\end{document}
TEX
pdflatex -interaction=batchmode columns.tex >/dev/null 2>&1
cp columns.pdf "$here/two_columns_pdftex.pdf"

# A Chromium report header whose two label/value lines are set closer than
# their size, each glyph placed on its own (letter spacing).
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$here/close_lines_chromium.pdf" "$here/close_lines.html" 2>/dev/null

# A page of Japanese set vertically (columns top to bottom, right to left);
# LibreOffice places each glyph on its own.
soffice --headless --convert-to pdf "$here/vertical_libreoffice.fodt" >/dev/null 2>&1
cp vertical_libreoffice.pdf "$here/vertical_libreoffice.pdf"
# gazette_vertical_distiller5.pdf is not made here: a page of a Japanese
# official gazette set vertically (Acrobat Distiller 5, Identity-V fonts),
# from a PDF text extractor's public test files, copied as it was.
