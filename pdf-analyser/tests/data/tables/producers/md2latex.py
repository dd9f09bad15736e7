#!/usr/bin/python3
"""Turns the small Markdown subset of manual.md into LaTeX of the shape a
standard Markdown-to-LaTeX tool writes by default (longtable with booktabs
rules, tightlist itemize, verbatim code), for one given main font."""
import re, sys

def esc(s):
    out = []
    for ch in s:
        out.append({'&': r'\&', '%': r'\%', '$': r'\$', '#': r'\#', '_': r'\_',
                    '{': r'\{', '}': r'\}', '~': r'\textasciitilde{}',
                    '^': r'\textasciicircum{}', '\\': r'\textbackslash{}'}.get(ch, ch))
    s = ''.join(out)
    return re.sub(r'--', '-{}-', s)

def table_rows(lines, i):
    """The rows of the pipe table starting at line i (delimiter row left
    out) and the index of the line after it."""
    rows = []
    while i < len(lines) and lines[i].startswith('|'):
        cells = [c.strip() for c in lines[i].strip('|').split('|')]
        if not all(re.fullmatch(r'-+', c) for c in cells):
            rows.append(cells)
        i += 1
    return rows, i

def label(t):
    return re.sub(r'[^a-z0-9]+', '-', t.lower()).strip('-')

def body(lines):
    out, i = [], 0
    while i < len(lines):
        l = lines[i]
        if l.startswith('#'):
            level = len(l) - len(l.lstrip('#'))
            t = l[level:].strip()
            cmd = ['section', 'subsection', 'subsubsection'][level - 1]
            out.append('\\%s{%s}\\label{%s}\n' % (cmd, esc(t), label(t)))
            i += 1
        elif l.startswith('```'):
            j = i + 1
            code = []
            while not lines[j].startswith('```'):
                code.append(lines[j]); j += 1
            out.append('\\begin{verbatim}\n' + '\n'.join(code) + '\n\\end{verbatim}\n')
            i = j + 1
        elif l.startswith('- '):
            out.append('\\begin{itemize}\n\\tightlist')
            while i < len(lines) and lines[i].startswith('- '):
                out.append('\\item\n  ' + esc(lines[i][2:])); i += 1
            out.append('\\end{itemize}\n')
        elif l.startswith('|'):
            rows, i = table_rows(lines, i)
            n = len(rows[0])
            out.append('\\begin{longtable}[]{@{}%s@{}}' % ('l' * n))
            out.append('\\toprule\\noalign{}')
            out.append(' & '.join(esc(c) for c in rows[0]) + ' \\\\')
            out.append('\\midrule\\noalign{}\n\\endhead')
            out.append('\\bottomrule\\noalign{}\n\\endlastfoot')
            for r in rows[1:]:
                out.append(' & '.join(esc(c) for c in r) + ' \\\\')
            out.append('\\end{longtable}\n')
        elif l.strip() == '':
            i += 1
        else:
            para = []
            while i < len(lines) and lines[i].strip() and not re.match(r'[#|`-]', lines[i]):
                para.append(lines[i]); i += 1
            out.append(esc(' '.join(para)) + '\n')
    return '\n'.join(out)

FONTS = {
    'lm': r'\usepackage{fontspec}',
    'dejavu': r'\usepackage{fontspec}\setmainfont{DejaVu Serif}\setmonofont{DejaVu Sans Mono}',
    'liberation': r'\usepackage{fontspec}\setmainfont{Liberation Serif}\setmonofont{Liberation Mono}',
    'cjk': r'\usepackage{fontspec}\setmainfont{Noto Serif CJK SC}\setmonofont{Noto Sans Mono CJK SC}',
}

PREAMBLE = r'''\documentclass[
]{article}
\usepackage{amsmath,amssymb}
\usepackage{iftex}
%s
\usepackage{upquote}
\usepackage{microtype}
\usepackage{xcolor}
\usepackage[margin=1in]{geometry}
\usepackage{longtable,booktabs,array}
\usepackage{calc}
\usepackage{etoolbox}
\makeatletter
\patchcmd\longtable{\par}{\if@noskipsec\mbox{}\fi\par}{}{}
\makeatother
\IfFileExists{footnotehyper.sty}{\usepackage{footnotehyper}}{\usepackage{footnote}}
\makesavenoteenv{longtable}
\setlength{\emergencystretch}{3em}
\providecommand{\tightlist}{%%
  \setlength{\itemsep}{0pt}\setlength{\parskip}{0pt}}
\setcounter{secnumdepth}{-\maxdimen}
\usepackage{bookmark}
\IfFileExists{xurl.sty}{\usepackage{xurl}}{}
\urlstyle{same}
\hypersetup{hidelinks}
\author{}
\date{}
\begin{document}
'''

if __name__ == '__main__':
    src, font = sys.argv[1], sys.argv[2]
    lines = open(src, encoding='utf-8').read().split('\n')
    print(PREAMBLE % FONTS[font])
    print(body(lines))
    print(r'\end{document}')
