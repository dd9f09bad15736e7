#!/usr/bin/python3
"""Tables printed by WeasyPrint over a page break, in three faces: one whose
third header cell wraps over two lines, the header repeated atop the next
page; and another table of as many columns set elsewhere opening the next
page, which stays apart.
Run: /usr/bin/python3 make_weasy_wrapped_head.py"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FACES = {"noto_serif": "Noto Serif", "dejavu_sans": "DejaVu Sans", "noto_sans": "Noto Sans"}

STYLE = """<style>
@page{size:A4;margin:20mm}
body{font-family:"%s";font-size:11pt;line-height:1.4;margin:0}
table{border-collapse:collapse;margin:0.5em 0;width:100%%}
th,td{border:1px solid #444;padding:2px 5px;vertical-align:top;text-align:left}
.next{break-before:page}
</style>"""

PROSE = ("The signal box keeps a register of the settings each lever takes, "
         "with the kind of value it holds and what it does when it is moved. ")


def table(head, rows, widths):
    cols = "".join(f'<col style="width:{w}">' for w in widths)
    out = f"<table><colgroup>{cols}</colgroup><thead><tr>" + "".join(f"<th>{h}</th>" for h in head)
    out += "</tr></thead><tbody>"
    for r in rows:
        out += "<tr>" + "".join(f"<td>{c}</td>" for c in r) + "</tr>"
    return out + "</tbody></table>"


def levers(n, start=1):
    return [(f"lever{k}", "number", "-", f"Moves the points of road {k} and sets its signal to clear.")
            for k in range(start, start + n)]


# A first row tall enough to be cut by the page break.
TALL = ("children*", "({stepper, ...api}) => ReactElement", "-",
        "Render function. It takes the arguments: stepper, the element of the stepper; goNext, to go on to "
        "the next step; goPrev, to go back a step; resetValidation, to reset the validation of the step; "
        "setValidator, which sets the function that checks a step, taking the index of the current step "
        "and of the new one.")
# Paragraphs before the table that bring it to the page's foot in each face.
LEAD = {"noto_serif": 12, "dejavu_sans": 11, "noto_sans": 12}


def main():
    head = ("name", "type", "default value", "description")
    widths = ("24%", "18%", "8%", "50%")
    for suffix, face in FACES.items():
        lead = "<h1>Levers</h1>" + f"<p>{PROSE * 4}</p>" * LEAD[suffix]
        lead_other = "<h1>Levers</h1>" + f"<p>{PROSE * 4}</p>" * (LEAD[suffix] - 1)
        docs = {
            # Page 1 holds the header and the first row's start; the rest
            # goes on under the header repeated atop page 2.
            "wrapped_head": lead + table(head, [TALL] + levers(8), widths) + f"<p>{PROSE}</p>",
            # The same start, the table ending on page 1; page 2 opens with
            # another table of four columns set elsewhere under another header.
            "wrapped_head_other": lead_other + table(head, [TALL[:3] + ("Render function.",)], widths)
            + '<div class="next"></div>'
            + table(("road", "signal", "lamp", "notes"), [(f"r{k}", "clear", "green", "Checked weekly.")
                                                            for k in range(1, 6)], ("10%", "30%", "30%", "30%")),
        }
        for name, body in docs.items():
            html = f"<html><head><meta charset='utf-8'>{STYLE % face}</head><body>{body}</body></html>"
            with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
                f.write(html)
            try:
                subprocess.run(["weasyprint", f.name, os.path.join(HERE, f"{name}_{suffix}.pdf")], check=True)
            finally:
                os.unlink(f.name)


if __name__ == "__main__":
    main()
