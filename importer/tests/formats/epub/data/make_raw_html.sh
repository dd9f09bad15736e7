#!/bin/sh
# Assembles raw-html.epub from raw-html/: a book in the layout and markup of
# an EPUB 3 made from a README that holds raw HTML (HTML-style void elements,
# stray end tags), with a title page and EPUB 3 footnotes. Not needed to run
# the tests.
set -e
cd "$(dirname "$0")"
rm -rf build.tmp raw-html.epub
mkdir -p build.tmp/META-INF build.tmp/EPUB/text build.tmp/EPUB/styles build.tmp/EPUB/media
printf 'application/epub+zip' > build.tmp/mimetype
cat > build.tmp/META-INF/container.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="EPUB/content.opf" media-type="application/oebps-package+xml" />
  </rootfiles>
</container>
XML
cp raw-html/content.opf raw-html/nav.xhtml raw-html/toc.ncx build.tmp/EPUB/
cp raw-html/title_page.xhtml raw-html/ch001.xhtml raw-html/ch002.xhtml build.tmp/EPUB/text/
cp raw-html/stylesheet1.css build.tmp/EPUB/styles/
cp raw-html/logo.png build.tmp/EPUB/media/
(cd build.tmp && find . -exec env TZ=UTC touch -t 202601010000 {} + && zip -X0q ../raw-html.epub mimetype &&
  zip -X9rq ../raw-html.epub META-INF EPUB)
rm -rf build.tmp
