#!/bin/sh
# Assembles glossary.epub from glossary/: a book of two description lists,
# one chapter in XHTML with every end tag, one in HTML that leaves out the
# end tags of its terms and descriptions. Not needed to run the tests.
set -e
cd "$(dirname "$0")"
rm -rf build.tmp glossary.epub
mkdir -p build.tmp/META-INF build.tmp/OEBPS
printf 'application/epub+zip' > build.tmp/mimetype
cat > build.tmp/META-INF/container.xml <<'XML'
<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
XML
cp glossary/* build.tmp/OEBPS/
(cd build.tmp && TZ=UTC touch -t 202601010000 mimetype META-INF/* OEBPS/* && zip -X0q ../glossary.epub mimetype &&
  zip -X9rq ../glossary.epub META-INF OEBPS)
rm -rf build.tmp
