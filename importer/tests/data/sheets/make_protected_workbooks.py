#!/usr/bin/python3
# Saves lo-report.xlsx again as .xls protected with Excel's default password
# (and with another one), encrypted with RC4 as LibreOffice writes it. Needs
# LibreOffice and python3-uno; run from this folder. The encrypted .xlsx
# packages come from make_encrypted_packages.py.
import os, subprocess, time, uno
from com.sun.star.beans import PropertyValue

here = os.path.dirname(os.path.abspath(__file__))
profile = "/tmp/lo-protected-profile"
proc = subprocess.Popen(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}",
                         "--accept=socket,host=localhost,port=2199;urp;"])

def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p

ctx = None
for _ in range(60):
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = resolver.resolve("uno:socket,host=localhost,port=2199;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(1)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.join(here, "lo-report.xlsx")), "_blank", 0,
                                   (prop("Hidden", True),))
for password, out in (("VelvetSweatshop", "lo-default-password.xls"), ("secret", "lo-other-password.xls")):
    doc.storeToURL(uno.systemPathToFileUrl(os.path.join(here, out)),
                   (prop("FilterName", "MS Excel 97"), prop("Password", password)))
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
proc.wait(timeout=60)
