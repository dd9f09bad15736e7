#!/usr/bin/env python3
"""Makes the two-column right-to-left fixtures: rtl_columns_chromium.pdf
(Arabic, CSS columns printed by headless Chromium) and
rtl_columns_libreoffice.pdf (Hebrew, a two-column section printed by
LibreOffice). Each paragraph starts with its number, so a test can read the
order. Needs chromium, LibreOffice and the Noto Naskh Arabic and Noto Sans
Hebrew fonts."""
import os
import shutil
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
AR = ("لكل شخص الحق في التعليم ويجب أن يوفر التعليم مجانا على الأقل في مراحله الأولى "
      "والأساسية ويكون التعليم الأولي إلزاميا وينبغي أن يعمم التعليم الفني والمهني وأن "
      "ييسر القبول للتعليم العالي على قدم المساواة التامة للجميع وعلى أساس الكفاءة")
HE = ("לכל אדם הזכות לחינוך החינוך יהיה חינם לפחות בשלבים היסודיים והבסיסיים החינוך "
      "היסודי יהיה חובה החינוך הטכני והמקצועי יהיה פתוח לכל והשכלה גבוהה תהיה פתוחה "
      "לכל במידה שווה על יסוד הכישרון")

tmp = tempfile.mkdtemp()
try:
    html = os.path.join(tmp, "rtl_columns.html")
    with open(html, "w", encoding="utf-8") as f:
        f.write('<html dir="rtl" lang="ar"><head><meta charset="utf-8"><style>'
                "body{font-family:'Noto Naskh Arabic';font-size:13pt;column-count:2;"
                "column-gap:2em;text-align:justify}</style></head><body><h1>عنوان المقال</h1>")
        for i in range(1, 12):
            f.write("<p>الفقرة %d. %s</p>" % (i, AR))
        f.write("</body></html>")
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    "--print-to-pdf=" + os.path.join(here, "rtl_columns_chromium.pdf"), "file://" + html],
                   check=True, stderr=subprocess.DEVNULL)

    fodt = os.path.join(tmp, "rtl_columns.fodt")
    paras = "".join('<text:p text:style-name="P">פסקה %d. %s</text:p>' % (i, HE) for i in range(1, 13))
    with open(fodt, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
                'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
                'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
                '<office:font-face-decls><style:font-face style:name="Noto Sans Hebrew" '
                "svg:font-family=\"'Noto Sans Hebrew'\"/></office:font-face-decls>"
                '<office:styles><style:style style:name="P" style:family="paragraph">'
                '<style:paragraph-properties fo:text-align="justify" style:writing-mode="rl-tb" '
                'fo:margin-bottom="0.1in"/>'
                '<style:text-properties style:font-name="Noto Sans Hebrew" fo:font-size="12pt" '
                'style:font-name-complex="Noto Sans Hebrew" style:font-size-complex="12pt"/>'
                '</style:style></office:styles>'
                '<office:automatic-styles><style:style style:name="S" style:family="section">'
                '<style:section-properties style:writing-mode="rl-tb"><style:columns fo:column-count="2" '
                'fo:column-gap="0.4in"/></style:section-properties></style:style></office:automatic-styles>'
                '<office:body><office:text><text:section text:style-name="S" text:name="S1">'
                + paras + '</text:section></office:text></office:body></office:document>')
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, fodt], check=True,
                   stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(tmp, "rtl_columns.pdf"), os.path.join(here, "rtl_columns_libreoffice.pdf"))
finally:
    shutil.rmtree(tmp)
