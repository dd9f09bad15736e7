#!/usr/bin/python3
"""Writes charts-handmade.docx: a paragraph before each of three charts whose
parts are written here by hand (a scatter chart of two series sharing their x
values, a bubble chart, and a combo of a bar and a scatter series), then has
LibreOffice save it again as charts-libreoffice.docx. Needs python-docx and
LibreOffice (not part of the build)."""
import os
import shutil
import subprocess
import tempfile
import zipfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def num(tag, values):
    pts = "".join(f'<c:pt idx="{i}"><c:v>{v}</c:v></c:pt>' for i, v in enumerate(values))
    return (f"<c:{tag}><c:numRef><c:f>Sheet1!$A$1</c:f><c:numCache><c:formatCode>General</c:formatCode>"
            f'<c:ptCount val="{len(values)}"/>{pts}</c:numCache></c:numRef></c:{tag}>')


def strs(tag, values):
    pts = "".join(f'<c:pt idx="{i}"><c:v>{v}</c:v></c:pt>' for i, v in enumerate(values))
    return (f"<c:{tag}><c:strRef><c:f>Sheet1!$A$2</c:f><c:strCache><c:ptCount val=\"{len(values)}\"/>{pts}"
            f"</c:strCache></c:strRef></c:{tag}>")


def ser(i, name, body):
    return (f'<c:ser><c:idx val="{i}"/><c:order val="{i}"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache>'
            f'<c:ptCount val="1"/><c:pt idx="0"><c:v>{name}</c:v></c:pt></c:strCache></c:strRef></c:tx>'
            f"{body}</c:ser>")


AXES = ('<c:valAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>'
        '<c:axPos val="b"/><c:crossAx val="2"/></c:valAx><c:valAx><c:axId val="2"/><c:scaling>'
        '<c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/><c:crossAx val="1"/>'
        "</c:valAx>")


def chart(title, plot):
    t = (f'<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>{title}</a:t></a:r></a:p></c:rich></c:tx>'
         '<c:overlay val="0"/></c:title><c:autoTitleDeleted val="0"/>') if title else ""
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><c:chartSpace xmlns:c="{C}" xmlns:a="{A}" '
            f'xmlns:r="{R}"><c:chart>{t}<c:plotArea><c:layout/>{plot}</c:plotArea><c:plotVisOnly val="1"/>'
            "</c:chart></c:chartSpace>")


x = [1, 2, 3, 4]
CHARTS = [
    chart("Measurements",
          '<c:scatterChart><c:scatterStyle val="lineMarker"/><c:varyColors val="0"/>' +
          ser(0, "Height", num("xVal", x) + num("yVal", [10, 12, 15, 11])) +
          ser(1, "Weight", num("xVal", x) + num("yVal", [5, 6, 8, 7])) +
          '<c:axId val="1"/><c:axId val="2"/></c:scatterChart>' + AXES),
    chart("",
          '<c:bubbleChart><c:varyColors val="0"/>' +
          ser(0, "Sales", num("xVal", [1, 2, 3]) + num("yVal", [4, 5, 6]) + num("bubbleSize", [10, 20, 30])) +
          '<c:axId val="1"/><c:axId val="2"/></c:bubbleChart>' + AXES),
    chart("Units and targets",
          '<c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:varyColors val="0"/>' +
          ser(0, "Units", strs("cat", ["Q1", "Q2", "Q3"]) + num("val", [3, 4, 5])) +
          '<c:axId val="3"/><c:axId val="4"/></c:barChart>'
          '<c:scatterChart><c:scatterStyle val="lineMarker"/><c:varyColors val="0"/>' +
          ser(1, "Target", num("xVal", [1, 2, 3]) + num("yVal", [3.5, 4.5, 5.5])) +
          '<c:axId val="3"/><c:axId val="4"/></c:scatterChart>'
          '<c:catAx><c:axId val="3"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>'
          '<c:axPos val="b"/><c:crossAx val="4"/></c:catAx><c:valAx><c:axId val="4"/><c:scaling>'
          '<c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/><c:crossAx val="3"/>'
          "</c:valAx>"),
]


def inline(i):
    return (f'<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/'
            f'wordprocessingDrawing"><wp:extent cx="4572000" cy="2743200"/><wp:docPr id="{i + 1}" '
            f'name="Chart {i + 1}"/><a:graphic xmlns:a="{A}"><a:graphicData uri="{C}"><c:chart xmlns:c="{C}" '
            f'xmlns:r="{R}" r:id="rIdChart{i + 1}"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')


def main():
    tmp = tempfile.mkdtemp()
    plain = os.path.join(tmp, "plain.docx")
    d = docx.Document()
    for name in ("Scatter", "Bubble", "Combo"):
        d.add_paragraph(name)
        d.add_paragraph("CHART")
    d.save(plain)
    out = os.path.join(HERE, "charts-handmade.docx")
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename).decode("utf-8") if item.filename.endswith((".xml", ".rels")) else None
            if item.filename == "word/document.xml":
                for i in range(len(CHARTS)):
                    data = data.replace("<w:r><w:t>CHART</w:t></w:r>", inline(i), 1)
            elif item.filename == "word/_rels/document.xml.rels":
                rels = "".join(f'<Relationship Id="rIdChart{i + 1}" Type="{R}/chart" Target="charts/chart{i + 1}.xml"/>'
                               for i in range(len(CHARTS)))
                data = data.replace("</Relationships>", rels + "</Relationships>")
            elif item.filename == "[Content_Types].xml":
                types = "".join(f'<Override PartName="/word/charts/chart{i + 1}.xml" ContentType="application/'
                                f'vnd.openxmlformats-officedocument.drawingml.chart+xml"/>' for i in range(len(CHARTS)))
                data = data.replace("</Types>", types + "</Types>")
            zout.writestr(item, data.encode("utf-8") if data is not None else zin.read(item.filename))
        for i, c in enumerate(CHARTS):
            zout.writestr(f"word/charts/chart{i + 1}.xml", c)
    subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp}/profile", "--convert-to",
                    "docx:MS Word 2007 XML", "--outdir", tmp, out], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(tmp, "charts-handmade.docx"), os.path.join(HERE, "charts-libreoffice.docx"))
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
