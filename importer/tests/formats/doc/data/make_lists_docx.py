# Writes nested-lists.docx with python-docx in the shape a Markdown-to-Word
# converter gives a README: every list has its own numbering instance, a
# numbered one restarts at 1 on its levels 0-6, and a nested list is a list
# of its own at level 1 or 2 inside an item of the outer one.
import sys

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls

d = docx.Document()
numbering = d.part.numbering_part.element
next_id = [200]


def new_list(numbered):
    aid = num_id = next_id[0]
    next_id[0] += 1
    levels = ""
    for i in range(9):
        fmt, text = ("decimal", "%%%d." % (i + 1)) if numbered else ("bullet", "\u2022")
        levels += ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                   '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>'
                   % (i, fmt, text, 720 * (i + 1)))
    # Instances follow their definitions in the numbering part.
    numbering.insert(0, parse_xml('<w:abstractNum %s w:abstractNumId="%d"><w:multiLevelType w:val="multilevel"/>'
                                  '%s</w:abstractNum>' % (nsdecls("w"), aid, levels)))
    restart = "".join('<w:lvlOverride w:ilvl="%d"><w:startOverride w:val="1"/></w:lvlOverride>' % i
                      for i in range(7)) if numbered else ""
    numbering.append(parse_xml('<w:num %s w:numId="%d"><w:abstractNumId w:val="%d"/>%s</w:num>'
                               % (nsdecls("w"), num_id, aid, restart)))
    return num_id


def item(text, num_id, level):
    p = d.add_paragraph(text)
    p._p.get_or_add_pPr().append(parse_xml('<w:numPr %s><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>'
                                           % (nsdecls("w"), level, num_id)))


d.add_heading("Installing", 1)
steps = new_list(True)
item("Download the archive", steps, 0)
sub = new_list(False)
item("Pick the build for your system", sub, 1)
item("Check its checksum", sub, 1)
item("Unpack it", steps, 0)
item("Run the installer", steps, 0)
sub = new_list(True)
item("Accept the licence", sub, 1)
deeper = new_list(False)
item("Read it first", deeper, 2)
item("Choose a folder", sub, 1)
item("Restart", steps, 0)
d.add_heading("Notes", 1)
points = new_list(False)
item("Works offline", points, 0)
sub = new_list(True)
item("After the first start", sub, 1)
item("With a cached licence", sub, 1)
item("Needs 2 GB of disk", points, 0)
d.add_paragraph("Three steps without sub-items:")
flat = new_list(True)
for t in ("Open", "Edit", "Save"):
    item(t, flat, 0)
d.add_paragraph("The end.")
d.save(sys.argv[1] if len(sys.argv) > 1 else "nested-lists.docx")
