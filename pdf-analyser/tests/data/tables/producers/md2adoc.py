#!/usr/bin/python3
"""Turns the small Markdown subset of manual.md into AsciiDoc. Given a count N,
the mode table gets N more rows, so that asciidoctor-pdf continues it on the
next page under a repeated header; given a second count F, F paragraphs of
notes go before the alarm levels, to move the page break."""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from md2latex import table_rows

src = sys.argv[1]
long_table = int(sys.argv[2]) if len(sys.argv) > 2 else 0
notes = int(sys.argv[3]) if len(sys.argv) > 3 else 0
lines = open(src, encoding='utf-8').read().split('\n')
out, i = [], 0
while i < len(lines):
    l = lines[i]
    if l.startswith('## Alarm Levels'):
        for k in range(notes):
            out.append('Paragraph %d of the safety notes keeps the operators aware of the risks '
                       'near open water and moving machinery.\n' % k)
    if l.startswith('#'):
        level = len(l) - len(l.lstrip('#'))
        out.append('=' * level + ' ' + l[level:].strip())
        if level == 1:
            out.append(':doctype: article')
        out.append('')
        i += 1
    elif l.startswith('```'):
        out.append('----')
        i += 1
        while not lines[i].startswith('```'):
            out.append(lines[i]); i += 1
        out.append('----\n')
        i += 1
    elif l.startswith('|'):
        rows, i = table_rows(lines, i)
        if long_table and rows[0][0] == 'Mode':
            extra = [['Drill %d' % k, 'Quarterly exercise %d' % k, 'Shift leader'] for k in range(1, long_table + 1)]
            rows = rows + extra
        out.append('[%header,cols="' + ','.join(['1'] * len(rows[0])) + '"]')
        out.append('|===')
        for r in rows:
            out.append(' '.join('| ' + c for c in r))
        out.append('|===\n')
    else:
        out.append(l)
        i += 1
print('\n'.join(out))
