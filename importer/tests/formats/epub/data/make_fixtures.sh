#!/bin/sh
# Assembles book.epub from the sources in book/, and glossary.epub from
# glossary/ (two description lists: one chapter in XHTML with every end tag,
# one in HTML that leaves out the end tags of its terms and descriptions).
# Not needed to run the tests.
set -e
cd "$(dirname "$0")"
assemble() {
  rm -rf build.tmp "$1.epub"
  mkdir -p build.tmp/META-INF build.tmp/OEBPS
  printf 'application/epub+zip' > build.tmp/mimetype
  cat > build.tmp/META-INF/container.xml <<'XML'
<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
XML
  cp "$1"/* build.tmp/OEBPS/
  (cd build.tmp && TZ=UTC touch -t 202601010000 mimetype META-INF/* OEBPS/* && zip -X0q "../$1.epub" mimetype &&
    zip -X9rq "../$1.epub" META-INF OEBPS)
  rm -rf build.tmp
}
assemble book
assemble glossary
# notes-libreoffice.epub: LibreOffice's EPUB export of the importer's
# notes.fodt (footnotes as EPUB 3 asides).
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to epub --outdir "$tmp" ../../../data/ooxml/notes.fodt >/dev/null
cp "$tmp/notes.epub" notes-libreoffice.epub
rm -rf "$tmp"
