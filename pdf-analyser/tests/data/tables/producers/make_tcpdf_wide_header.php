<?php
// Rebuilds tcpdf_wide_header.pdf: a bordered table of 15 columns whose
// header cells span rows and columns (a label over three rows, headings
// over five and nine columns), as TCPDF's writeHTML draws them, cell by
// cell. Needs php-cli and php-tcpdf; the tests do not.
// Usage: php make_tcpdf_wide_header.php OUT.pdf
require_once('/usr/share/php/tcpdf/tcpdf.php');

$pdf = new TCPDF('P', 'mm', 'A4', true, 'UTF-8', false);
$pdf->setPrintHeader(false);
$pdf->setPrintFooter(false);
$pdf->setCreator('TCPDF');
$pdf->AddPage();
$pdf->setFont('helvetica', 'B', 20);
$pdf->Write(0, 'Readings by station', '', 0, 'L', true, 0, false, false, 0);
$pdf->setFont('helvetica', '', 8);
$subs = '';
foreach (array('1a', '2a', '1b', '2b') as $s) $subs .= "<th>$s</th>";
$hours = '';
for ($h = 1; $h <= 8; $h++) $hours .= "<th>$h</th>";
$html = '<table border="1">'
  . '<tr><th rowspan="3">Station name</th><th colspan="5">Morning readings</th>'
  . '<th colspan="9">Evening readings</th></tr>'
  . '<tr><th rowspan="2">Notes on the gauges</th><th colspan="2">north</th><th colspan="2">south</th>'
  . '<th rowspan="2">spare</th><th colspan="8">Hours</th></tr>'
  . "<tr>$subs$hours</tr>";
foreach (array('Alder', 'Birch', 'Cedar') as $i => $name) {
  $html .= "<tr><td>$name</td><td>ok</td>";
  for ($c = 0; $c < 13; $c++) $html .= '<td>' . (($i + 2) * ($c + 3) % 17) . '</td>';
  $html .= '</tr>';
}
$html .= '</table>';
$pdf->writeHTML($html, true, false, false, false, '');
$pdf->Write(0, 'Each station reads its gauges twice a day.', '', 0, 'L', true, 0, false, false, 0);
$pdf->Output($argv[1], 'F');
