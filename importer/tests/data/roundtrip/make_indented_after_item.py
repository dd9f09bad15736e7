#!/usr/bin/python3
# Writes indented-after-item.docx: a bullet item (its text at 0.25 in) and the
# paragraphs after it, indented as far as the item's text (more of the item),
# less far, and not at all (paragraphs of their own); LibreOffice's Word 97
# and RTF of it are made beside it (make_fixtures.sh). Needs python-docx.
import docx
from docx.shared import Inches

d = docx.Document()
d.add_paragraph("Item one.", style="List Bullet")
p = d.add_paragraph("More of item one.")
p.paragraph_format.left_indent = Inches(0.25)
p = d.add_paragraph("Indented less than the item.")
p.paragraph_format.left_indent = Inches(0.125)
d.add_paragraph("Item two.", style="List Bullet")
d.add_paragraph("A paragraph of its own.")
d.save("indented-after-item.docx")
