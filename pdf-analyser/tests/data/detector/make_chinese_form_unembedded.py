#!/usr/bin/python3
# A Chinese form whose labels are set in a font that is not embedded: a
# Type0 font over the predefined CMap UniGB-UTF16-H (the codes are UTF-16),
# with no ToUnicode and no font program, as form fillers write them; the
# form's printed sheet lies under it as a page-size image.
# usage: make_chinese_form_unembedded.py OUT.pdf
import sys
import zlib

rows = ["申请表", "姓名：张伟", "性别：男", "出生日期：1990年5月12日", "联系电话：13800138000",
        "工作单位：北京市海淀区人民医院", "申请事项：办理居住证明", "备注：请于十个工作日内领取"]


def utf16(s):
    return "<" + s.encode("utf-16-be").hex().upper() + ">"


ops = []
y = 760
for i, r in enumerate(rows):
    size = 18 if i == 0 else 12
    ops.append("BT /F1 %d Tf 72 %d Td %s Tj ET" % (size, y, utf16(r)))
    y -= 34 if i == 0 else 26
content = ("q 612 0 0 792 0 0 cm /Im1 Do Q\n" + "\n".join(ops)).encode()
# A light sheet with ruled boxes, 720 x 936 pixels (85 dpi).
pixels = bytearray(b"\xf4" * (720 * 936))
for row in range(48, 900, 31):
    for x in range(70, 650):
        pixels[row * 720 + x] = 0x60
img = zlib.compress(bytes(pixels), 9)
objs = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 8 0 R >> >> /Contents 4 0 R >>",
    4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    5: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UTF16-H /DescendantFonts [6 0 R] >>",
    6: b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
       b"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor 7 0 R /DW 1000 >>",
    7: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
       b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
    8: b"<< /Type /XObject /Subtype /Image /Width 720 /Height 936 /ColorSpace /DeviceGray /BitsPerComponent 8 "
       b"/Filter /FlateDecode /Length %d >>\nstream\n" % len(img) + img + b"\nendstream",
}
out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offs = {}
for i in sorted(objs):
    offs[i] = len(out)
    out += b"%d 0 obj\n" % i + objs[i] + b"\nendobj\n"
x = len(out)
n = max(objs) + 1
out += b"xref\n0 %d\n0000000000 65535 f \n" % n
for i in range(1, n):
    out += b"%010d 00000 n \n" % offs[i]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n, x)
open(sys.argv[1], "wb").write(out)
