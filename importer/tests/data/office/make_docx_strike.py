# Writes strike.docx with python-docx: struck runs stacked with bold and
# italic, inside words and next to punctuation, as editors mark changes.
import docx

d = docx.Document()
d.add_heading("Struck runs", level=1)


def para(*runs):
    p = d.add_paragraph()
    for text, flags in runs:
        r = p.add_run(text)
        r.bold = "b" in flags
        r.italic = "i" in flags
        r.font.strike = "s" in flags


para(("The ", ""), ("old", "bs"), ("er", "s"), (" fee (", ""), ("£4", "is"), (").", ""))
para(("re", "b"), ("mov", "bs"), ("ed", "b"), (" and ", ""), ("un", "i"), ("done", "is"), ("!", "i"))
para(("Clause ", ""), ("(1)", "b"), ("repealed", "s"), (" and ", ""), ("Quote", "s"), (".", "i"))
para(("Italic ", "i"), ("bold", "bi"), ("struck", "is"), ("bold", "bi"), (" end", "i"))
d.save("strike.docx")
