#!/usr/bin/python3
"""Measures man-page structure: renders man pages of this machine through
groff's PDF driver and through PostScript and ps2pdf, converts each with
ostrel convert, and compares the Markdown's headings with the sources' .SH/.SS
(.Sh/.Ss) lines (precision and recall) and the sources' tagged paragraphs
(.TP/.IP/.It tags) with the Markdown's block starts (recall), and the
sources' .IP bullets with the Markdown's list items (pages that use them).

Run: /usr/bin/python3 measure_man.py OSTREL [WORKDIR] (needs groff, man-db,
ghostscript and qpdf). Prints one line per page and driver, then the totals."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

PAGES = ["ls", "grep", "find", "xargs", "tar", "cp", "sed", "mawk", ("bash", "1-6"), "ssh", "git", "man",
         "less", "chmod"]
QUIET = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def roff_text(s):
    s = re.sub(r'\\f(\[[^\]]*\]|\(..|.)', '', s)
    s = re.sub(r'\\\((em|en|hy|mi)', '-', s)
    s = s.replace('\\-', '-').replace('\\ ', ' ').replace('\\&', '').replace('\\e', '\\')
    s = re.sub(r'\\[(][a-z]{2}', '', s)
    s = re.sub(r'\\\*\[[^\]]*\]|\\\*.', '', s)
    s = re.sub(r'\\.', '', s)
    return s


def norm(s):
    s = s.replace('\u2212', '-').replace('\u2010', '-').replace('\u2011', '-')
    s = re.sub(r'[*`_\\#]', '', s)
    s = re.sub(r'^\s*(-|\d+\.)\s+(?=\S)', '', s) if not re.match(r'^\s*-\S', s) else s
    return re.sub(r'[^a-z0-9-]+', ' ', s.lower()).strip()


def same(a, b):
    return re.sub(r'[ -]', '', a) == re.sub(r'[ -]', '', b)


def mdoc_args(rest):
    words = [w for w in rest.split() if not re.fullmatch(r'(Fl|Ar|Op|Cm|Pa|Ic|Li|Nm|Ev|Xo|Oo|Oc|Sy|Em)', w)]
    return ' '.join(words)


def source(page):
    path = subprocess.run(["man", "-w", page], capture_output=True, text=True).stdout.strip()
    raw = gzip.open(path, "rt", errors="replace").read() if path.endswith(".gz") else open(path).read()
    heads, tags, bullets = [], [], 0
    lines = raw.split("\n")
    for i, line in enumerate(lines):
        m = re.match(r'^\.(SH|SS|Sh|Ss)\s*(.*)$', line)
        if m:
            text = m.group(2) or (lines[i + 1] if i + 1 < len(lines) else '')
            heads.append(norm(roff_text(text.strip('"'))))
            continue
        if re.match(r'^\.TP\b', line) and i + 1 < len(lines):
            nxt = lines[i + 1]
            if nxt.startswith('.') and re.match(r'^\.(B|I|BR|BI|IR|RB|IB|RI)\s', nxt):
                nxt = re.sub(r'^\.\w+\s', '', nxt).replace('"', '')
            elif nxt.startswith('.'):
                continue
            tags.append(norm(roff_text(nxt)))
        if re.match(r'^\.IP\s+"?\\(\(bu|\[bu\])', line):
            bullets += 1
        m = re.match(r'^\.IP\s+"?([^"]+)"?', line)
        if m and not re.fullmatch(r'\\\(bu|\\\(em|[-\s]*', m.group(1).split('"')[0]):
            tags.append(norm(roff_text(m.group(1))))
        m = re.match(r'^\.It\s+(.*)$', line)
        if m and m.group(1).strip():
            tags.append(norm(mdoc_args(m.group(1))))
    return [h for h in heads if h], [t for t in tags if len(t) >= 2], bullets


def render(page, pages, work, driver):
    out = os.path.join(work, f"{page}_{driver}.pdf")
    env = {**os.environ, "MANWIDTH": "80"}
    if driver == "pdf":
        with open(out, "wb") as f:
            subprocess.run(["man", "-Tpdf", page], check=True, stdout=f, stderr=subprocess.DEVNULL, env=env)
    else:
        ps = out[:-4] + ".ps"
        with open(ps, "wb") as f:
            subprocess.run(["man", "-Tps", page], check=True, stdout=f, stderr=subprocess.DEVNULL, env=env)
        subprocess.run(["ps2pdf", ps, out], check=True, **QUIET)
    if pages:
        cut = out[:-4] + ".cut.pdf"
        subprocess.run(["qpdf", out, "--pages", out, pages, "--", cut], check=True)
        os.replace(cut, out)
    return out


def blocks(md):
    starts, heads, lines = [], [], []
    prev_blank, fenced = True, False
    for line in md.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if fenced:
            continue
        if line.startswith("#"):
            heads.append(norm(line.lstrip("#")))
        if line.strip() and (prev_blank or re.match(r'^\s*(- |\d+\. |#)', line)):
            starts.append(norm(line))
        if line.strip():
            lines.append(norm(line))
        prev_blank = not line.strip() or line.startswith("```")
    return heads, starts, lines


def prefix_match(tag, starts):
    t = tag[:24]
    return any(s.startswith(t) or (len(s) >= 6 and t.startswith(s[:24])) for s in starts)


def main():
    ostrel = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    tot = {"hp": 0, "ho": 0, "hr": 0, "hs": 0, "tr": 0, "ts": 0, "bi": 0, "bs": 0}
    for entry in PAGES:
        page, pages = entry if isinstance(entry, tuple) else (entry, None)
        src_heads, src_tags, src_bullets = source(page)
        if pages:
            src_bullets = 0  # the cut pages hold an unknown part of them
        for driver in ("pdf", "ps"):
            pdf = render(page, pages, work, driver)
            md_path = pdf[:-4] + ".md"
            subprocess.run([ostrel, "convert", pdf, "-o", md_path], check=True, **QUIET)
            md = open(md_path, encoding="utf-8").read()
            heads, starts, lines = blocks(md)
            items = sum(1 for s in md.split("\n") if s.startswith("- ")) if src_bullets else 0
            present = [h for h in src_heads if any(l == h or l.startswith(h) for l in lines)]
            tags = [t for t in src_tags if any(l.startswith(t[:24]) for l in lines) or prefix_match(t, starts)]
            good = [h for h in heads if any(same(h, s) for s in src_heads)]
            found = [h for h in present if any(same(h, s) for s in heads)]
            tag_found = [t for t in tags if prefix_match(t, starts)]
            for k, v in (("hp", len(good)), ("ho", len(heads)), ("hr", len(found)), ("hs", len(present)),
                         ("tr", len(tag_found)), ("ts", len(tags)), ("bi", min(items, src_bullets)),
                         ("bs", src_bullets)):
                tot[k] += v
            bad = [h for h in heads if not any(same(h, s) for s in src_heads)]
            print(f"{page:6} {driver:3} headings {len(good)}/{len(heads)} recall {len(found)}/{len(present)} "
                  f"tags {len(tag_found)}/{len(tags)} bullet items {items}/{src_bullets}  false: {bad[:6]}")
    print(f"total heading precision {tot['hp'] / max(1, tot['ho']):.2f} ({tot['hp']}/{tot['ho']}), "
          f"recall {tot['hr'] / max(1, tot['hs']):.2f} ({tot['hr']}/{tot['hs']}), "
          f"tagged paragraphs starting a block {tot['tr'] / max(1, tot['ts']):.2f} ({tot['tr']}/{tot['ts']}), "
          f"bullet items {tot['bi'] / max(1, tot['bs']):.2f} ({tot['bi']}/{tot['bs']})")


if __name__ == "__main__":
    main()
