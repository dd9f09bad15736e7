# A printed form: check boxes and radio buttons set as ZapfDingbats glyphs
# before their labels (a filled box checked, a hollow one not; a filled
# circle selected, a hollow one not), and check boxes drawn as empty
# stroked squares.
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

c = canvas.Canvas("form_marks_reportlab.pdf", pagesize=A4)
c.setPageCompression(1)
c.setFont("Helvetica-Bold", 14)
c.drawString(72, 770, "Membership form")
c.setFont("Helvetica", 10)
c.drawString(72, 740, "Please mark what you would like to receive.")

y = 712
for mark, label in [("\u25a0", "Newsletter: the monthly letter by post"), ("\u274f", "Offers: news of events and sales"),
                    ("\u25a0", "Reports: the annual report of the club")]:
    c.setFont("ZapfDingbats", 10)
    c.drawString(72, y, mark)
    c.setFont("Helvetica", 10)
    c.drawString(88, y, label)
    y -= 18

c.drawString(72, y - 8, "How should we contact you?")
y -= 34
for mark, label in [("\u25cf", "Email to the address above"), ("\u274d", "Letter to the postal address"),
                    ("\u274d", "Telephone in the evening")]:
    c.setFont("ZapfDingbats", 10)
    c.drawString(72, y, mark)
    c.setFont("Helvetica", 10)
    c.drawString(88, y, label)
    y -= 18

c.drawString(72, y - 8, "Before you sign:")
y -= 34
for label in ["I have read the rules of the club", "I agree to the yearly fee"]:
    c.rect(72, y - 1, 8, 8, stroke=1, fill=0)
    c.drawString(88, y, label)
    y -= 18
c.showPage()
c.save()
