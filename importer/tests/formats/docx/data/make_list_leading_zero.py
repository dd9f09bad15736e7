#!/usr/bin/python3
# make_list_leading_zero.py: a numbered list in numFmt decimalZero ("01.") and one in a custom format "001, 002, ..." (Word 2010+, mc:AlternateContent with a decimal fallback).
import zipfile
W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14"'
def lvl(fmt): return '<w:lvl w:ilvl="0"><w:start w:val="1"/>'+fmt+'<w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>'
f0='<w:numFmt w:val="decimalZero"/>'
f1='<mc:AlternateContent><mc:Choice Requires="w14"><w:numFmt w:val="custom" w:format="001, 002, 003, ..."/></mc:Choice><mc:Fallback><w:numFmt w:val="decimal"/></mc:Fallback></mc:AlternateContent>'
num=('<?xml version="1.0" encoding="UTF-8"?><w:numbering '+W+'>'
 '<w:abstractNum w:abstractNumId="0">'+lvl(f0)+'</w:abstractNum><w:abstractNum w:abstractNumId="1">'+lvl(f1)+'</w:abstractNum>'
 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>')
P=lambda t,n: '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="%d"/></w:numPr></w:pPr><w:r><w:t>%s</w:t></w:r></w:p>'%(n,t)
body=P('zero-padded one',1)+P('zero-padded two',1)+'<w:p><w:r><w:t>between</w:t></w:r></w:p>'+P('custom one',2)+P('custom two',2)
doc='<?xml version="1.0" encoding="UTF-8"?><w:document '+W+'><w:body>'+body+'</w:body></w:document>'
ct='<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>'
rels='<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'
drels='<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/></Relationships>'
z=zipfile.ZipFile('list-leading-zero-format.docx','w'); z.writestr('[Content_Types].xml',ct); z.writestr('_rels/.rels',rels); z.writestr('word/document.xml',doc); z.writestr('word/numbering.xml',num); z.writestr('word/_rels/document.xml.rels',drels); z.close()
