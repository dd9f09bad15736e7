#!/usr/bin/python3
"""Remakes the structure fixtures: an everyday Writer document (title,
headings 1-3, an oblique sans heading style over a serif body, bullets with
"–" sub-bullets, a table ruled under its header only with wrapped cells and
right-aligned numbers, a table continued on the next page, code) exported
untagged and tagged; minutes written with python-docx in Word's default
styles and exported by Writer; a checklist whose "Light List" table follows a
heading, a paragraph and bullets; two pages printed by Chromium from HTML
(release notes, and lists whose bullets Chromium draws as shapes); and an
exam answer sheet drawn with ReportLab (labels above and beside empty boxes).

Run: /usr/bin/python3 make_fixtures.py [NAME.pdf ...] (needs soffice,
python3-docx, python3-reportlab and chromium); with names, only those fixtures are made."""
import html
import os
import shutil
import sys
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def esc(t):
    return html.escape(t, quote=False)


def p(text, style="Text_20_body"):
    return f'<text:p text:style-name="{style}">{text}</text:p>\n'


def h(level, text, style=None):
    style = style or f"Heading_20_{level}"
    return f'<text:h text:style-name="{style}" text:outline-level="{level}">{esc(text)}</text:h>\n'


def bullets(items):
    """items: list of (text, [sub texts])."""
    out = '<text:list text:style-name="Bullets">\n'
    for text, subs in items:
        out += f'<text:list-item><text:p text:style-name="List_20_Bullet">{esc(text)}</text:p>'
        if subs:
            out += '<text:list>'
            for s in subs:
                out += f'<text:list-item><text:p text:style-name="List_20_Bullet">{esc(s)}</text:p></text:list-item>'
            out += '</text:list>'
        out += '</text:list-item>\n'
    return out + '</text:list>\n'


def cell(text, style="Table_20_Contents", cell_style="Cell"):
    return (f'<table:table-cell table:style-name="{cell_style}" office:value-type="string">'
            f'<text:p text:style-name="{style}">{esc(text)}</text:p></table:table-cell>')


def table(name, header, rows, numeric_cols=()):
    out = f'<table:table table:name="{name}" table:style-name="Tbl">'
    out += f'<table:table-column table:number-columns-repeated="{len(header)}"/>'
    out += '<table:table-header-rows><table:table-row>'
    for k, t in enumerate(header):
        style = "Table_20_Heading_20_Right" if k in numeric_cols else "Table_20_Heading"
        out += cell(t, style, "HeadCell")
    out += '</table:table-row></table:table-header-rows>'
    for r in rows:
        out += '<table:table-row>'
        for k, t in enumerate(r):
            out += cell(t, "Table_20_Number" if k in numeric_cols else "Table_20_Contents")
        out += '</table:table-row>'
    return out + '</table:table>\n'


BODY = ("Moving house is easier with a plan that every member of the household can read, "
        "and this guide keeps the steps in the order in which they fall due.")

CHARGES = [
    ("Packing boxes", "Forty double-walled boxes with tape and labels for every room", "120.00"),
    ("Van hire", "One day with a driver and fuel for up to one hundred kilometres", "1,450.50"),
    ("Cleaning", "End-of-tenancy cleaning of the old flat", "310.00"),
    ("Storage", "Four weeks in a dry unit near the new address, insured", "95.25"),
]

INVENTORY = [(f"Room {k}", f"Shelf {k}", f"{(k * 7) % 13 + 1}") for k in range(1, 49)]


