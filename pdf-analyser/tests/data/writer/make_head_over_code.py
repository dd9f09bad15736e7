# A manual's pages whose running head stands beside the page number in the
# text's 10-point type, over pages filled mostly with code and a plot's
# labels in 8-point type: /usr/bin/python3 make_head_over_code.py
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

c = canvas.Canvas("head_over_code_reportlab.pdf", pagesize=A4)
c.setPageCompression(1)
for page in range(40, 44):
    c.setFont("Times-Roman", 10)
    if page % 2 == 0:
        c.drawString(64, 789, str(page))
        c.setFont("Times-Italic", 10)
        c.drawRightString(531, 789, "CHAPTER 4. THE REFERENCE")
    else:
        c.drawRightString(531, 789, str(page))
        c.setFont("Times-Italic", 10)
        c.drawString(64, 789, "4.3. THE ADDPLOT COMMAND: COORDINATE INPUT")
    c.setFont("Times-Roman", 10)
    c.drawString(64, 712, f"The plot on page {page} draws its coordinates from the table below.")
    y = 700
    for k in range(14):
        c.setFont("Courier", 8)
        c.drawString(64, y, f"\\addplot coordinates {{({k},{k * k}) ({k + 1},{k * 3})}};")
        c.setFont("Helvetica", 8)
        c.drawString(420, y, f"{k * 10 + 5}")
        y -= 12
    c.setFont("Times-Roman", 10)
    for k, text in enumerate(["Each line of the listing adds one plot to the axis on its right,",
                              "and the labels beside the listing give the values of its ticks;",
                              "a plot of the same coordinates in another style takes the same",
                              "listing with the style set in the brackets after the command."]):
        c.drawString(64, y - 20 - 12 * k, text)
    c.showPage()
c.save()
