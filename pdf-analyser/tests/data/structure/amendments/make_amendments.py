#!/usr/bin/python3
# Tagged LibreOffice pages of amendments: each a heading, a two-column table
# whose first row is left blank (as the amendment forms do), the change
# marked in bold italic inside the text, and a language note under it.
# Liberation Serif and Liberation Sans.
# Run: /usr/bin/python3 make_amendments.py (needs soffice).
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
AMENDMENTS = [
    ("Citation 3", "having regard to the Communication of the Commission of 22 June 2016,",
     "having regard to the Communication of the Commission ", "and the Council conclusions ", "of 22 June 2016,"),
    ("Recital A", "whereas the harbour was transferred to the port authority in 1997;",
     "whereas the harbour ", "was restored ", "to the port authority in 1997;"),
    ("Recital B", "whereas the basin was dredged each spring;",
     "whereas the basin was dredged ", "twice ", "each spring;"),
    ("Paragraph 1", "calls on the office to chart the quay;",
     "calls on the office ", "without delay ", "to chart the quay;"),
]


def doc(font):
    body = []
    for n, (where, old, before, change, after) in enumerate(AMENDMENTS, 1):
        body.append('<text:h text:style-name="Head" text:outline-level="2">Amendment %d</text:h>' % n)
        body.append('<text:p text:style-name="Bold">Motion for a resolution</text:p>')
        body.append('<text:p text:style-name="Bold">%s</text:p>' % where)
        body.append('<table:table table:name="T%d" table:style-name="Tab">'
                    '<table:table-column table:number-columns-repeated="2"/>' % n)
        body.append('<table:table-row><table:table-cell table:number-columns-spanned="2"><text:p text:style-name="Cell"> </text:p>'
                    '</table:table-cell><table:covered-table-cell/></table:table-row>')
        body.append('<table:table-row><table:table-cell><text:p text:style-name="CellHead">Motion for a resolution</text:p></table:table-cell>'
                    '<table:table-cell><text:p text:style-name="CellHead">Amendment</text:p></table:table-cell></table:table-row>')
        body.append('<table:table-row><table:table-cell><text:p text:style-name="Cell">%s</text:p></table:table-cell>'
                    '<table:table-cell><text:p text:style-name="Cell">%s<text:span text:style-name="Change">%s</text:span>%s</text:p>'
                    '</table:table-cell></table:table-row>' % (old, before, change, after))
        body.append('</table:table>')
        body.append('<text:p text:style-name="Lang">Or. en</text:p>')
    return '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="F" svg:font-family="'%(font)s'"/></office:font-face-decls>
<office:styles>
<style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="F" fo:font-size="12pt"/></style:style>
<style:style style:name="Head" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2"><style:paragraph-properties fo:margin-top="0.6cm"/><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Bold" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Cell" style:family="paragraph" style:parent-style-name="Standard"/>
<style:style style:name="CellHead" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="Lang" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="end" fo:margin-top="0.3cm"/></style:style>
<style:style style:name="Change" style:family="text"><style:text-properties fo:font-weight="bold" fo:font-style="italic"/></style:style>
</office:styles>
<office:automatic-styles><style:style style:name="Tab" style:family="table"><style:table-properties style:width="16cm" table:align="left"/></style:style></office:automatic-styles>
<office:body><office:text>%(body)s</office:text></office:body>
</office:document>
''' % {"font": font, "body": "".join(body)}


with tempfile.TemporaryDirectory(dir=HERE) as tmp:
    for font, tag in (("Liberation Serif", "serif"), ("Liberation Sans", "sans")):
        src = os.path.join(tmp, "amendments_%s.fodt" % tag)
        with open(src, "w") as f:
            f.write(doc(font))
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
                        "--convert-to", 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}',
                        "--outdir", tmp, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(tmp, "amendments_%s.pdf" % tag), os.path.join(HERE, "amendments_%s.pdf" % tag))
