#!/usr/bin/python3
"""A bylaw's page with a framed sidebar of label/value lines at the left edge,
on a pitch of its own beside the body, in two faces; and the ordinary pages
it must leave alone: a form whose labels stand on their answers' baselines,
two columns of prose, and a table whose narrow first column holds labels.
The same sidebar as a CSS float printed by Chromium in two faces, and as a
frame the body wraps round printed by LibreOffice in two faces.
Run: /usr/bin/python3 make_sidebars.py"""
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from chromium_print import print_to_pdf  # noqa: E402

BODY = [
    "In this bylaw the following terms have the meanings given below.",
    "A company is a person or body that is not a resident, a trust or",
    "an association, and that has its seat inside a permit sector as the",
    "register of the chamber of commerce shows it at the time of the",
    "request. Two offices at one address count as one company unless",
    "the applicant shows that they are run apart from each other.",
    "A permit is a licence granted by the board under which a vehicle",
    "may be parked in a named sector, at the machines set aside for it",
    "and at the places marked for the holders of such a licence.",
    "A holder is the person in whose name the vehicle's plate was",
    "entered in the register at the time the vehicle was parked.",
]
SIDE = [("Date:", "18-12-2024"), ("Adopted by:", "City council of"), (None, "Heerlen"),
        ("Register number:", "2024-118")]


def sidebar_page(name, face):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont(face + "-Bold" if face == "Helvetica" else "Times-Bold", 18)
    c.drawString(170, 760, "Parking bylaw")
    c.setFont(face if face == "Helvetica" else "Times-Roman", 9)
    y = 700
    for k, line in enumerate(BODY * 4):
        c.drawString(170, y, line)
        y -= 13 if k % 11 != 5 else 26
    c.rect(40, 560, 110, 146, stroke=1, fill=0)
    y = 697.5
    for label, value in SIDE:
        if label:
            c.setFont(face if face == "Helvetica" else "Times-Roman", 7)
            c.drawString(47, y, label)
            y -= 13
        c.setFont(face if face == "Helvetica" else "Times-Roman", 9)
        c.drawString(47, y, value)
        y -= 26 if label is None or value == "18-12-2024" else 13
    c.save()


def form_page(name):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont("Helvetica-Bold", 14)
    c.drawString(47, 760, "Application for a parking permit")
    rows = [("Name:", "Jan de Vries, resident of the old town quarter"),
            ("Address:", "Marktstraat 14, 6411 Heerlen, first floor"),
            ("Plate:", "XK-204-B, a passenger car of his own"),
            ("Sector:", "Centre, the streets inside the ring road"),
            ("Date:", "18 December 2024, received at the desk"),
            ("Signed:", "J. de Vries, in his own hand")]
    y = 720
    for label, answer in rows:
        c.setFont("Helvetica", 9)
        c.drawString(47, y, label)
        c.drawString(170, y, answer)
        y -= 20
    c.save()


def two_columns(name):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont("Helvetica", 9)
    for x, lines in ((47, BODY), (310, BODY[::-1])):
        y = 760
        for line in lines * 2:
            c.drawString(x, y, line[:52])
            y -= 12
    c.save()


def table_page(name):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont("Helvetica-Bold", 9)
    c.drawString(47, 760, "Fee")
    c.drawString(170, 760, "What it covers")
    c.setFont("Helvetica", 9)
    rows = [("Resident", "one car parked in the home sector all day"),
            ("Company", "two cars parked in the sector of the office"),
            ("Visitor", "a car parked for up to four hours a day"),
            ("Carer", "a car parked beside the home of a patient"),
            ("Shared car", "a shared car at its own marked place")]
    y = 742
    for a, b in rows:
        c.drawString(47, y, a)
        c.drawString(170, y, b)
        y -= 16
    c.save()


sidebar_page("sidebar_helvetica_reportlab.pdf", "Helvetica")
sidebar_page("sidebar_times_reportlab.pdf", "Times")
form_page("form_labels_reportlab.pdf")
two_columns("two_columns_reportlab.pdf")
table_page("label_table_reportlab.pdf")


