#!/bin/sh
# Regenerates the LibreOffice-made PowerPoint 97 fixtures: libreoffice.ppt
# from the OOXML slides fixture (titles, nested bullets, speaker notes, a
# table, a link), with a small PNG picture added to its last slide, and the
# decks of nested and numbered lists below.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
profile="-env:UserInstallation=file://$tmp/profile"
soffice --headless "$profile" --convert-to fodp --outdir "$tmp" ../../../data/ooxml/slides.pptx >/dev/null
/usr/bin/python3 - "$tmp/slides.fodp" <<'PY'
import base64, sys, zlib, struct
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\0" + b"\xc8\x1e\x1e" * 4 for _ in range(4))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
path = sys.argv[1]
src = open(path, encoding="utf-8").read()
frame = ('<draw:frame draw:layer="layout" svg:width="4cm" svg:height="4cm" svg:x="2cm" svg:y="9cm">'
         '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
         % base64.b64encode(png).decode())
last = src.rindex("</draw:page>")
notes = src.rfind("<presentation:notes", 0, last)
at = notes if notes > src.rfind("<draw:page ", 0, last) else last
open(path, "w", encoding="utf-8").write(src[:at] + frame + src[at:])
PY
soffice --headless "$profile" --convert-to ppt:"MS PowerPoint 97" --outdir "$tmp" "$tmp/slides.fodp" >/dev/null
cp "$tmp/slides.ppt" libreoffice.ppt

# A table with cells merged across and down, an empty cell and a cell of two
# paragraphs, from the flat ODF presentation, with its .pptx twin.
soffice --headless "$profile" --convert-to ppt:"MS PowerPoint 97" --outdir "$tmp" tables.fodp >/dev/null
soffice --headless "$profile" --convert-to pptx --outdir "$tmp" tables.fodp >/dev/null
cp "$tmp/tables.ppt" "$tmp/tables.pptx" .

# Twins of nested lists: PowerPoint's empty presentation with slides added
# (bullets from its master) and a pptxgenjs deck, each saved as .ppt by
# LibreOffice. pptxgenjs comes from the npm registry into a temporary folder.
/usr/bin/python3 make_powerpoint_lists.py ../../pptx/data/powerpoint-empty.pptx powerpoint-lists.pptx
/usr/bin/python3 make_powerpoint_shapes.py ../../pptx/data/powerpoint-empty.pptx powerpoint-shapes.pptx
(cd "$tmp" && npm init -y >/dev/null && npm install --no-audit --no-fund pptxgenjs@4.0.1 >/dev/null)
NODE_PATH="$tmp/node_modules" node make_pptxgenjs_lists.js "$(pwd)"
soffice --headless "$profile" --convert-to ppt:"MS PowerPoint 97" --outdir "$tmp" powerpoint-lists.pptx pptxgenjs-lists.pptx powerpoint-shapes.pptx >/dev/null
cp "$tmp/powerpoint-lists.ppt" "$tmp/pptxgenjs-lists.ppt" "$tmp/powerpoint-shapes.ppt" .
rm -rf "$tmp"
