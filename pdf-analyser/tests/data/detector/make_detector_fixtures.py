#!/usr/bin/python3
"""Makes the type-detection fixtures in this folder.

Needs python3-reportlab, python3-pil, img2pdf and qpdf. Run from anywhere:
    /usr/bin/python3 make_detector_fixtures.py
"""
import io
import os
import subprocess
import zlib

from PIL import Image, ImageDraw
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = letter

WORDS = ("The quick brown fox jumps over the lazy dog while the committee reviews "
         "the annual budget report and prepares minutes for every member").split()


def page_scan_png(seed):
    """A grey-scale 'scan' of a text page: dark bars where lines of text were."""
    img = Image.new("L", (850, 1100), 255)
    d = ImageDraw.Draw(img)
    y = 80
    k = seed
    while y < 1020:
        x = 70
        while x < 780:
            k = (k * 1103515245 + 12345) & 0x7FFFFFFF
            w = 20 + k % 70
            d.rectangle([x, y, min(x + w, 780), y + 14], fill=40)
            x += w + 12
        y += 30
    return img


def png_bytes(img):
    b = io.BytesIO()
    img.save(b, "PNG", optimize=True)
    return b.getvalue()


def text_page(c, n):
    c.setFont("Helvetica", 11)
    y = H - 72
    for line in range(30):
        words = [WORDS[(n * 7 + line * 3 + i) % len(WORDS)] for i in range(11)]
        c.drawString(72, y, " ".join(words))
        y -= 20


def scanned():
    paths = []
    for i in range(3):
        p = os.path.join(HERE, f"_scan{i}.png")
        with open(p, "wb") as f:
            f.write(png_bytes(page_scan_png(i + 1)))
        paths.append(p)
    subprocess.run(["img2pdf", "--pagesize", "Letter", "-o", os.path.join(HERE, "scanned.pdf")] + paths,
                   check=True)
    for p in paths:
        os.remove(p)


def ocr_layer():
    c = canvas.Canvas(os.path.join(HERE, "ocr_layer.pdf"), pagesize=letter, pageCompression=1)
    for i in range(2):
        c.drawImage(ImageReader(page_scan_png(10 + i)), 0, 0, W, H)
        t = c.beginText(72, H - 86)
        t.setTextRenderMode(3)  # invisible: the recognised text over the image
        t.setFont("Helvetica", 11)
        for line in range(30):
            t.textLine(" ".join(WORDS[(line + j) % len(WORDS)] for j in range(10)))
        c.drawText(t)
        c.showPage()
    c.save()


# A small pen font: every glyph is a few filled polygons, as a drawing program
# leaves text after "convert to outlines".
GLYPH = [
    [(0, 0), (1, 0), (1, 0.15), (0.15, 0.15), (0.15, 1), (0, 1)],
    [(0, 0), (0.15, 0), (0.5, 0.7), (0.85, 0), (1, 0), (0.55, 1), (0.45, 1)],
    [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0.85), (0.85, 0.85), (0.85, 0.15), (0, 0.15)],
]


def vector_text():
    c = canvas.Canvas(os.path.join(HERE, "vector_text.pdf"), pagesize=letter, pageCompression=1)
    c.setFillGray(0)
    k = 0
    for row in range(40):
        for col in range(42):
            if col % 7 == 6:
                continue  # word gap
            x, y = 60 + col * 11.5, H - 60 - row * 17
            poly = GLYPH[k % len(GLYPH)]
            k += 1
            p = c.beginPath()
            p.moveTo(x + poly[0][0] * 8, y + poly[0][1] * 10)
            for px, py in poly[1:]:
                p.lineTo(x + px * 8, y + py * 10)
            p.close()
            c.drawPath(p, stroke=0, fill=1)
    c.setFont("Helvetica", 8)
    c.drawString(60, 30, "1")  # a page number left as real text
    c.showPage()
    c.save()


def mixed():
    c = canvas.Canvas(os.path.join(HERE, "mixed.pdf"), pagesize=letter, pageCompression=1)
    for n in range(4):
        if n == 1:
            c.drawImage(ImageReader(page_scan_png(20)), 0, 0, W, H)
        else:
            text_page(c, n)
        c.showPage()
    c.save()


