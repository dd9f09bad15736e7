#!/bin/sh
# Makes the font fixtures: real PDFs from reportlab, pdfTeX and LibreOffice.
# Needs python3-reportlab, texlive-latex-base and LibreOffice (fixture tools only).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 - <<'PY'
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont

c = canvas.Canvas("reportlab_helvetica.pdf", pageCompression=1)
c.setFont("Helvetica", 12)
c.drawString(72, 720, "Plain Helvetica without widths")
c.drawString(72, 700, "Caf\u00e9 cr\u00e8me \u2013 \u201cquoted\u201d \u20ac5")
c.save()

pdfmetrics.registerFont(UnicodeCIDFont("HeiseiMin-W3"))
c = canvas.Canvas("reportlab_cjk.pdf", pageCompression=1)
c.setFont("HeiseiMin-W3", 14)
c.drawString(72, 720, "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8")
c.save()

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
c = canvas.Canvas("reportlab_truetype.pdf", pageCompression=1)
c.setFont("DejaVu", 12)
c.drawString(72, 720, "Subset TrueType text")
c.drawString(72, 700, "\u00dcn\u00efc\u00f6d\u00e9 fa\u00e7ade \u0141\u00f3d\u017a")
c.save()
PY
# The same subset TrueType font without its ToUnicode map: the text must come
# from the embedded program's cmap.
qpdf --qdf --object-streams=disable reportlab_truetype.pdf - | sed 's|/ToUnicode [0-9]* 0 R||' | fix-qdf > "$tmp/bare.pdf"
qpdf --object-streams=generate --compress-streams=y "$tmp/bare.pdf" reportlab_truetype_no_tounicode.pdf

# Computer Modern (built-in encodings, no /Encoding) with and without
# ToUnicode maps, and EC fonts as Type 3 bitmaps (no cm-super installed).
body='\pagestyle{empty}\begin{document}Computer Modern text.\par Efficient fluffy waffles --- and more.\end{document}'
printf '%s\n' '\pdfgentounicode=0\documentclass{article}' "$body" > "$tmp/cm.tex"
printf '%s\n' '\pdfgentounicode=1\input{glyphtounicode}\documentclass{article}' "$body" > "$tmp/cm_tounicode.tex"
printf '%s\n' '\pdfgentounicode=0\documentclass{article}\usepackage[T1]{fontenc}' "$body" > "$tmp/type3.tex"
for f in cm cm_tounicode type3; do
  (cd "$tmp" && pdflatex -interaction=batchmode $f.tex >/dev/null)
done
cp "$tmp/cm.pdf" pdftex_cm.pdf
cp "$tmp/cm_tounicode.pdf" pdftex_cm_tounicode.pdf
cp "$tmp/type3.pdf" pdftex_type3.pdf

printf '%s\n' 'LibreOffice writes subset fonts.' 'Grüße aus Köln – “typographic” quotes.' > "$tmp/lo_fonts.txt"
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_fonts.txt" >/dev/null 2>&1
cp "$tmp/lo_fonts.pdf" libreoffice_fonts.pdf

# A bare CFF program (the CFF table of a small STIX font, SIL OFL 1.1, from
# Debian's fonts-stix); its glyph names include uni00A0.
python3 - <<'PY'
import struct
b = open('/usr/share/fonts/opentype/stix/STIXSizeFiveSym-Regular.otf', 'rb').read()
for i in range(struct.unpack('>H', b[4:6])[0]):
    tag, _, off, ln = struct.unpack('>4sIII', b[12 + 16 * i:28 + 16 * i])
    if tag == b'CFF ':
        open('stix_size_five_sym.cff', 'wb').write(b[off:off + ln])
PY
