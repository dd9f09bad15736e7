# A Writer document with three filled text fields and a ticked box, exported
# to PDF with its form fields by LibreOffice (driven over UNO).
import os, shutil, subprocess, sys, tempfile, time
import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.awt import Size
from com.sun.star.text.TextContentAnchorType import AS_CHARACTER
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


out = os.path.abspath(sys.argv[1])
profile = tempfile.mkdtemp()
office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                           "-env:UserInstallation=file://" + profile,
                           "--accept=pipe,name=visitform;urp;"])
try:
    resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
    for _ in range(60):
        try:
            ctx = resolver.resolve("uno:pipe,name=visitform;urp;StarOffice.ComponentContext")
            break
        except Exception:
            time.sleep(1)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    text = doc.Text
    cursor = text.createTextCursor()
    cursor.ParaStyleName = "Heading 1"
    text.insertString(cursor, "Harbour Inspection", False)
    text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
    cursor.ParaStyleName = "Text Body"

    def control(kind, name, **values):
        model = doc.createInstance("com.sun.star.form.component." + kind)
        model.Name = name
        for k, v in values.items():
            setattr(model, k, v)
        shape = doc.createInstance("com.sun.star.drawing.ControlShape")
        shape.Size = Size(7000, 700)
        shape.AnchorType = AS_CHARACTER
        shape.Control = model
        text.insertTextContent(cursor, shape, False)

    for label, name, value in [("Inspector", "inspector", "Morag Lindsay"),
                               ("Vessel", "vessel", "MV Skerry Light"),
                               ("Berth", "berth", "Berth 12 West")]:
        text.insertString(cursor, label + " ", False)
        control("TextField", name, Text=value, DefaultText=value)
        text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
    control("CheckBox", "cleared", Label="Cleared for sailing", State=1, DefaultState=1)
    text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
    text.insertString(cursor, "Inspections are logged with the harbour master.", False)
    filters = uno.Any("[]com.sun.star.beans.PropertyValue", (prop("ExportFormFields", True),))
    doc.storeToURL("file://" + out, (prop("FilterName", "writer_pdf_Export"), prop("FilterData", filters)))
    doc.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass
finally:
    try:
        office.wait(timeout=30)
    except subprocess.TimeoutExpired:
        office.kill()
    shutil.rmtree(profile, ignore_errors=True)
