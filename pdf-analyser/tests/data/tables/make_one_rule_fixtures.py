#!/usr/bin/python3
"""Remakes the one-rule table fixtures: Word documents written with python-docx,
each holding a table without a grid, ruled only under its header row, as
people set them in Word, exported untagged by LibreOffice Writer. One
document per table shape:

  docx_wrapped_labels.pdf   four columns of figures whose row labels wrap onto 2-3 lines
  docx_event_log.pdf        two columns, times and events, the events wrapping
  docx_right_aligned.pdf    right-aligned columns mixing words and numbers
  docx_foot_headers.pdf     header cells set at the foot of their row, some wrapping
  docx_tall_cells.pdf       rows of four-line cells, with a denser two-column list below on the page
  docx_table_and_list.pdf   a table directly followed by a bulleted list
  docx_repeated_header.pdf  a table whose first page holds its header and one row,
                            continued on the next page under its repeated header
  docx_broken_word.pdf      a narrow column in which Writer breaks a long word

Run: /usr/bin/python3 make_one_rule_fixtures.py [NAME.pdf ...] (needs soffice and
python3-docx); with names, only those fixtures are made."""
import os
import shutil
import subprocess
import sys
import tempfile

import docx
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Cm, Pt

HERE = os.path.dirname(os.path.abspath(__file__))


def rule_under(cell):
    """A single rule under one cell: the header row's only border."""
    pr = cell._tc.get_or_add_tcPr()
    borders = OxmlElement("w:tcBorders")
    bottom = OxmlElement("w:bottom")
    bottom.set(qn("w:val"), "single")
    bottom.set(qn("w:sz"), "8")
    bottom.set(qn("w:color"), "000000")
    borders.append(bottom)
    pr.append(borders)


def repeat_header(row):
    pr = row._tr.get_or_add_trPr()
    h = OxmlElement("w:tblHeader")
    h.set(qn("w:val"), "true")
    pr.append(h)


def one_rule_table(d, rows, widths, right=(), header_bold=True, valign_bottom=False, repeat=False):
    t = d.add_table(rows=len(rows), cols=len(rows[0]))
    t.autofit = False
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            cell = t.cell(r, c)
            cell.width = Cm(widths[c])
            par = cell.paragraphs[0]
            run = par.add_run(text)
            if r == 0 and header_bold:
                run.bold = True
            if c in right:
                par.alignment = WD_ALIGN_PARAGRAPH.RIGHT
            if r == 0:
                rule_under(cell)
                if valign_bottom:
                    cell.vertical_alignment = WD_ALIGN_VERTICAL.BOTTOM
    grid = t._tbl.tblGrid
    for c, col in enumerate(grid.findall(qn("w:gridCol"))):
        col.set(qn("w:w"), str(int(widths[c] * 567)))
    if repeat:
        repeat_header(t.rows[0])
    return t


def document():
    d = docx.Document()
    d.styles["Normal"].font.name = "Liberation Serif"
    d.styles["Normal"].font.size = Pt(11)
    return d


INTRO = ("The figures below were collected by the regional offices during the year and checked "
         "by the finance team before they were published in this report.")


def wrapped_labels(path):
    d = document()
    d.add_heading("Regional Results", 1)
    d.add_paragraph(INTRO)
    rows = [("Region", "2024", "2025", "Change"),
            ("Northern coastal districts and the islands", "1,204", "1,388", "15.3"),
            ("Central plain", "2,310", "2,295", "-0.6"),
            ("Mountain valleys of the south west including the border towns", "845", "910", "7.7"),
            ("Capital city", "5,120", "5,402", "5.5"),
            ("Eastern river delta and its market towns", "1,675", "1,702", "1.6")]
    one_rule_table(d, rows, [4.2, 2.6, 2.6, 2.6], right=(1, 2, 3))
    d.add_paragraph("The change is given in per cent of the earlier year.")
    d.save(path)


def event_log(path):
    d = document()
    d.add_heading("Launch Day Log", 1)
    d.add_paragraph("The log records what happened on the day of the launch, in the order it happened.")
    rows = [("Time", "Event"),
            ("08:15", "The team met at the hangar and checked the weather."),
            ("09:40", "Fuelling began."),
            ("10:05", "A valve on the second stage showed a small leak, fixed within twenty minutes."),
            ("11:30", "Launch."),
            ("12:10", "First signals from the satellite reached the ground station."),
            ("13:00", "The press office issued its statement.")]
    one_rule_table(d, rows, [2.5, 6.0])
    d.add_paragraph("All times are local.")
    d.save(path)


def right_aligned(path):
    d = document()
    d.add_heading("Stock Levels", 1)
    d.add_paragraph("The store keeps the quantities below; items marked none are reordered each week.")
    rows = [("Article", "On hand", "Unit", "Reorder"),
            ("Hinges", "1,250", "piece", "weekly"),
            ("Brackets", "none", "pair", "300"),
            ("Screws, wood", "18,400", "box", "5,000"),
            ("Wall plugs", "9", "bag", "monthly"),
            ("Washers", "740", "piece", "1,000")]
    one_rule_table(d, rows, [4.0, 3.5, 2.0, 3.5], right=(1, 3))
    d.add_paragraph("Counts were taken on the last Friday of the month.")
    d.save(path)


