#!/bin/sh
# Remakes the TeX, asciidoctor-pdf and LibreOffice fixtures of lists, paper
# reading order, imposed sheets, indented paragraphs and mixed-direction
# lines.
# Run: sh make_producers2.sh (needs pdflatex, xelatex, latex, dvipdfmx, dvips,
# ps2pdf, cm-super, asciidoctor-pdf, soffice and the Amiri font).
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"

# The start of a small A5 article without page numbers.
a5_doc() {
  printf '%s\n' '\documentclass{article}' '\usepackage[a5paper,margin=2cm]{geometry}' '\pagestyle{empty}' \
    '\begin{document}'
}
tex() { "$@" -interaction=batchmode >/dev/null 2>&1 || true; }

# A list of short items under a heading, with a bold lead-in in one item.
{ a5_doc; cat <<'TEX'
\section{Maintenance}
Check the pumps every week and write down what you find.
\begin{itemize}
\item We explain an algorithm that schedules the pumps against the tide.
\item \textbf{Inspect} the float switch and clean the sensor.
\item Replace the timer battery once a year, in spring.
\end{itemize}
\section{Records}
Keep the log in the control room.
\begin{itemize}
\item \textbf{Daily:} water level and pump hours.
\item Weekly: the alarm test and its result.
\end{itemize}
\end{document}
TEX
} > list.tex
tex pdflatex list.tex && cp list.pdf "$HERE/tex_list_pdftex.pdf"
# Without cm-super's outlines pdfTeX draws the bullet from a bitmap font
# (Type 3, no text for its code).
sed 's/^\\pagestyle{empty}$/\\pagestyle{empty}\\pdfmapline{-tcrm1000}/' list.tex > listpk.tex
tex pdflatex listpk.tex && cp listpk.pdf "$HERE/tex_list_pdftex_pk.pdf"
tex xelatex list.tex && cp list.pdf "$HERE/tex_list_xetex.pdf"
tex latex list.tex && dvipdfmx -q list.dvi && cp list.pdf "$HERE/tex_list_dvipdfmx.pdf"
dvips -q list.dvi -o list.ps && ps2pdf list.ps list.pdf && cp list.pdf "$HERE/tex_list_dvips.pdf"
# Without cm-super's outlines the bullet is a dvips bitmap font (Type 3, a
# font matrix that turns y over, drawn with a flipped text matrix).
grep -v -i "sfrm\|tcrm" "$(kpsewhich pdftex.map)" > nots1.map
dvips -q -u ./nots1.map list.dvi -o list.ps && ps2pdf list.ps list.pdf &&
  cp list.pdf "$HERE/tex_list_dvips_pk.pdf"

cat > beamer.tex <<'TEX'
\documentclass{beamer}
\begin{document}
\begin{frame}{Pump station checks}
Before the storm season:
\begin{itemize}
\item Use the manual override only when the level sensor fails.
\item Keep the inlet grid free of leaves and branches.
\item Label every valve with the pump it feeds.
\end{itemize}
\end{frame}
\end{document}
TEX
tex pdflatex beamer.tex && cp beamer.pdf "$HERE/beamer_itemize.pdf"

# A two-column paper with a table float at the top of the right column.
cat > paper.tex <<'TEX'
\documentclass[conference]{IEEEtran}
\usepackage{lipsum}
\begin{document}
\title{Tidal Scheduling of Coastal Drainage Pumps}
\author{\IEEEauthorblockN{A. Author}\IEEEauthorblockA{Harbour Institute}}
\maketitle
\begin{abstract}
We present a method that schedules coastal drainage pumps against the tide.
The schedule keeps a buffer in the basin, lowers the energy used at high water
and meets the level limits on every day of the test season.
\end{abstract}
\section{Introduction}
Coastal pump stations lift water from low land into the sea. \lipsum[1]
\section{Related Work}
Earlier schedules follow fixed timers. \lipsum[2]
\section{Method}
The method for scheduling uses the tide table. \lipsum[3]
\begin{itemize}
\item We explain an algorithm that follows the tide.
\item We keep a buffer in the basin.
\end{itemize}
\section{Evaluation}
We ran the schedule for one season. \lipsum[4]
\begin{table}[t]
\caption{Energy per pump}
\centering
\begin{tabular}{lrr}
\hline
Pump & Hours & Energy \\
\hline
North & 120 & 310 \\
South & 95 & 240 \\
\hline
\end{tabular}
\end{table}
\lipsum[5]
\section{Discussion}
The buffer matters most in spring. \lipsum[6]
\section{Conclusion}
Tidal scheduling saves energy. \lipsum[7-14]
\end{document}
TEX
tex pdflatex paper.tex && tex pdflatex paper.tex && cp paper.pdf "$HERE/ieee_paper_pdftex.pdf"
tex xelatex paper.tex && tex xelatex paper.tex && cp paper.pdf "$HERE/ieee_paper_xetex.pdf"

