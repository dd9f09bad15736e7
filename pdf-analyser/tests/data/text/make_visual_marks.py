#!/usr/bin/python3
"""Makes visual_marks.pdf: pointed Hebrew written as plain reversals (the
string holds each line's characters last first, as a form filler writes
them, every point before its letter) in two embedded faces whose point
glyphs the program draws right of the pen, over the next glyph. Beside them
the lines the rules must leave alone: unpointed Hebrew, an English line with
one Hebrew word set at the left margin, and a Hebrew line with a Latin word
set flush right in the Hebrew column (it reads right to left).
visual_marks_unembedded.pdf is its first page with the font programs taken
out: nothing then says where a point falls, and a plain reversal still puts
each point before its letter.
Needs reportlab, pikepdf and the DejaVu and Noto fonts."""
import os

import pikepdf
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

here = os.path.dirname(os.path.abspath(__file__))
faces = [("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
         ("NotoHebrew", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf")]
for name, path in faces:
    pdfmetrics.registerFont(TTFont(name, path))
pdfmetrics.registerFont(TTFont("DejaVuLatin", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))


def visual(text):
    return text[::-1]


c = canvas.Canvas(os.path.join(here, "visual_marks.pdf"), pagesize=(595, 842))
c.setTitle("visual marks")
right = 520
for page, (name, _) in enumerate(faces):
    y = 780
    lines = [
        "מִין: זָכָר או נְקֵבָה.",
        "שָׁלוֹם עֲלֵיכֶם חֲבֵרִים.",
        "שלום עולם וכל יושביו.",
        "אנא ספר לנו על עצמך:",
    ]
    for line in lines:
        c.setFont(name, 12)
        c.drawRightString(right, y, visual(line))
        y -= 20
    # A line of a right-to-left column with a Latin word, in visual order
    # as the reader sees it ("חפש ב- Github" from the right).
    c.setFont("DejaVuLatin", 12)
    c.drawRightString(right, y, "Github -" + visual("חפש ב"))
    y -= 40
    # An English line at the left margin with one Hebrew word.
    c.drawString(72, y, "Read the word " + visual("שלום") + " aloud")
    c.showPage()
c.save()

pdf = pikepdf.open(os.path.join(here, "visual_marks.pdf"))
del pdf.pages[1]
for _, font in pdf.pages[0].Resources.Font.items():
    descriptor = font.get("/FontDescriptor")
    if descriptor is not None and "/FontFile2" in descriptor:
        del descriptor["/FontFile2"]
pdf.remove_unreferenced_resources()
pdf.save(os.path.join(here, "visual_marks_unembedded.pdf"))
