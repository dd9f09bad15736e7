# Scribus scripter: newsletter pages of ragged-right prose in text frames side
# by side, no drop caps: three columns, two columns, and three columns under
# a heading frame that spans them.
# Scribus makes one document per run, so the page is picked by PAGE:
# for p in 3 2 3h; do PAGE=$p xvfb-run -a scribus -g -ns -py make_columns_scribus.py; done
import os
import scribus

FONT = "C059 Roman"
PARAS = [
  "Every spring the rowing club opens its boathouse to the town, and this year more than two hundred visitors came down to the slipway to try the new boats.",
  "The committee thanks everyone who baked, carried oars or sold raffle tickets on the day.",
  "Our oldest member, who first rowed on this river in the year the bridge was built, cut the ribbon on the new pontoon.",
  "Nets, lines and a great deal of patience were needed when the harbour trust cleared the old moorings last month, and divers brought up two anchors and a bell.",
  "Anyone who knows more about the bell is asked to write to the secretary.",
  "Tickets for the winter dinner are on sale at the bar from the first of October.",
  "Autumn brings the long-distance race to the estuary mouth and back; crews should enter by the end of August.",
  "Volunteers are still wanted for the safety launches on race days, and training is given on two evenings in July.",
  "The boathouse is closed on the last weekend of the month."]


def page(name, ncols, heading):
    scribus.newDocument(scribus.PAPER_A4, (36, 36, 36, 36), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,
                        scribus.NOFACINGPAGES, scribus.FIRSTPAGERIGHT, 1)
    scribus.createCharStyle("Text", FONT)
    scribus.createParagraphStyle("Body", linespacingmode=0, linespacing=13, alignment=0, charstyle="Text")
    top = 40
    if heading:
        head = scribus.createText(36, 40, 520, 30)
        scribus.setFont("C059 Bold", head)
        scribus.setFontSize(20, head)
        scribus.setText("The Harbour Newsletter", head)
        top = 80
    per = (len(PARAS) + ncols - 1) // ncols
    width = (523 - 11 * (ncols - 1)) / ncols
    for c in range(ncols):
        paras = PARAS[c * per:(c + 1) * per]
        t = scribus.createText(36 + (width + 11) * c, top, width, 420)
        scribus.setText("\r".join(paras), t)
        scribus.selectText(0, len("\r".join(paras)), t)
        scribus.setParagraphStyle("Body", t)
    pdf = scribus.PDFfile()
    pdf.file = os.path.join(os.getcwd(), name)
    pdf.fonts = [FONT, "C059 Bold"]
    pdf.save()


PAGES = {"3": ("columns3_scribus.pdf", 3, False), "2": ("columns2_scribus.pdf", 2, False),
         "3h": ("columns3_heading_scribus.pdf", 3, True)}
page(*PAGES[os.environ.get("PAGE", "3")])
