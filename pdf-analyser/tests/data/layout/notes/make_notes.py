#!/usr/bin/python3
# Three-page documents whose notes stand at the foot of each page, each
# note's raised number before its text, the page's folio centred under the
# note, the note referred to by a raised number in the text; in Helvetica
# and in Times.
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = A4
BODY = ["The survey boat left the harbour at dawn and worked along the quay, and the",
        "crew measured the depth of the water each hour and noted the tide as it turned.",
        "By noon the inner basin was charted and the boat turned for home again."]
NOTES = ["Depths in metres below chart datum.", "Soundings checked by the second boat.",
         "Charted by the harbour office in May."]


def make(name, font):
    c = canvas.Canvas(name, pagesize=A4, invariant=1)
    for p in range(1, 4):
        c.setFont(font, 11)
        for k in range(30):
            c.drawString(72, H - 72 - 14 * k, BODY[k % 3])
        ref = c.beginText(72 + c.stringWidth(BODY[4 % 3], font, 11), H - 72 - 14 * 4)
        ref.setFont(font, 6)
        ref.setRise(4)
        ref.textOut(str(p))
        c.drawText(ref)
        c.setFont(font, 11)
        c.setFont(font, 6)
        c.drawString(72, 76, str(p))
        c.setFont(font, 9)
        c.drawString(78, 73, NOTES[p - 1])
        c.setFont(font, 10)
        c.drawCentredString(W / 2, 40, str(p + 10))
        c.showPage()
    c.save()


make("notes_raised_helvetica.pdf", "Helvetica")
make("notes_raised_times.pdf", "Times-Roman")
