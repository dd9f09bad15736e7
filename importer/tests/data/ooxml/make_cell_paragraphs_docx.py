# Writes cell-paragraphs.docx with python-docx: table cells of several
# paragraphs, each holding one lone "*" or "_" that would pair with the next
# paragraph's once the cell is written as one line.
import docx

d = docx.Document()
t = d.add_table(rows=2, cols=2)
t.cell(0, 0).text = "Item"
t.cell(0, 1).text = "Dose"
t.cell(1, 0).text = "prescription"
c = t.cell(1, 1)
c.text = "6g*20 bags"
c.add_paragraph("3mg*100 tablets")
c.add_paragraph("snake_case and")
c.add_paragraph("more_words")
d.save("cell-paragraphs.docx")
