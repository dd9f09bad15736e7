#!/bin/sh
# Writes heart.pfa: a one-glyph Type 1 font (glyph name "heart", U+2665)
# that FreeType opens but the SVG renderer cannot draw with. Needs t1asm
# (t1utils).
set -eu
cd "$(dirname "$0")"
cat > heart.t1.txt <<'FONT'
%!PS-AdobeFont-1.0: TestHeart 001.000
%%Title: TestHeart
11 dict begin
/FontInfo 4 dict dup begin
/FullName (Test Heart) readonly def
/FamilyName (Test Heart) readonly def
/Weight (Regular) readonly def
/version (001.000) readonly def
end readonly def
/FontName /TestHeart def
/Encoding 256 array
0 1 255 {1 index exch /.notdef put} for
dup 65 /heart put
readonly def
/PaintType 0 def
/FontType 1 def
/FontMatrix [0.001 0 0 0.001 0 0] readonly def
/FontBBox {0 0 500 500} readonly def
currentdict end
currentfile eexec
dup /Private 8 dict dup begin
/RD{string currentfile exch readstring pop}executeonly def
/ND{noaccess def}executeonly def
/NP{noaccess put}executeonly def
/BlueValues [] ND
/MinFeature {16 16} ND
/password 5839 def
/lenIV 4 def
/Subrs 0 array
ND
2 index /CharStrings 2 dict dup begin
/.notdef {
	0 500 hsbw
	endchar
	} ND
/heart {
	0 500 hsbw
	100 0 rmoveto
	300 0 rlineto
	0 400 rlineto
	-300 0 rlineto
	closepath
	endchar
	} ND
end
end
readonly put
noaccess put
dup /FontName get exch definefont pop
mark currentfile closefile
FONT
t1asm -a heart.t1.txt heart.pfa
rm heart.t1.txt
