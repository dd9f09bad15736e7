#!/usr/bin/env python3
"""Word recall and precision of `ostrel convert` against pdftotext's words.

usage: word_recall.py OSTREL FILE.pdf [...]

Words are runs of letters and digits, case-folded, counted as a multiset, so
text read twice lowers precision and text lost lowers recall. The Markdown's
character references are resolved first.
"""
import collections
import html
import re
import subprocess
import sys
import tempfile

WORD = re.compile(r"\w+", re.UNICODE)


def words(text):
    return collections.Counter(w.casefold() for w in WORD.findall(text))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    ostrel = sys.argv[1]
    for pdf in sys.argv[2:]:
        ref = words(subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout)
        with tempfile.NamedTemporaryFile(suffix=".md") as out:
            run = subprocess.run([ostrel, "convert", pdf, "-o", out.name], capture_output=True, text=True)
            md = html.unescape(open(out.name, encoding="utf-8").read()) if run.returncode == 0 else ""
            got = words(md)
        common = sum((ref & got).values())
        recall = common / max(sum(ref.values()), 1)
        precision = common / max(sum(got.values()), 1)
        note = "" if run.returncode == 0 else " (exit %d: %s)" % (run.returncode, run.stderr.strip()[:200])
        print("%-50s recall %.3f precision %.3f words %d/%d%s" % (pdf, recall, precision, sum(got.values()),
                                                                 sum(ref.values()), note))


if __name__ == "__main__":
    main()
