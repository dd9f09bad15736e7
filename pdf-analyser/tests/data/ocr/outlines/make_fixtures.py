#!/usr/bin/python3
"""Pages whose text is partly drawn as outlines or hidden, made with reportlab and pikepdf.

Run it from anywhere; it writes next to itself. Glyph outlines are drawn as
letter-shaped closed curves (one per letter, Helvetica's widths, sitting on
the baseline, one path per line), as a "convert text to outlines" export
draws them; no font file is read.
"""
import os
import random
import sys
import zlib

import pikepdf
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "readable"))
from make_scatter import draw_chart  # noqa: E402
W, H = A4
BODY = ["The survey boat left the harbour at dawn and worked along the quay.",
        "Each hour the crew measured the depth and noted the tide tables.",
        "By noon the channel had been charted as far as the old lighthouse,",
        "and the second boat had sounded the approaches to the inner basin."]


def outline_line(c, text, x, y, size):
    """One filled path of letter-shaped curves for a line of text."""
    p = c.beginPath()
    for ch in text:
        w = stringWidth(ch, "Helvetica", size)
        if ch != " ":
            tall = ch.isupper() or ch in "bdfhklt"
            h = size * (0.72 if tall else 0.52)
            gw = w * 0.8
            k = 0.55
            x0, x1, y0, y1 = x + w * 0.1, x + w * 0.1 + gw, y, y + h
            xm, ym = (x0 + x1) / 2, (y0 + y1) / 2
            p.moveTo(xm, y0)
            p.curveTo(xm + k * gw / 2, y0, x1, ym - k * h / 2, x1, ym)
            p.curveTo(x1, ym + k * h / 2, xm + k * gw / 2, y1, xm, y1)
            p.curveTo(xm - k * gw / 2, y1, x0, ym + k * h / 2, x0, ym)
            p.curveTo(x0, ym - k * h / 2, xm - k * gw / 2, y0, xm, y0)
            p.close()
        x += w
    c.drawPath(p, stroke=0, fill=1)


def outlined_body():
    c = canvas.Canvas(os.path.join(HERE, "outlined_body_live_footer.reportlab.pdf"), pagesize=A4,
                      invariant=1, pageCompression=1)
    y = H - 80
    for line in BODY * 5:
        outline_line(c, line, 72, y, 11)
        y -= 16
    c.setFont("Helvetica", 8)
    c.drawString(72, 52, "www.harbour-survey.example/reports")
    c.drawString(72, 40, "Page 3 of 12   Harbour Survey Office")
    c.drawRightString(W - 72, 40, "3")
    c.showPage()
    c.save()


def logo_beside_chart():
    # The common page the outlines rule must leave alone: an outlined logo
    # word beside a live heading, a caption and a chart's markers.
    c = canvas.Canvas(os.path.join(HERE, "outlined_logo_beside_chart.reportlab.pdf"), pagesize=A4,
                      invariant=1, pageCompression=1)
    outline_line(c, "HARBOUR", 420, 790, 14)
    draw_chart(c, "Sediment depth at the southern station", "Figure 4. Depth against time over the whole survey.",
               11, heading_y=760)
    c.showPage()
    c.save()


def ocr_layer_in_form():
    # A scan (a grey image over the page) with its recognised text drawn
    # invisibly in a form, and a live download stamp at the foot.
    path = os.path.join(HERE, "ocr_layer_in_form_under_stamp.pdf")
    pdf = pikepdf.new()
    rng = random.Random(5)
    iw, ih = 120, 170
    pixels = bytes(200 + rng.randrange(40) for _ in range(iw * ih))
    image = pikepdf.Stream(pdf, zlib.compress(pixels, 9))
    image.Type, image.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
    image.Width, image.Height, image.BitsPerComponent = iw, ih, 8
    image.ColorSpace, image.Filter = pikepdf.Name.DeviceGray, pikepdf.Name.FlateDecode
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name("/Times-Roman"),
                                                Encoding=pikepdf.Name.WinAnsiEncoding))
    lines = BODY + [f"Station {n} lay {n + 3} metres below chart datum at low water." for n in range(1, 13)]
    layer = "BT 3 Tr /F1 11 Tf 14 TL 72 760 Td\n"
    for line in lines:
        layer += "(" + line + ") Tj T*\n"
    layer += "ET\n"
    form = pikepdf.Stream(pdf, layer.encode())
    form.Type, form.Subtype = pikepdf.Name.XObject, pikepdf.Name.Form
    form.BBox = [0, 0, W, H]
    form.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    content = (f"q {W:.0f} 0 0 {H:.0f} 0 0 cm /Im0 Do Q\nq /Fm0 Do Q\n"
               "BT /F1 6 Tf 150 14 Td (This content downloaded from 192.0.2.7 on Mon, 2 Jan 2027) Tj ET\n")
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, W, H],
                              Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image, Fm0=form),
                                                           Font=pikepdf.Dictionary(F1=font)),
                              Contents=pikepdf.Stream(pdf, content.encode()))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path, compress_streams=True, static_id=True)


outlined_body()
logo_beside_chart()
ocr_layer_in_form()
