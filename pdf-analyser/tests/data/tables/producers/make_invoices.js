// Writes the same invoice with three JavaScript PDF generators.
// Run from a scratch folder: npm install pdfmake@0.2 jspdf pdfkit; node make_invoices.js OUTDIR
const fs = require('fs');
const path = require('path');
const out = process.argv[2] || '.';

const seller = ['Northwind Tools Ltd', '12 Quay Street', 'Harbourtown HT1 4QP'];
const buyer = ['Bill to:', 'Harbour Pump Station', '3 Basin Road', 'Harbourtown HT2 7RS'];
const items = [
  ['Bearing grease, 5 kg', '2', '18.50', '37.00'],
  ['Filter cartridge F-40', '12', '9.80', '117.60'],
  ['Float switch FS-2', '3', '64.00', '192.00'],
  ['Pressure hose, 10 m', '4', '45.00', '180.00'],
  ['Service visit', '1', '380.00', '380.00'],
];
const totals = [['Subtotal', '906.60'], ['VAT 20%', '80.00'], ['Total due (EUR)', '986.60']];
const header = ['Description', 'Qty', 'Unit price', 'Amount'];

// pdfmake with the Roboto faces it ships.
function pdfmakePrinter() {
  const PdfPrinter = require('pdfmake');
  const vfs = require('pdfmake/build/vfs_fonts.js');
  const fonts = {
    Roboto: {
      normal: Buffer.from(vfs['Roboto-Regular.ttf'], 'base64'),
      bold: Buffer.from(vfs['Roboto-Medium.ttf'], 'base64'),
      italics: Buffer.from(vfs['Roboto-Italic.ttf'], 'base64'),
      bolditalics: Buffer.from(vfs['Roboto-MediumItalic.ttf'], 'base64'),
    },
  };
  return new PdfPrinter(fonts);
}

function pdfmakeInvoice() {
  const printer = pdfmakePrinter();
  const body = [header.map((h, i) => ({ text: h, bold: true, alignment: i ? 'right' : 'left' }))];
  for (const r of items) body.push(r.map((c, i) => ({ text: c, alignment: i ? 'right' : 'left' })));
  const doc = {
    info: { title: 'Invoice 2027-0042' },
    content: [
      { columns: [{ text: seller.join('\n') }, { text: 'Invoice 2027-0042\nDate: 4 January 2027', alignment: 'right' }] },
      { text: buyer.join('\n'), margin: [0, 20, 0, 20] },
      { table: { headerRows: 1, widths: ['*', 40, 70, 70], body }, layout: 'lightHorizontalLines' },
      {
        margin: [0, 10, 0, 0],
        table: { widths: ['*', 70], body: totals.map(([a, b]) => [{ text: a, alignment: 'right' }, { text: b, alignment: 'right' }]) },
        layout: 'noBorders',
      },
      { text: 'Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', margin: [0, 20, 0, 0] },
    ],
  };
  const pdf = printer.createPdfKitDocument(doc);
  pdf.pipe(fs.createWriteStream(path.join(out, 'invoice_pdfmake.pdf')));
  pdf.end();
}

function jspdfInvoice() {
  const { jsPDF } = require('jspdf');
  const doc = new jsPDF({ unit: 'pt', format: 'a4' });
  doc.setFont('helvetica', 'normal');
  doc.setFontSize(10);
  seller.forEach((l, i) => doc.text(l, 50, 60 + i * 14));
  doc.text('Invoice 2027-0042', 545, 60, { align: 'right' });
  doc.text('Date: 4 January 2027', 545, 74, { align: 'right' });
  buyer.forEach((l, i) => doc.text(l, 50, 130 + i * 14));
  const cols = [50, 330, 420, 545];
  let y = 220;
  doc.setFont('helvetica', 'bold');
  header.forEach((h, i) => doc.text(h, cols[i], y, i ? { align: 'right' } : {}));
  doc.setLineWidth(0.5);
  doc.line(50, y + 5, 545, y + 5);
  doc.setFont('helvetica', 'normal');
  for (const r of items) {
    y += 18;
    r.forEach((c, i) => doc.text(c, cols[i], y, i ? { align: 'right' } : {}));
  }
  doc.line(50, y + 5, 545, y + 5);
  for (const [a, b] of totals) {
    y += 18;
    if (a.startsWith('Total')) doc.setFont('helvetica', 'bold');
    doc.text(a, cols[2], y, { align: 'right' });
    doc.text(b, cols[3], y, { align: 'right' });
  }
  doc.setFont('helvetica', 'normal');
  doc.text('Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', 50, y + 40);
  fs.writeFileSync(path.join(out, 'invoice_jspdf.pdf'), Buffer.from(doc.output('arraybuffer')));
}

