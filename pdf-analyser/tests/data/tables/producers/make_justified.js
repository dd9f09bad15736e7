// Writes two justified paragraphs in a narrow measure with pdfmake and
// pdfkit, which draw a stretched line word by word.
// Run from a scratch folder: npm install pdfmake@0.2 pdfkit; node make_justified.js OUTDIR
const fs = require('fs');
const path = require('path');
const out = process.argv[2] || '.';

const paras = [
  'Change the default password before the first storm season begins, otherwise the pump controller ' +
    'accepts commands from any station on the harbour network and logs them without a check.',
  'Each float switch reports its level every ten seconds. Storm drains with a timer run the pumps at ' +
    'fixed intervals, whatever the level, until the operator sets them back to automatic control.',
];
const measure = 150;

function pdfmakeJustified() {
  const PdfPrinter = require('pdfmake');
  const vfs = require('pdfmake/build/vfs_fonts.js');
  const printer = new PdfPrinter({
    Roboto: {
      normal: Buffer.from(vfs['Roboto-Regular.ttf'], 'base64'),
      bold: Buffer.from(vfs['Roboto-Medium.ttf'], 'base64'),
    },
  });
  const pdf = printer.createPdfKitDocument({
    pageMargins: [60, 60, 595 - 60 - measure, 60],
    content: [
      { text: 'Installation', fontSize: 18, margin: [0, 0, 0, 10] },
      ...paras.map((p) => ({ text: p, alignment: 'justify', margin: [0, 0, 0, 8] })),
    ],
  });
  pdf.pipe(fs.createWriteStream(path.join(out, 'justified_pdfmake.pdf')));
  pdf.end();
}

function pdfkitJustified() {
  const PDFDocument = require('pdfkit');
  const doc = new PDFDocument({ size: 'A4', margin: 60 });
  doc.pipe(fs.createWriteStream(path.join(out, 'justified_pdfkit.pdf')));
  doc.fontSize(18).text('Installation');
  doc.fontSize(11);
  for (const p of paras) {
    doc.text(p, { width: measure, align: 'justify' });
    doc.moveDown();
  }
  doc.end();
}

pdfmakeJustified();
pdfkitJustified();
