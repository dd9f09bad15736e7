#!/bin/sh
# Rebuilds abiword.odt: a python-docx document saved by AbiWord as ODT. AbiWord
# writes its "Normal" style with itself as parent. Needs python3-docx and abiword.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
/usr/bin/python3 - "$tmp/source.docx" <<'PY'
import sys
import docx
d = docx.Document()
d.add_heading("Survey", 1)
p = d.add_paragraph("Answers were ")
p.add_run("collected").bold = True
p.add_run(" in May.")
d.save(sys.argv[1])
PY
abiword --to=odt "$tmp/source.docx" -o abiword.odt
rm -rf "$tmp"
