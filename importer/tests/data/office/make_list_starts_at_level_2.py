#!/usr/bin/python3
# Writes list-starts-at-level-2.docx: numbered paragraphs whose first one is
# at the second level ("%1.%2"), then first-level ones ("%1"). Word counts
# the first-level item the list skipped: the numbers read 1.1, 1.2, 2, 2.1, 3.
# make_fixtures.sh has LibreOffice save it as .doc.
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
CT = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/>'
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
      'wordprocessingml.document.main+xml"/>'
      '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.'
      'wordprocessingml.numbering+xml"/></Types>')


def para(text, level):
    return ('<w:p><w:pPr><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="1"/></w:numPr></w:pPr>'
            '<w:r><w:t>%s</w:t></w:r></w:p>' % (level, text))


def lvl(i, text):
    return ('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%s"/>'
            '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (i, text, 720 * (i + 1)))


body = "".join(para(t, l) for t, l in [("Terminology", 1), ("Scope", 1), ("Styles", 0), ("Overall", 1),
                                         ("References", 0)])
numbering = ('<w:numbering %s><w:abstractNum w:abstractNumId="0">%s%s</w:abstractNum>'
             '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>'
             % (W, lvl(0, "%1"), lvl(1, "%1.%2")))
with zipfile.ZipFile("list-starts-at-level-2.docx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", CT)
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
               'package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
               'Target="word/document.xml"/></Relationships>' % RT)
    z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
               'openxmlformats.org/package/2006/relationships"><Relationship Id="n" Type="%s/numbering" '
               'Target="numbering.xml"/></Relationships>' % RT)
    z.writestr("word/document.xml", '<?xml version="1.0"?><w:document %s><w:body>%s</w:body></w:document>'
               % (W, body))
    z.writestr("word/numbering.xml", '<?xml version="1.0"?>' + numbering)