# A table float that cuts a sentence: at the top of the next page
# (pdfLaTeX, XeLaTeX) and at the top of the right column (pdfLaTeX,
# dvipdfmx).
float_tex() {
  cat <<TEX
\documentclass$1{article}
\usepackage[$2]{geometry}
\usepackage{lipsum}
\pagestyle{empty}
\begin{document}
\section{Levels}
The basin keeps a buffer below the inlet. \lipsum[$3]
\begin{table}[t]
\centering
\caption{Levels per season}
\begin{tabular}{lrr}
\hline
Season & Low & High \\\\
\hline
Spring & 1.2 & 2.4 \\\\
Autumn & 1.1 & 2.2 \\\\
\hline
\end{tabular}
\end{table}
\lipsum[$4]
\end{document}
TEX
}
float_tex "" "a5paper,margin=2cm" 1-3 3-4 > fpage.tex
tex pdflatex fpage.tex && cp fpage.pdf "$HERE/float_page_pdftex.pdf"
tex xelatex fpage.tex && cp fpage.pdf "$HERE/float_page_xetex.pdf"
float_tex "[twocolumn]" "a5paper,landscape,margin=1.5cm" 1-2 3 > fcols.tex
tex pdflatex fcols.tex && cp fcols.pdf "$HERE/float_columns_pdftex.pdf"
tex latex fcols.tex && dvipdfmx -q fcols.dvi >/dev/null 2>&1 && cp fcols.pdf "$HERE/float_columns_dvipdfmx.pdf"

# Paragraphs marked only by a first-line indent, one justified out to the
# right margin, with a quotation and a list among them.
{ a5_doc; cat <<'TEX'
\section{Intake}
The intake screens keep leaves and silt out of the pumps. They are raked by
hand twice a week in autumn and once a week for the rest of the year, and the
rakings go to the green waste bin behind the shed.

A blocked screen shows as a falling level in the wet well while the river
stands high. The operator then stops the pump on that side, lifts the screen
with the hoist and washes it down with the hose before it goes back.

{\parfillskip=0pt The screens were replaced in the spring of last year with
stainless steel frames that are lighter to lift and do not rust at the welds
where the old ones failed, so the hoist now takes them in one piece and the
last line of this long paragraph runs out to the right margin of the page.\par}

Each screen carries a number painted on its frame, and the log records which
one was washed, when, and by whom. A screen that blocks more often than the
others is checked for bent bars.
\begin{quote}
Never lift a screen while its pump runs: the flow pulls the frame against the
guides and the hoist chain can snap.
\end{quote}
Before the winter the following parts are checked:
\begin{itemize}
\item the hoist chain and its hook, for wear and cracks in the links;
\item the guides of each screen, for silt packed behind them;
\item the hose and its nozzle.
\end{itemize}
The checks take about an hour and are written into the same log as the
washing, so that the next shift knows what was done.
\end{document}
TEX
} > indent.tex
tex pdflatex indent.tex && cp indent.pdf "$HERE/indented_paragraphs_pdftex.pdf"

# The paper's first page imposed two-up, and included at scale 0.9.
cp "$HERE/ieee_paper_pdftex.pdf" src.pdf
cat > twoup.tex <<'TEX'
\documentclass{article}
\usepackage[a4paper,landscape]{geometry}
\usepackage{pdfpages}
\begin{document}
\includepdf[pages=1-2,nup=2x1]{src.pdf}
\end{document}
TEX
tex pdflatex twoup.tex && cp twoup.pdf "$HERE/pdfpages_2up.pdf"
cp "$HERE/tex_list_pdftex.pdf" lsrc.pdf
cat > scaled.tex <<'TEX'
\documentclass{article}
\usepackage[a5paper]{geometry}
\usepackage{pdfpages}
\begin{document}
\includepdf[pages=1,scale=0.9]{lsrc.pdf}
\end{document}
TEX
tex pdflatex scaled.tex && cp scaled.pdf "$HERE/pdfpages_scaled.pdf"

# A code listing in asciidoctor-pdf's monospace font.
cat > code.adoc <<'ADOC'
= Pump Controller

== Configuration

The controller reads one file at start-up:

[source,yaml]
----
station: north
pumps:
  - id: 1
    start_level: 1.20
  - id: 2
    start_level: 1.45
----

Restart the controller after each change.
ADOC
asciidoctor-pdf -o "$HERE/asciidoctor_code.pdf" code.adoc

# A line mixing Arabic and English.
cat > mixed.tex <<'TEX'
\documentclass{article}
\usepackage[a5paper,margin=2cm]{geometry}
\usepackage{polyglossia}
\setmainlanguage{english}
\setotherlanguage{arabic}
\newfontfamily\arabicfont[Script=Arabic]{Amiri}
\pagestyle{empty}
\begin{document}
The station is called \textarabic{محطة الضخ} in the local records.

\textarabic{محطة الضخ الشمالية}
\end{document}
TEX
tex xelatex mixed.tex && cp mixed.pdf "$HERE/xetex_mixed_arabic.pdf"
cat > mixed.fodt <<'ODT'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>The station is called محطة الضخ in the local records.</text:p>
<text:p>محطة الضخ الشمالية</text:p>
</office:text></office:body></office:document>
ODT
soffice -env:UserInstallation=file://"$TMP"/profile --headless --convert-to pdf mixed.fodt >/dev/null 2>&1
cp mixed.pdf "$HERE/lo_mixed_arabic.pdf"
