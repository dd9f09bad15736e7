# Adds slides to powerpoint-empty.pptx (a presentation PowerPoint wrote with
# no slides, so its masters and layouts are PowerPoint's own); shared by the
# deck scripts beside it.
import re
import zipfile

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')


def slide_xml(shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld %s><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s'
            '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>' % (NS, shapes)).encode()


def write_deck(src, dst, slides):
    """slides: (layout number, slide XML) in presentation order."""
    zin = zipfile.ZipFile(src)
    files = {n: zin.read(n) for n in zin.namelist()}
    ct = files["[Content_Types].xml"].decode()
    prels = files["ppt/_rels/presentation.xml.rels"].decode()
    pres = files["ppt/presentation.xml"].decode()
    ids = ""
    for i, (layout, xml) in enumerate(slides, 1):
        files["ppt/slides/slide%d.xml" % i] = xml
        files["ppt/slides/_rels/slide%d.xml.rels" % i] = (
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" '
            'Target="../slideLayouts/slideLayout%d.xml"/></Relationships>' % layout).encode()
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
