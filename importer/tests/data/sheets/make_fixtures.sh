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
soffice --headless --calc --convert-to 'xlsb:Calc MS Excel 2007 XML Binary' --outdir "$tmp/lo" "$tmp/report.xlsx" >/dev/null 2>&1 || true
if [ -f "$tmp/lo/report.xlsb" ]; then cp "$tmp/lo/report.xlsb" lo-report.xlsb; fi
# Rich-text runs, written from a flat OpenDocument source.
for fmt in xlsx xls; do
  soffice --headless --calc --convert-to "$fmt" --outdir "$tmp/lo" rich.fods >/dev/null
  cp "$tmp/lo/rich.$fmt" "lo-rich.$fmt"
done
rm -rf "$tmp"
