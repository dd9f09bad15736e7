# Adds two slides with nested body text to powerpoint-empty.pptx (a
# presentation PowerPoint wrote with no slides): the body placeholder of its
# "Title and Content" layout, paragraphs that name only their level, so the
# bullets come from the master PowerPoint wrote. Arguments: source, result.
import sys

from powerpoint_deck import slide_xml, write_deck

def para(text, lvl):
    ppr = '<a:pPr lvl="%d"/>' % lvl if lvl else ""
    return '<a:p>%s<a:r><a:rPr lang="en-US" dirty="0"/><a:t>%s</a:t></a:r></a:p>' % (ppr, text)
def slide(title, body):
    return slide_xml('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title 1"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>'
            '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Content Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>'
                     % (para(title, 0), "".join(para(t, l) for t, l in body)))
slides = [
    (2, slide("Release plan", [("Freeze the branch", 0), ("Only fixes after Monday", 1), ("Tag the candidate", 1),
                           ("Test it", 0), ("On every platform", 1), ("Including the old ones", 2), ("Ship it", 0)])),
    (2, slide("Risks", [("Schedule", 0), ("Two weeks late", 1), ("Budget", 0), ("Staff", 0),
                    ("One leaves in May", 1), ("One joins in June", 1), ("Only part time", 2), ("Office space", 0)])),
]
write_deck(sys.argv[1], sys.argv[2], slides)
