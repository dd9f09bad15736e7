#!/usr/bin/env bash
# Makes the PDF fixtures of the analyser's tests with real producers:
# LibreOffice (a tagged report), reportlab (a three-page letter) and qpdf
# (encryption, object streams and damage). Needs soffice, python3-reportlab
# and qpdf; run it from anywhere, it writes next to itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > report.html <<'HTML'
<html><head><meta charset="utf-8"><title>Quarterly report</title></head><body>
<h1>Quarterly report</h1>
<p>Sales rose in the third quarter. The team shipped two releases.</p>
<h2>Figures</h2>
<table border="1"><tr><th>Quarter</th><th>Sales</th></tr>
<tr><td>Q2</td><td>120</td></tr><tr><td>Q3</td><td>150</td></tr></table>
<ul><li>First point</li><li>Second point</li></ul>
</body></html>
HTML
soffice --headless --infilter="HTML (StarWriter)" \
  --convert-to 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}' report.html >/dev/null 2>&1
cp report.pdf "$here/tagged_report.pdf"

/usr/bin/python3 - <<'PY'
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
c = canvas.Canvas("letter.pdf", pagesize=A4)
c.setTitle("A letter in three pages")
c.setAuthor("Ostrel tests")
for page in range(1, 4):
    c.setFont("Helvetica", 12)
    c.drawString(72, 770, f"Page {page} of a short letter.")
    c.drawString(72, 750, "The words on this page are plain text in a standard font.")
    c.showPage()
c.save()
PY
cp letter.pdf "$here/letter.pdf"

# Encrypted with an empty user password (AES-256 and RC4), and with a real one.
qpdf --encrypt "" owner 256 -- letter.pdf "$here/letter_aes_empty_password.pdf"
qpdf --allow-weak-crypto --encrypt "" owner 128 --use-aes=n -- letter.pdf "$here/letter_rc4_empty_password.pdf"
qpdf --encrypt secret owner 256 -- letter.pdf "$here/letter_user_password.pdf"

# Cross-reference streams and object streams.
qpdf --object-streams=generate letter.pdf "$here/letter_object_streams.pdf"

# Damage, from an uncompressed classic-table copy.
qpdf --qdf --object-streams=disable letter.pdf plain.pdf
/usr/bin/python3 - "$here" <<'PY'
import re, sys
here = sys.argv[1]
data = open("plain.pdf", "rb").read()
xref = data.rindex(b"\nxref\n") + 1
# The end marker cut to "%%EO".
open(f"{here}/damaged_eof_marker.pdf", "wb").write(data[: data.rindex(b"%%EOF") + 4] + b"\n\n\n")
# The startxref pointer gone (cut after the trailer).
trailer_end = data.index(b"startxref", xref)
open(f"{here}/damaged_no_startxref.pdf", "wb").write(data[:trailer_end])
# Entries with one-byte line ends (19-byte entries) and a pointer past the end.
head, tail = data[:xref], data[xref:]
tail = re.sub(rb"(\d{10} \d{5} [nf]) \n", rb"\1\n", tail)
body = tail[: tail.index(b"startxref")]
open(f"{here}/damaged_short_xref_entries.pdf", "wb").write(head + body + b"startxref\n%d\n%%%%EOF\n" % xref)
# The cross-reference table cut in the middle of its entries.
cut = xref + (len(data) - xref) // 3
open(f"{here}/damaged_truncated_xref.pdf", "wb").write(data[:cut])
# Offsets all wrong: bytes inserted after the header move every object.
nl = data.index(b"\n") + 1
open(f"{here}/damaged_wrong_offsets.pdf", "wb").write(data[:nl] + b"%" + b"x" * 200 + b"\n" + data[nl:])
# A download cut off at 60 percent.
open(f"{here}/damaged_cut_download.pdf", "wb").write(data[: len(data) * 6 // 10])
# Junk before the header (e-mail headers).
junk = (b"Received: from mail.example.org\r\nSubject: letter\r\n" * 6)[:300]
open(f"{here}/junk_before_header.pdf", "wb").write(junk + data)
PY
ls -la "$here"
