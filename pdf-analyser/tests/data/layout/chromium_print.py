# Prints an HTML page to PDF with headless Chromium, for the fixture makers
# of the folders beside this one.
import os
import subprocess
import tempfile


def print_to_pdf(path, body):
    """Writes the HTML text `body` as the PDF at `path`."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "page.html")
        with open(src, "w", encoding="utf-8") as f:
            f.write(body)
        subprocess.run(["chromium", "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run",
                        "--disable-background-networking", f"--user-data-dir={tmp}/u", "--no-pdf-header-footer",
                        f"--print-to-pdf={path}", "file://" + src],
                       check=True, capture_output=True)
