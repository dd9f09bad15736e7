# Writes letter.pdf: one page of plain text (needs reportlab).
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

here = os.path.dirname(os.path.abspath(__file__))
c = canvas.Canvas(os.path.join(here, "letter.pdf"), pagesize=A4, invariant=1)
c.setFont("Helvetica", 12)
y = 780
for line in ["Dear reader,", "", "This letter is one page of text.", "", "Yours, the sender"]:
    c.drawString(72, y, line)
    y -= 18
c.save()
