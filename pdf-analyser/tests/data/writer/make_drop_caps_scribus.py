# Scribus scripter: a newsletter page of three columns, one text frame
# each, whose paragraphs open with drop caps over two, three and four lines.
# Run from this folder: xvfb-run scribus -g -ns -py make_drop_caps_scribus.py
import os

import scribus

PDF = os.path.join(os.getcwd(), "drop_caps_scribus.pdf")
FONT = "C059 Roman"
scribus.newDocument(scribus.PAPER_A4, (36, 36, 36, 36), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,
                    scribus.NOFACINGPAGES, scribus.FIRSTPAGERIGHT, 1)
scribus.createCharStyle("Text", FONT)
for lines in (2, 3, 4):
    scribus.createParagraphStyle("Cap%d" % lines, linespacingmode=0, linespacing=13, alignment=0,
                                 hasdropcap=1, dropcaplines=lines, charstyle="Text")
scribus.createParagraphStyle("Body", linespacingmode=0, linespacing=13, alignment=0, charstyle="Text")
cols = [
  [(3, "Every spring the rowing club opens its boathouse to the town, and this year more than two hundred visitors came down to the slipway to try the new boats."),
   (None, "The committee thanks everyone who baked, carried oars or sold raffle tickets on the day."),
   (2, "Our oldest member, who first rowed on this river in the year the bridge was built, cut the ribbon on the new pontoon.")],
  [(4, "Nets, lines and a great deal of patience were needed when the harbour trust cleared the old moorings last month, and divers brought up two anchors and a bell."),
   (None, "Anyone who knows more about the bell is asked to write to the secretary."),
   (3, "Tickets for the winter dinner are on sale at the bar from the first of October.")],
  [(2, "Autumn brings the long-distance race to the estuary mouth and back; crews should enter by the end of August."),
   (4, "Volunteers are still wanted for the safety launches on race days, and training is given on two evenings in July."),
   (None, "The boathouse is closed on the last weekend of the month.")]]
head = scribus.createText(36, 40, 520, 30)
scribus.setFont("C059 Bold", head)
scribus.setText("The Harbour Newsletter", head)
for c, paras in enumerate(cols):
    t = scribus.createText(36 + 177 * c, 80, 166, 420)
    scribus.setText("\r".join(p for _, p in paras), t)
    at = 0
    for lines, p in paras:
        scribus.selectText(at, len(p), t)
        scribus.setParagraphStyle("Cap%d" % lines if lines else "Body", t)
        at += len(p) + 1
pdf = scribus.PDFfile()
pdf.file = PDF
pdf.fonts = [FONT, "C059 Bold"]
pdf.save()
