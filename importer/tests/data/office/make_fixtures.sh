#!/bin/sh
# Regenerates the office fixtures of this folder; needs python3-docx and
# LibreOffice (not part of the build).
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_docx_runs.py
# LibreOffice's reading of runs.docx, through its own format and back.
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to odt --outdir "$tmp" runs.docx >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to docx:"MS Word 2007 XML" --outdir "$tmp/out" "$tmp/runs.odt" >/dev/null
cp "$tmp/out/runs.docx" runs-libreoffice.docx
# strike.docx (python-docx) with LibreOffice's ODT and RTF of it.
/usr/bin/python3 make_docx_strike.py
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to odt --outdir "$tmp" strike.docx >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to rtf:"Rich Text Format" --outdir "$tmp" strike.docx >/dev/null
cp "$tmp/strike.odt" strike-libreoffice.odt
cp "$tmp/strike.rtf" strike-libreoffice.rtf
# roman.odt: lists numbered with roman numerals and letters, from roman.fodt.
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to odt --outdir "$tmp" roman.fodt >/dev/null
cp "$tmp/roman.odt" roman.odt
# parens.odt: levels numbered "1)", "a)", "i)" and an enclosed "(a)", from parens.fodt.
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to odt --outdir "$tmp" parens.fodt >/dev/null
cp "$tmp/parens.odt" parens.odt
# LibreOffice's Word and RTF exports of the same lists, with list tables.
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to docx:"MS Word 2007 XML" --outdir "$tmp" parens.fodt >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to rtf:"Rich Text Format" --outdir "$tmp" parens.fodt >/dev/null
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" parens.fodt >/dev/null
cp "$tmp/parens.docx" "$tmp/parens.rtf" "$tmp/parens.doc" .
# The same in Word 2003 XML.
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to xml:"MS Word 2003 XML" --outdir "$tmp" parens.fodt >/dev/null
cp "$tmp/parens.xml" parens-word2003.xml
# A list that starts at its second level, and LibreOffice's Word 97 file of it.
/usr/bin/python3 make_list_starts_at_level_2.py
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" list-starts-at-level-2.docx >/dev/null
cp "$tmp/list-starts-at-level-2.doc" .
rm -rf "$tmp"
# Empty bodies beside text in page headers and footers or a text box.
/usr/bin/python3 make_unconverted_text.py
