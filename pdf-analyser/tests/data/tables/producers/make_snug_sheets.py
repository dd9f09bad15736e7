#!/usr/bin/env python3
"""Sheets printed by LibreOffice Calc from flat ODS files: each sheet in a
face of its own, its columns set to given widths (cm), dates as dates.
Writes NAME.pdf for each sheet below into the folder given (default: here).
Needs soffice.

usage: make_snug_sheets.py [OUT_DIR]"""
import datetime, os, shutil, subprocess, sys, tempfile
from xml.sax.saxutils import escape

# A column of dates set flush right, snug against a column of notes.
DATE_ROWS = [
    ["Date", "Change"],
    [45308, "Added the rule on retries of idempotent calls"],
    [45250, "Explained the answer to a missing version parameter"],
    [45101, "Clarified how long-running operations report progress"],
    [45010, "Dropped the section on version discovery"],
    [44950, "Added guidance on durations and their format"],
    [44890, "Updated the error model with a details field"],
    [44801, "Reworded the naming rules for collections"],
]

SHEETS = {
    "sheet_dates_dejavu_serif": ("DejaVu Serif", [2.0, 12.0], DATE_ROWS, "MM/DD/YY"),
    # The same in Noto Sans.
    "sheet_dates_noto_sans": ("Noto Sans", [2.0, 12.0], DATE_ROWS, "MM/DD/YY"),
    # One column of text: a list, no table.
    "sheet_one_column_list": ("DejaVu Sans", [14.0], [
        ["Things to bring"],
        ["A warm coat and a hat for the evening"],
        ["Walking shoes that have been worn in"],
        ["A water bottle and something to eat"],
        ["The printed ticket and an identity card"],
        ["A small first aid kit"],
        ["Sun cream and sunglasses"],
    ], None),
}


def fods(face, widths, rows, date_format):
    cols = "".join(f'<style:style style:name="co{i}" style:family="table-column">'
                   f'<style:table-column-properties style:column-width="{w}cm"/></style:style>'
                   for i, w in enumerate(widths))
    date_style = ""
    if date_format:
        date_style = ('<number:date-style style:name="N1"><number:month number:style="long"/><number:text>/</number:text>'
                      '<number:day number:style="long"/><number:text>/</number:text><number:year/></number:date-style>'
                      '<style:style style:name="cd" style:family="table-cell" style:parent-style-name="Default" '
                      'style:data-style-name="N1"/>')
    body = "".join(f'<table:table-column table:style-name="co{i}"/>' for i in range(len(widths)))
    for r in rows:
        body += "<table:table-row>"
        for v in r:
            if isinstance(v, int) and date_format:
                d = datetime.date(1899, 12, 30) + datetime.timedelta(days=v)
                body += (f'<table:table-cell table:style-name="cd" office:value-type="date" '
                         f'office:date-value="{d.isoformat()}"><text:p>{d.isoformat()}</text:p></table:table-cell>')
            elif isinstance(v, int):
                body += f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'
            else:
                body += f'<table:table-cell office:value-type="string"><text:p>{escape(v)}</text:p></table:table-cell>'
        body += "</table:table-row>"
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:font-face-decls><style:font-face style:name="{face}" svg:font-family="{face}" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles><style:style style:name="Default" style:family="table-cell">
<style:text-properties style:font-name="{face}" fo:font-size="10pt"/></style:style>{date_style}</office:styles>
<office:automatic-styles>{cols}</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Sheet1">{body}</table:table></office:spreadsheet></office:body>
</office:document>'''


out = sys.argv[1] if len(sys.argv) > 1 else "."
tmp = tempfile.mkdtemp()
try:
    for name, (face, widths, rows, date_format) in SHEETS.items():
        path = os.path.join(tmp, name + ".fods")
        with open(path, "w") as f:
            f.write(fods(face, widths, rows, date_format))
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(tmp, name + ".pdf"), os.path.join(out, name + ".pdf"))
finally:
    shutil.rmtree(tmp)
