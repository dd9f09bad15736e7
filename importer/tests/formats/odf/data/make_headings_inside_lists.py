#!/usr/bin/python3
# Cuts headings-inside-lists.odt from an OpenOffice.org 2 document that keeps
# its numbered headings inside lists (text:h in text:list of the "Outline"
# list style, later lists continuing the numbering): the opening chapters of
# the OpenDocument v1.1 standard's text, as OpenOffice.org 2 wrote it
# (OpenDocument-v1.1.odt). Usage: make_headings_inside_lists.py SOURCE.odt
import re
import sys
import zipfile

src = zipfile.ZipFile(sys.argv[1])
content = src.read("content.xml").decode("utf-8")
lists = [m.start() for m in re.finditer(r'<text:list text:style-name="Outline"', content)]
head = content[:content.index("<office:text>") + len("<office:text>")]
# Chapter 1 and the start of chapter 2, down to its fourth level.
body = content[lists[0]:lists[14]]
# Keep the text and its structure; the picture references and the tables'
# contents are not what the file is for.
body = re.sub(r"<table:table .*?</table:table>", "", body, flags=re.S)
cut = head + body + "</office:text></office:body></office:document-content>"
manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
            'opendocument:xmlns:manifest:1.0"><manifest:file-entry manifest:media-type="application/vnd.oasis.'
            'opendocument.text" manifest:full-path="/"/><manifest:file-entry manifest:media-type="text/xml" '
            'manifest:full-path="content.xml"/><manifest:file-entry manifest:media-type="text/xml" '
            'manifest:full-path="styles.xml"/></manifest:manifest>')
with zipfile.ZipFile("headings-inside-lists.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), src.read("mimetype"))
    z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
    z.writestr("styles.xml", src.read("styles.xml"), zipfile.ZIP_DEFLATED)
    z.writestr("content.xml", cut, zipfile.ZIP_DEFLATED)
