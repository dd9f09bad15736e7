<?php
// A bordered FPDF table whose cells hold placeholders in angle brackets, and
// a CAD title block of eight such cells; the same text once as a paragraph.
require '/usr/share/php/fpdf/fpdf.php';
$pdf = new FPDF('P', 'pt', 'A4');
$pdf->SetCompression(true);
$pdf->AddPage();
$pdf->SetFont('Helvetica', 'B', 14);
$pdf->Cell(0, 20, 'Drawing register', 0, 1);
$pdf->SetFont('Helvetica', '', 10);
$pdf->MultiCell(0, 14, 'Fill in <Drawn By> and <Scale> before the sheet is issued.');
$pdf->Ln(8);
$rows = [
  ['Field', 'Value', 'Note'],
  ['Author', '<Drawn By>', 'initials'],
  ['Scale', '<Scale>', '1:50 or 1:100'],
  ['Review', '<Checked By>', 'second reader'],
];
foreach ($rows as $i => $r) {
  $pdf->SetFont('Helvetica', $i == 0 ? 'B' : '', 10);
  foreach ($r as $c) $pdf->Cell(150, 18, $c, 1, 0);
  $pdf->Ln();
}
$pdf->Ln(30);
$pdf->SetFont('Helvetica', 'B', 12);
$pdf->Cell(0, 20, 'Title block', 0, 1);
$pdf->SetFont('Helvetica', '', 10);
$block = [
  ['<Project>', '<Drawing No>', '<Revision>', '<Date>'],
  ['<Drawn By>', '<Checked By>', '<Scale>', '<Sheet>'],
];
foreach ($block as $r) {
  foreach ($r as $c) $pdf->Cell(120, 22, $c, 1, 0);
  $pdf->Ln();
}
$pdf->Output('F', __DIR__ . '/angle_table_fpdf.pdf');
