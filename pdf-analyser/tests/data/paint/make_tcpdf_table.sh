#!/usr/bin/env bash
# Makes tcpdf_coloured_table.pdf: TCPDF's own coloured-table example (white
# header text on red cells painted with fill-and-stroke), as php-tcpdf ships
# it. Needs php-cli and php-tcpdf. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
examples=/usr/share/doc/php-tcpdf/examples
[ -d "$examples" ] || examples=/usr/share/php/tcpdf/examples
cd "$examples"
php example_011.php > "$here/tcpdf_coloured_table.pdf"
