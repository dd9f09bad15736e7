<?php
// php make_dompdf_invoice.php invoice.html out.pdf (Debian php-dompdf)
require '/usr/share/php/dompdf/autoload.php';
$d = new Dompdf\Dompdf();
$d->loadHtml(file_get_contents($argv[1]));
$d->setPaper('A4');
$d->render();
file_put_contents($argv[2], $d->output());
