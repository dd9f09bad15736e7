#!/usr/bin/python3
# Newsletter pages whose prose columns are crossed once, by a frame or a
# band of white: three columns with a notice framed across them, with a
# quote boxed across them, and three stories one under another in three
# columns each, with and without a thin rule between the stories. Each is
# drawn by reportlab, printed by Chromium from CSS columns and by LibreOffice
# from three-column sections, in a serif and a sans-serif face. Run from
# anywhere: /usr/bin/python3 make_newsletters.py (needs reportlab, chromium
# and soffice).
import html
import os
import subprocess
import sys
import tempfile

from reportlab.lib.pagesizes import A4
from reportlab.lib.utils import simpleSplit
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from chromium_print import print_to_pdf  # noqa: E402
W, H = A4

ARTICLE = (
    "The dredging of the inner basin began on Monday after two years of planning. "
    "The contractor expects to remove some forty thousand tonnes of silt before the winter storms arrive. "
    "Boats moored on the north quay will be moved to the outer harbour for the first month. "
    "The harbour master asks all owners to check their mooring lines before the move. "
    "A public meeting on the works will be held in the town hall next Thursday evening. "
    "Plans and drawings can be seen at the harbour office during opening hours. "
    "The old sea wall will be repaired while the basin is empty, and the slipway will be widened. "
    "Fishing boats keep their berths on the east side, where the water stays deep enough at low tide. "
    "The council has set aside money for a new ladder at the end of every pontoon. "
    "Divers will check the lock gates in the second month, when the silt has been cleared from the sill. "
    "Anglers are asked to keep away from the dredger and to use the steps by the lifeboat station. "
    "The works should end in the autumn, if the weather is kind and the pumps do not fail. "
    "A second phase, which would deepen the channel to the outer harbour, is still being discussed. "
    "Letters about the works can be left at the harbour office or sent to the clerk of the council.")
NOTICE = "Notice: the north quay is closed to cars from the first of May until the works end."
QUOTE = "\u201cWe have waited twenty years for this,\u201d said the oldest skipper on the quay."
STORIES = [
    ("Harbour works begin", ARTICLE.split(". A public meeting")[0] + ". A public meeting on the works will be "
     "held in the town hall next Thursday evening. Plans and drawings can be seen at the harbour office "
     "during opening hours."),
    ("New lifeboat arrives", "The station's new lifeboat arrived on Saturday to a large crowd on the slipway. "
     "She is faster than the old boat and can work in heavier seas. "
     "The crew will train on her for six weeks before she goes on service. "
     "The old boat will be sold to a station abroad, where she will serve for many more years. "
     "The coxswain thanked the town for the money it raised over three summers of fairs. "
     "Visitors are welcome at the boathouse on Sunday afternoons while training lasts."),
    ("Fish market reopens", "The fish market reopened last week after the roof was mended. "
     "Traders say the new lighting makes the early morning sales much easier. "
     "The market opens at five each weekday and at six on Saturdays. "
     "Restaurants in the town have begun to buy more of their fish at the quay again. "
     "The council hopes the market will draw visitors back to the old harbour. "
     "A small cafe will open in the market hall in the spring."),
]
# The article of the crossed pages: long enough for each column to run on
# for ten lines and more on each side of what crosses it.
LONG = " ".join([ARTICLE] + [t for _, t in STORIES[1:]])
FACES = {"serif": ("Times-Roman", "Times-Bold", "'Liberation Serif', serif"),
         "sans": ("Helvetica", "Helvetica-Bold", "'DejaVu Sans', sans-serif")}
LEFT, GUTTER = 50, 18
COLW = (W - 2 * LEFT - 2 * GUTTER) / 3


