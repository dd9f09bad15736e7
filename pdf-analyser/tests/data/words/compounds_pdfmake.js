// A narrow column of prose whose line breaks fall after compound hyphens,
// written by pdfmake (run with NODE_PATH holding the npm package pdfmake 0.2).
const fs = require('fs');
const PdfPrinter = require('pdfmake');
const path = require('path');
const fontDir = path.join(path.dirname(require.resolve('pdfmake/package.json')), 'build');
const vfs = require(path.join(fontDir, 'vfs_fonts.js'));
const fonts = { Roboto: {
  normal: Buffer.from(vfs.pdfMake ? vfs.pdfMake.vfs['Roboto-Regular.ttf'] : vfs['Roboto-Regular.ttf'], 'base64'),
  bold: Buffer.from(vfs.pdfMake ? vfs.pdfMake.vfs['Roboto-Medium.ttf'] : vfs['Roboto-Medium.ttf'], 'base64'),
} };
const printer = new PdfPrinter(fonts);
const body = 'Before the launch the crew spent two days dry-running every step of the well-tested ' +
  'checklist, cross-checking each valve against the long-standing procedure and the self-contained ' +
  'backup plan that the ground team had hand-written for them.';
const doc = printer.createPdfKitDocument({
  pageSize: 'A5',
  content: [
    { text: 'Launch preparation', fontSize: 16, bold: true, margin: [0, 0, 0, 8] },
    { text: body, fontSize: 11, width: 120, margin: [0, 0, 210, 0] },
  ],
});
doc.pipe(fs.createWriteStream(process.argv[2]));
doc.end();
