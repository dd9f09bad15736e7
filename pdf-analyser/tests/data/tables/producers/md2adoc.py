#!/usr/bin/python3
"""Turns the small Markdown subset of manual.md into AsciiDoc. With --long the
mode table gets more rows, so that asciidoctor-pdf continues it on the next
page under a repeated header."""
import re, sys

src = sys.argv[1]
long_table = int(sys.argv[2]) if len(sys.argv) > 2 else 0
lines = open(src, encoding='utf-8').read().split('\n')
out, i = [], 0
while i < len(lines):
    l = lines[i]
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
        rows = []
        while i < len(lines) and lines[i].startswith('|'):
            cells = [c.strip() for c in lines[i].strip('|').split('|')]
            if not all(re.fullmatch(r'-+', c) for c in cells):
                rows.append(cells)
            i += 1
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