def document():
    b = ""
    b += p("Moving House Guide", "Title")
    b += p(esc(BODY))
    b += h(1, "1. Planning the Move")
    b += p(esc("Start early. " + BODY))
    b += h(2, "Overview")
    b += p(esc("The overview lists what has to happen and who does it. " + BODY))
    b += h(3, "Before the Day")
    b += bullets([
        ("Two weeks before the move", ["Clear out the loft", "Label every box by room"]),
        ("One week before the move", ["Confirm the van", "Pack the kitchen last"]),
        ("On the day", []),
    ])
    b += h(4, "Filtering Belongings", "Oblique_20_Heading")
    b += p(esc("Sort what stays and what goes before anything is packed. " + BODY))
    b += h(2, "Costs", "Heading_20_2_20_Break")
    b += p(esc("The charges below were quoted in March and include tax."))
    b += table("Charges", ["Item", "Description", "Amount"], CHARGES, numeric_cols=(2,))
    b += p(esc("Pay the deposit when you book the van."))
    b += h(2, "Booking Online")
    b += p('<text:span text:style-name="Source_20_Text">POST /v2/shipments</text:span>'
           + esc(" creates a booking and returns its number to the caller."))
    b += p(esc("Check a booking from the shell:"))
    for line in ["curl -s https://api.example.com/v2/shipments/42 \\",
                 "  -H 'Accept: application/json'"]:
        b += p(esc(line), "Preformatted_20_Text")
    b += p(esc("Sign the request with the shared key:"))
    b += p('<text:span text:style-name="CodeBold">import</text:span>' + esc(" hashlib"), "Preformatted_20_Text")
    b += p('<text:span text:style-name="CodeBold">import</text:span>' + esc(" hmac"), "Preformatted_20_Text")
    b += p(esc("key = b'secret'"), "Preformatted_20_Text")
    b += p(esc("The service answers within a minute."))
    b += h(2, "Inventory")
    b += p(esc("Every shelf is counted before the van leaves. " + BODY))
    for k in range(5):
        b += p(esc(BODY + " " + BODY))
    b += table("Inventory", ["Room", "Shelf", "Boxes"], INVENTORY, numeric_cols=(2,))
    b += p(esc("The count ends here. " + BODY))
    return b


STYLES = '''
 <style:default-style style:family="paragraph"><style:text-properties style:font-name="DejaVu Serif" fo:font-size="12pt"/></style:default-style>
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="DejaVu Serif" fo:font-size="12pt"/></style:style>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.25cm" fo:line-height="115%"/></style:style>
 <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/><style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt"/></style:style>
 <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Heading"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="28pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="1"><style:text-properties fo:font-size="130%" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="2"><style:text-properties fo:font-size="115%" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2_20_Break" style:display-name="Heading 2 Break" style:family="paragraph" style:parent-style-name="Heading_20_2"><style:paragraph-properties fo:break-before="page"/></style:style>
 <style:style style:name="Heading_20_3" style:display-name="Heading 3" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="3"><style:text-properties fo:font-size="101%" fo:font-weight="bold"/></style:style>
 <style:style style:name="Oblique_20_Heading" style:display-name="Oblique Heading" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="4"><style:text-properties fo:font-size="12pt" fo:font-style="italic"/></style:style>
 <style:style style:name="List_20_Bullet" style:display-name="List Bullet" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.1cm"/></style:style>
 <style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties style:font-name="DejaVu Sans Mono" fo:font-size="10pt"/></style:style>
 <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="Table_20_Number" style:display-name="Table Number" style:family="paragraph" style:parent-style-name="Table_20_Contents"><style:paragraph-properties fo:text-align="end"/></style:style>
 <style:style style:name="Table_20_Heading" style:display-name="Table Heading" style:family="paragraph" style:parent-style-name="Table_20_Contents"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Table_20_Heading_20_Right" style:display-name="Table Heading Right" style:family="paragraph" style:parent-style-name="Table_20_Heading"><style:paragraph-properties fo:text-align="end"/></style:style>
 <style:style style:name="Source_20_Text" style:display-name="Source Text" style:family="text"><style:text-properties style:font-name="DejaVu Sans Mono" fo:font-size="11pt"/></style:style>
 <style:style style:name="CodeBold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <text:list-style style:name="Bullets">
  <text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet>
  <text:list-level-style-bullet text:level="2" text:bullet-char="–"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.905cm" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/></style:list-level-properties></text:list-level-style-bullet>
 </text:list-style>
'''

AUTO = '''
 <style:style style:name="Tbl" style:family="table"><style:table-properties style:width="16cm" table:align="margins"/></style:style>
 <style:style style:name="HeadCell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border-left="none" fo:border-right="none" fo:border-top="none" fo:border-bottom="0.5pt solid #000000"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="none"/></style:style>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/></style:page-layout>
'''


def fodt(body):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
 <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>
 <style:font-face style:name="DejaVu Sans Mono" svg:font-family="'DejaVu Sans Mono'"/>
