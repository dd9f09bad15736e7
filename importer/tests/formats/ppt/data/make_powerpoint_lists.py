# Adds two slides with nested body text to powerpoint-empty.pptx (a
# presentation PowerPoint wrote with no slides): the body placeholder of its
# "Title and Content" layout, paragraphs that name only their level, so the
# bullets come from the master PowerPoint wrote. Arguments: source, result.
import sys, zipfile, re
src, dst = sys.argv[1], sys.argv[2]
zin = zipfile.ZipFile(src)
files = {n: zin.read(n) for n in zin.namelist()}
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
def para(text, lvl):
    ppr = '<a:pPr lvl="%d"/>' % lvl if lvl else ""
    return '<a:p>%s<a:r><a:rPr lang="en-US" dirty="0"/><a:t>%s</a:t></a:r></a:p>' % (ppr, text)
def slide(title, body):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld %s><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
            '<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title 1"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>'
            '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Content Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>'
            '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'
            % (NS, para(title, 0), "".join(para(t, l) for t, l in body))).encode()
slides = [
    slide("Release plan", [("Freeze the branch", 0), ("Only fixes after Monday", 1), ("Tag the candidate", 1),
                           ("Test it", 0), ("On every platform", 1), ("Including the old ones", 2), ("Ship it", 0)]),
    slide("Risks", [("Schedule", 0), ("Two weeks late", 1), ("Budget", 0), ("Staff", 0),
                    ("One leaves in May", 1), ("One joins in June", 1), ("Only part time", 2), ("Office space", 0)]),
]
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" '
        'Target="../slideLayouts/slideLayout2.xml"/></Relationships>').encode()
ct = files["[Content_Types].xml"].decode()
prels = files["ppt/_rels/presentation.xml.rels"].decode()
pres = files["ppt/presentation.xml"].decode()
ids = ""
for i, s in enumerate(slides, 1):
    files["ppt/slides/slide%d.xml" % i] = s
    files["ppt/slides/_rels/slide%d.xml.rels" % i] = rels
    ct = ct.replace("</Types>", '<Override PartName="/ppt/slides/slide%d.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/></Types>' % i)
    prels = prels.replace("</Relationships>", '<Relationship Id="rIdS%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide%d.xml"/></Relationships>' % (i, i))
    ids += '<p:sldId id="%d" r:id="rIdS%d"/>' % (255 + i, i)
pres = pres.replace("</p:sldMasterIdLst>", "</p:sldMasterIdLst><p:sldIdLst>%s</p:sldIdLst>" % ids)
files["[Content_Types].xml"] = ct.encode()
files["ppt/_rels/presentation.xml.rels"] = prels.encode()
files["ppt/presentation.xml"] = pres.encode()
files.pop("docProps/thumbnail.jpeg", None)
files["_rels/.rels"] = re.sub(rb'<Relationship [^>]*thumbnail[^>]*/>', b"", files["_rels/.rels"])
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
    for n in zin.namelist():
        if n in files:
            z.writestr(n, files[n])
    for n in files:
        if n not in zin.namelist():
            z.writestr(n, files[n])
