#!/usr/bin/python3
"""Remakes gnumeric_orders.pdf: the order sheet of make_calc_fixture.py
printed to PDF by gnumeric (ssconvert). Gnumeric draws every cell as a text
object of its own and clips the text of a full cell to the cell, so a
right-aligned date stands less than a space after the name beside it and a
header word almost touches the next header.

Run: /usr/bin/python3 make_gnumeric_fixture.py (needs gnumeric and python3-openpyxl)."""
import os
import shutil
import subprocess
import tempfile

from make_calc_fixture import sheet

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "gnumeric_orders.xlsx")
        out = os.path.join(tmp, "gnumeric_orders.pdf")
        sheet(src)
        subprocess.run(["ssconvert", "--export-type=Gnumeric_pdf:pdf_assistant", src, out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=tmp))
        shutil.move(out, os.path.join(HERE, "gnumeric_orders.pdf"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
