# Writes pictures.fodt: a picture in the line of text, pictures anchored to
# a paragraph and to a character (floating), one of them twice, and a drawn
# shape without a picture. The pictures are small PNGs of distinct colours.
import base64, struct, sys, zlib


def png(rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(rgb) * 8 for _ in range(8))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def frame(name, anchor, rgb, extra=""):
    return ('<draw:frame draw:name="%s" text:anchor-type="%s" svg:width="1cm" svg:height="1cm"%s>'
            '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
            % (name, anchor, extra, base64.b64encode(png(rgb)).decode()))


body = "".join([
    '<text:p>Inline %s picture.</text:p>' % frame("Red", "as-char", (200, 30, 30)),
    '<text:p>%sA picture floats beside this paragraph.</text:p>' % frame("Green", "paragraph", (30, 200, 30),
                                                                        ' svg:x="12cm" svg:y="0cm"'),
    '<text:p>Anchored at %sthis character.</text:p>' % frame("Blue", "char", (30, 30, 200), ' svg:x="12cm" svg:y="0cm"'),
    '<text:p>%sThe green one again.</text:p>' % frame("Green2", "paragraph", (30, 200, 30), ' svg:x="12cm" svg:y="0cm"'),
    '<text:p><draw:rect text:anchor-type="paragraph" svg:width="2cm" svg:height="1cm" svg:x="12cm" svg:y="0cm"/>'
    'A shape without a picture.</text:p>',
    '<text:p>The end.</text:p>',
])
doc = ('<?xml version="1.0" encoding="UTF-8"?>\n'
       '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
       'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
       'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
       'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
       'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
       '<office:body><office:text>%s</office:text></office:body></office:document>\n' % body)
open(sys.argv[1] if len(sys.argv) > 1 else "pictures.fodt", "w", encoding="utf-8").write(doc)