</office:font-face-decls>
<office:styles>{STYLES}</office:styles>
<office:automatic-styles>{AUTO}</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
{body}</office:text></office:body></office:document>
'''


HTML = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Release notes</title>
<style>
 @page { size: A4; margin: 2cm; }
 body { font-family: "DejaVu Serif"; font-size: 12pt; }
 h1, h2, h3 { font-family: "DejaVu Sans"; }
 h1 { font-size: 24pt; } h2 { font-size: 17pt; } h3 { font-size: 14pt; }
 pre, code { font-family: "DejaVu Sans Mono"; font-size: 10pt; }
 table { border-collapse: collapse; } th { border-bottom: 1px solid black; text-align: left; }
 th, td { padding: 3px 12px; } td.n, th.n { text-align: right; }
</style></head><body>
<h1>Release Notes</h1>
<p>This release brings faster uploads and a new export format for every account.</p>
<h2>New Features</h2>
<ul>
 <li>Uploads resume after a lost connection
  <ul><li>Parts already sent are kept</li><li>Progress is shown per file</li></ul></li>
 <li>Exports can be written as CSV</li>
</ul>
<h3>Limits</h3>
<p>The limits below apply to every plan and are checked on each request.</p>
<table>
 <tr><th>Plan</th><th>Scope</th><th class="n">Files</th></tr>
 <tr><td>Basic</td><td>One user</td><td class="n">100</td></tr>
 <tr><td>Team</td><td>Up to ten users</td><td class="n">5,000</td></tr>
 <tr><td>Business</td><td>Unlimited users</td><td class="n">250,000</td></tr>
</table>
<h2>Upgrading</h2>
<p>Fetch the new client with the shell:</p>
<pre>curl -sL https://downloads.example.com/client/latest.tar.gz -o client.tar.gz
tar xzf client.tar.gz</pre>
<p>Then restart the service.</p>
</body></html>
'''


LISTS_HTML = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Packing list</title>
<style>
 @page { size: A4; margin: 2cm; }
 body { font-family: "DejaVu Serif"; font-size: 12pt; }
 h1 { font-family: "DejaVu Sans"; font-size: 20pt; }
 ul.sq { list-style-type: square; }
</style></head><body>
<h1>Packing List</h1>
<p>Pack the things below in the order given.</p>
<ul>
 <li>Kitchen things</li>
 <li>Books and papers
  <ul><li>Letters</li><li>Photo albums
   <ul><li>Loose prints</li></ul></li></ul></li>
 <li>Clothes</li>
</ul>
<ol>
 <li>Label the boxes</li>
 <li>Seal the boxes</li>
