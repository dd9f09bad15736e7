# A three-page report whose second page opens with a plot at the very top:
# the value axis labels its ticks 0 to 100 down the left, the time axis
# runs along the top in 0, 0.5, 1 ... and each page's number stands at
# the foot:
#   /usr/bin/python3 make_plot_at_top.py
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

c = canvas.Canvas("plot_at_top_reportlab.pdf", pagesize=letter)
c.setPageCompression(1)
for page in range(1, 4):
    if page != 2:
        c.setFont("Times-Roman", 11)
        y = 720
        for k in range(12):
            c.drawString(72, y, f"Line {k + 1} of page {page}: the runs were measured on the same machine.")
            y -= 14
        c.setFont("Times-Roman", 10)
        c.drawCentredString(306, 40, str(page))
        c.showPage()
        continue
    # Frame of the plot, from the foot of the top margin to near the edge.
    c.setLineWidth(0.5)
    c.rect(100, 650, 400, 125)
    c.setFont("Helvetica", 8)
    for k, v in enumerate(range(0, 101, 25)):
        y = 650 + 30 * k
        c.line(96, y, 100, y)
        c.drawRightString(92, y - 3, str(v))
    for k in range(5):
        x = 100 + 100 * k
        c.line(x, 775, x, 779)
        c.drawCentredString(x, 782, ("0", "0.5", "1.0", "1.5", "2.0")[k])
    c.setFont("Helvetica", 9)
    c.drawCentredString(300, 635, f"Figure {page}: Load over the first two seconds of run {page}.")
    c.setFont("Times-Roman", 11)
    y = 600
    for line in ["The plot above shows the load the service carried while the run warmed up;",
                 "the value axis gives the share of the workers busy, the time axis the seconds",
                 "since the start. Every run settles within the first two seconds."]:
        c.drawString(72, y, line)
        y -= 14
    c.setFont("Times-Roman", 10)
    c.drawCentredString(306, 40, str(page))
    c.showPage()
c.save()
