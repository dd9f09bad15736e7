# Writes runs.docx with python-docx: emphasis runs nested inside emphasised
# paragraphs, a drop cap, and a numbered list with an indented continuation
# paragraph and a lower-letter sublist.
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

d = docx.Document()
d.add_heading("Runs and lists", level=1)

p = d.add_paragraph()
r = p.add_run("This is all in an ")
r.italic = True
r = p.add_run("italic style")
r.italic = True
r.bold = True
r = p.add_run(".")
r.italic = True

p = d.add_paragraph()
for text, italic in (("Bold around ", False), ("bold italic", True), (" and back", False), ("!", True)):
    r = p.add_run(text)
    r.bold = True
    r.italic = italic

# Word's drop cap: the letter is a paragraph of its own in a frame.
cap = d.add_paragraph()
ppr = cap._p.get_or_add_pPr()
frame = OxmlElement("w:framePr")
frame.set(qn("w:dropCap"), "drop")
frame.set(qn("w:lines"), "3")
frame.set(qn("w:wrap"), "around")
frame.set(qn("w:vAnchor"), "text")
frame.set(qn("w:hAnchor"), "text")
ppr.insert(0, frame)
r = cap.add_run("D")
r.font.size = Pt(36)
d.add_paragraph("rop caps open this paragraph, which goes on for a while.")

# A numbering definition: decimal items with lower-letter sub-items.
numbering = d.part.numbering_part.element
abstract = OxmlElement("w:abstractNum")
abstract.set(qn("w:abstractNumId"), "90")
for level, fmt, text in ((0, "decimal", "%1."), (1, "lowerLetter", "%2.")):
    lvl = OxmlElement("w:lvl")
    lvl.set(qn("w:ilvl"), str(level))
    for tag, val in (("w:start", "1"), ("w:numFmt", fmt), ("w:lvlText", text), ("w:lvlJc", "left")):
        e = OxmlElement(tag)
        e.set(qn("w:val"), val)
        lvl.append(e)
    lp = OxmlElement("w:pPr")
    ind = OxmlElement("w:ind")
    ind.set(qn("w:left"), str(720 * (level + 1)))
    ind.set(qn("w:hanging"), "360")
    lp.append(ind)
    lvl.append(lp)
    abstract.append(lvl)
numbering.insert(0, abstract)
num = OxmlElement("w:num")
num.set(qn("w:numId"), "90")
ref = OxmlElement("w:abstractNumId")
ref.set(qn("w:val"), "90")
num.append(ref)
numbering.append(num)


def item(text, level):
    p = d.add_paragraph(text, style="List Paragraph")
    ppr = p._p.get_or_add_pPr()
    numpr = OxmlElement("w:numPr")
    il = OxmlElement("w:ilvl")
    il.set(qn("w:val"), str(level))
    ni = OxmlElement("w:numId")
    ni.set(qn("w:val"), "90")
    numpr.append(il)
    numpr.append(ni)
    ppr.append(numpr)


item("First step", 0)
item("Second step", 0)
cont = d.add_paragraph("More about the second step, indented under it.", style="List Paragraph")
ind = OxmlElement("w:ind")
ind.set(qn("w:left"), "720")
cont._p.get_or_add_pPr().append(ind)
item("Third step", 0)
item("one choice", 1)
item("another choice", 1)
item("Fourth step", 0)
d.add_paragraph("After the list.")
d.save("runs.docx")
