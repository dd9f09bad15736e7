#!/usr/bin/env python3
# Writes report.fodt (a flat OpenDocument text) for LibreOffice to turn into
# report.pdf: three heading levels, bulleted and numbered lists, a quotation,
# a code block, footnotes, a running head, page numbers in the footer and a
# two-column section. The expected Markdown is this text.
import html

LOREM = ("The analyser reads every page of the document and keeps the order in which a person "
         "would read the text, from the first line of a column to its last line.")

def p(text, style="Text_20_body"):
    return f'<text:p text:style-name="{style}">{html.escape(text)}</text:p>\n'

def h(level, text):
    return f'<text:h text:style-name="Heading_20_{level}" text:outline-level="{level}">{html.escape(text)}</text:h>\n'

def bullets(items, numbered=False):
    style = "Numbering_20_123" if numbered else "List_20_1"
    out = f'<text:list text:style-name="{style}">\n'
    for it in items:
        out += f'<text:list-item><text:p text:style-name="List_20_Paragraph">{html.escape(it)}</text:p></text:list-item>\n'
    return out + "</text:list>\n"

body = ""
body += h(1, "Quarterly Report")
body += p("This report describes the work of the quarter. " + LOREM)
body += h(2, "Background and Aims")
body += p("Several teams took part in the work. " + LOREM +
          '<FOOTNOTE>')
body += bullets(["Collect the documents of every team", "Convert them to plain text", "Check the results by hand"])
body += h(3, "Steps in Order")
body += bullets(["First step of the plan", "Second step of the plan", "Third step of the plan"], numbered=True)
body += p("Good tools make the work lighter, and careful readers make it right.", "Quotations")
body += p("The conversion ran with this small program:")
for line in ["int main() {", "    convert(\"report.pdf\");", "    return 0;", "}"]:
    body += p(line, "Preformatted_20_Text")
for k in range(1, 9):
    body += p(f"Paragraph {k} of the results. " + LOREM + " " + LOREM)
body += h(2, "Two Column Notes")
body += '<text:section text:style-name="Sect1" text:name="Columns">\n'
for k in range(1, 9):
    body += p(f"Column note {k} explains one part of the method in detail. " + LOREM)
body += "</text:section>\n"
body += h(2, "Closing Remarks")
for k in range(1, 9):
    body += p(f"Closing paragraph {k}. " + LOREM + " " + LOREM)

note = ('<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation>'
        '<text:note-body><text:p text:style-name="Footnote">The teams are listed in the appendix.</text:p>'
        '</text:note-body></text:note>')
body = body.replace("&lt;FOOTNOTE&gt;", note)

doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 <style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"/></style:style>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.25cm" fo:text-align="start"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1"><style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.3cm"/><style:text-properties fo:font-size="20pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2"><style:paragraph-properties fo:margin-top="0.35cm" fo:margin-bottom="0.25cm"/><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_3" style:display-name="Heading 3" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="3"><style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.2cm"/><style:text-properties fo:font-size="13.5pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="List_20_Paragraph" style:display-name="List Paragraph" style:family="paragraph" style:parent-style-name="Standard"/>
 <style:style style:name="Quotations" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-left="1cm" fo:margin-right="1cm" fo:margin-top="0.3cm" fo:margin-bottom="0.3cm"/><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties style:font-name="Liberation Mono" fo:font-size="10pt"/></style:style>
 <style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="9pt"/></style:style>
 <style:style style:name="Header" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="9pt"/></style:style>
 <style:style style:name="Footer" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="9pt"/></style:style>
 <text:list-style style:name="List_20_1" style:display-name="List 1">
  <text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet>
 </text:list-style>
 <text:list-style style:name="Numbering_20_123" style:display-name="Numbering 123">
  <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-number>
 </text:list-style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="Sect1" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.8cm"/></style:section-properties></style:style>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
  <style:header-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.4cm"/></style:header-style>
  <style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.4cm"/></style:footer-style>
 </style:page-layout>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="pm1">
  <style:header><text:p text:style-name="Header">Ostrel Quarterly Report, Third Quarter</text:p></style:header>
  <style:footer><text:p text:style-name="Footer"><text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>
 </style:master-page>
</office:master-styles>
<office:body><office:text>
{body}</office:text></office:body></office:document>
'''
open("report.fodt", "w", encoding="utf-8").write(doc)
