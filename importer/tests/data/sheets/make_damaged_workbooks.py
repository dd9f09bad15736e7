#!/usr/bin/python3
# Writes small workbooks with openpyxl, saves them again with LibreOffice
# (which keeps its strings in a shared-strings part) and damages their shared strings the
# way broken writers do: string cells that point past the end of the shared
# strings or at indexes that are no numbers, and string cells without any
# shared-strings part. Output folder: the first argument.
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

out = sys.argv[1] if len(sys.argv) > 1 else "."


def workbook(rows):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Prices"
    for r in rows:
        ws.append(r)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "book.xlsx")
        wb.save(src)
        subprocess.run(["soffice", "--headless", "--calc", "--convert-to", "xlsx", "--outdir",
                        os.path.join(tmp, "lo"), src], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(tmp, "lo", "book.xlsx"), "rb") as f:
            return f.read()


def rewrite(data, edits, drop=()):
    src = zipfile.ZipFile(io.BytesIO(data))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            if info.filename in drop:
                continue
            text = src.read(info.filename)
            for name, fn in edits:
                if info.filename == name:
                    text = fn(text.decode("utf-8")).encode("utf-8")
            dst.writestr(info, text)
    return buf.getvalue()


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


mixed = workbook([["Fruit", "Price"], ["apple", 1.5], ["pear", 2.25], ["plum", 0.75]])
# The strings are Fruit, Price, apple, pear, plum; the last two are cut off.
write("damaged-sst-past-end.xlsx",
      rewrite(mixed, [("xl/sharedStrings.xml",
                       lambda x: re.sub(r"(?:<si>(?:(?!<si>).)*</si>){2}</sst>", "</sst>", x))]))
# Index texts that are negative, too large for any table, or no number.
bad = iter(["-1", "99999999999999999999999", "abc"])
write("damaged-sst-indexes.xlsx",
      rewrite(mixed, [("xl/worksheets/sheet1.xml",
                       lambda x: re.sub(r'(<c r="A[234]"[^>]*t="s"[^>]*><v>)\d+(</v>)',
                                        lambda m: m.group(1) + next(bad) + m.group(2), x))]))
# The shared-strings part, its relationship and its content type removed.
no_sst_edits = [
    ("xl/_rels/workbook.xml.rels", lambda x: re.sub(r"<Relationship [^>]*sharedStrings[^>]*/>", "", x)),
    ("[Content_Types].xml", lambda x: re.sub(r"<Override [^>]*sharedStrings[^>]*/>", "", x)),
]
write("damaged-no-sst.xlsx", rewrite(mixed, no_sst_edits, drop=("xl/sharedStrings.xml",)))
# A shared-strings part that is no XML at all.
write("damaged-sst-unreadable.xlsx", rewrite(mixed, [("xl/sharedStrings.xml", lambda x: "<<< not xml")]))
text_only = workbook([["Fruit", "Colour"], ["apple", "red"]])
write("damaged-no-sst-text-only.xlsx", rewrite(text_only, no_sst_edits, drop=("xl/sharedStrings.xml",)))
write("damaged-sst-empty-text-only.xlsx",
      rewrite(text_only, [("xl/sharedStrings.xml",
                           lambda x: re.sub(r"<si>.*</si>", "", x))]))
# Text cells with no value, as report writers put them in styled empty
# ranges (<c r="C2" t="s"/>, and one with an empty <v/>): empty cells, no loss.
write("empty-string-cells.xlsx",
      rewrite(mixed, [("xl/worksheets/sheet1.xml",
                       lambda x: re.sub(r'(<c r="B2"[^>]*>.*?</c>)',
                                        r'\1<c r="C2" s="0" t="s"/><c r="D2" s="0" t="s"><v></v></c>', x,
                                        count=1))]))