</ol>
<ul class="sq"><li>Square marker one</li><li>Square marker two</li></ul>
<p>Everything else goes in the car.</p>
</body></html>
'''


def chromium(html_text, name, tmp):
    page = os.path.join(tmp, name.replace(".pdf", ".html"))
    with open(page, "w", encoding="utf-8") as f:
        f.write(html_text)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    f"--user-data-dir={tmp}/chromium", f"--print-to-pdf={HERE}/{name}", page],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def answer_sheet(path):
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=A4)
    c.setTitle("Answer sheet")
    _, top = A4
    c.setFont("Helvetica-Bold", 16)
    c.drawString(72, top - 72, "Geography Test: Answer Sheet")
    c.setFont("Helvetica", 11)
    y = top - 100
    for line in ["Write each answer in the box below its question. Use capital letters and",
                 "black ink. Boxes left empty score no marks; crossed-out answers are not read."]:
        c.drawString(72, y, line)
        y -= 14
    y -= 16
    for label in ["Name", "Candidate number"]:
        c.drawString(72, y, label)
        c.rect(200, y - 6, 300, 20)
        y -= 30
    y -= 10
    c.setFont("Helvetica-Bold", 11)
    c.drawString(72, y, "Part A")
    c.setFont("Helvetica", 11)
    y -= 16
    c.drawString(72, y, "Answer every question of this part in a few words.")
    y -= 30
    for q in ["Capital of Peru", "Longest river", "Highest mountain"]:
        c.setFont("Helvetica-Bold", 11)
        c.drawString(72, y, q)
        c.rect(72, y - 60, 450, 50)
        y -= 80
    c.setFont("Helvetica", 11)
    c.drawString(72, y, "Hand the sheet in when the time is up.")
    c.showPage()
    c.save()


def minutes(path):
    import docx
    d = docx.Document()
    d.add_heading("Annual Meeting", 0)
    d.add_paragraph("The committee met on the first Monday of March and agreed on the points below.")
    d.add_heading("1. Minutes of the Previous Meeting", 1)
    d.add_paragraph("The minutes were read and approved without changes by all members present.")
    d.add_heading("Overview", 2)
    d.add_paragraph("Attendance was good and the budget was discussed at length by the treasurer.")
    d.add_heading("Details", 3)
    for t in ["Budget approved", "New members welcomed"]:
        d.add_paragraph(t, style="List Bullet")
        d.add_paragraph("Sub point for " + t.lower(), style="List Bullet 2")
    d.add_paragraph("1 March 2027")
    d.add_paragraph("All times are UTC.")
    d.add_paragraph("Yours sincerely,")
    d.save(path)


def checklist(path):
    """Word's default styles; a "Light List" table (rule under the header only) whose first
    cell wraps, right under a heading, a paragraph and a short bullet list."""
    import docx
    d = docx.Document()
    d.add_heading("Moving house checklist", 0)
    d.add_heading("Overview", 1)
    d.add_paragraph("This list helps you plan a move. It is meant for families and small offices alike, "
                    "and covers the weeks before and after the day.")
    d.add_heading("Two weeks before", 2)
    d.add_paragraph("Clear out the attic", style="List Bullet")
    d.add_paragraph("Give away old books", style="List Bullet 2")
    d.add_paragraph("Label the boxes", style="List Bullet")
    d.add_heading("Costs", 2)
    rows = [("Item", "Supplier", "Price"),
            ("Van hire for the whole weekend including insurance", "Rent-a-van", "240.00"),
            ("Boxes", "Paper Co", "35.50"),
            ("Cleaning", "Shiny Ltd", "120.00")]
    t = d.add_table(rows=len(rows), cols=3)
    t.style = "Light List"
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            t.cell(r, c).text = text
    d.add_paragraph("Call the API with curl -s https://example.com/v2/moves to check.")
    d.save(path)


def soffice(src, outdir, filt, profile):
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", filt, "--outdir", outdir, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(wanted):
    def want(name):
        return not wanted or name in wanted

    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "lo_structure.fodt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(fodt(document()))
        if want("lo_structure.pdf"):
            soffice(src, tmp, "pdf", os.path.join(tmp, "profile"))
            shutil.move(os.path.join(tmp, "lo_structure.pdf"), os.path.join(HERE, "lo_structure.pdf"))
        if want("lo_structure_tagged.pdf"):
            tagged = os.path.join(tmp, "lo_structure_tagged.fodt")
            shutil.copy(src, tagged)
            soffice(tagged, tmp, 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}',
                    os.path.join(tmp, "profile"))
            shutil.move(os.path.join(tmp, "lo_structure_tagged.pdf"),
                        os.path.join(HERE, "lo_structure_tagged.pdf"))
        if want("docx_minutes.pdf"):
            word = os.path.join(tmp, "docx_minutes.docx")
            minutes(word)
            soffice(word, tmp, "pdf", os.path.join(tmp, "profile"))
            shutil.move(os.path.join(tmp, "docx_minutes.pdf"), os.path.join(HERE, "docx_minutes.pdf"))
        if want("docx_checklist.pdf"):
            moving = os.path.join(tmp, "docx_checklist.docx")
            checklist(moving)
            soffice(moving, tmp, "pdf", os.path.join(tmp, "profile"))
            shutil.move(os.path.join(tmp, "docx_checklist.pdf"), os.path.join(HERE, "docx_checklist.pdf"))
        if want("chromium_release_notes.pdf"):
            chromium(HTML, "chromium_release_notes.pdf", tmp)
        if want("answer_sheet.pdf"):
            answer_sheet(os.path.join(HERE, "answer_sheet.pdf"))
        if want("chromium_lists.pdf"):
            chromium(LISTS_HTML, "chromium_lists.pdf", tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main(sys.argv[1:])
