#!/bin/sh
# Regenerates the spreadsheet fixtures. Needs python3-openpyxl and LibreOffice
# (soffice); neither is needed to build or test.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
/usr/bin/python3 make_workbook.py "$tmp/report.xlsx"
cp "$tmp/report.xlsx" openpyxl-report.xlsx
# LibreOffice recalculates the formulas, so its files carry cached values.
for fmt in xlsx xls; do
  soffice --headless --calc --convert-to "$fmt" --outdir "$tmp/lo" "$tmp/report.xlsx" >/dev/null
  cp "$tmp/lo/report.$fmt" "lo-report.$fmt"
done
# LibreOffice writes no XLSB and drops form-control checkboxes on export; the
# XLSB and checkbox tests build their parts in the test instead.
# Rich-text runs, written from a flat OpenDocument source.
for fmt in xlsx xls; do
  soffice --headless --calc --convert-to "$fmt" --outdir "$tmp/lo" rich.fods >/dev/null
  cp "$tmp/lo/rich.$fmt" "lo-rich.$fmt"
done
# Hidden rows and columns, written by LibreOffice in both of its formats.
/usr/bin/python3 make_hidden_workbook.py "$tmp/hidden.xlsx"
for fmt in xlsx ods; do
  soffice --headless --calc --convert-to "$fmt" --outdir "$tmp/lo" "$tmp/hidden.xlsx" >/dev/null
  cp "$tmp/lo/hidden.$fmt" "lo-hidden.$fmt"
done
rm -rf "$tmp"
# String cells whose shared strings are cut short, name no entry, or have no
# part at all: LibreOffice's files, damaged by the script.
/usr/bin/python3 make_damaged_workbooks.py .
# The SheetJS fixtures (compact XLSB cell records, a data sheet that is
# hidden, Excel 2 to 4 record streams) need npm: make_sheetjs_fixtures.sh.
# Protected with Excel's default password (and another): RC4 .xls from
# LibreOffice (needs python3-uno), RC4 CryptoAPI .xls and encrypted .xlsx
# packages from our own scripts (needs python3-cryptography).
/usr/bin/python3 make_protected_workbooks.py
/usr/bin/python3 make_cryptoapi_xls.py
/usr/bin/python3 make_encrypted_packages.py
