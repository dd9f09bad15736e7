#!/bin/sh
# Rebuilds the two-column paper's first page, that page included at 0.9 by
# pdfpages, and the paper's pages side by side on one sheet.
# Needs pdflatex with IEEEtran, lipsum and pdfpages; the tests do not.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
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
\end{document}
TEX
pdflatex -interaction=batchmode paper.tex > /dev/null || true
pdflatex -interaction=batchmode paper.tex > /dev/null || true
qpdf paper.pdf --pages paper.pdf 1 -- "$here/ieee_page_pdftex.pdf"
cat > scaled.tex <<'TEX'
\documentclass{article}
\usepackage[letterpaper]{geometry}
\usepackage{pdfpages}
\begin{document}
\includepdf[pages=1,scale=0.9]{paper.pdf}
\end{document}
TEX
pdflatex -interaction=batchmode scaled.tex > /dev/null || true
cp scaled.pdf "$here/ieee_page_scaled.pdf"
cat > twoup.tex <<'TEX'
\documentclass{article}
\usepackage[a4paper,landscape]{geometry}
\usepackage{pdfpages}
\begin{document}
\includepdf[pages=-,nup=2x1]{paper.pdf}
\end{document}
TEX
pdflatex -interaction=batchmode twoup.tex > /dev/null || true
cp twoup.pdf "$here/ieee_pages_2up.pdf"
