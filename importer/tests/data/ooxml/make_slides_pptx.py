# Writes slides.fodp from a presentation template that ships with
# LibreOffice (converted to flat XML by make_fixtures.sh), with three slides:
# a title and nested bullets with speaker notes, a table, and a slide that
# links back to the first one. LibreOffice then saves it as slides.pptx.
import re
import sys

src = open(sys.argv[1], encoding="utf-8").read()
pages = re.findall(r"<draw:page .*?</draw:page>", src, re.S)
model = pages[1]


def fill(page, cls, content):
    pattern = r'(<draw:frame [^>]*presentation:class="%s"[^>]*?) presentation:placeholder="true"([^>]*>\s*)<draw:text-box/>' % cls
    return re.sub(pattern, lambda m: m.group(1) + m.group(2) + "<draw:text-box>" + content + "</draw:text-box>", page,
                  count=1)


def page(n, title, outline=None, notes=None, extra=""):
    p = model.replace('draw:name="page2"', 'draw:name="page%d"' % n).replace("id2", "idp%d" % n)
    p = fill(p, "title", "<text:p>%s</text:p>" % title)
    if outline:
        p = fill(p, "outline", outline)
    else:
        p = re.sub(r'<draw:frame [^>]*presentation:class="outline".*?</draw:frame>', extra, p, count=1, flags=re.S)
    if notes:
        p = fill(p, "notes", "<text:p>%s</text:p>" % notes)
    return p


bullets = ("<text:list><text:list-item><text:p>Goals</text:p><text:list><text:list-item><text:p>Ship in May"
           "</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p>Risks</text:p>"
           "</text:list-item></text:list>")
table = ('<draw:frame draw:layer="layout" svg:width="20cm" svg:height="4cm" svg:x="2cm" svg:y="5cm"><table:table>'
         '<table:table-column table:number-columns-repeated="2"/>'
         "<table:table-row><table:table-cell><text:p>Item</text:p></table:table-cell><table:table-cell><text:p>Cost"
         "</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell><text:p>Servers</text:p>"
         "</table:table-cell><table:table-cell><text:p>400</text:p></table:table-cell></table:table-row>"
         "</table:table></draw:frame>")
back = ('<draw:frame draw:layer="layout" svg:width="20cm" svg:height="3cm" svg:x="2cm" svg:y="5cm"><draw:text-box>'
        '<text:p>Back to <text:a xlink:type="simple" xlink:href="#page1">the start</text:a></text:p>'
        "</draw:text-box></draw:frame>")
new_pages = [page(1, "Project Kickoff", bullets, "Welcome everyone."), page(2, "Budget", extra=table),
             page(3, "Questions", extra=back)]
start = src.index(pages[0])
end = src.index(pages[-1]) + len(pages[-1])
out = src[:start] + "\n".join(new_pages) + src[end:]
# Only the master page that the slides use is kept, which keeps the file small.
used = re.search(r'draw:master-page-name="([^"]*)"', model).group(1)
out = re.sub(r'<style:master-page style:name="([^"]*)".*?</style:master-page>',
             lambda m: m.group(0) if m.group(1) == used else "", out, flags=re.S)
open("slides.fodp", "w", encoding="utf-8").write(out)
