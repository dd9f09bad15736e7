# Scribus scripter: a membership form with check boxes, radio buttons and
# text fields; the checked states are set in the saved document, which is
# then opened again and exported.
# Run from this folder: xvfb-run scribus -g -ns -py make_form_marks_scribus.py
import os
import re
import tempfile

import scribus

SLA = os.path.join(tempfile.mkdtemp(), "form.sla")
PDF = os.path.join(os.getcwd(), "form_marks_scribus.pdf")
scribus.newDocument(scribus.PAPER_A4, (40, 40, 40, 40), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,
                    scribus.NOFACINGPAGES, scribus.FIRSTPAGERIGHT, 1)

def widget(kind, x, y, w, h, name):
    f = scribus.createPdfAnnotation(kind, x, y, w, h, name)
    scribus.setFont("C059 Roman", f)
    return f

def label(x, y, w, text, font="C059 Roman"):
    # Font before text and no size of its own: a font or size set on text
    # already laid out leaves the old letter spacing.
    t = scribus.createText(x, y, w, 22)
    scribus.setFont(font, t)
    scribus.setText(text, t)
    return t

checked = []
label(60, 50, 450, "Harbour Rowing Club membership form", "C059 Bold")
label(60, 80, 450, "Please fill in every field and tick what applies.")
y = 110
for name, text, value in [("name", "Full name:", "Ann Tamsin Rowe"), ("town", "Town:", ""),
                          ("phone", "Telephone:", "")]:
    label(60, y, 80, text)
    f = widget(2, 150, y - 2, 250, 16, name)
    if value:
        scribus.setText(value, f)
    y += 26
y += 10
label(60, y, 450, "Which letters would you like to receive?")
y += 24
for name, text, on in [("news", "Newsletter: the monthly letter by post", True),
                       ("offers", "Offers: news of regattas and sales", False),
                       ("reports", "Reports: the annual report of the club", True),
                       ("minutes", "Minutes of the general meeting", False)]:
    widget(3, 60, y, 11, 11, name)
    label(78, y - 2, 400, text)
    if on:
        checked.append(name)
    y += 22
y += 10
label(60, y, 450, "How should we contact you?")
y += 24
for name, text, on in [("email", "Email to the address above", False),
                       ("letter", "Letter to the postal address", True),
                       ("call", "Telephone in the evening", False)]:
    widget(1, 60, y, 11, 11, name)
    label(78, y - 2, 400, text)
    if on:
        checked.append(name)
    y += 22
y += 10
for name, text in [("rules", "I have read the rules of the club"), ("fee", "I agree to the yearly fee")]:
    widget(3, 60, y, 11, 11, name)
    label(78, y - 2, 400, text)
    y += 22
y += 10
# Boxes after their labels, as in a table's row.
for name, text, on in [("member", "Member last year:", False), ("boat", "Own a boat:", True),
                       ("junior", "Junior rower:", False)]:
    label(60, y - 2, 150, text)
    widget(3, 220, y, 11, 11, name)
    if on:
        checked.append(name)
    y += 22
label(60, y + 20, 80, "Signed:")
widget(2, 150, y + 18, 250, 16, "signed")

scribus.saveDocAs(SLA)
scribus.closeDoc()
with open(SLA, encoding="utf-8") as f:
    sla = f.read()
for name in checked:
    sla = re.sub(r'(<PAGEOBJECT [^>]*?)ANCHK="0"([^>]*ANNAME="%s")' % name, r'\1ANCHK="1"\2', sla)
# One font for the whole document, the default styles included.
sla = sla.replace("DejaVu Sans Book", "C059 Roman")
with open(SLA, "w", encoding="utf-8") as f:
    f.write(sla)
scribus.openDoc(SLA)
pdf = scribus.PDFfile()
pdf.file = PDF
pdf.fontEmbedding = 0
pdf.fonts = ["C059 Roman"]
#pdf.subsetList = pdf.fonts
pdf.save()