function pdfkitInvoice() {
  const PDFDocument = require('pdfkit');
  const doc = new PDFDocument({ size: 'A4', margin: 50, info: { Title: 'Invoice 2027-0042' } });
  doc.pipe(fs.createWriteStream(path.join(out, 'invoice_pdfkit.pdf')));
  doc.font('Helvetica').fontSize(10);
  seller.forEach((l, i) => doc.text(l, 50, 50 + i * 14));
  doc.text('Invoice 2027-0042', 345, 50, { width: 200, align: 'right' });
  doc.text('Date: 4 January 2027', 345, 64, { width: 200, align: 'right' });
  buyer.forEach((l, i) => doc.text(l, 50, 120 + i * 14));
  const cols = [[50, 260, 'left'], [310, 40, 'right'], [360, 80, 'right'], [465, 80, 'right']];
  let y = 210;
  doc.font('Helvetica-Bold');
  header.forEach((h, i) => doc.text(h, cols[i][0], y, { width: cols[i][1], align: cols[i][2] }));
  doc.font('Helvetica');
  for (const r of items) {
    y += 20;
    r.forEach((c, i) => doc.text(c, cols[i][0], y, { width: cols[i][1], align: cols[i][2] }));
  }
  y += 30;
  for (const [a, b] of totals) {
    if (a.startsWith('Total')) doc.font('Helvetica-Bold');
    doc.text(a, cols[2][0] - 60, y, { width: 140, align: 'right' });
    doc.text(b, cols[3][0], y, { width: cols[3][1], align: 'right' });
    y += 16;
  }
  doc.font('Helvetica');
  doc.text('Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', 50, y + 30, { lineBreak: false });
  doc.end();
}

// Columns as wide as their text, a shaded header band, the totals' captions
// spanning the first three columns and set flush right.
function pdfmakeShadedInvoice() {
  const printer = pdfmakePrinter();
  const body = [header.map((h, i) => ({ text: h, style: 'th', alignment: i ? 'center' : 'left' }))];
  for (const r of items) body.push(r.map((c, i) => ({ text: c, alignment: i ? 'right' : 'left' })));
  for (const [a, b] of totals)
    body.push([{ text: a, colSpan: 3, alignment: 'right' }, {}, {}, { text: b, alignment: 'right' }]);
  const doc = {
    content: [
      { text: 'Invoice 2027-0042', style: 'title' },
      { text: seller.join('\n') },
      { table: { headerRows: 1, widths: ['*', 'auto', 'auto', 'auto'], body }, layout: 'lightHorizontalLines', margin: [0, 15, 0, 0] },
      { text: 'Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', margin: [0, 20, 0, 0] },
    ],
    styles: { th: { bold: true, fillColor: '#eeeeee' }, title: { fontSize: 18, bold: true } },
  };
  const pdf = printer.createPdfKitDocument(doc);
  pdf.pipe(fs.createWriteStream(path.join(out, 'invoice_pdfmake_shaded.pdf')));
  pdf.end();
}

// A pdfkit page with a large title over the seller's address in running lines.
function pdfkitTitled(file, title, sellerY) {
  const PDFDocument = require('pdfkit');
  const doc = new PDFDocument({ size: 'A4', margin: 50 });
  doc.pipe(fs.createWriteStream(path.join(out, file)));
  doc.fontSize(20).text(title, 50, 50);
  doc.fontSize(10).text(seller[0], 50, sellerY);
  for (const l of seller.slice(1)) doc.text(l);
  return doc;
}

