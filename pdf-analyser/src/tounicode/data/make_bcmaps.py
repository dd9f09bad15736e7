#!/usr/bin/env python3
"""Encodes Adobe's predefined CMap files (as packaged in Debian's poppler-data)
into the analyser's binary CMap form and writes them as one C++ table.

usage: make_bcmaps.py CMAP_DIR LICENSE_FILE OUT.cpp
"""
import os
import re
import sys

NAMES = """78-EUC-H 78-EUC-V 78-H 78-RKSJ-H 78-RKSJ-V 78-V 78ms-RKSJ-H 78ms-RKSJ-V 83pv-RKSJ-H
90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H 90pv-RKSJ-V Add-H Add-RKSJ-H
Add-RKSJ-V Add-V Adobe-CNS1-0 Adobe-CNS1-1 Adobe-CNS1-2 Adobe-CNS1-3 Adobe-CNS1-4 Adobe-CNS1-5
Adobe-CNS1-6 Adobe-CNS1-UCS2 Adobe-GB1-0 Adobe-GB1-1 Adobe-GB1-2 Adobe-GB1-3 Adobe-GB1-4
Adobe-GB1-5 Adobe-GB1-UCS2 Adobe-Japan1-0 Adobe-Japan1-1 Adobe-Japan1-2 Adobe-Japan1-3
Adobe-Japan1-4 Adobe-Japan1-5 Adobe-Japan1-6 Adobe-Japan1-UCS2 Adobe-Korea1-0 Adobe-Korea1-1
Adobe-Korea1-2 Adobe-Korea1-UCS2 B5-H B5-V B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V CNS1-H CNS1-V
CNS2-H CNS2-V ETHK-B5-H ETHK-B5-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V EUC-H EUC-V
Ext-H Ext-RKSJ-H Ext-RKSJ-V Ext-V GB-EUC-H GB-EUC-V GB-H GB-V GBK-EUC-H GBK-EUC-V GBK2K-H
GBK2K-V GBKp-EUC-H GBKp-EUC-V GBT-EUC-H GBT-EUC-V GBT-H GBT-V GBTpc-EUC-H GBTpc-EUC-V
GBpc-EUC-H GBpc-EUC-V H HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKgccs-B5-H HKgccs-B5-V
HKm314-B5-H HKm314-B5-V HKm471-B5-H HKm471-B5-V HKscs-B5-H HKscs-B5-V Hankaku Hiragana
KSC-EUC-H KSC-EUC-V KSC-H KSC-Johab-H KSC-Johab-V KSC-V KSCms-UHC-H KSCms-UHC-HW-H
KSCms-UHC-HW-V KSCms-UHC-V KSCpc-EUC-H KSCpc-EUC-V Katakana NWP-H NWP-V RKSJ-H RKSJ-V Roman
UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H UniCNS-UTF16-V UniCNS-UTF32-H UniCNS-UTF32-V
UniCNS-UTF8-H UniCNS-UTF8-V UniGB-UCS2-H UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V
UniGB-UTF32-H UniGB-UTF32-V UniGB-UTF8-H UniGB-UTF8-V UniJIS-UCS2-H UniJIS-UCS2-HW-H
UniJIS-UCS2-HW-V UniJIS-UCS2-V UniJIS-UTF16-H UniJIS-UTF16-V UniJIS-UTF32-H UniJIS-UTF32-V
UniJIS-UTF8-H UniJIS-UTF8-V UniJIS2004-UTF16-H UniJIS2004-UTF16-V UniJIS2004-UTF32-H
UniJIS2004-UTF32-V UniJIS2004-UTF8-H UniJIS2004-UTF8-V UniJISPro-UCS2-HW-V UniJISPro-UCS2-V
UniJISPro-UTF8-V UniJISX0213-UTF32-H UniJISX0213-UTF32-V UniJISX02132004-UTF32-H
UniJISX02132004-UTF32-V UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V UniKS-UTF32-H
UniKS-UTF32-V UniKS-UTF8-H UniKS-UTF8-V V WP-Symbol""".split()


def number(v):
    groups = [v & 0x7F]
    v >>= 7
    while v:
        groups.append(v & 0x7F)
        v >>= 7
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


def signed_number(d):
    return number(2 * d if d >= 0 else 2 * (-d - 1) + 1)


def raw(v, w):
    return v.to_bytes(w, "big")


def hexnum(v, w):
    return number(v % (1 << (8 * w)))


def signed_hex(d, w):
    v = (d << 1) if d >= 0 else (((-d - 1) << 1) | 1)
    return hexnum(v, w)


def string(s):
    b = s.encode("utf-8")
    return number(len(b)) + b"".join(number(x) for x in b)


SECTION = re.compile(rb"begin(codespacerange|cidchar|cidrange|bfchar|bfrange)(.*?)end\1", re.S)
TOKEN = re.compile(rb"<([0-9A-Fa-f\s]*)>|(-?\d+)")


