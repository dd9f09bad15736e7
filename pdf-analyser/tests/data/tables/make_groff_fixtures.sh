#!/bin/sh
# Remakes groff_tbl.pdf and groff_tbl_ps.pdf: a groff -ms document with two
# tbl tables, one boxed with a rule under its header, one without rules
# whose third column is mostly empty, set by groff's PDF driver (which
# writes each table row as one run of text with its cells held apart by
# spaces) and by its PostScript driver through ps2pdf (which sets the cells
# of a row as one string, each cell gap one space widened by word spacing).
# Run: sh make_groff_fixtures.sh (needs groff and ghostscript).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/tbl.ms" <<'MS'
.TL
Storage Report
.PP
The warehouses report their stock each quarter. The table below gives
the figures for the last quarter of the year, as counted on the final day.
.TS
box center tab(;);
l l n n.
Site;Manager;Pallets;Shelves
_
Northfield;A. Brown;1250;340
Riverside;C. Davis;980;275
Hilltop;E. Fisher;1410;402
Lakeside;G. Hughes;760;198
.TE
.PP
Counts are rounded to the nearest ten where the site uses sealed pallets.
The scanners were brought in over several years:
.TS
tab(;);
l l l.
Scanner;Added in;Also used at
Handheld;2019;Northfield
Fixed gate;2020;
Forklift;2021;
Drone;2023;Hilltop
Ceiling;2024;
.TE
.PP
Older scanners are kept as spares.
MS
groff -t -ms -Tpdf "$tmp/tbl.ms" > groff_tbl.pdf
groff -t -ms -Tps "$tmp/tbl.ms" | ps2pdf - groff_tbl_ps.pdf
