#!/usr/bin/python3
# Documents whose body is empty while a reader sees text elsewhere: a Word
# document with a page header and footer (header-only.docx, then LibreOffice
# makes header-only.odt, .rtf and .doc from it) and a workbook whose one
# sheet holds only a text box (text-box-only.fods, which LibreOffice turns
# into text-box-only.xlsx). blank-header.docx (and LibreOffice's .doc of it)
# has a header without text: it is just empty. Run in this folder; needs
# python3-docx and soffice.
import subprocess
import docx

d = docx.Document()
section = d.sections[0]
section.header.paragraphs[0].text = "Quarterly report, draft"
section.footer.paragraphs[0].text = "Company confidential"
d.save("header-only.docx")

blank = docx.Document()
blank.sections[0].header.is_linked_to_previous = False
blank.save("blank-header.docx")

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Notes">
  <table:shapes><draw:frame svg:x="1cm" svg:y="1cm" svg:width="6cm" svg:height="2cm">
   <draw:text-box><text:p>Read the totals on the next sheet</text:p></draw:text-box>
  </draw:frame></table:shapes>
  <table:table-column/><table:table-row><table:table-cell/></table:table-row>
 </table:table></office:spreadsheet></office:body></office:document>
"""
with open("text-box-only.fods", "w") as f:
    f.write(FODS)
subprocess.run(["soffice", "--headless", "--convert-to", "odt", "header-only.docx"], check=True)
subprocess.run(["soffice", "--headless", "--convert-to", "rtf", "header-only.docx"], check=True)
for name in ("header-only.docx", "blank-header.docx"):
    subprocess.run(["soffice", "--headless", "--convert-to", "doc", name], check=True)
subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "text-box-only.fods"], check=True)
