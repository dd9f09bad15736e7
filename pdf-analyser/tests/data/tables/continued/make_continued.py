#!/usr/bin/python3
"""Reports printed by Chromium with a running head and a "Page N of M" foot,
in three faces: a long table that runs on over the page break under its
repeated header; and the pages it must leave alone: a table ending a page
and another table opening the next (other columns, or the same header over
columns of other widths, or after a heading), and two tables with the
same columns parted by a paragraph on one page.
Run: /usr/bin/python3 make_continued.py"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "layout"))
from chromium_print import print_to_pdf  # noqa: E402

FACES = {"noto_serif": "Noto Serif", "dejavu_sans": "DejaVu Sans", "noto_sans": "Noto Sans"}

STYLE = """<style>
@page{size:A4;margin:20mm;
  @top-right{content:"Harbour works report";font-size:9pt}
  @bottom-center{content:"Page " counter(page) " of " counter(pages);font-size:9pt}}
body{font-family:"%s";font-size:11pt;line-height:1.4;margin:0}
table{border-collapse:collapse;margin:0.5em 0} th,td{border:1px solid #444;padding:2px 5px;text-align:left}
.next{break-before:page}
</style>"""

PROSE = ("The harbour board keeps a register of the works carried out on its quays, "
         "with the crew that did them and the week they were signed off. ")


def table(head, rows, widths=None):
    cols = "".join(f'<col style="width:{w}">' for w in widths) if widths else ""
    out = f"<table><colgroup>{cols}</colgroup><thead><tr>" + "".join(f"<th>{h}</th>" for h in head)
    out += "</tr></thead><tbody>"
    for r in rows:
        out += "<tr>" + "".join(f"<td>{c}</td>" for c in r) + "</tr>"
    return out + "</tbody></table>"


def works(n, start=1):
    return [(f"Quay {k}", f"Crew {chr(65 + k % 5)}", f"Week {10 + k}") for k in range(start, start + n)]


def page(face, body):
    return f"<html><head><meta charset='utf-8'>{STYLE % face}</head><body>{body}</body></html>"


def main():
    head = ("Work", "Crew", "Signed off")
    for suffix, face in FACES.items():
        docs = {
            # One table of 90 rows over three pages.
            "runs_on": f"<h1>Quay works</h1><p>{PROSE * 3}</p>" + table(head, works(90))
            + f"<p>{PROSE}</p>",
            # A short table ends page 1; page 2 opens with a table of four columns.
            "other_columns": f"<h1>Quay works</h1><p>{PROSE}</p>" + table(head, works(5))
            + '<div class="next"></div>'
            + table(("Berth", "Depth", "Length", "Crane"), [(f"B{k}", f"{k + 8} m", f"{k * 20} m", "yes")
                                                            for k in range(1, 6)]),
            # The same header over columns of other widths.
            "other_widths": f"<h1>Quay works</h1><p>{PROSE}</p>" + table(head, works(5), ("40%", "30%", "30%"))
            + '<div class="next"></div>' + table(head, works(5, 40), ("20%", "20%", "60%")),
            # The same columns, a heading opening the next page.
            "heading_between": f"<h1>Quay works</h1><p>{PROSE}</p>" + table(head, works(5))
            + '<h2 class="next">Dredging</h2>' + table(head, works(5, 40)),
            # The same columns parted by a paragraph on one page.
            "paragraph_between": f"<h1>Quay works</h1><p>{PROSE}</p>" + table(head, works(5))
            + f"<p>{PROSE}</p>" + table(head, works(5, 40)),
        }
        for name, body in docs.items():
            print_to_pdf(os.path.join(HERE, f"{name}_{suffix}.pdf"), page(face, body))


if __name__ == "__main__":
    main()
