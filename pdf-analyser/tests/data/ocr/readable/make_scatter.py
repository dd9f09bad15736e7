#!/usr/bin/python3
"""A chart page: a heading, a caption and 1,500 round markers, drawn by reportlab."""
import random
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas


def draw_chart(c, heading, caption, seed, heading_y=780):
    c.setFont("Helvetica-Bold", 16)
    c.drawString(72, heading_y, heading)
    rng = random.Random(seed)
    c.setFillColorRGB(0.2, 0.3, 0.7)
    for i in range(1500):
        x = 80 + rng.random() * 440
        y = 200 + 0.6 * (x - 80) + rng.gauss(0, 40)
        c.circle(round(x), round(y), 2, stroke=0, fill=1)
    c.setFillGray(0)
    c.setFont("Helvetica", 10)
    c.drawString(72, 150, caption)


if __name__ == "__main__":
    c = canvas.Canvas(sys.argv[1], pagesize=A4, pageCompression=1)
    draw_chart(c, "Sediment depth at the northern station", "Figure 3. Depth against time over the whole survey.", 7)
    c.showPage()
    c.save()
