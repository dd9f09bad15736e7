# A form written the way a PHP form library writes one, by hand: labels in
# the page's text, each field's value beside its label drawn by its widget.
# A combo box and a list box draw their other options below their boxes,
# where a viewer clips them away (some of them into the next fields' boxes);
# radio buttons and a check box show ZapfDingbats glyphs; two list boxes
# have options chosen, by value and by index.
# Run: /usr/bin/python3 make_form_choices.py (writes form_choices.pdf here)
import os
import zlib

objects = []


def add(body):
    objects.append(body)
    return len(objects)


def stream(dictionary, data):
    data = zlib.compress(data.encode("latin-1"))
    return b"<< %s /Filter /FlateDecode /Length %d >>\nstream\n" % (dictionary.encode(), len(data)) + data + b"\nendstream"


helv = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
zadb = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")
res = "<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>" % (helv, zadb)


def form(w, h, content):
    return add(stream("/Type /XObject /Subtype /Form /BBox [0 0 %g %g] /Resources %s" % (w, h, res), content))


def text(x, y, s, font="F1"):
    return "BT /%s 12 Tf %g %g Td (%s) Tj ET\n" % (font, x, y, s)


# Labels and the radio buttons' labels, row by row.
page_text = "".join(text(x, y, s) for s, x, y in [
    ("First name:", 45, 700), ("Gender:", 45, 680), ("Drink:", 45, 660), ("Water", 160, 660), ("Beer", 160, 643),
    ("Wine", 160, 626), ("Newsletter:", 45, 600), ("Colours:", 45, 575), ("Sizes:", 45, 505),
    ("E-mail:", 45, 470), ("Date:", 45, 450)])

annots = []


def widget(rect, fields, ap):
    annots.append(add(("<< /Type /Annot /Subtype /Widget /F 4 /Rect [%g %g %g %g] %s /AP %s >>"
                       % (*rect, fields, ap)).encode()))
    return annots[-1]


# A text field left empty, and one filled in.
widget((142, 697, 290, 711), "/FT /Tx /T (first)", "<< /N %d 0 R >>" % form(148, 14, "/Tx BMC EMC\n"))
# A combo box with nothing chosen: "-" in its box, its other options below it.
widget((142, 677, 227, 691), "/FT /Ch /Ff 131072 /T (gender) /Opt [[() (-)] [(M) (Male)] [(F) (Female)]]",
       "<< /N %d 0 R >>" % form(85, 14, "/Tx BMC q\n" + text(3, 3, "-") + text(3, -12, "Male") +
                                text(3, -27, "Female") + "Q EMC\n"))
# A radio group, its marks before the labels, the second chosen.
kids = []
for name, y, on in [("Water", 657, False), ("Beer", 640, True), ("Wine", 623, False)]:
    off = form(14, 14, text(2, 3, "m", "F2"))
    yes = form(14, 14, text(2, 3, "l", "F2"))
    kids.append(widget((142, y, 156, y + 14), "/AS /%s" % (name if on else "Off"),
                       "<< /N << /Off %d 0 R /%s %d 0 R >> >>" % (off, name, yes)))
drink = add(("<< /FT /Btn /Ff 49152 /T (drink) /V /Beer /Kids [%s] >>"
             % " ".join("%d 0 R" % k for k in kids)).encode())
for k in kids:
    objects[k - 1] = objects[k - 1].replace(b"/AS", b"/Parent %d 0 R /AS" % drink)
# A check box after its label, checked: a ZapfDingbats square.
widget((142, 597, 156, 611), "/FT /Btn /T (news) /V /Yes /AS /Yes",
       "<< /N << /Off %d 0 R /Yes %d 0 R >> >>" % (form(14, 14, ""), form(14, 14, text(2, 3, "n", "F2"))))
# A list box of several choices, two chosen by value; the options that do
# not fit are drawn below it, into the e-mail and date fields' boxes.
opts = ["Red", "Green", "Blue", "Black", "Purple", "Orange"]
widget((142, 530, 227, 588),
       "/FT /Ch /Ff 2097152 /T (colours) /Opt [%s] /V [(Green) (Black)] /I [1 3]"
       % " ".join("(%s)" % o for o in opts),
       "<< /N %d 0 R >>" % form(85, 58, "/Tx BMC q\n" + "".join(
           text(3, 45 - 15 * i, o) for i, o in enumerate(opts)) + "Q EMC\n"))
# A list box whose choice is given only by index, of options with export
# values.
widget((142, 490, 227, 518), "/FT /Ch /T (sizes) /Opt [[(s) (Small)] [(l) (Large)]] /I [1]",
       "<< /N %d 0 R >>" % form(85, 28, "/Tx BMC q\n" + text(3, 16, "Small") + text(3, 2, "Large") + "Q EMC\n"))
widget((142, 467, 290, 481), "/FT /Tx /T (email)", "<< /N %d 0 R >>" % form(148, 14, "/Tx BMC EMC\n"))
widget((142, 447, 290, 461), "/FT /Tx /T (date) /V (2027-01-02)",
       "<< /N %d 0 R >>" % form(148, 14, "/Tx BMC q\n" + text(3, 3, "2027-01-02") + "Q EMC\n"))

content = add(stream("", page_text))
fields = [a for a in annots if a not in kids] + [drink]
pages = len(objects) + 2
page = add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Resources %s /Contents %d 0 R /Annots [%s] >>"
            % (pages, res, content, " ".join("%d 0 R" % a for a in annots))).encode())
add(("<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page).encode())
catalog = add(("<< /Type /Catalog /Pages %d 0 R /AcroForm << /Fields [%s] /DA (/F1 12 Tf 0 g) >> >>"
               % (pages, " ".join("%d 0 R" % f for f in fields))).encode())

out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for i, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for o in offsets:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "form_choices.pdf"), "wb") as f:
    f.write(out)
