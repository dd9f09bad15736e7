#!/usr/bin/python3
"""Writes embedded-objects.odt and embedded-objects.odp with odfpy: each holds
an embedded text document, spreadsheet and chart in frames, each frame with a
replacement picture, and a picture frame of its own.
The LibreOffice copies (lo-embedded-objects.*) are written by make_fixtures.sh."""
import struct, zlib
from odf.opendocument import (OpenDocumentText, OpenDocumentPresentation, OpenDocumentSpreadsheet,
                              OpenDocumentChart)
from odf.text import P, H
from odf.table import Table, TableColumn, TableRow, TableCell, TableHeaderRows, TableRows, TableHeaderColumns, TableColumns
from odf.draw import Frame, Object, Image, Page
from odf.chart import Chart, PlotArea, Series
from odf.style import Style, MasterPage, PageLayout, TextProperties


def png():
    raw = b"\x00\xff\x00\x00"
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def text_object():
    d = OpenDocumentText()
    d.text.addElement(H(outlinelevel=1, text="Embedded heading"))
    d.text.addElement(P(text="Text of the embedded document."))
    return d


def cell(v):
    c = TableCell(valuetype="float", value=v) if isinstance(v, (int, float)) else TableCell(valuetype="string")
    c.addElement(P(text=str(v)))
    return c


def sheet_object():
    d = OpenDocumentSpreadsheet()
    t = Table(name="Figures")
    t.addElement(TableColumn(numbercolumnsrepeated=2))
    for row in (("Region", "Units"), ("North", 120), ("South", 95)):
        r = TableRow()
        for v in row:
            r.addElement(cell(v))
        t.addElement(r)
    d.spreadsheet.addElement(t)
    return d


def chart_object():
    d = OpenDocumentChart()
    c = Chart(attributes={"class": "chart:bar"})
    pa = PlotArea()
    pa.addElement(Series(valuescellrangeaddress="local-table.B2:B3", labelcelladdress="local-table.B1"))
    c.addElement(pa)
    t = Table(name="local-table")
    hc = TableHeaderColumns(); hc.addElement(TableColumn()); t.addElement(hc)
    cs = TableColumns(); cs.addElement(TableColumn()); t.addElement(cs)
    hr = TableHeaderRows(); r = TableRow(); r.addElement(cell("")); r.addElement(cell("Sales")); hr.addElement(r); t.addElement(hr)
    rows = TableRows()
    for q, v in (("Q1", 10), ("Q2", 14)):
        r = TableRow(); r.addElement(cell(q)); r.addElement(cell(v)); rows.addElement(r)
    t.addElement(rows)
    c.addElement(t)
    d.chart.addElement(c)
    return d


def frames(doc, anchor):
    out = []
    picture = doc.addPicture("Pictures/replacement.png", "image/png", png())
    for i, sub in enumerate((text_object(), sheet_object(), chart_object())):
        name = doc.addObject(sub)
        f = Frame(width="6cm", height="3cm", x="1cm", y="%dcm" % (2 + 4 * i), **anchor)
        f.addElement(Object(href=name))
        f.addElement(Image(href=picture))
        out.append(f)
    return out


odt = OpenDocumentText()
odt.text.addElement(P(text="Before the objects."))
p = P()
for f in frames(odt, {"anchortype": "paragraph"}):
    p.addElement(f)
odt.text.addElement(p)
odt.text.addElement(P(text="After the objects."))
odt.save("embedded-objects.odt")

odp = OpenDocumentPresentation()
layout = PageLayout(name="PL")
odp.automaticstyles.addElement(layout)
master = MasterPage(name="Default", pagelayoutname=layout)
odp.masterstyles.addElement(master)
page = Page(masterpagename=master, name="Objects")
for f in frames(odp, {}):
    page.addElement(f)
odp.presentation.addElement(page)
odp.save("embedded-objects.odp")

# An object inside an object: the inner one is stored in its parent's folder
# ("Object 1/Object 1/") and named from it ("./Object 1").
outer = OpenDocumentText()
outer.text.addElement(P(text="Before the nested object."))
middle = OpenDocumentText()
middle.text.addElement(P(text="Text of the middle document."))
inner_frame = Frame(width="6cm", height="3cm", anchortype="paragraph")
inner_frame.addElement(Object(href=middle.addObject(sheet_object())))
middle_p = P()
middle_p.addElement(inner_frame)
middle.text.addElement(middle_p)
outer_frame = Frame(width="8cm", height="5cm", anchortype="paragraph")
outer_frame.addElement(Object(href=outer.addObject(middle)))
outer_p = P()
outer_p.addElement(outer_frame)
outer.text.addElement(outer_p)
outer.text.addElement(P(text="After the nested object."))
outer.save("nested-objects.odt")
