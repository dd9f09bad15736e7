#!/usr/bin/env python3
"""Prints, the way the LibreOffice fixtures are made (pandoc's DOCX through
Writer), a two-column table with a code block right under it: once as
pandoc sets it, then with the text in DejaVu Serif and in Noto Sans (the
code in DejaVu Sans Mono). Writes table_then_code.pdf,
table_then_code_dejavu_serif.pdf and table_then_code_noto_sans.pdf here.
Needs pandoc and soffice."""
import os, re, shutil, subprocess, tempfile, zipfile

SOURCES = {
    "table_then_code": """# Installments

Each object in the array of installments has these keys:

| Name | Description |
|---|---|
| quantity | number of the installment |
| installmentAmount | amount of each installment |
| totalAmount | total amount |

```js
const installments = [{
    quantity: 1,
    installmentAmount: 25,
    totalAmount: 25
}, {
    quantity: 2,
    installmentAmount: 13,
    totalAmount: 26
}]
```

Then call the setter with the array.
""",
}
MONO = "DejaVu Sans Mono"


def faced(plain, docx, face):
    fonts = f'<w:rFonts w:ascii="{face}" w:hAnsi="{face}" w:cs="{face}"/>'
    mono = f'<w:rFonts w:ascii="{MONO}" w:hAnsi="{MONO}" w:cs="{MONO}"/>'
    with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(docx, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename in ("word/styles.xml", "word/document.xml"):
                text = re.sub(r"<w:rFonts[^/]*/>", fonts, data.decode())
                # The code keeps a monospace face.
                text = re.sub(r'(w:styleId="VerbatimChar".*?)<w:rFonts[^/]*/>',
                              lambda m: m.group(1) + mono, text, count=1, flags=re.S)
                data = text.encode()
            zout.writestr(item, data)


tmp = tempfile.mkdtemp()
try:
    for name, source in SOURCES.items():
        md = os.path.join(tmp, name + ".md")
        with open(md, "w") as f:
            f.write(source)
        plain = os.path.join(tmp, name + ".docx")
        subprocess.run(["pandoc", "-f", "gfm", "-t", "docx", "-o", plain, md], check=True)
        docs = [plain]
        for face in ("DejaVu Serif", "Noto Sans"):
            docx = os.path.join(tmp, f"{name}_{face.lower().replace(' ', '_')}.docx")
            faced(plain, docx, face)
            docs.append(docx)
        for docx in docs:
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, docx],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            out = os.path.basename(docx)[:-5] + ".pdf"
            shutil.copyfile(os.path.join(tmp, out), out)
finally:
    shutil.rmtree(tmp)
