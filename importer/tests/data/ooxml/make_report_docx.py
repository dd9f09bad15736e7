# Writes report.docx with python-docx: headings, styled runs, nested lists
# through the list styles, a table with a merged cell, a quote, a link, a
# picture and paragraph styles that repeat or switch off an inherited bold.
import struct
import zlib

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches


def tiny_png(path):
    raw = b"\x00\xff\x00\x00" * 1
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def add_hyperlink(paragraph, url, text):
    rid = paragraph.part.relate_to(url, docx.opc.constants.RELATIONSHIP_TYPE.HYPERLINK, is_external=True)
    link = OxmlElement("w:hyperlink")
    link.set(qn("r:id"), rid)
    run = OxmlElement("w:r")
    t = OxmlElement("w:t")
    t.text = text
    run.append(t)
    link.append(run)
    paragraph._p.append(link)


d = docx.Document()
d.add_heading("Quarterly Report", 0)
d.add_heading("Summary", level=1)
p = d.add_paragraph("Sales grew ")
p.add_run("strongly").bold = True
p.add_run(" in the ")
p.add_run("second").italic = True
p.add_run(" quarter | see below.")
d.add_heading("Findings", level=2)
d.add_paragraph("Revenue", style="List Bullet")
d.add_paragraph("Domestic", style="List Bullet 2")
d.add_paragraph("Export", style="List Bullet 2")
d.add_paragraph("Costs", style="List Bullet")
d.add_paragraph("Plan the launch", style="List Number")
d.add_paragraph("Hire staff", style="List Number")
d.add_paragraph("Open the office", style="List Number")
t = d.add_table(rows=3, cols=3)
for i, h in enumerate(["Region", "Q1", "Q2"]):
    t.rows[0].cells[i].text = h
t.rows[1].cells[0].text = "North"
t.rows[1].cells[1].text = "10"
t.rows[1].cells[2].text = "12"
t.rows[2].cells[0].text = "South"
merged = t.rows[2].cells[1].merge(t.rows[2].cells[2])
merged.text = "n/a"
tr_pr = t.rows[0]._tr.get_or_add_trPr()
header = OxmlElement("w:tblHeader")
tr_pr.append(header)
d.add_paragraph("Numbers are estimates.", style="Quote")
p = d.add_paragraph("Details at ")
add_hyperlink(p, "https://example.com/report", "the site")
tiny_png("dot.png")
d.add_picture("dot.png", width=Inches(0.2))
d.inline_shapes[0]._inline.docPr.set("descr", "A green dot")
base = d.styles.add_style("BoldBase", WD_STYLE_TYPE.PARAGRAPH)
base.font.bold = True
again = d.styles.add_style("BoldAgain", WD_STYLE_TYPE.PARAGRAPH)
again.base_style = base
again.font.bold = True
off = d.styles.add_style("NotBold", WD_STYLE_TYPE.PARAGRAPH)
off.base_style = base
off.font.bold = False
d.add_paragraph("base bold", style="BoldBase")
d.add_paragraph("repeated bold", style="BoldAgain")
d.add_paragraph("bold switched off", style="NotBold")
d.save("report.docx")
