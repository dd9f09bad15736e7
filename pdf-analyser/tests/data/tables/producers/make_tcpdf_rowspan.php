<?php
// Rebuilds tcpdf_rowspan.pdf: three stacked 3x3 tables whose first and
// second columns hold cells that span rows, as TCPDF's writeHTML draws
// them, and a header of column and row spans. Needs php-cli and php-tcpdf;
// the tests do not.
// Usage: php make_tcpdf_rowspan.php OUT.pdf
require_once('/usr/share/php/tcpdf/tcpdf.php');

function cell($label, $extra) {
  $lines = array($label);
  for ($i = 1; $i <= $extra; $i++) $lines[] = "$label line $i";
  return implode('<br />', $lines);
}

// [first column's extra lines, second column's, third column's]
$shapes = array(array(0, 4, 0), array(6, 4, 0), array(6, 4, 2));
$pdf = new TCPDF('P', 'mm', 'A4', true, 'UTF-8', false);
$pdf->setPrintHeader(false);
$pdf->setPrintFooter(false);
$pdf->setCreator('TCPDF');
$pdf->AddPage();
$pdf->setFont('helvetica', 'B', 20);
$pdf->Write(0, 'Tables with row spans', '', 0, 'L', true, 0, false, false, 0);
$pdf->setFont('helvetica', '', 8);
foreach ($shapes as $t => $s) {
  $n = $t + 1;
  $html = '<table cellspacing="0" cellpadding="1" border="1">'
    . '<tr><td rowspan="3">' . cell("T{$n} left", $s[0]) . '</td>'
    . "<td>T{$n} middle top</td><td>T{$n} right top</td></tr>"
    . '<tr><td rowspan="2">' . cell("T{$n} middle span", $s[1]) . '</td>'
    . '<td>' . cell("T{$n} right mid", $s[2]) . '</td></tr>'
    . "<tr><td>T{$n} right low</td></tr></table>";
  $pdf->writeHTML($html, true, false, false, false, '');
}
$pdf->Write(0, 'The three tables above each span rows.', '', 0, 'L', true, 0, false, false, 0);
$pdf->Output($argv[1], 'F');
