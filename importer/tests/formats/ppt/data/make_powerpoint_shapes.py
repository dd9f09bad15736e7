# Builds a deck on powerpoint-empty.pptx (a presentation PowerPoint wrote
# with no slides) with the shapes PowerPoint makes: title, subtitle, content,
# half, quarter and body placeholders, five levels, numbered paragraphs of
# several schemes with a start, unbulleted paragraphs, text boxes and a
# group. Arguments: source, result.
import sys

from powerpoint_deck import slide_xml, write_deck

def para(text, lvl=0, bu=""):
    attrs = ' lvl="%d"' % lvl if lvl else ""
    ppr = "<a:pPr%s>%s</a:pPr>" % (attrs, bu) if (attrs or bu) else ""
    return '<a:p>%s<a:r><a:rPr lang="en-US" dirty="0"/><a:t>%s</a:t></a:r></a:p>' % (ppr, text)
def auto(kind, start=None):
    return '<a:buFont typeface="+mj-lt"/><a:buAutoNum type="%s"%s/>' % (kind, ' startAt="%d"' % start if start else "")
NONE = '<a:buNone/>'
CHAR = '<a:buFont typeface="Arial"/><a:buChar char="&#8226;"/>'
XFRM = '<a:xfrm><a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="4525963"/></a:xfrm>'
sid = [10]
def nid():
    sid[0] += 1
    return sid[0]
def ph(kind, paras, extra=""):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Placeholder %d"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr><p:ph %s/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>'
            % (nid(), sid[0], kind, "".join(paras)))
def box(paras, xfrm=XFRM):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="TextBox %d"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
            '<p:spPr>%s<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>'
            '<p:txBody><a:bodyPr wrap="square" rtlCol="0"><a:spAutoFit/></a:bodyPr><a:lstStyle/>%s</p:txBody></p:sp>'
            % (nid(), sid[0], xfrm, "".join(paras)))
def group(shapes):
    return ('<p:grpSp><p:nvGrpSpPr><p:cNvPr id="%d" name="Group %d"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr><a:xfrm><a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="4525963"/>'
            '<a:chOff x="457200" y="1600200"/><a:chExt cx="8229600" cy="4525963"/></a:xfrm></p:grpSpPr>%s</p:grpSp>'
            % (nid(), sid[0], "".join(shapes)))
T = lambda t: ph('type="title"', [para(t)])
slides = [
    (1, [ph('type="ctrTitle"', [para("Quarterly review")]), ph('type="subTitle" idx="1"', [para("Operations"), para("Spring")])]),
    (2, [T("Five levels"), ph('idx="1"', [para("Level one", 0), para("Level two", 1), para("Level three", 2),
                                          para("Level four", 3), para("Level five", 4), para("Back to two", 1),
                                          para("Back to one", 0)])]),
    (4, [T("Two columns"), ph('sz="half" idx="1"', [para("Left", 0), para("Left inner", 1), para("Left again", 0)]),
         ph('sz="half" idx="2"', [para("Right", 0), para("Right inner", 1), para("Right deeper", 2)])]),
    (5, [T("Compared"), ph('type="body" idx="1"', [para("Before")]),
         ph('sz="half" idx="2"', [para("Slow", 0), para("Manual", 0), para("Every step", 1)]),
         ph('type="body" sz="quarter" idx="3"', [para("After")]),
         ph('sz="quarter" idx="4"', [para("Fast", 0), para("Automatic", 0)])]),
    (2, [T("Steps"), ph('idx="1"', [para("Open the box", 0, auto("arabicPeriod")),
                                    para("Check the parts", 1, auto("alphaLcParenR")),
                                    para("Read the manual", 1, auto("alphaLcParenR")),
                                    para("Plug it in", 0, auto("arabicPeriod")),
                                    para("A note between steps", 0, NONE),
                                    para("Switch it on", 0, auto("arabicPeriod", 5)),
                                    para("Wait", 0, auto("arabicPeriod", 5))])]),
    (7, [box([para("Boxed point", 0, CHAR), para("Boxed detail", 1, CHAR), para("Plain line in the box")])]),
    (7, [group([box([para("Grouped", 0, auto("romanUcPeriod")), para("Grouped too", 0, auto("romanUcPeriod"))]),
                box([para("Inner point", 0, CHAR), para("Inner detail", 1, CHAR)],
                    '<a:xfrm><a:off x="457200" y="4000000"/><a:ext cx="4000000" cy="1000000"/></a:xfrm>')])]),
    (3, [T("Section"), ph('type="body" idx="1"', [para("A section header body"), para("Second line")])]),
    (2, [T("Unbulleted"), ph('idx="1"', [para("Point", 0), para("No bullet here", 0, NONE), para("Another point", 0),
                                         para("Upper letters", 0, auto("alphaUcPeriod")),
                                         para("Upper letters again", 0, auto("alphaUcPeriod"))])]),
]
write_deck(sys.argv[1], sys.argv[2], [(layout, slide_xml("".join(shapes))) for layout, shapes in slides])
