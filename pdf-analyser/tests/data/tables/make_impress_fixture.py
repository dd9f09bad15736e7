#!/usr/bin/python3
"""Remakes impress_table.pdf: a slide (flat ODF written here) with a title and
a table whose header row is set in bold white on a dark fill and whose body
rows are banded, exported to PDF by LibreOffice Impress, which draws each
cell's fill as four lines rather than a rectangle.

Run: /usr/bin/python3 make_impress_fixture.py (needs soffice)."""
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = [("Quarter", "Visitors", "Sales", "Margin"),
        ("Q1", "1,200", "34,500", "12.5"),
        ("Q2", "1,450", "41,200", "13.1"),
        ("Q3", "1,380", "39,800", "12.9"),
        ("Q4", "1,710", "48,900", "14.2")]


def slide():
    cells = ""
    for k, row in enumerate(ROWS):
        fill = "head" if k == 0 else ("odd" if k % 2 else "even")
        text = "headtext" if k == 0 else "bodytext"
        cells += "<table:table-row>" + "".join(
            f'<table:table-cell table:style-name="{fill}" office:value-type="string"><text:p>'
            f'<text:span text:style-name="{text}">{c}</text:span></text:p></table:table-cell>' for c in row)
        cells += "</table:table-row>"
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:automatic-styles>
<style:style style:name="head" style:family="table-cell"><style:graphic-properties draw:fill="solid" draw:fill-color="#1f4e79"/></style:style>
<style:style style:name="odd" style:family="table-cell"><style:graphic-properties draw:fill="solid" draw:fill-color="#dde8f4"/></style:style>
<style:style style:name="even" style:family="table-cell"><style:graphic-properties draw:fill="solid" draw:fill-color="#f4f8fc"/></style:style>
<style:style style:name="title" style:family="text"><style:text-properties fo:color="#1f4e79" fo:font-weight="bold" fo:font-size="32pt"/></style:style>
<style:style style:name="headtext" style:family="text"><style:text-properties fo:color="#ffffff" fo:font-weight="bold" fo:font-size="18pt"/></style:style>
<style:style style:name="bodytext" style:family="text"><style:text-properties fo:color="#000000" fo:font-size="18pt"/></style:style>
</office:automatic-styles>
<office:body><office:presentation>
<draw:page draw:name="page1">
<draw:frame svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="2cm"><draw:text-box><text:p><text:span text:style-name="title">Visitor Figures</text:span></text:p></draw:text-box></draw:frame>
<draw:frame svg:x="2cm" svg:y="4cm" svg:width="20cm" svg:height="8cm"><table:table><table:table-column table:number-columns-repeated="4"/>{cells}</table:table></draw:frame>
</draw:page></office:presentation></office:body></office:document>'''


def main():
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "impress_table.fodp")
        with open(src, "w", encoding="utf-8") as f:
            f.write(slide())
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(tmp, "impress_table.pdf"), os.path.join(HERE, "impress_table.pdf"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