def photo_png(w, h):
    """A smooth 'photo': a sky gradient over a dark hill."""
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=(255 - y * 120 // h, 150 + y * 60 // h, 90 + y * 100 // h))
    d.polygon([(0, h), (0, h * 2 // 3), (w // 2, h // 2), (w, h * 3 // 4), (w, h)], fill=(40, 50, 30))
    return img


def picture_with_caption():
    """A large picture on the upper part of the page and a paragraph under it,
    in fewer text operations than a page of pictures is asked for."""
    c = canvas.Canvas(os.path.join(HERE, "picture_with_caption.pdf"), pagesize=letter, pageCompression=1)
    c.drawImage(ImageReader(photo_png(1800, 1200)), 72, H - 72 - 300, 450, 300)
    c.setFont("Times-Roman", 11)
    y = H - 400
    for line in ("The harbour at dawn, seen from the old lighthouse on the northern cliff.",
                 "Fishing boats leave before the tide turns and come back by noon.",
                 "The photograph was taken in early spring, when the light is low."):
        c.drawString(72, y, line)
        y -= 15
    c.showPage()
    c.save()


def stamped_scan():
    """A scanned page with a few words stamped on it in a real font."""
    c = canvas.Canvas(os.path.join(HERE, "stamped_scan.pdf"), pagesize=letter, pageCompression=1)
    c.drawImage(ImageReader(page_scan_png(30)), 0, 0, W, H)
    c.setFont("Helvetica-Bold", 10)
    c.drawString(420, H - 40, "RECEIVED 14 MAR 2024")
    c.drawString(420, H - 54, "Records Office")
    c.drawString(72, 30, "Page 3 of 12")
    c.showPage()
    c.save()


def text_doc(name, pages):
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=letter, pageCompression=1)
    for n in range(pages):
        text_page(c, n)
        c.showPage()
    c.save()


def write_pdf(name, bodies):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(bodies):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(bodies) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        out += f"{off:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(bodies) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


def stream(entries, data):
    z = zlib.compress(data)
    return f"<< {entries} /Filter /FlateDecode /Length {len(z)} >>\nstream\n".encode() + z + b"\nendstream"


def identity_h_no_tounicode():
    """Glyph ids through Identity-H with no ToUnicode and no program: text that cannot be decoded."""
    lines = []
    for i in range(30):
        gids = "".join(f"{(i * 37 + j * 11) % 600 + 3:04X}" for j in range(40))
        lines.append(f"BT /F1 10 Tf 72 {720 - i * 20} Td <{gids}> Tj ET")
    content = "\n".join(lines).encode()
    write_pdf("identity_h_no_tounicode.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type0 /BaseFont /XYZ+Sans /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        stream("", content),
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /XYZ+Sans "
        b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [3 [500 500 500]] >>",
    ])


# Letters swapped in the ToUnicode map: vowels read as rare consonants and
# the reverse, as a broken producer's map would.
SCRAMBLE = str.maketrans("abcdefghijklmnopqrstuvwxyz", "qwrtxyzpsdfghvkljcbnmuoiae")


def garbled_tounicode():
    """reportlab text in a subset TrueType font whose ToUnicode map is scrambled afterwards."""
    import re
    import tempfile
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont

    pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    tmp = tempfile.mkdtemp()
    plain, qdf, fixed = (os.path.join(tmp, n) for n in ("plain.pdf", "qdf.pdf", "fixed.pdf"))
    c = canvas.Canvas(plain, pagesize=letter, pageCompression=1)
    for n in range(2):
        c.setFont("DejaVu", 11)
        y = H - 72
        for line in range(30):
            c.drawString(72, y, " ".join(WORDS[(n * 7 + line * 3 + i) % len(WORDS)] for i in range(11)))
            y -= 20
        c.showPage()
    c.save()
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", plain, qdf], check=True)
    data = open(qdf, "rb").read()

    def swap(m):
        code, dest = m.group(1), int(m.group(2), 16)
        ch = chr(dest)
        if "a" <= ch <= "z":
            dest = ord(ch.translate(SCRAMBLE))
        return b"<%s> <%04X>" % (code, dest)

    data = re.sub(rb"<([0-9A-F]{2})> <([0-9A-F]{4})>", swap, data)
    with open(qdf, "wb") as f:
        f.write(data)
    with open(fixed, "wb") as f:
        subprocess.run(["fix-qdf", qdf], check=True, stdout=f)
    subprocess.run(["qpdf", "--compress-streams=y", "--object-streams=generate", fixed,
                    os.path.join(HERE, "garbled_tounicode.pdf")], check=True)
    for n in (plain, qdf, fixed):
        os.remove(n)
    os.rmdir(tmp)


def zero_pages():
    write_pdf("zero_pages.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [] /Count 0 >>",
    ])


if __name__ == "__main__":
    scanned()
    ocr_layer()
    vector_text()
    mixed()
    text_doc("text_9_pages.pdf", 9)
    identity_h_no_tounicode()
    garbled_tounicode()
    zero_pages()
    picture_with_caption()
    stamped_scan()