HTML = """<html><head><meta charset="utf-8"><style>
body{{font-family:{face};font-size:11px;line-height:1.45}}
aside{{float:left;width:110px;border:1px solid #444;padding:6px;margin-right:40px}}
aside .l{{font-size:8px;margin:0}}
aside .v{{font-size:11px;margin:0 0 9px 0}}
main{{margin-left:170px}}
p{{margin:0 0 8px 0}}
</style></head><body>
<h1 style="margin-left:170px">Parking bylaw</h1>
<aside><p class="l">Date:</p><p class="v">18-12-2024</p><p class="l">Adopted by:</p><p class="v">City council of Heerlen</p><p class="l">Register number:</p><p class="v">2024-118</p></aside>
<main>
<p>In this bylaw the following terms have the meanings given below. A company is a person or body that is not a resident, a trust or an association, and that has its seat inside a permit sector as the register of the chamber of commerce shows it at the time of the request.</p>
<p>Two offices at one address count as one company unless the applicant shows that they are run apart from each other. A permit is a licence granted by the board under which a vehicle may be parked in a named sector, at the machines set aside for it and at the places marked for the holders of such a licence.</p>
<p>A holder is the person in whose name the vehicle's plate was entered in the register at the time the vehicle was parked. A resident is a person who lives at an address inside the sector as the register of persons shows it, and a visitor is anyone who calls on a resident.</p>
<p>A shared car is a car used by turns by several households under a contract between them and a provider, and its place is a place marked for it alone. The board may grant a permit for a shared car to the provider.</p>
<p>The machines are the parking meters, the central register and whatever else serves to pay for parking in the general view. A paid place is a place where paid parking is in force.</p>
</main></body></html>
"""

for face, tag in (("DejaVu Sans", "dejavu"), ("Liberation Serif", "liberation")):
    print_to_pdf(f"sidebar_{tag}_chromium.pdf", HTML.format(face=repr(face)))


# LibreOffice: a frame at the left that the first paragraph wraps round.
LO_BODY = ["In this bylaw the following terms have the meanings given below. A company is a person or body that is not a resident, a trust or an association, and that has its seat inside a permit sector as the register of the chamber of commerce shows it at the time of the request.",
"Two offices at one address count as one company unless the applicant shows that they are run apart from each other. A permit is a licence granted by the board under which a vehicle may be parked in a named sector, at the machines set aside for it and at the places marked for the holders of such a licence.",
"A holder is the person in whose name the vehicle's plate was entered in the register at the time the vehicle was parked. A resident is a person who lives at an address inside the sector as the register of persons shows it, and a visitor is anyone who calls on a resident.",
"A shared car is a car used by turns by several households under a contract between them and a provider, and its place is a place marked for it alone. The board may grant a permit for a shared car to the provider."]
LO_SIDE = [("L","Date:"),("V","18-12-2024"),("L","Adopted by:"),("V","City council of Heerlen"),("L","Register number:"),("V","2024-118")]
def fodt(face):
    side = "".join(f'<text:p text:style-name="{k}">{t}</text:p>' for k,t in LO_SIDE)
    body = "".join(f'<text:p text:style-name="B">{t}</text:p>' for t in LO_BODY)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="F" svg:font-family="'{face}'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="B" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/><style:text-properties style:font-name="F" fo:font-size="10pt"/></style:style>
<style:style style:name="H" style:family="paragraph"><style:text-properties style:font-name="F" fo:font-size="18pt" fo:font-weight="bold"/></style:style>
<style:style style:name="L" style:family="paragraph"><style:text-properties style:font-name="F" fo:font-size="7pt"/></style:style>
<style:style style:name="V" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.25cm"/><style:text-properties style:font-name="F" fo:font-size="9pt"/></style:style>
<style:style style:name="fr" style:family="graphic"><style:graphic-properties style:wrap="right" fo:border="0.5pt solid #000000" fo:padding="0.15cm" style:horizontal-pos="left" style:horizontal-rel="page-content" style:vertical-pos="top" style:vertical-rel="paragraph" fo:margin-right="1cm"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="H">Parking bylaw</text:p>
<text:p text:style-name="B"><draw:frame draw:style-name="fr" draw:name="Side" text:anchor-type="paragraph" svg:width="3.6cm" draw:z-index="0"><draw:text-box fo:min-height="1cm">{side}</draw:text-box></draw:frame>{LO_BODY[0]}</text:p>
{"".join(f'<text:p text:style-name="B">{t}</text:p>' for t in LO_BODY[1:])}
</office:text></office:body></office:document>'''

for face, tag in (("DejaVu Sans", "dejavu"), ("Liberation Serif", "liberation")):
    name = f"sidebar_{tag}_libreoffice.fodt"
    with open(name, "w", encoding="utf-8") as f:
        f.write(fodt(face))
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", name], check=True, capture_output=True)
    os.remove(name)

