#!/usr/bin/python3
"""Tables whose description rows span every column, tables stacked under a
heading and a ruled table of a header over a blank row, as reportlab sets
them. The same pages from HTML (spanning_rows.html, minutes.html) come from
Chromium and LibreOffice Writer/Web: see make_spanning_rows.sh."""
import os

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.platypus import Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle

HERE = os.path.dirname(os.path.abspath(__file__))
styles = getSampleStyleSheet()

INCIDENTS = [
    (("3 May 2019", "Bergen harbour", "Nordlys", "minor", "12 safe"),
     "The ferry touched the northern quay in a strong westerly wind while the pilot was turning the vessel "
     "towards the inner basin. The hull plating above the waterline was dented over two metres and repaired "
     "in the dry dock within a week."),
    (("9 June 2020", "Oslo fjord", "Skarv", "none", "4 safe"),
     "A lifeboat drill was cut short when the davit brake slipped on the forward station of the port side."),
    (("21 Aug 2021", "Tromso sound", "Polarlys", "severe", "30 safe"),
     "Fire broke out in the galley during the evening meal and the crew closed the fire doors before it "
     "reached the stairs. The passengers were gathered on the open deck and brought ashore by two rescue "
     "boats from the station before midnight."),
]


def spanning(name):
    body = styles["BodyText"]
    data = [["Date", "Station", "Vessel", "Damage", "Crew"]]
    style = [("VALIGN", (0, 0), (-1, -1), "TOP"), ("FONTNAME", (0, 0), (-1, 0), "Helvetica-Bold")]
    for fields, text in INCIDENTS:
        data.append(list(fields))
        data.append([Paragraph(text, body), "", "", "", ""])
        r = len(data) - 1
        style.append(("SPAN", (0, r), (-1, r)))
        style.append(("LINEABOVE", (0, r - 1), (-1, r - 1), 0.5, colors.black))
    style.append(("GRID", (0, 0), (-1, -1), 0.5, colors.black))
    doc = SimpleDocTemplate(os.path.join(HERE, name), pagesize=A4)
    table = Table(data, colWidths=[80, 110, 90, 80, 80])
    table.setStyle(TableStyle(style))
    doc.build([Paragraph("Station incidents", styles["Heading1"]), table])


def minutes(name):
    grid = TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                       ("FONTNAME", (0, 0), (-1, 0), "Helvetica-Bold")])
    widths = [110, 80, 170]
    story = [Paragraph("Minutes of the board meeting.", styles["BodyText"]),
             Paragraph("DECISIONS", styles["Heading2"])]
    t = Table([["Topic", "Owner", "Outcome"], ["Budget", "Anna", "Approved for the spring"],
               ["Hiring", "Paul", "Two posts this year"]], colWidths=widths, hAlign="LEFT")
    t.setStyle(grid)
    story += [t, Paragraph("OPEN QUESTIONS", styles["Heading2"])]
    t = Table([["Topic", "Owner", "Outcome"], ["Office move", "Lena", "Waiting for the lease"]],
              colWidths=widths, hAlign="LEFT")
    t.setStyle(grid)
    story += [t, Paragraph("NEXT STEPS", styles["Heading2"])]
    t = Table([["Task", "Deadline"], ["", ""]], colWidths=[110, 80], hAlign="LEFT")
    t.setStyle(grid)
    story += [t, Spacer(1, 12), Paragraph("End of the minutes.", styles["BodyText"])]
    SimpleDocTemplate(os.path.join(HERE, name), pagesize=A4).build(story)


if __name__ == "__main__":
    spanning("rl_spanning_rows_grid.pdf")
    minutes("rl_minutes.pdf")
