#!/usr/bin/env python3
"""Writes the LibreOffice Writer sources of the paragraph fixtures: the same
text once with first-line indents and once in block style (no indent, space
between paragraphs). The text is tuned so that paragraph Two opens on the
last line of page 1 and goes on at the top of page 2, under a footnote, a
running head and a page number."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
F = ("Every line of this paragraph runs from the left margin to the right one, "
     "the way plain running text is set.")
NOTE = ('<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>'
        '<text:note-body><text:p text:style-name="Small">A note at the foot of the page.</text:p>'
        '</text:note-body></text:note>')


def document(paras, indent, space):
    body = "\n".join('<text:p text:style-name="Body">%s</text:p>' % p for p in paras)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
 <style:style style:name="Body" style:family="paragraph">
  <style:paragraph-properties fo:text-indent="{indent}" fo:margin-top="0cm" fo:margin-bottom="{space}" fo:text-align="justify" fo:orphans="1" fo:widows="1" fo:line-height="115%"/>
  <style:text-properties fo:font-family="'Liberation Serif'" fo:font-size="11pt" fo:language="en" fo:country="GB" fo:hyphenate="false"/>
 </style:style>
 <style:style style:name="Small" style:family="paragraph">
  <style:paragraph-properties fo:text-align="center"/>
  <style:text-properties fo:font-family="'Liberation Serif'" fo:font-size="9pt"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:page-layout style:name="PL">
  <style:page-layout-properties fo:page-width="12.7cm" fo:page-height="10.2cm" fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="1.5cm" fo:margin-right="1.5cm"/>
  <style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.5cm"/></style:header-style>
  <style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.5cm"/></style:footer-style>
 </style:page-layout>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="PL">
  <style:header><text:p text:style-name="Small">Notes on page breaks</text:p></style:header>
  <style:footer><text:p text:style-name="Small"><text:page-number text:select-page="current"/></text:p></style:footer>
 </style:master-page>
</office:master-styles>
<office:body><office:text>
{body}
</office:text></office:body></office:document>
'''


def paragraphs(extra):
    return [
        f"Paragraph One starts here. {F}{NOTE} {F} {F} {extra}",
        f"Paragraph Two starts at the foot of the first page and goes on at the top of the next one. {F} {F}",
        f"Paragraph Three. {F} {F} {F} {F} The last sentence of this paragraph is cut by the end of the page "
        "and goes on at the top of the next one.",
        f"Paragraph Four. {F}",
    ]


for name, indent, space, extra in [("indent_libreoffice", "0.6cm", "0cm", f"{F} {F} More words."),
                                   ("block_libreoffice", "0cm", "0.3cm", f"{F} This sentence makes the paragraph a line longer than it was.")]:
    with open(os.path.join(HERE, name + ".fodt"), "w") as f:
        f.write(document(paragraphs(extra), indent, space))
