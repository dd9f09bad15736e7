#!/usr/bin/env python3
"""Writes font_tables.inc: the glyph-name table (Adobe Glyph List 2.0 and the
ITC Zapf Dingbats list beside this script), the base encodings and the widths
of the standard fonts (Adobe's Core 14 AFM files as packaged in Debian's
texlive-fonts-recommended; the euro sign, which those files lack, from the
metric-compatible URW fonts of fonts-urw-base35).

usage: make_font_tables.py > font_tables.inc
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
AFM = "/usr/share/texlive/texmf-dist/fonts/afm/adobe"
URW = "/usr/share/fonts/type1/urw-base35"


def read_list(name):
    out = []
    for line in open(os.path.join(HERE, name), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        n, v = line.strip().split(";")
        out.append((n, [int(x, 16) for x in v.split()]))
    return out


AGL = {}
for n, v in read_list("glyphlist.txt"):
    if len(v) == 1:
        AGL[n] = v[0]
AGL["controlSOT"] = 0x02DC
ZAPF = {n: v[0] for n, v in read_list("zapfdingbats.txt")}


def afm(path):
    glyphs = []
    for line in open(path, encoding="latin-1"):
        if not line.startswith("C "):
            continue
        fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip())
        glyphs.append((int(fields["C"]), fields["N"], int(fields["WX"])))
    return glyphs


def enc_from_afm(path, names):
    table = [None] * 256
    for code, name, _ in afm(path):
        if 0 <= code < 256 and name in names:
            table[code] = names[name]
    return table


standard = enc_from_afm(f"{AFM}/times/ptmr8a.afm", AGL)
symbol = enc_from_afm(f"{AFM}/symbol/psyr.afm", AGL)
symbol[0xF0] = None  # "apple" stays undefined
symbol[0xA0] = 0x20AC  # the euro sign, which the 1990 AFM lacks
zapf = enc_from_afm(f"{AFM}/zapfding/pzdr.afm", dict(ZAPF, space=0x20))
# The ornaments that the AFM leaves unencoded (code -1) stand at 0x80-0x8D.
for i, n in enumerate("a89 a90 a93 a94 a91 a92 a205 a85 a206 a86 a87 a88 a95 a96".split()):
    zapf[0x80 + i] = ZAPF[n]

winansi = [None] * 256
for c in range(0x20, 0x100):
    try:
        winansi[c] = ord(bytes([c]).decode("cp1252"))
    except UnicodeDecodeError:
        winansi[c] = 0x2022
winansi[0x7F] = 0x2022
winansi[0xA0] = 0x20
winansi[0xAD] = 0x2D

macroman = [None] * 256
for c in list(range(0x20, 0x7F)) + list(range(0x80, 0x100)):
    macroman[c] = ord(bytes([c]).decode("mac_roman"))
macroman[0xCA] = 0x20
macroman[0xDB] = 0xA4
macroman[0xBD] = AGL["Omega"]
macroman[0xC6] = AGL["Delta"]

# MacExpertEncoding: glyph names by code.
MAC_EXPERT = {
    0x20: "space", 0x21: "exclamsmall", 0x22: "Hungarumlautsmall", 0x23: "centoldstyle",
    0x24: "dollaroldstyle", 0x25: "dollarsuperior", 0x26: "ampersandsmall", 0x27: "Acutesmall",
    0x28: "parenleftsuperior", 0x29: "parenrightsuperior", 0x2A: "twodotenleader",
    0x2B: "onedotenleader", 0x2C: "comma", 0x2D: "hyphen", 0x2E: "period", 0x2F: "fraction",
    0x30: "zerooldstyle", 0x31: "oneoldstyle", 0x32: "twooldstyle", 0x33: "threeoldstyle",
    0x34: "fouroldstyle", 0x35: "fiveoldstyle", 0x36: "sixoldstyle", 0x37: "sevenoldstyle",
    0x38: "eightoldstyle", 0x39: "nineoldstyle", 0x3A: "colon", 0x3B: "semicolon",
    0x3D: "threequartersemdash", 0x3F: "questionsmall", 0x44: "Ethsmall", 0x47: "onequarter",
    0x48: "onehalf", 0x49: "threequarters", 0x4A: "oneeighth", 0x4B: "threeeighths",
    0x4C: "fiveeighths", 0x4D: "seveneighths", 0x4E: "onethird", 0x4F: "twothirds",
    0x56: "ff", 0x57: "fi", 0x58: "fl", 0x59: "ffi", 0x5A: "ffl", 0x5B: "parenleftinferior",
    0x5D: "parenrightinferior", 0x5E: "Circumflexsmall", 0x5F: "hypheninferior",
    0x60: "Gravesmall", 0x7B: "colonmonetary", 0x7C: "onefitted", 0x7D: "rupiah",
    0x7E: "Tildesmall", 0x81: "asuperior", 0x82: "centsuperior", 0x87: "Aacutesmall",
    0x88: "Agravesmall", 0x89: "Acircumflexsmall", 0x8A: "Adieresissmall", 0x8B: "Atildesmall",
    0x8C: "Aringsmall", 0x8D: "Ccedillasmall", 0x8E: "Eacutesmall", 0x8F: "Egravesmall",
    0x90: "Ecircumflexsmall", 0x91: "Edieresissmall", 0x92: "Iacutesmall", 0x93: "Igravesmall",
    0x94: "Icircumflexsmall", 0x95: "Idieresissmall", 0x96: "Ntildesmall", 0x97: "Oacutesmall",
    0x98: "Ogravesmall", 0x99: "Ocircumflexsmall", 0x9A: "Odieresissmall", 0x9B: "Otildesmall",
    0x9C: "Uacutesmall", 0x9D: "Ugravesmall", 0x9E: "Ucircumflexsmall", 0x9F: "Udieresissmall",
    0xA1: "eightsuperior", 0xA2: "fourinferior", 0xA3: "threeinferior", 0xA4: "sixinferior",
    0xA5: "eightinferior", 0xA6: "seveninferior", 0xA7: "Scaronsmall", 0xA9: "centinferior",
    0xAA: "twoinferior", 0xAC: "Dieresissmall", 0xAE: "Caronsmall", 0xAF: "osuperior",
    0xB0: "fiveinferior", 0xB2: "commainferior", 0xB3: "periodinferior", 0xB4: "Yacutesmall",
    0xB6: "dollarinferior", 0xB9: "Thornsmall", 0xBB: "nineinferior", 0xBC: "zeroinferior",
    0xBD: "Zcaronsmall", 0xBE: "AEsmall", 0xBF: "Oslashsmall", 0xC0: "questiondownsmall",
    0xC1: "oneinferior", 0xC2: "Lslashsmall", 0xC9: "Cedillasmall", 0xCF: "OEsmall",
    0xD0: "figuredash", 0xD1: "hyphensuperior", 0xD6: "exclamdownsmall", 0xD8: "Ydieresissmall",
    0xDA: "onesuperior", 0xDB: "twosuperior", 0xDC: "threesuperior", 0xDD: "foursuperior",
    0xDE: "fivesuperior", 0xDF: "sixsuperior", 0xE0: "sevensuperior", 0xE1: "ninesuperior",
    0xE2: "zerosuperior", 0xE4: "esuperior", 0xE5: "rsuperior", 0xE6: "tsuperior",
    0xE9: "isuperior", 0xEA: "ssuperior", 0xEB: "dsuperior", 0xF1: "lsuperior",
    0xF2: "Ogoneksmall", 0xF3: "Brevesmall", 0xF4: "Macronsmall", 0xF5: "bsuperior",
    0xF6: "nsuperior", 0xF7: "msuperior", 0xF8: "commasuperior", 0xF9: "periodsuperior",
    0xFA: "Dotaccentsmall", 0xFB: "Ringsmall",
}
for c in range(0x61, 0x7B):
    MAC_EXPERT[c] = chr(c).upper() + "small"
macexpert = [None] * 256
for c, n in MAC_EXPERT.items():
    macexpert[c] = AGL.get(n)

LATIN = ([*range(0x20, 0x7F), *range(0xA1, 0xAD), *range(0xAE, 0x100)] +
         [0x131, 0x141, 0x142, 0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192, 0x2C6,
          0x2C7, *range(0x2D8, 0x2DE), 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D,
          0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x2044, 0x20AC,
          0x2122, 0x2212, 0xFB01, 0xFB02])


def widths(path, names, keep, urw=None):
    out = {}
    for _, n, w in afm(path):
        u = names.get(n)
        if u is not None and (keep is None or u in keep):
            out.setdefault(u, w)
    if urw:
        for _, n, w in afm(urw):
            u = AGL.get(n)
            if u in keep and u not in out:
                out[u] = w
    if keep is not None:
        # Glyphs the AFM names differently from the list (the Latin-1 nbsp-like
        # duplicates) keep the width of their look-alikes.
        for u in keep:
            if u not in out:
                alias = {0xAD: 0x2D, 0xB5: 0x3BC, 0x2212: 0x2D}.get(u)
                if alias in out:
                    out[u] = out[alias]
    return sorted(out.items())


latin = set(LATIN)
EURO_SYMBOL = next(w for _, n, w in afm(f"{URW}/StandardSymbolsPS.afm") if n == "Euro")
metrics = [
    ("Courier", widths(f"{AFM}/courier/pcrr8a.afm", AGL, latin, f"{URW}/NimbusMonoPS-Regular.afm")),
    ("Helvetica", widths(f"{AFM}/helvetic/phvr8a.afm", AGL, latin, f"{URW}/NimbusSans-Regular.afm")),
    ("HelveticaBold", widths(f"{AFM}/helvetic/phvb8a.afm", AGL, latin, f"{URW}/NimbusSans-Bold.afm")),
    ("TimesRoman", widths(f"{AFM}/times/ptmr8a.afm", AGL, latin, f"{URW}/NimbusRoman-Regular.afm")),
    ("TimesBold", widths(f"{AFM}/times/ptmb8a.afm", AGL, latin, f"{URW}/NimbusRoman-Bold.afm")),
    ("TimesItalic", widths(f"{AFM}/times/ptmri8a.afm", AGL, latin, f"{URW}/NimbusRoman-Italic.afm")),
    ("TimesBoldItalic", widths(f"{AFM}/times/ptmbi8a.afm", AGL, latin, f"{URW}/NimbusRoman-BoldItalic.afm")),
    ("Symbol", widths(f"{AFM}/symbol/psyr.afm", AGL, None) + [(0x20AC, EURO_SYMBOL)]),
    ("ZapfDingbats", widths(f"{AFM}/zapfding/pzdr.afm", dict(ZAPF, space=0x20), None)),
]


def arr(values):
    return ",".join("0xFFFFFFFF" if v is None else "0x%X" % v for v in values)


print("// Generated by make_font_tables.py. Do not edit.")
print("// clang-format off")
print("constexpr GlyphEntry kAglEntries[] = {")
for n, v in sorted(AGL.items()):
    print('  {"%s", 0x%X},' % (n, v))
print("};")
print("constexpr GlyphEntry kZapfEntries[] = {")
for n, v in ZAPF.items():
    print('  {"%s", 0x%X},' % (n, v))
print("};")
for name, t in [("Standard", standard), ("WinAnsi", winansi), ("MacRoman", macroman),
                ("MacExpert", macexpert), ("Symbol", symbol), ("ZapfDingbats", zapf)]:
    print("constexpr std::uint32_t k%sEncoding[256] = {%s};" % (name, arr(t)))
for name, pairs in metrics:
    print("constexpr WidthEntry k%sWidths[] = {%s};" % (
        name, ",".join("{0x%X,%d}" % p for p in sorted(pairs))))
print("// clang-format on")