def foot_headers(path):
    d = document()
    d.add_heading("Training Courses", 1)
    d.add_paragraph("Each course runs in the spring and again in the autumn; prices include lunch.")
    rows = [("Course", "Length in days", "Places offered per session", "Price"),
            ("First aid", "2", "12", "180"),
            ("Fire safety", "1", "20", "95"),
            ("Forklift driving", "3", "6", "420"),
            ("Manual handling", "1", "15", "80")]
    one_rule_table(d, rows, [4.5, 2.2, 3.0, 2.2], right=(1, 2, 3), valign_bottom=True)
    d.add_paragraph("Book a place at least two weeks before the course starts.")
    d.add_paragraph("The rooms below hold the courses; one heading wraps.")
    rows = [("Room", "Floor", "Seats available", "Rate"),
            ("Hall", "Ground", "40", "60"),
            ("Studio", "First", "12", "25"),
            ("Attic", "Second", "8", "15")]
    one_rule_table(d, rows, [4.5, 2.2, 2.0, 2.2], right=(2, 3), valign_bottom=True)
    d.add_paragraph("Rates are per hour.")
    d.save(path)


def tall_cells(path):
    d = document()
    d.add_heading("Room Descriptions", 1)
    d.add_paragraph("Each room of the centre is described below with what it holds and who may book it.")
    rows = [("Room", "Description", "Seats"),
            ("Garden room", "A bright room on the ground floor that opens onto the garden, with a large table, "
                            "a projector, a whiteboard and a small kitchen in the corner for tea and coffee "
                            "during long meetings.", "24"),
            ("Library", "A quiet room on the first floor lined with shelves of reference books, with four "
                        "reading desks, two armchairs and a printer that members may use for a small fee "
                        "per page.", "10"),
            ("Workshop", "A large room in the basement with benches, hand tools, a pillar drill and a dust "
                         "extractor, booked by the hour by the woodworking group and by members who have "
                         "passed the induction.", "16")]
    one_rule_table(d, rows, [3.0, 9.0, 2.0], right=(2,))
    d.add_paragraph("Bookings are taken on these days:")
    for day, how in [("Monday", "Call the office"), ("Tuesday", "Write to the secretary"),
                     ("Wednesday", "Ask at the desk"), ("Thursday", "Use the form on the board"),
                     ("Friday", "Leave a note in the book"), ("Saturday", "Ask the caretaker"),
                     ("Sunday", "Send a message")]:
        par = d.add_paragraph(f"{day}\t{how}")
        par.paragraph_format.tab_stops.add_tab_stop(Cm(4))
        par.paragraph_format.space_after = Pt(0)
    d.save(path)


def table_and_list(path):
    d = document()
    d.add_heading("Opening Hours", 1)
    d.add_paragraph("The branches open at the hours below from Monday to Saturday.")
    rows = [("Branch", "Opens", "Closes"),
            ("High Street", "08:00", "18:00"),
            ("Station", "07:00", "20:00"),
            ("Market Square", "09:00", "17:30"),
            ("Harbour", "10:00", "16:00")]
    one_rule_table(d, rows, [5.0, 3.0, 3.0])
    for k, t in enumerate(["Every branch is closed on public holidays.",
                           "The Station branch also opens on Sunday mornings.",
                           "Parking is free at the Harbour branch for one hour.",
                           "The Market Square branch has step-free access."]):
        par = d.add_paragraph(t, style="List Bullet")
        par.paragraph_format.left_indent = Cm(2.0)
        par.paragraph_format.first_line_indent = Cm(-1.0)
        if k == 0:
            par.paragraph_format.space_before = Pt(30)
    d.save(path)


def repeated_header(path):
    d = document()
    d.add_heading("Member List", 1)
    filler = ("Members are listed by the date on which they joined the club, with the town they live "
              "in and the number of seasons they have played for it. ")
    for k in range(9):
        d.add_paragraph(filler * 2)
    d.add_paragraph(filler)
    rows = [("Name", "Town", "Joined", "Seasons")]
    towns = ["Ashford", "Bexley", "Crawley", "Dover", "Epsom", "Farnham", "Guildford", "Hythe"]
    names = ["Alice Brown", "Ben Carter", "Clara Dunn", "David Evans", "Emma Fox", "Frank Green",
             "Grace Hill", "Henry Irwin", "Isla Jones", "Jack King", "Kate Lewis", "Liam Moore",
             "Mia Nash", "Noah Owen", "Olivia Price", "Paul Quinn"]
    for k, n in enumerate(names):
        rows.append((n, towns[k % len(towns)], f"{2001 + k}", f"{(k * 3) % 11 + 1}"))
    one_rule_table(d, rows, [4.5, 4.0, 2.5, 2.5], right=(2, 3), repeat=True)
    d.add_paragraph("The list is updated after the annual meeting.")
    d.save(path)


def broken_word(path):
    d = document()
    d.add_heading("Course Modules", 1)
    d.add_paragraph("The modules below make up the first year; each is taught over one term.")
    rows = [("Module", "Area", "Credits"),
            ("Introduction", "Telecommunication", "20"),
            ("Networks", "Communication", "15"),
            ("Signals", "Instrumentation", "15"),
            ("Project", "Management", "10")]
    one_rule_table(d, rows, [3.5, 2.4, 2.0], right=(2,))
    d.add_paragraph("A module that is failed may be taken again in the following year.")
    d.save(path)


FIXTURES = {
    "docx_wrapped_labels.pdf": wrapped_labels,
    "docx_event_log.pdf": event_log,
    "docx_right_aligned.pdf": right_aligned,
    "docx_foot_headers.pdf": foot_headers,
    "docx_tall_cells.pdf": tall_cells,
    "docx_table_and_list.pdf": table_and_list,
    "docx_repeated_header.pdf": repeated_header,
    "docx_broken_word.pdf": broken_word,
}


def main(wanted):
    tmp = tempfile.mkdtemp()
    try:
        for name, make in FIXTURES.items():
            if wanted and name not in wanted:
                continue
            src = os.path.join(tmp, name[:-4] + ".docx")
            make(src)
            subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                            "--convert-to", "pdf", "--outdir", tmp, src],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.move(os.path.join(tmp, name), os.path.join(HERE, name))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
