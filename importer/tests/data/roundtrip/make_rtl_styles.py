#!/usr/bin/python3
# Writes rtl-styles.docx: Hebrew and Arabic words whose bold and italic come
# from styles alone (complex-script bold in a paragraph style and the style
# based on it, complex-script italic in a character style), beside Latin
# words the styles leave plain. Needs python-docx.
import docx
from docx.enum.style import WD_STYLE_TYPE

d = docx.Document()
bold = d.styles.add_style("Rtl Bold", WD_STYLE_TYPE.PARAGRAPH)
bold.font.cs_bold = True
derived = d.styles.add_style("Rtl Bold Derived", WD_STYLE_TYPE.PARAGRAPH)
derived.base_style = bold
italic = d.styles.add_style("Rtl Italic", WD_STYLE_TYPE.CHARACTER)
italic.font.cs_italic = True

d.add_paragraph("\u05e9\u05dc\u05d5\u05dd latin", style="Rtl Bold")
d.add_paragraph("\u0645\u0631\u062d\u0628\u0627", style="Rtl Bold Derived")
p = d.add_paragraph("plain ")
p.add_run("\u05e2\u05d5\u05dc\u05dd", style="Rtl Italic")
d.save("rtl-styles.docx")
