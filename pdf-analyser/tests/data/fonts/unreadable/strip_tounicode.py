# Removes the ToUnicode entry of the fonts whose BaseFont contains NAME.
# usage: strip_tounicode.py IN OUT NAME
import re, subprocess, sys
src, dst, name = sys.argv[1:4]
qdf = subprocess.run(['qpdf', '--qdf', '--object-streams=disable', src, '-'],
                     check=True, capture_output=True).stdout
def strip(m):
    obj = m.group(0)
    if b'/BaseFont /' in obj and name.encode() in obj and b'/ToUnicode' in obj:
        obj = re.sub(rb'/ToUnicode \d+ 0 R', b'', obj)
    return obj
qdf = re.sub(rb'\n\d+ 0 obj\n<<.*?>>\nendobj', strip, qdf, flags=re.S)
fixed = subprocess.run(['fix-qdf'], input=qdf, check=True, capture_output=True).stdout
tmp = dst + '.qdf'
open(tmp, 'wb').write(fixed)
subprocess.run(['qpdf', '--object-streams=generate', '--compress-streams=y', tmp, dst], check=True)
import os; os.remove(tmp)
