#!/usr/bin/python3
"""Writes tiny TrueType programs without a cmap, the way stripped subset
programs reach PDFs: glyph ids follow the standard Macintosh order.

  mac_order.ttf        post format 3 (no glyph names): only the order tells
  mac_order_named.ttf  the same glyphs with post format 1 (standard names)
  all_blank.ttf        ten glyph records that all advance and none draws
  mac_cmap.ttf         Macintosh (1,0) and Windows symbol (3,0) tables that
                       send Mac Roman codes to the Macintosh glyph order
  mac_cmap_rewritten.ttf  the same tables sending the codes above 0x7F to
                       glyphs of a rewritten subset's own order
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def box_glyph(w):
    # One rectangular contour of four on-curve points.
    x0, x1, y0, y1 = 50, max(60, w - 50), 0, 700
    pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    out = struct.pack(">hhhhh", 1, x0, y0, x1, y1)
    out += struct.pack(">H", 3) + struct.pack(">H", 0) + bytes([1, 1, 1, 1])
    px = py = 0
    xs, ys = b"", b""
    for x, y in pts:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    return out + xs + ys


def cmap_table(codes):
    # (1,0) format 0 for the codes, (3,0) format 4 for 0xF000 + code.
    mac = bytearray(256)
    for c, g in codes.items():
        mac[c] = g
    fmt0 = struct.pack(">HHH", 0, 262, 0) + bytes(mac)
    segs = sorted((0xF000 + c, g) for c, g in codes.items()) + [(0xFFFF, 0)]
    n = len(segs)
    ends = b"".join(struct.pack(">H", c) for c, _ in segs)
    starts = b"".join(struct.pack(">H", c) for c, _ in segs)
    deltas = b"".join(struct.pack(">H", (g - c) & 0xFFFF) for c, g in segs)
    ranges = b"\0\0" * n
    body = ends + b"\0\0" + starts + deltas + ranges
    search = 2 ** (n.bit_length() - 1)
    fmt4 = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, 2 * n, 2 * search, search.bit_length() - 1,
                       2 * n - 2 * search) + body
    head = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 1, 0, 20) + struct.pack(">HHI", 3, 0, 20 + len(fmt0))
    return head + fmt0 + fmt4


def font(advances, outlined, post_version, cmap=None):
    n = len(advances)
    glyf, loca = b"", [0]
    for g in range(n):
        if outlined[g] == "header":
            glyf += struct.pack(">hhhhh", 0, 0, 0, 0, 0)  # a record without contours
        elif outlined[g]:
            glyf += box_glyph(advances[g])
        loca.append(len(glyf))
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, 0, 1000, 700, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">Ihhh" + "H" + "hhhhhh" + "hhhh" + "hH", 0x00010000, 800, -200, 0,
                             max(advances), 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", a, 50) for a in advances),
        b"loca": b"".join(struct.pack(">I", o) for o in loca),
        b"glyf": glyf,
        b"post": struct.pack(">IIhhIIIII", post_version, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    if cmap is not None:
        tables[b"cmap"] = cmap_table(cmap)
    tags = sorted(tables)
    head = struct.pack(">IHHHH", 0x00010000, len(tags), 64, 2, len(tags) * 16 - 64)
    offset = 12 + 16 * len(tags)
    directory, body = b"", b""
    for t in tags:
        data = tables[t]
        padded = data + b"\0" * (-len(data) % 4)
        s = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += t + struct.pack(">III", s, offset + len(body), len(data))
        body += padded
    return head + directory + body


def mac_order():
    n = 100
    adv = [500] * n
    out = [True] * n
    for g in (0, 1, 2, 3):  # .notdef, .null, nonmarkingreturn, space: empty
        out[g] = False
    adv[0] = adv[1] = adv[2] = 0
    adv[3] = 278
    for g in range(19, 29):
        adv[g] = 556  # digits
    for g in range(36, 62):
        adv[g] = 667  # capitals
    for g in (76, 79):
        adv[g] = 222  # i, l
    for g in (80, 90):
        adv[g] = 833  # m, w
    return adv, out


adv, out = mac_order()
for name, version in (("mac_order.ttf", 0x00030000), ("mac_order_named.ttf", 0x00010000)):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(font(adv, out, version))
with open(os.path.join(HERE, "all_blank.ttf"), "wb") as f:
    f.write(font([500] * 10, ["header"] * 10, 0x00030000))

# ASCII in the Macintosh order (space is glyph 3), and emdash, quotedblleft,
# quotedblright and quoteright at 0xD1, 0xD2, 0xD3 and 0xD5.
ascii_codes = {c: c - 29 for c in range(0x20, 0x7F)}
for name, high in (("mac_cmap.ttf", {0xD1: 179, 0xD2: 180, 0xD3: 181, 0xD5: 183}),
                   ("mac_cmap_rewritten.ttf", {0xD1: 100, 0xD2: 101, 0xD3: 102, 0xD5: 103})):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(font([500] * 200, [g > 3 for g in range(200)], 0x00030000, {**ascii_codes, **high}))
