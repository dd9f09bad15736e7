#!/usr/bin/env python3
"""Writes palettes.txt: the derived palette of every built-in theme.

An independent model of the palette arithmetic, used to check the C++ code
byte for byte. Single-precision steps are emulated by rounding every result
of +, - and * through a 32-bit float (exact, since double carries more than
twice the bits of float). Run: python3 gen_palettes.py > palettes.txt
"""
import math
import struct

THEMES = [
    ("catppuccin", "Catppuccin", 0x1E1E2E, 0xCDD6F4, 0x89B4FA, 0x585B70, 0x45475A, 0xF38BA8, 0xA6E3A1, 0xF9E2AF, 0x89B4FA, 0xF5C2E7, 0x94E2D5, 0xCDD6F4, False),
    ("catppuccin-latte", "Catppuccin Latte", 0xEFF1F5, 0x4C4F69, 0x1E66F5, 0xACB0BE, 0xCCD0DA, 0xD20F39, 0x40A02B, 0xDF8E1D, 0x1E66F5, 0xEA76CB, 0x179299, 0x4C4F69, True),
    ("ethereal", "Ethereal", 0x060B1E, 0xFFCEAD, 0x7D82D9, 0x6D7DB6, 0x252E56, 0xED5B5A, 0x92A593, 0xE9BB4F, 0x7D82D9, 0xC89DC1, 0xA3BFD1, 0xFFCEAD, False),
    ("everforest", "Everforest", 0x2D353B, 0xD3C6AA, 0x7FBBB3, 0x475258, 0x3D484D, 0xE67E80, 0xA7C080, 0xDBBC7F, 0x7FBBB3, 0xD699B6, 0x83C092, 0xD3C6AA, False),
    ("flexoki-light", "Flexoki Light", 0xFFFCF0, 0x100F0F, 0x205EA6, 0xB7B5AC, 0xCECDC3, 0xD14D41, 0x879A39, 0xD0A215, 0x205EA6, 0xCE5D97, 0x3AA99F, 0x100F0F, True),
    ("gruvbox", "Gruvbox", 0x282828, 0xD4BE98, 0x7DAEA3, 0x665C54, 0x504945, 0xEA6962, 0xA9B665, 0xD8A657, 0x7DAEA3, 0xD3869B, 0x89B482, 0xD4BE98, False),
    ("hackerman", "Hackerman", 0x0B0C16, 0xDDF7FF, 0x82FB9C, 0x2D3450, 0x1F253A, 0x50F872, 0x4FE88F, 0x50F7D4, 0x829DD4, 0x86A7DF, 0x7CF8F7, 0xDDF7FF, False),
    ("kanagawa", "Kanagawa", 0x1F1F28, 0xDCD7BA, 0xDCD7BA, 0x54546D, 0x363646, 0xC34043, 0x76946A, 0xC0A36E, 0x7E9CD8, 0x957FB8, 0x6A9589, 0xDCD7BA, False),
    ("last-horizon", "Last Horizon", 0x0C0B0C, 0xFAFCFB, 0xB59790, 0x584E51, 0x584E51, 0xC38B7B, 0x87A9B0, 0x6B5E73, 0xB59790, 0xC4D8E2, 0xA5A0B6, 0xE2DDDC, False),
    ("lumon", "Lumon", 0x16242D, 0xD6E2EE, 0x8BC9EB, 0x304860, 0x243D56, 0x4D86B0, 0x5E95BC, 0x6FA4C9, 0x6FB8E3, 0x8BC9EB, 0xB4E4F6, 0xF2FCFF, False),
    ("lupine", "Lupine", 0xFAFAFA, 0x212121, 0x3264EB, 0x9E9E9E, 0xD0D0D0, 0xC900C4, 0x4A2FD0, 0x026FDE, 0x3264EB, 0x8A4AD7, 0x0C67DE, 0x000000, True),
    ("matte-black", "Matte Black", 0x121212, 0xBEBEBE, 0xE68E0D, 0x333333, 0x2A2A2A, 0xD35F5F, 0xFFC107, 0xB91C1C, 0xE68E0D, 0xD35F5F, 0xBEBEBE, 0xBEBEBE, False),
    ("miasma", "Miasma", 0x222222, 0xC2C2B0, 0x78824B, 0x666666, 0x383838, 0x685742, 0x5F875F, 0xB36D43, 0x78824B, 0xBB7744, 0xC9A554, 0xC2C2B0, False),
    ("nord", "Nord", 0x2E3440, 0xD8DEE9, 0x81A1C1, 0x4C566A, 0x434C5E, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x88C0D0, 0xD8DEE9, False),
    ("osaka-jade", "Osaka Jade", 0x111C18, 0xC1C497, 0x509475, 0x53685B, 0x32473B, 0xFF5345, 0x549E6A, 0x459451, 0x509475, 0xD2689C, 0x2DD5B7, 0xF7E8B2, False),
    ("retro-82", "Retro 82", 0x05182E, 0xF6DCAC, 0xFAA968, 0x2A6B78, 0x134E5A, 0xF85525, 0x028391, 0xE97B3C, 0x3F8F8A, 0x3F8F8A, 0x8CBFB8, 0xF6DCAC, False),
    ("ristretto", "Ristretto", 0x2C2525, 0xE6D9DB, 0xF38D70, 0x72696A, 0x403E41, 0xFD6883, 0xADDA78, 0xF9CC6C, 0xF38D70, 0xA8A9EB, 0x85DACC, 0xE6D9DB, False),
    ("rose-pine", "Rose Pine", 0xFAF4ED, 0x575279, 0x56949F, 0xCECACD, 0xDFDAD9, 0xB4637A, 0x286983, 0xEA9D34, 0x56949F, 0x907AA9, 0xD7827E, 0x575279, True),
    ("solitude", "Solitude", 0x101315, 0xCACCCC, 0x798186, 0x4B4E55, 0x343D41, 0x565D60, 0x9FA5A9, 0xD9DBDC, 0x798186, 0xAEAEAE, 0x707070, 0xA5AEB4, False),
    ("tokyo-night", "Tokyo Night", 0x1A1B26, 0xA9B1D6, 0x7AA2F7, 0x414868, 0x292E42, 0xF7768E, 0x9ECE6A, 0xE0AF68, 0x7AA2F7, 0xAD8EE6, 0x449DAB, 0xC0CAF5, False),
    ("vantablack", "Vantablack", 0x000000, 0xFFFFFF, 0x8D8D8D, 0x7A7A7A, 0x1A1A1A, 0xA4A4A4, 0xB6B6B6, 0xCECECE, 0x8D8D8D, 0x9B9B9B, 0xB0B0B0, 0xFFFFFF, False),
    ("white", "White", 0xFFFFFF, 0x000000, 0x6E6E6E, 0x808080, 0xC0C0C0, 0x2A2A2A, 0x3A3A3A, 0x4A4A4A, 0x1A1A1A, 0x2E2E2E, 0x3E3E3E, 0x000000, True),
]