def hexval(t):
    t = re.sub(rb"\s", b"", t)
    return int(t, 16), max(1, (len(t) + 1) // 2)


class Record:
    def __init__(self, kind, width, dest_width=0):
        self.kind, self.width, self.dest_width = kind, width, dest_width
        self.items = []


def encode(text):
    out = bytearray()
    vertical = re.search(rb"/WMode\s+1\s+def", text) is not None
    unicode_map = re.search(rb"/CMapType\s+2\s+def", text) is not None
    out.append(4 if unicode_map else (3 if vertical else 2))
    out.append(0xE0)  # comment
    out += string("Encoded from Adobe's CMap resources")
    m = re.search(rb"/([^\s/]+)\s+usecmap", text)
    if m:
        out.append(0xE1)
        out += string(m.group(1).decode())
    records = []
    for sec in SECTION.finditer(text):
        kind = sec.group(1)
        toks = []
        for t in TOKEN.finditer(sec.group(2)):
            if t.group(1) is not None:
                toks.append(("h",) + hexval(t.group(1)))
            else:
                toks.append(("n", int(t.group(2)), 0))
        step = {b"codespacerange": 2, b"cidchar": 2, b"cidrange": 3, b"bfchar": 2, b"bfrange": 3}[kind]
        for i in range(0, len(toks) - step + 1, step):
            e = toks[i:i + step]
            if kind == b"codespacerange":
                add(records, 0, e[0][2], 0, (e[0][1], e[1][1]))
            elif kind == b"cidchar":
                add(records, 2, e[0][2], 0, (e[0][1], e[1][1]))
            elif kind == b"cidrange":
                add(records, 3, e[0][2], 0, (e[0][1], e[1][1], e[2][1]))
            elif kind == b"bfchar":
                if e[1][0] == "h":
                    add(records, 4, 2, e[1][2], (e[0][1], e[1][1]))
            else:
                if e[2][0] == "h":
                    add(records, 5, 2, e[2][2], (e[0][1], e[1][1], e[2][1]))
    for r in records:
        out += write_record(r)
    return bytes(out)


def add(records, kind, width, dest_width, item):
    r = records[-1] if records else None
    if r and r.kind == kind and r.width == width and r.dest_width == dest_width:
        prev = r.items[-1]
        prev_end = prev[1] if kind in (0, 3, 5) else prev[0]
        # A text's step from the previous one is stored zigzagged in the
        # text's own width, so it must fit in one bit less; a larger jump
        # (U+0ABF to U+8D99) starts a new record.
        fits = kind != 4 or -(1 << (8 * dest_width - 1)) <= item[1] - prev[1] - 1 < 1 << (8 * dest_width - 1)
        if item[0] > prev_end and fits:
            r.items.append(item)
            return
    r = Record(kind, width, dest_width)
    r.items.append(item)
    records.append(r)


def write_record(r):
    w = r.dest_width if r.kind in (4, 5) else r.width
    out = bytearray([(r.kind << 5) | (w - 1)])
    out += number(len(r.items))
    cw = r.width
    prev = None
    for it in r.items:
        if r.kind in (0, 3, 5):
            start, end = it[0], it[1]
            if prev is None:
                out += raw(start, cw)
            else:
                out += hexnum(start - prev[1] - 1, cw)
            out += hexnum(end - start, cw)
            if r.kind == 3:
                out += number(it[2])
            elif r.kind == 5:
                out += raw(it[2], w)
        elif r.kind == 2:
            if prev is None:
                out += raw(it[0], cw) + number(it[1])
            else:
                out += hexnum(it[0] - prev[0] - 1, cw) + signed_number(it[1] - prev[1] - 1)
        elif r.kind == 4:
            if prev is None:
                out += raw(it[0], 2) + raw(it[1], w)
            else:
                out += hexnum(it[0] - prev[0] - 1, 2) + signed_hex(it[1] - prev[1] - 1, w)
        prev = it
    return bytes(out)


def find(cmap_dir, name):
    for sub in sorted(os.listdir(cmap_dir)):
        p = os.path.join(cmap_dir, sub, name)
        if os.path.isfile(p):
            return p
    return None


def main():
    cmap_dir, licence, out_path = sys.argv[1:4]
    entries = []
    for name in NAMES:
        p = find(cmap_dir, name) if os.path.isdir(cmap_dir) else None
        if p is None:
            continue
        with open(p, "rb") as f:
            entries.append((name + ".bcmap", encode(f.read())))
    if os.path.isfile(licence):
        with open(licence, "rb") as f:
            entries.append(("LICENSE", f.read()))
    entries.sort(key=lambda e: e[0].encode())
    with open(out_path, "w") as f:
        f.write("// Generated by make_bcmaps.py from Adobe's CMap resources. Do not edit.\n")
        f.write('#include "tounicode/builtin_cmaps.h"\n\nnamespace pagesift::tounicode {\nnamespace {\n')
        for i, (_, data) in enumerate(entries):
            f.write("constexpr unsigned char k%d[] = {" % i)
            f.write(",".join(str(b) for b in data) or "0")
            f.write("};\n")
        f.write("}  // namespace\n\nconst std::vector<BuiltinFile>& builtin_cmap_files() {\n")
        f.write("  static const std::vector<BuiltinFile> files = {\n")
        for i, (name, data) in enumerate(entries):
            f.write('    {"%s", {reinterpret_cast<const char*>(k%d), %d}},\n' % (name, i, len(data)))
        f.write("  };\n  return files;\n}\n\n}  // namespace pagesift::tounicode\n")


if __name__ == "__main__":
    main()