def rl_crossed(name, face, text_across, framed):
    """One article in three columns; a line across all three in the middle,
    framed (a notice) or boxed in a shaded panel (a quote)."""
    body, bold, _ = FACES[face]
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=A4, invariant=1)
    c.setFont(bold, 22)
    c.drawString(LEFT, H - 60, "Harbour News")
    lines = simpleSplit(LONG, body, 10.5, COLW)
    per = -(-len(lines) // 3)
    half = per // 2
    top, lead, box_h = H - 100, 13, 40
    c.setFont(body, 10.5)
    for col in range(3):
        for i, line in enumerate(lines[col * per:(col + 1) * per]):
            y = top - i * lead - (box_h + 20 if i >= half else 0)
            c.drawString(LEFT + col * (COLW + GUTTER), y, line)
    ytop = top - half * lead + 4
    c.setLineWidth(0.8)
    if framed:
        c.rect(LEFT, ytop - box_h - 6, W - 2 * LEFT, box_h)
    else:
        c.setFillGray(0.9)
        c.rect(LEFT + 20, ytop - box_h - 6, W - 2 * LEFT - 40, box_h, fill=1)
        c.setFillGray(0)
    c.setFont(bold if framed else body, 11)
    c.drawString(LEFT + (10 if framed else 30), ytop - 28, text_across)
    c.showPage()
    c.save()


def rl_stories(name, face, rules):
    body, bold, _ = FACES[face]
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=A4, invariant=1)
    c.setFont(bold, 22)
    c.drawString(LEFT, H - 60, "Harbour News")
    y = H - 100
    for k, (head, text) in enumerate(STORIES):
        c.setFont(bold, 14)
        c.drawString(LEFT, y, head)
        y -= 20
        lines = simpleSplit(text, body, 10.5, COLW)
        per = -(-len(lines) // 3)
        c.setFont(body, 10.5)
        for col in range(3):
            for i, line in enumerate(lines[col * per:(col + 1) * per]):
                c.drawString(LEFT + col * (COLW + GUTTER), y - i * 13, line)
        y -= per * 13 + 8
        if rules and k < len(STORIES) - 1:
            c.setLineWidth(0.6)
            c.line(LEFT, y, W - LEFT, y)
        y -= 22
    c.showPage()
    c.save()


def chromium(name, body):
    print_to_pdf(os.path.join(HERE, name), body)


def page(face, inner):
    return f"""<html><head><meta charset="utf-8"><style>
body {{ font-family: {FACES[face][2]}; font-size: 10.5pt; margin: 1.5cm; }}
.cols {{ columns: 3; column-gap: 18pt; }}
.cols p {{ margin: 0; }}
.notice {{ border: 1px solid #000; padding: 8pt; margin: 12pt 0; font-weight: bold; }}
.quote {{ background: #e6e6e6; padding: 8pt 20pt; margin: 12pt 20pt; }}
.rule {{ border-top: 0.6pt solid #000; margin: 8pt 0 14pt; }}
h1 {{ font-size: 22pt; }} h2 {{ font-size: 14pt; margin: 14pt 0 6pt; }}
</style></head><body>{inner}</body></html>"""


def cr_crossed(name, face, framed):
    words = ARTICLE.split(" ")
    cut = len(words) // 2
    while not words[cut - 1].endswith(",") and words[cut - 1][-1].isalpha() and cut < len(words) - 1:
        cut += 1  # any word: the article runs on across the frame
    first, second = " ".join(words[:cut]), " ".join(words[cut:])
    across = f'<div class="notice">{html.escape(NOTICE)}</div>' if framed else \
        f'<div class="quote">{html.escape(QUOTE)}</div>'
    chromium(name, page(face, f'<h1>Harbour News</h1><div class="cols"><p>{html.escape(first)}</p></div>'
                        f'{across}<div class="cols"><p>{html.escape(second)}</p></div>'))


def cr_stories(name, face, rules):
    parts = []
    for k, (head, text) in enumerate(STORIES):
        parts.append(f'<h2>{html.escape(head)}</h2><div class="cols"><p>{html.escape(text)}</p></div>')
        if rules and k < len(STORIES) - 1:
            parts.append('<div class="rule"></div>')
    chromium(name, page(face, "<h1>Harbour News</h1>" + "".join(parts)))


LO_FACES = {"serif": "Liberation Serif", "sans": "DejaVu Sans"}
NAMESPACES = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}:1.0"' for k, v in
                      {"office": "office", "style": "style", "text": "text", "fo": "xsl-fo-compatible",
                       "svg": "svg-compatible"}.items())


def libreoffice(name, face, body):
    doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="F" svg:font-family="'{LO_FACES[face]}'"/></office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="F" fo:font-size="10.5pt"/></style:style>
 <style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"/>
 <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.4cm"/><style:text-properties fo:font-size="22pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Head" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm"/><style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Notice" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.3cm" fo:padding="0.2cm" fo:border="0.8pt solid #000000"/><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Quote" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.3cm" fo:margin-left="0.7cm" fo:margin-right="0.7cm" fo:padding="0.2cm" fo:background-color="#e6e6e6"/></style:style>
 <style:style style:name="Rule" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.2cm" fo:margin-bottom="0.2cm" fo:border-bottom="0.6pt solid #000000"/><style:text-properties fo:font-size="2pt"/></style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="Sect3" style:family="section"><style:section-properties><style:columns fo:column-count="3" fo:column-gap="0.6cm"/></style:section-properties></style:style>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.8cm" fo:margin-bottom="1.8cm" fo:margin-left="1.8cm" fo:margin-right="1.8cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
<text:p text:style-name="Title">Harbour News</text:p>
{body}</office:text></office:body></office:document>
'''
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, name.replace(".pdf", ".fodt"))
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/u", "--headless", "--convert-to", "pdf",
                        "--outdir", HERE, src], check=True, capture_output=True)


def section(text):
    return f'<text:section text:style-name="Sect3" text:name="S{abs(hash(text)) % 10**6}">' \
           f'<text:p text:style-name="Body">{html.escape(text)}</text:p></text:section>\n'


def lo_crossed(name, face, framed):
    words = ARTICLE.split(" ")
    cut = len(words) // 2
    across = f'<text:p text:style-name="{"Notice" if framed else "Quote"}">' \
             f'{html.escape(NOTICE if framed else QUOTE)}</text:p>\n'
    libreoffice(name, face, section(" ".join(words[:cut])) + across + section(" ".join(words[cut:])))


def lo_stories(name, face, rules):
    parts = []
    for k, (head, text) in enumerate(STORIES):
        parts.append(f'<text:p text:style-name="Head">{html.escape(head)}</text:p>\n' + section(text))
        if rules and k < len(STORIES) - 1:
            parts.append('<text:p text:style-name="Rule"/>\n')
    libreoffice(name, face, "".join(parts))


for face in FACES:
    rl_crossed(f"rl_framed_notice_{face}.pdf", face, NOTICE, True)
    rl_crossed(f"rl_boxed_quote_{face}.pdf", face, QUOTE, False)
    rl_stories(f"rl_stories_{face}.pdf", face, False)
    rl_stories(f"rl_stories_ruled_{face}.pdf", face, True)
    cr_crossed(f"chromium_framed_notice_{face}.pdf", face, True)
    cr_crossed(f"chromium_boxed_quote_{face}.pdf", face, False)
    cr_stories(f"chromium_stories_{face}.pdf", face, False)
    cr_stories(f"chromium_stories_ruled_{face}.pdf", face, True)
    lo_crossed(f"lo_framed_notice_{face}.pdf", face, True)
    lo_crossed(f"lo_boxed_quote_{face}.pdf", face, False)
    lo_stories(f"lo_stories_{face}.pdf", face, False)
    lo_stories(f"lo_stories_ruled_{face}.pdf", face, True)