FIELDS = [
    "heading", "emphasis", "strong", "link", "muted_text", "marker",
    "quote_border", "inline_code", "code_background", "page_background",
    "surface", "surface_alt", "image_background", "text", "image_muted",
    "border", "image_accent", "selection", "syntax_comment", "syntax_keyword",
    "syntax_string", "syntax_tag", "syntax_function", "syntax_constant",
    "syntax_type",
]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def channels(c):
    return [(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF]


def pack(chs):
    return (chs[0] << 16) | (chs[1] << 8) | chs[2]


def round_half_away(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def to_byte(x):
    return int(min(max(round_half_away(x), 0), 255))


def mix(a, b, wa, wb, a_first):
    out = []
    for ca, cb in zip(channels(a), channels(b)):
        pa = f32(f32(float(ca)) * f32(wa))
        pb = f32(f32(float(cb)) * f32(wb))
        out.append(to_byte(f32(pa + pb) if a_first else f32(pb + pa)))
    return pack(out)


def lum(c):
    def lin(v):
        v = v / 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = channels(c)
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = lum(a), lum(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def blend(c, toward, t):
    one_minus = f32(1.0 - t)
    out = []
    for cc, ct in zip(channels(c), channels(toward)):
        out.append(to_byte(f32(f32(one_minus * cc) + f32(t * ct))))
    return pack(out)


def ensure(c, b1, b2, toward):
    if min(contrast(c, b1), contrast(c, b2)) >= 4.5:
        return c
    lo, hi = 0.0, 1.0
    for _ in range(24):
        mid = f32(f32(lo + hi) * 0.5)
        cand = blend(c, toward, min(max(mid, 0.0), 1.0))
        if min(contrast(cand, b1), contrast(cand, b2)) >= 4.5:
            hi = mid
        else:
            lo = mid
    return blend(c, toward, min(max(hi, 0.0), 1.0))


def palette(t):
    (_, _, bg, fg, accent, muted, sel, red, green, yellow, blue, magenta,
     cyan, bright, _) = t
    code_bg = mix(bg, sel, 0.65, 0.35, False)
    rd = lambda c: ensure(c, bg, code_bg, fg)
    return {
        "heading": rd(accent), "emphasis": fg, "strong": rd(bright),
        "link": rd(blue), "muted_text": rd(muted), "marker": rd(cyan),
        "quote_border": rd(muted), "inline_code": rd(green),
        "code_background": code_bg, "page_background": bg,
        "surface": mix(bg, fg, 0.92, 0.08, True),
        "surface_alt": mix(bg, fg, 0.88, 0.12, False),
        "image_background": bg, "text": fg, "image_muted": muted,
        "border": mix(bg, fg, 0.84, 0.16, False), "image_accent": accent,
        "selection": sel, "syntax_comment": rd(muted),
        "syntax_keyword": rd(red), "syntax_string": rd(green),
        "syntax_tag": rd(yellow), "syntax_function": rd(blue),
        "syntax_constant": rd(magenta), "syntax_type": rd(cyan),
    }


for theme in THEMES:
    p = palette(theme)
    print(theme[0] + " " + " ".join("#%06X" % p[f] for f in FIELDS))
