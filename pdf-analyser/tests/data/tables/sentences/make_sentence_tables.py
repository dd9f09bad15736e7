#!/usr/bin/python3
# Tables whose cells are sentences, ruled and borderless, in two, three and
# four columns: reportlab pages and Chromium prints of the same rows.
# rl_troubleshooting_ruled.pdf is a handed-over reportlab page of the same
# kind (three ruled columns, cells set at the foot of their rows).
# Run from this folder: /usr/bin/python3 make_sentence_tables.py (needs
# reportlab and chromium).
import html
import os
import subprocess
import tempfile

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.platypus import Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Problem", "Cause", "Remedy", "Check"]
ROWS = [
    ["The lamp does not light at all.", "The bulb has burnt out after long use.",
     "Fit a new bulb of the same kind. Switch on again.", "See that it glows at once."],
    ["The lamp flickers now and then.", "A wire is loose in the plug.", "Open the plug. Tighten both screws.",
     "Shake the lead gently. Nothing should change."],
    ["The switch feels stiff.", "Dust has gathered under the rocker of the switch.",
     "Blow the dust out. Work the switch ten times.", "It should click cleanly."],
    ["The shade is hot to touch.", "The bulb is too strong for the shade.", "Use a bulb of lower power.",
     "Feel the shade after an hour of use."],
    ["The base wobbles on the desk.", "One of the felt pads has come off.", "Glue a new pad under the base.",
     "Press on each corner in turn."],
    ["The arm droops slowly when raised.", "The spring has lost its tension.",
     "Turn the knob at the joint. Lock it.", "Leave it raised overnight."],
    ["The light is too yellow.", "An old warm bulb is fitted.", "Fit a daylight bulb instead.",
     "Compare it with a white page."],
    ["The cable is warm.", "The lead is coiled up under the desk.", "Unwind the lead fully before use.",
     "Touch it after a while."],
    ["The lamp hums.", "The dimmer is set half way.", "Turn the dimmer fully up or down.",
     "Listen in a quiet room."],
    ["The plug sparks.", "The socket is worn out.", "Stop using it. Call an electrician.",
     "Do not test it again."],
]


def reportlab(cols, ruled):
    name = f"rl_sentences_{cols}col_{'ruled' if ruled else 'plain'}.pdf"
    doc = SimpleDocTemplate(os.path.join(HERE, name), pagesize=A4)
    st = getSampleStyleSheet()
    body = st["BodyText"]
    data = [[Paragraph(f"<b>{h}</b>", body) for h in HEADER[:cols]]]
    data += [[Paragraph(c, body) for c in row[:cols]] for row in ROWS]
    width = 450 / cols
    t = Table(data, colWidths=[width] * cols)
    style = []  # cells sit at the foot of their row, as reportlab sets them by default
    if ruled:
        style.append(("GRID", (0, 0), (-1, -1), 0.5, "black"))
    t.setStyle(TableStyle(style))
    doc.build([Paragraph("Lamp care", st["Heading1"]),
               Paragraph("Look a fault up in the table before you call for help.", body), Spacer(1, 12), t])


def chromium(cols, ruled, foot=None):
    """`foot` names a face: cells set at the foot of their rows, borderless."""
    name = f"chromium_sentences_{cols}col_{'ruled' if ruled else 'plain'}.pdf"
    face, align = "'Liberation Serif', serif", "top"
    if foot:
        name = f"chromium_sentences_{cols}col_foot_{foot}.pdf"
        face = "'Liberation Serif', serif" if foot == "serif" else "'DejaVu Sans', sans-serif"
        align = "bottom"
    border = "border:1px solid #000;" if ruled else ""
    rows = "<tr>" + "".join(f"<th>{h}</th>" for h in HEADER[:cols]) + "</tr>"
    rows += "".join("<tr>" + "".join(f"<td>{html.escape(c)}</td>" for c in r[:cols]) + "</tr>" for r in ROWS)
    page = f"""<html><head><style>
body {{ font-family: {face}; font-size: 11pt; margin: 1.5cm; }}
table {{ border-collapse: collapse; width: 70%; }}
th, td {{ {border} padding: 4pt 6pt; vertical-align: {align}; text-align: left; }}
</style></head><body><h1>Lamp care</h1><p>Look a fault up in the table before you call for help.</p>
<table>{rows}</table></body></html>"""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "t.html")
        with open(src, "w") as f:
            f.write(page)
        subprocess.run(["chromium", "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run",
                        "--disable-background-networking", f"--user-data-dir={tmp}/u", "--no-pdf-header-footer",
                        f"--print-to-pdf={os.path.join(HERE, name)}", "file://" + src],
                       check=True, capture_output=True)


for cols in (2, 3, 4):
    reportlab(cols, True)
reportlab(3, False)
reportlab(4, False)
chromium(3, True)
chromium(3, False)
chromium(4, True)
chromium(3, False, "serif")
chromium(3, False, "sans")
