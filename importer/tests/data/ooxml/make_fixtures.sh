#!/bin/sh
# Regenerates the Word and PowerPoint fixtures of the importer tests.
# Needs python3-docx and LibreOffice (writer and impress); not part of the build.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_report_docx.py
/usr/bin/python3 make_symbols_docx.py
# cell-paragraphs.docx (python-docx) and LibreOffice's RTF of it.
/usr/bin/python3 make_cell_paragraphs_docx.py
soffice --headless --convert-to rtf:"Rich Text Format" cell-paragraphs.docx >/dev/null
rm -f dot.png
soffice --headless --convert-to docx notes.fodt >/dev/null
soffice --headless --convert-to doc notes.fodt >/dev/null
mv notes.doc legacy-as-docx.docx
tmp=$(mktemp -d)
cp /usr/lib/libreoffice/share/template/common/presnt/Progress.otp "$tmp/template.otp"
soffice --headless --convert-to fodp --outdir "$tmp" "$tmp/template.otp" >/dev/null
/usr/bin/python3 make_slides_pptx.py "$tmp/template.fodp"
soffice --headless --convert-to pptx slides.fodp >/dev/null
rm -rf "$tmp" slides.fodp
