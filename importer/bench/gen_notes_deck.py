#!/usr/bin/python3
# A deck whose slides each carry about 2.4 MB of speaker notes, so that the
# notes fill the Markdown budget. Large, so it is made when measured, never
# committed.
# usage: gen_notes_deck.py SLIDES OUT
import sys
import zipfile

n, out = int(sys.argv[1]), sys.argv[2]
P = 'http://schemas.openxmlformats.org/presentationml/2006/main'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
NS = 'xmlns:p="%s" xmlns:a="%s" xmlns:r="%s"' % (P, A, R)


def rels(items):
    return ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + ''.join('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % i for i in items) + '</Relationships>')


with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('r1', REL, 'officeDocument', 'ppt/presentation.xml')]))
    z.writestr('ppt/presentation.xml', '<?xml version="1.0"?><p:presentation %s><p:sldIdLst>' % NS
               + ''.join('<p:sldId id="%d" r:id="s%d"/>' % (256 + i, i + 1) for i in range(n))
               + '</p:sldIdLst></p:presentation>')
    z.writestr('ppt/_rels/presentation.xml.rels',
               rels([('s%d' % (i + 1), REL, 'slide', 'slides/slide%d.xml' % (i + 1)) for i in range(n)]))
    for i in range(1, n + 1):
        z.writestr('ppt/slides/slide%d.xml' % i,
                   '<?xml version="1.0"?><p:sld %s><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>'
                   '<a:p><a:r><a:t>Slide %d</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>' % (NS, i))
        z.writestr('ppt/slides/_rels/slide%d.xml.rels' % i,
                   rels([('n1', REL, 'notesSlide', '../notesSlides/notesSlide%d.xml' % i)]))
        paras = ''.join('<a:p><a:r><a:t>Note %d of slide %d, said while it shows.</a:t></a:r></a:p>' % (k, i)
                        for k in range(56000))
        z.writestr('ppt/notesSlides/notesSlide%d.xml' % i,
                   '<?xml version="1.0"?><p:notes %s><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>%s'
                   '</p:txBody></p:sp></p:spTree></p:cSld></p:notes>' % (NS, paras))
