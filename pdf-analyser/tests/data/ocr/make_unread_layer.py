#!/usr/bin/python3
# A recogniser's hidden layer that does not read (look-alike Latin for
# Cyrillic) under one live footer line: page 2 of a PDF viewer's public
# test file (PDFium with a FineReader layer), its scan swapped for a small
# grey image drawn at the same place so the fixture stays small.
# usage: make_unread_layer.py SOURCE.pdf OUT.pdf
import sys
import zlib

import pikepdf

pdf = pikepdf.open(sys.argv[1])
for obj in pdf.objects:
    if isinstance(obj, pikepdf.Stream) and obj.get("/Subtype") == "/Image":
        obj.write(zlib.compress(b"\xc8" * (64 * 64)), filter=pikepdf.Name.FlateDecode)
        obj.Width, obj.Height = 64, 64
        obj.ColorSpace = pikepdf.Name.DeviceGray
        obj.BitsPerComponent = 8
        for key in ("/DecodeParms", "/SMask", "/Mask", "/Decode"):
            if key in obj:
                del obj[key]
pdf.remove_unreferenced_resources()
pdf.save(sys.argv[2], compress_streams=True, object_stream_mode=pikepdf.ObjectStreamMode.generate)
