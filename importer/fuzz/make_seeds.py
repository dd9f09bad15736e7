#!/usr/bin/python3
# Writes the seed folders of the fuzz targets that read office and PDF
# input, from the test fixtures: whole small files, the streams and parts the
# stream-level targets take, and a few pieces cut out of the PDF fixtures.
# Needs qpdf (only to regenerate; the seeds are committed). With the folder
# of a fuzz build's targets, each folder keeps only the seeds that libFuzzer's
# merge finds to add coverage.
#
#   importer/fuzz/make_seeds.py [--merge-with build/fuzz/fuzz]
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
MERGE_WITH = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--merge-with" else None
IMP = os.path.join(ROOT, "importer")
PDF = os.path.join(ROOT, "pdf-analyser")


def read(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.read()


def merged(target, seeds):
    """The seeds that a libFuzzer merge into an empty folder keeps."""
    binary = os.path.join(MERGE_WITH, target)
    with tempfile.TemporaryDirectory() as tmp:
        given, kept = os.path.join(tmp, "given"), os.path.join(tmp, "kept")
        os.makedirs(given)
        os.makedirs(kept)
        for name, data in seeds.items():
            with open(os.path.join(given, name), "wb") as f:
                f.write(data)
        biggest = max(len(d) for d in seeds.values())
        subprocess.run([binary, "-merge=1", f"-max_len={biggest}", kept, given], check=True,
                       capture_output=True)
        names = set(os.listdir(kept))
    return {n: d for n, d in seeds.items() if hashlib.sha1(d).hexdigest() in names}


def write_seeds(module, target, seeds):
    if MERGE_WITH:
        seeds = merged(target, seeds)
    folder = os.path.join(ROOT, module, "fuzz/corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# ------------------------------------------------------------ compound files

def read_cfb(data):
    """The streams directly below the root, by name."""
    ss = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    nfat, dir_start = struct.unpack_from("<II", data, 0x2C)
    cutoff, minifat_start = struct.unpack_from("<II", data, 0x38)
    difat = list(struct.unpack_from("<109I", data, 0x4C))
    dif = struct.unpack_from("<I", data, 0x44)[0]
    while dif < 0xFFFFFFFA:
        vals = struct.unpack_from("<%dI" % (ss // 4), data, (dif + 1) * ss)
        difat += vals[:-1]
        dif = vals[-1]
    fat = []
    for s in difat[:nfat]:
        fat += struct.unpack_from("<%dI" % (ss // 4), data, (s + 1) * ss)

    def chain(start, table):
        out = []
        while start < 0xFFFFFFFA and len(out) < len(table):
            out.append(start)
            start = table[start]
        return out

    def sectors(start):
        return b"".join(data[(s + 1) * ss:(s + 2) * ss] for s in chain(start, fat))

    d = sectors(dir_start)
    entries = []
    for i in range(0, len(d), 128):
        e = d[i:i + 128]
        n = struct.unpack_from("<H", e, 0x40)[0]
        entries.append((e[:max(n - 2, 0)].decode("utf-16le"), e[0x42], *struct.unpack_from("<II", e, 0x74)))
    mini = sectors(entries[0][2])[:entries[0][3]]
    mf = sectors(minifat_start) if minifat_start < 0xFFFFFFFA else b""
    minifat = list(struct.unpack_from("<%dI" % (len(mf) // 4), mf))
    out = {}
    for name, kind, start, size in entries[1:]:
        if kind != 2:
            continue
        if size < cutoff:
            b = b"".join(mini[s * 64:(s + 1) * 64] for s in chain(start, minifat))
        else:
            b = sectors(start)
        out[name] = b[:size]
    return out


def build_cfb(streams):
    """A version-3 compound file; streams below 4096 bytes in the mini stream."""
    ss, END, FREE, FATSECT = 512, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    sectors, fat = [], []

    def add_chain(data):
        if not data:
            return END
        first = len(sectors)
        for off in range(0, len(data), ss):
            sectors.append(data[off:off + ss].ljust(ss, b"\0"))
            fat.append(len(sectors))
        fat[-1] = END
        return first

    mini, minifat, starts = b"", [], []
    for name, data in streams:
        if data and len(data) < 4096:
            starts.append(len(mini) // 64)
            for off in range(0, len(data), 64):
                mini += data[off:off + 64].ljust(64, b"\0")
                minifat.append(len(mini) // 64)
            minifat[-1] = END
        else:
            starts.append(None)
    for i, (name, data) in enumerate(streams):
        if starts[i] is None:
            starts[i] = add_chain(data)
    mini_start = add_chain(mini)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = add_chain(mf)

    def entry(name, kind, right, child, start, size):
        e = bytearray(128)
        u = name.encode("utf-16le")[:62]
        e[:len(u)] = u
        struct.pack_into("<HBB", e, 0x40, len(u) + 2, kind, 1)
        struct.pack_into("<III", e, 0x44, FREE, right, child)
        struct.pack_into("<II", e, 0x74, start, size)
        return bytes(e)

    d = entry("Root Entry", 5, FREE, 1 if streams else FREE, mini_start, len(mini))
    for i, (name, data) in enumerate(streams):
        d += entry(name, 2, i + 2 if i + 1 < len(streams) else FREE, FREE, starts[i], len(data))
    dir_start = add_chain(d)
    per = ss // 4
    nfat = 1
    while (len(sectors) + nfat + per - 1) // per != nfat:
        nfat = (len(sectors) + nfat + per - 1) // per
    fat_first = len(sectors)
    fat += [FATSECT] * nfat
    fat += [FREE] * (nfat * per - len(fat))
    for i in range(nfat):
        sectors.append(b"".join(struct.pack("<I", v) for v in fat[i * per:(i + 1) * per]))
    h = bytearray(ss)
    h[:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
    struct.pack_into("<HHHHH", h, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<II", h, 0x2C, nfat, dir_start)
    struct.pack_into("<III", h, 0x38, 4096, minifat_start, (len(mf) + ss - 1) // ss)
    struct.pack_into("<II", h, 0x44, END, 0)
    for i in range(109):
        struct.pack_into("<I", h, 0x4C + i * 4, fat_first + i if i < nfat else FREE)
    return bytes(h) + b"".join(sectors)


# ------------------------------------------------------------ importer

def doc_seeds():
    whole, streams = {}, {}
    for name in ("libreoffice", "numbered", "text-boxes", "revisions", "ruby"):
        data = read(f"importer/tests/formats/doc/data/{name}.doc")
        whole[name + ".doc"] = data
        s = read_cfb(data)
        word, table, extra = s["WordDocument"], s.get("1Table", b""), s.get("Data", b"")
        streams[name] = struct.pack("<HH", len(word), len(table)) + word + table + extra
    # Floating pictures and restarted nested lists: whole files only.
    for name in ("nested-lists", "pictures"):
        whole[name + ".doc"] = read(f"importer/tests/formats/doc/data/{name}.doc")
    write_seeds("importer", "importer_doc_fuzzer", whole)
    write_seeds("importer", "importer_doc_streams_fuzzer", streams)


def ppt_seeds():
    whole, streams = {}, {}
    for name in ("libreoffice", "tables"):
        s = read_cfb(read(f"importer/tests/formats/ppt/data/{name}.ppt"))
        # The summary stream holds a large thumbnail that no reader looks at.
        whole[name + ".ppt"] = build_cfb([(n, s[n]) for n in ("PowerPoint Document", "Current User", "Pictures")
                                          if n in s])
        streams[name] = s["Current User"][16:20] + s["PowerPoint Document"]
    # PowerPoint's own deck with numbered paragraphs of several schemes, as saved.
    whole["powerpoint-shapes.ppt"] = read("importer/tests/formats/ppt/data/powerpoint-shapes.ppt")
    write_seeds("importer", "importer_ppt_fuzzer", whole)
    write_seeds("importer", "importer_ppt_stream_fuzzer", streams)


def xls_seeds():
    seeds = {}
    for name in ("lo-rich", "lo-report"):
        data = read(f"importer/tests/data/sheets/{name}.xls")
        seeds[name + ".xls"] = data
        seeds[name + ".workbook"] = read_cfb(data)["Workbook"]
    write_seeds("importer", "importer_xls_biff_fuzzer", seeds)


def rtf_seeds():
    seeds = {"libreoffice.rtf": read("importer/tests/formats/rtf/data/libreoffice.rtf")}
    seeds["lists.rtf"] = (
        b"{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        b"{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
        b"{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        b"{\\stylesheet{\\s1\\outlinelevel0 heading 1;}{\\s2 Quote;}}"
        b"\\pard\\s1 Title\\par\\pard\\ls1\\ilvl0 one\\par\\pard\\s2 quoted\\par}")
    seeds["table_math.rtf"] = (
        b"{\\rtf1\\ansi\\ansicpg1251 \\trowd\\cellx1000\\cellx2000\\intbl \\'cf\\cell B\\cell\\row"
        b"\\pard{\\field{\\*\\fldinst HYPERLINK \"https://x.org/\"}{\\fldrslt see}} a{\\footnote b}"
        b"{\\mmath{\\*\\moMathPara{\\*\\moMath{\\mf{\\mnum{\\mr a}}{\\mden{\\mr b}}}}}}"
        b"{\\pict\\pngblip 89504e470d0a1a0a}\\u8364?\\par}")
    # A numbered paragraph's mark that a row end takes (a crash once).
    seeds["numbered_row_end.rtf"] = b"{\\rtf 1.\\tab\\row\\page\xff"
    write_seeds("importer", "importer_rtf_fuzzer", seeds)


def ooxml_seeds():
    def parts(path, names):
        with zipfile.ZipFile(os.path.join(ROOT, path)) as z:
            return b"\x1e".join(z.read(n) if n in z.namelist() else b"" for n in names)

    seeds = {
        "notes.docx": b"\x00" + read("importer/tests/data/ooxml/notes.docx"),
        # The report's styles part is the 350 KB default template: left out.
        "report_parts": b"\x02" + parts("importer/tests/data/ooxml/report.docx",
                                        ["word/document.xml", "", "word/numbering.xml"]),
        "notes_parts": b"\x02" + parts("importer/tests/data/ooxml/notes.docx",
                                       ["word/document.xml", "word/styles.xml", "word/numbering.xml"]),
        "slide_parts": b"\x03" + parts("importer/tests/data/ooxml/slides.pptx",
                                       ["ppt/slides/slide2.xml", "ppt/notesSlides/notesSlide1.xml"]),
    }
    write_seeds("importer", "importer_ooxml_fuzzer", seeds)


def number_format_seeds():
    codes = ["General", "#,##0", '"$"#,##0.00', "0.00%", "yyyy-mm-dd", "[h]:mm:ss", "h:mm AM/PM",
             "0.00E+00", "# ?/?", "#,##0 [$\u20ac-407]", "m/d/yy h:mm", "[Red][<=100]0;[Blue]0",
             '_(* #,##0_);_(* (#,##0);_(* "-"_);_(@_)', "@", "dddd, mmmm d, yyyy", "[ss].000"]
    write_seeds("importer", "importer_number_format_fuzzer",
                {f"code{i:02}": c.encode() for i, c in enumerate(codes)})


def xlsb_seeds():
    def rec(kind, payload):
        h = bytes([kind]) if kind < 128 else bytes([(kind & 0x7F) | 0x80, kind >> 7])
        n = len(payload)
        while True:
            b = n & 0x7F
            n >>= 7
            h += bytes([b | (0x80 if n else 0)])
            if not n:
                return h + payload

    le32 = lambda v: struct.pack("<I", v)
    wide = lambda s: le32(len(s)) + s.encode("utf-16le")
    row = lambda r, hidden=False: rec(0, le32(r) + b"\0" * 7 + bytes([0x10 if hidden else 0]))
    cell = lambda kind, col, xf, value: rec(kind, le32(col) + le32(xf) + value)
    sheet = (row(0) + cell(7, 0, 0, le32(0)) + cell(6, 1, 0, wide("inline")) + cell(62, 2, 0, b"\0" + wide("rich"))
             + row(1) + cell(2, 0, 0, le32(0x4B3)) + cell(5, 1, 1, struct.pack("<d", 0.125))
             + cell(9, 2, 2, struct.pack("<d", 45000)) + cell(3, 3, 0, b"\x2B") + cell(4, 4, 0, b"\x01")
             + row(2, True) + cell(6, 0, 0, wide("hidden row"))
             + rec(60, le32(6) + le32(20000) + b"\0" * 8 + b"\x01\0")
             + rec(176, le32(4) + le32(4) + le32(0) + le32(1)) + row(4) + cell(6, 0, 0, wide("merged")))
    sst = rec(19, b"\0" + wide("shared")) + rec(19, b"\0" + wide("two"))
    styles = (rec(44, struct.pack("<H", 164) + wide("0.00%")) + rec(47, le32(0)) + rec(617, b"")
              + rec(47, struct.pack("<HH", 0, 0)) + rec(47, struct.pack("<HH", 0, 164)) + rec(618, b""))
    # SheetJS writes every cell after the first of a row as a compact record.
    with zipfile.ZipFile(os.path.join(IMP, "tests/data/sheets/sheetjs-fruit.xlsb")) as z:
        compact = z.read("xl/worksheets/sheet1.bin")
    write_seeds("importer", "importer_xlsb_records_fuzzer",
                {"sheet": sheet, "strings": sst, "styles": styles, "sheetjs_sheet": compact})


# ------------------------------------------------------------ PDF analyser

def qpdf(*args):
    return subprocess.run(["qpdf", *args], check=True, capture_output=True).stdout


def pdf_seeds():
    files = ["letter.pdf", "letter_object_streams.pdf", "letter_rc4_empty_password.pdf",
             "damaged_cut_download.pdf", "damaged_wrong_offsets.pdf", "fonts/reportlab_helvetica.pdf",
             "fonts/reportlab_cjk.pdf", "detector/identity_h_no_tounicode.pdf"]
    write_seeds("pdf-analyser", "pdf_analyser_loader_fuzzer",
                {os.path.basename(f): read("pdf-analyser/tests/data/" + f) for f in files})
    files = ["letter.pdf", "detector/text_9_pages.pdf", "detector/scanned.pdf", "detector/zero_pages.pdf",
             "detector/identity_h_no_tounicode.pdf", "fonts/pdftex_type3.pdf"]
    write_seeds("pdf-analyser", "pdf_analyser_detector_fuzzer",
                {os.path.basename(f): read("pdf-analyser/tests/data/" + f) for f in files})

    tmp = tempfile.mkdtemp()
    try:
        def expanded(name):
            out = os.path.join(tmp, os.path.basename(name))
            subprocess.run(["qpdf", "--qdf", "--object-streams=disable",
                            os.path.join(PDF, "tests/data", name), out], check=False, capture_output=True)
            return out

        def stream(path, number):
            return qpdf(f"--show-object={number}", "--filtered-stream-data", path)

        contents = {}
        for name in ("letter.pdf", "extractor/features.pdf", "extractor/code_libreoffice.pdf",
                     "fonts/pdftex_cm.pdf"):
            path = expanded(name)
            pages = qpdf("--show-pages", path).decode()
            first = re.search(r"content:\s+(\d+) 0 R", pages).group(1)
            contents[os.path.splitext(os.path.basename(name))[0]] = stream(path, first)
        # A wide gap after a run start that decodes to nothing (a crash once).
        contents["gap_after_empty_run"] = b"BT[<e63693ad33e196D>-3343<0>-333(w)TJ"
        write_seeds("pdf-analyser", "pdf_analyser_content_stream_fuzzer", contents)

        fonts = {}
        for name in ("fonts/pdftex_cm_tounicode.pdf", "fonts/reportlab_truetype.pdf"):
            path = expanded(name)
            text = open(path, "rb").read()
            number = re.search(rb"/ToUnicode (\d+) 0 R", text).group(1).decode()
            fonts["tounicode_" + os.path.basename(name)[:-4]] = b"\x00" + stream(path, number)
        path = expanded("fonts/pdftex_cm.pdf")
        text = open(path, "rb").read()
        number = re.search(rb"/FontFile (\d+) 0 R", text).group(1).decode()
        program = stream(path, number)
        length1 = int(re.search(rb"/Length1 (\d+)", qpdf(f"--show-object={number}", path)).group(1))
        fonts["type1_cleartext"] = b"\x03" + program[:length1]
    finally:
        shutil.rmtree(tmp)
    fonts["cid_cmap"] = (b"\x01/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         b"/CMapName /Seed-H def\n1 begincodespacerange\n<00> <80>\n<8140> <FFFC>\n"
                         b"endcodespacerange\n1 begincidrange\n<20> <7e> 1\nendcidrange\n"
                         b"1 begincidchar\n<8140> 633\nendcidchar\nendcmap\n")
    # Header, a usecmap record naming a parent, one cidchar 0x41 -> 7.
    fonts["bcmap"] = b"\x02" + b"\x02\xE1\x05Other\x40\x01A\x07"
    for name in ("mac_order.ttf", "all_blank.ttf"):
        fonts["truetype_" + name[:-4]] = b"\x04" + read("pdf-analyser/tests/data/fonts/" + name)
    write_seeds("pdf-analyser", "pdf_analyser_font_readers_fuzzer", fonts)


if __name__ == "__main__":
    doc_seeds()
    ppt_seeds()
    xls_seeds()
    rtf_seeds()
    ooxml_seeds()
    number_format_seeds()
    xlsb_seeds()
    pdf_seeds()