// The bold header and the item rows at the given starts; returns the last row's y.
function pdfkitItemRows(doc, xs, y, pitch, opts) {
  doc.font('Helvetica-Bold');
  header.forEach((h, i) => doc.text(h, xs[i], y, opts(i)));
  doc.font('Helvetica');
  for (const r of items) {
    y += pitch;
    r.forEach((c, i) => doc.text(c, xs[i], y, opts(i)));
  }
  return y;
}

// Figures set flush left under their headers, the totals flush right.
function pdfkitLeftFiguresInvoice() {
  const doc = pdfkitTitled('invoice_pdfkit_left.pdf', 'Invoice 2027-0042', 80);
  let y = pdfkitItemRows(doc, [50, 280, 360, 460], 160, 15, () => ({}));
  doc.moveTo(50, y + 15).lineTo(540, y + 15).stroke();
  y += 10;
  for (const [a, b] of totals) {
    y += 15;
    if (a.startsWith('Total')) doc.font('Helvetica-Bold');
    doc.text(a, 360, y, { width: 80, align: 'right' });
    doc.text(b, 460, y, { width: 80, align: 'right' });
  }
  doc.font('Helvetica').text('Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', 50, y + 40);
  doc.end();
}

// The seller's address in running lines beside the invoice number, the
// item rows far apart without rules.
function pdfkitSpacedInvoice() {
  const doc = pdfkitTitled('invoice_pdfkit_spaced.pdf', 'INVOICE', 90);
  doc.text('Invoice 2027-0042', 350, 90);
  doc.text('Date: 4 January 2027', 350, 104);
  const xs = [50, 250, 330, 430];
  const opts = (i) => (i ? { width: 90, align: 'right' } : {});
  let y = pdfkitItemRows(doc, xs, 200, 30, opts);
  for (const [a, b] of totals) {
    y += 30;
    doc.text(a, xs[2], y, opts(2));
    doc.text(b, xs[3], y, opts(3));
  }
  doc.text('Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', 50, y + 50);
  doc.end();
}

// The header row set bold a size up over the item rows, a rule under it,
// the totals a size up and the total due bold two sizes up.
function pdfkitBoldRowsInvoice() {
  const PDFDocument = require('pdfkit');
  const doc = new PDFDocument({ size: 'A4', margin: 50 });
  doc.pipe(fs.createWriteStream(path.join(out, 'invoice_pdfkit_bold_rows.pdf')));
  doc.font('Helvetica-Bold').fontSize(20).text('INVOICE', 50, 50);
  doc.font('Helvetica').fontSize(10);
  seller.forEach((l, i) => doc.text(l, 50, 90 + i * 14));
  doc.text('Invoice 2027-0042', 345, 90, { width: 200, align: 'right' });
  const cols = [[50, 260, 'left'], [310, 40, 'right'], [360, 80, 'right'], [465, 80, 'right']];
  let y = 200;
  doc.font('Helvetica-Bold').fontSize(11);
  header.forEach((h, i) => doc.text(h, cols[i][0], y, { width: cols[i][1], align: cols[i][2] }));
  doc.moveTo(50, y + 15).lineTo(545, y + 15).stroke();
  doc.font('Helvetica').fontSize(10);
  for (const r of items) {
    y += 20;
    r.forEach((c, i) => doc.text(c, cols[i][0], y, { width: cols[i][1], align: cols[i][2] }));
  }
  y += 30;
  doc.fontSize(11);
  for (const [a, b] of totals) {
    if (a.startsWith('Total')) doc.font('Helvetica-Bold').fontSize(12);
    doc.text(a, cols[2][0] - 60, y, { width: 140, align: 'right' });
    doc.text(b, cols[3][0], y, { width: cols[3][1], align: 'right' });
    y += 16;
  }
  doc.font('Helvetica').fontSize(10);
  doc.text('Payment within 30 days to account GB29 NWBK 6016 1331 9268 19.', 50, y + 30, { lineBreak: false });
  doc.end();
}

pdfmakeInvoice();
pdfmakeShadedInvoice();
jspdfInvoice();
pdfkitInvoice();
pdfkitLeftFiguresInvoice();
pdfkitSpacedInvoice();
pdfkitBoldRowsInvoice();
