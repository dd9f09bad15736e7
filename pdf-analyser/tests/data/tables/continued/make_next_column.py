#!/usr/bin/python3
"""Two-column pages printed by Chromium, in three faces: a table that opens
in the right column under prose filling the left one and runs on at the top
of the next page's left column under its repeated header; and the pages it
must leave alone: a table ending the right column and another one (other
header, or the same header over columns of other widths) opening the next
page.
Run: /usr/bin/python3 make_next_column.py [OUT_DIR]"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "layout"))
from chromium_print import print_to_pdf  # noqa: E402
from make_continued import FACES, PROSE, table, works  # noqa: E402

STYLE = """<style>
@page{size:A4;margin:18mm}
body{font-family:"%s";font-size:10pt;line-height:1.35}
.cols{column-count:2;column-gap:8mm}
table{border-collapse:collapse;margin:0.5em 0;width:100%%} th,td{border:1px solid #444;padding:2px 4px;text-align:left}
.next{break-before:page}
</style>"""


def page(face, *sections):
    # Each section in two columns of its own, the later ones on a new page.
    body = "".join(f'<div class="cols{" next" if k else ""}">{s}</div>' for k, s in enumerate(sections))
    return f"<!DOCTYPE html><html><head><meta charset='utf-8'>{STYLE % face}</head><body>{body}</body></html>"


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else HERE
    head = ("Work", "Crew", "Signed off")
    # Prose enough to fill the left column of the first page.
    fill = "<h1>Quay works</h1>" + "".join(f"<p>{PROSE * 2}</p>" for _ in range(7))
    for suffix, face in FACES.items():
        docs = {
            # One table of 60 rows from the right column into the next page.
            "next_column_runs_on": [fill + table(head, works(60)) + f"<p>{PROSE * 12}</p>"],
            # A short table ends the right column; the next page opens with another one.
            "next_column_other_table": [fill + table(head, works(5)),
                                        table(("Berth", "Depth", "Crane"),
                                              [(f"B{k}", f"{k + 8} m", "yes") for k in range(1, 6)])
                                        + f"<p>{PROSE * 3}</p>"],
            # The same header over columns of other widths.
            "next_column_other_widths": [fill + table(head, works(5), ("40%", "30%", "30%")),
                                         table(head, works(5, 40), ("20%", "20%", "60%"))
                                         + f"<p>{PROSE * 3}</p>"],
        }
        for name, sections in docs.items():
            print_to_pdf(os.path.join(out_dir, f"{name}_{suffix}.pdf"), page(face, *sections))


if __name__ == "__main__":
    main()
