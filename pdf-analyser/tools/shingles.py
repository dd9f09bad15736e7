#!/usr/bin/env python3
"""Reading-order recall of our Markdown against pdftotext.

  shingles.py FILE.pdf [FILE.md]

Prints the share of pdftotext's 8-word shingles (runs of eight consecutive
words, punctuation and case folded) that also occur in the Markdown. A page
read across its columns breaks most shingles even when every word is kept, so
this measures order as well as words. Without FILE.md the PDF is converted
with build/bin/ostrel. With --markers it also prints the order in which words
of the form Marker01 appear in the Markdown.
"""
import os
import re
import subprocess
import sys

N = 8
WORD = re.compile(r"[^\W_]+(?:['’][^\W_]+)*", re.UNICODE)


def words(text):
    # Join words hyphenated at a line end the way a reader would.
    text = re.sub(r"(\w)-\n\s*(\w)", r"\1\2", text)
    return [w.lower() for w in WORD.findall(text)]


def shingles(ws):
    return {tuple(ws[i:i + N]) for i in range(len(ws) - N + 1)}


def markdown_of(pdf):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    tool = os.path.join(root, "build", "bin", "ostrel")
    out = subprocess.run([tool, "convert", pdf, "-o", "/dev/stdout"], capture_output=True, text=True)
    return out.stdout


def main(argv):
    markers = "--markers" in argv
    args = [a for a in argv[1:] if a != "--markers"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    pdf = args[0]
    md = open(args[1], encoding="utf-8").read() if len(args) > 1 else markdown_of(pdf)
    ref = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    want = shingles(words(ref))
    got = shingles(words(md))
    found = len(want & got)
    share = found / len(want) if want else 1.0
    print(f"{share:.3f} {found}/{len(want)} {pdf}")
    if markers:
        order = [int(m) for m in re.findall(r"Marker(\d+)", md)]
        print("markers:", ", ".join(map(str, order)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
