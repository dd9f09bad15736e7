#!/usr/bin/python3
"""Writes a long API manual as flat ODF (numbered headings, bullets with "–"
sub-bullets, code blocks with addresses, tables ruled under their header
with wrapped cells and right-aligned numbers) and has LibreOffice turn it
into a PDF of about 110 pages: python3 make_libreoffice_manual.py OUT.pdf"""
import html
import os
import shutil
import subprocess
import sys
import tempfile

SECTIONS = 54
WORDS = ("the service keeps every shipment in one ledger and answers each request with the state "
         "of the parcel its route its carrier and the time of the last scan").split()


def esc(t):
    return html.escape(t, quote=False)


def sentence(seed, n):
    return " ".join(WORDS[(seed * 7 + k * 3) % len(WORDS)] for k in range(n)).capitalize() + "."


def p(text, style="Text_20_body"):
    return f'<text:p text:style-name="{style}">{text}</text:p>'


def h(level, text):
    return f'<text:h text:style-name="Heading_20_{level}" text:outline-level="{level}">{esc(text)}</text:h>'


def cell(text, style, cell_style):
    return (f'<table:table-cell table:style-name="{cell_style}" office:value-type="string">'
            f'<text:p text:style-name="{style}">{esc(text)}</text:p></table:table-cell>')


def section(k):
    out = [h(1, f"{k}. Endpoint {k}")]
    out.append(p(esc(" ".join(sentence(k + j, 14) for j in range(4)))))
    out.append(h(2, "Request"))
    out.append(p('<text:span text:style-name="Source_20_Text">' + esc(f"POST /v2/shipments/{k}") +
                 "</text:span>" + esc(" creates the record and returns its number.")))
    for line in [f"curl -s https://api.example.com/v2/shipments/{k} \\",
                 "  -H 'Accept: application/json' \\",
                 "  -d '{\"weight\": 12, \"zone\": \"north\"}'",
                 "import hashlib",
                 "import hmac",
                 "key = b'secret'"]:
        out.append(p(esc(line), "Preformatted_20_Text"))
    out.append(h(2, "Parameters"))
    out.append('<text:list text:style-name="Bullets">')
    for j in range(3):
        out.append(f'<text:list-item><text:p text:style-name="List_20_Bullet">{esc(sentence(k * 3 + j, 6))}</text:p>'
                   '<text:list>')
        for m in range(2):
            out.append(f'<text:list-item><text:p text:style-name="List_20_Bullet">{esc(sentence(k + j + m, 4))}'
                       '</text:p></text:list-item>')
        out.append('</text:list></text:list-item>')
    out.append('</text:list>')
    out.append(h(3, "Limits"))
    out.append('<table:table table:name="T%d" table:style-name="Tbl"><table:table-column '
               'table:number-columns-repeated="3"/><table:table-header-rows><table:table-row>' % k)
    for t in ["Field", "Meaning", "Maximum"]:
        out.append(cell(t, "Table_20_Heading", "HeadCell"))
    out.append('</table:table-row></table:table-header-rows>')
    for j in range(6):
        out.append('<table:table-row>')
        out.append(cell(f"field_{j}", "Table_20_Contents", "Cell"))
        out.append(cell(sentence(k + j, 9), "Table_20_Contents", "Cell"))
        out.append(cell(f"{(k * 37 + j * 101) % 9000 + 10:,}", "Table_20_Number", "Cell"))
        out.append('</table:table-row>')
    out.append('</table:table>')
    for j in range(3):
        out.append(p(esc(" ".join(sentence(k * 5 + j + i, 12) for i in range(5)))))
    return "".join(out)


STYLES = '''
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="DejaVu Serif" fo:font-size="11pt"/></style:style>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.25cm"/></style:style>
 <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/><style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-size="130%" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading"><style:text-properties fo:font-size="115%" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_3" style:display-name="Heading 3" style:family="paragraph" style:parent-style-name="Heading"><style:text-properties fo:font-size="101%" fo:font-weight="bold"/></style:style>
 <style:style style:name="List_20_Bullet" style:display-name="List Bullet" style:family="paragraph" style:parent-style-name="Standard"/>
 <style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties style:font-name="DejaVu Sans Mono" fo:font-size="9pt"/></style:style>
 <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="10pt"/></style:style>
 <style:style style:name="Table_20_Number" style:display-name="Table Number" style:family="paragraph" style:parent-style-name="Table_20_Contents"><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="10pt"/></style:style>
 <style:style style:name="Table_20_Heading" style:display-name="Table Heading" style:family="paragraph" style:parent-style-name="Table_20_Contents"><style:text-properties fo:font-size="10pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Source_20_Text" style:display-name="Source Text" style:family="text"><style:text-properties style:font-name="DejaVu Sans Mono" fo:font-size="10pt"/></style:style>
 <text:list-style style:name="Bullets">
  <text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet>
  <text:list-level-style-bullet text:level="2" text:bullet-char="–"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.905cm" fo:text-indent="-0.635cm" fo:margin-left="1.905cm"/></style:list-level-properties></text:list-level-style-bullet>
 </text:list-style>
'''

FACES = "".join(f'<style:font-face style:name="{n}" svg:font-family="&apos;{n}&apos;"/>'
                for n in ("DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono"))

AUTO = '''
 <style:style style:name="Tbl" style:family="table"><style:table-properties style:width="16cm" table:align="margins"/></style:style>
 <style:style style:name="HeadCell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border-left="none" fo:border-right="none" fo:border-top="none" fo:border-bottom="0.5pt solid #000000"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="none"/></style:style>
'''


def main():
    target = os.path.abspath(sys.argv[1])
    body = "".join(section(k) for k in range(1, SECTIONS + 1))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
           'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
           'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
           f'<office:font-face-decls>{FACES}</office:font-face-decls><office:styles>{STYLES}</office:styles><office:automatic-styles>{AUTO}</office:automatic-styles>'
           f'<office:body><office:text>{body}</office:text></office:body></office:document>')
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "manual.fodt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(tmp, "manual.pdf"), target)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
