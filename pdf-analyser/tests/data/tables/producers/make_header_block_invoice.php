<?php
// php make_header_block_invoice.php OUT.pdf (Debian php-fpdf): the fpdf twin
// of make_header_block_invoices.py. A header of three blocks on baselines of
// their own, an item table under rules whose total captions end with the tax
// column and reach into the unit price column, and a payment slip painted
// before the invoice above it. Positions are millimetres from the top.
require '/usr/share/php/fpdf/fpdf.php';
$p = new FPDF('P', 'mm', 'A4');
$p->SetCompression(true);
$p->SetCreator('make_header_block_invoice.php');
$p->SetAutoPageBreak(false);
$p->AddPage();
function txt($p, $x, $y, $s, $size = 9, $style = '') {
  $p->SetFont('Helvetica', $style, $size);
  $p->Text($x, $y, $s);
}
function rtxt($p, $right, $y, $s, $size = 9, $style = '') {
  $p->SetFont('Helvetica', $style, $size);
  $p->Text($right - $p->GetStringWidth($s), $y, $s);
}
// The slip at the page's foot first.
txt($p, 12, 236, 'PAYMENT ADVICE', 20);
$slip = [['Customer', 'Westmoor Bakery'], ['Invoice Number', 'WB-1040'], ['Amount Due', '642.40'], ['Due Date', 'Apr 30, 2026']];
foreach ($slip as $i => [$l, $v]) {
  txt($p, 120, 232 + 6 * $i, $l, 9, 'B');
  txt($p, 152, 232 + 6 * $i, $v);
}
foreach (['To: Ashby Print Works', 'Unit 4, Mill Lane', 'Kettering NN16 8XY'] as $i => $l) txt($p, 22, 246 + 5 * $i, $l);
txt($p, 12, 285, 'Registered office: Ashby Print Works Ltd, Unit 4, Mill Lane, Kettering NN16 8XY.', 7);

// Header blocks.
txt($p, 12, 30, 'INVOICE', 24);
txt($p, 22, 39, 'Westmoor Bakery');
foreach ([['Invoice Date', 'Mar 31, 2026'], ['Invoice Number', 'WB-1040'], ['Account', 'C-0088']] as $i => [$l, $v]) {
  txt($p, 125, 24 + 11 * $i, $l, 9, 'B');
  txt($p, 125, 28 + 11 * $i, $v);
}
foreach (['Ashby Print Works', 'Unit 4, Mill Lane', 'Kettering', 'NN16 8XY', 'England'] as $i => $l) txt($p, 166, 25 + 5.2 * $i, $l);

// Item table.
$y = 80;
$cols = [12, 96, 124, 152, 172, 200];
$ends = [null, 122, 150, 170, 198];
$heads = ['Description', 'Quantity', 'Unit Price', 'Tax', 'Amount GBP'];
foreach ($heads as $k => $h) {
  if ($k == 0) txt($p, 13, $y, $h, 9, 'B'); else rtxt($p, $ends[$k], $y, $h, 9, 'B');
}
$p->SetLineWidth(0.2);
foreach ([$y + 3, $y + 16] as $ry) for ($k = 0; $k + 1 < count($cols); ++$k) $p->Line($cols[$k], $ry, $cols[$k + 1], $ry);
$rows = [['Flyers, A5, 2,000', '1.00', '310.00', '20.00%', '310.00'], ['Menu cards, laminated', '40.00', '5.57', '20.00%', '222.80']];
foreach ($rows as $r => $row) {
  $ry = $y + 8 + 5 * $r;
  txt($p, 13, $ry, $row[0]);
  for ($k = 1; $k < 5; ++$k) rtxt($p, $ends[$k], $ry, $row[$k]);
}
foreach ([['Subtotal', '532.80', ''], ['TOTAL VAT 20.00%', '109.60', ''], ['TOTAL GBP', '642.40', 'B']] as $i => [$c, $f, $s]) {
  $ry = $y + 24 + 8 * $i;
  rtxt($p, 170, $ry, $c, 9, $s);
  rtxt($p, 198, $ry, $f, 9, $s);
}
$p->Line(114, $y + 36, 200, $y + 36);
txt($p, 12, 140, 'Due Date: Apr 30, 2026', 11, 'B');
txt($p, 12, 145, 'Please pay by bank transfer to sort code 30-90-12, account 55102846, quoting the invoice number.');
txt($p, 12, 149, 'Cheques payable to Ashby Print Works Ltd; send the advice below with your payment.');
$p->Output('F', $argv[1]);
