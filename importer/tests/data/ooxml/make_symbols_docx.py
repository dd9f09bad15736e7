# Writes symbols.docx with python-docx: characters inserted as Word's Insert
# Symbol writes them (w:sym with a font and a code).
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def sym(paragraph, font, code):
    run = paragraph.add_run()
    element = OxmlElement("w:sym")
    element.set(qn("w:font"), font)
    element.set(qn("w:char"), code)
    run._r.append(element)


d = docx.Document()
p = d.add_paragraph("one ")
sym(p, "Symbol", "F062")
p.add_run("G at 160")
sym(p, "Symbol", "B0")
p.add_run("C, ")
sym(p, "Symbol", "F0B1")
p.add_run("2 and a mark ")
sym(p, "Wingdings", "F04A")
d.save("symbols.docx")
