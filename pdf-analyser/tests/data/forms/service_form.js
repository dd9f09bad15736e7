// A service form with five filled text fields and a ticked box, written by pdf-lib;
// values at the size given after the output path, else at pdf-lib's automatic size.
const fs = require('fs');
const { PDFDocument, StandardFonts } = require('pdf-lib');
(async () => {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([595, 842]);
  page.drawText('Service Report', { x: 60, y: 780, size: 20, font });
  const form = doc.getForm();
  const rows = [
    ['Customer name', 'customer', 'Port Authority of Leith'],
    ['Site address', 'site', 'Albert Dock Road, Edinburgh'],
    ['Serial number', 'serial', 'SN-4471-0932'],
    ['Fault code', 'fault', 'E217 overheating'],
    ['Visit date', 'date', '14 March 2026'],
  ];
  let y = 720;
  for (const [label, name, value] of rows) {
    page.drawText(label, { x: 60, y: y + 6, size: 12, font });
    const f = form.createTextField(name);
    f.addToPage(page, { x: 200, y, width: 300, height: 22, font });
    if (process.argv[3]) f.setFontSize(Number(process.argv[3]));
    f.setText(value);
    y -= 40;
  }
  page.drawText('Warranty repair', { x: 60, y: y + 6, size: 12, font });
  const box = form.createCheckBox('warranty');
  box.addToPage(page, { x: 200, y, width: 16, height: 16 });
  box.check();
  page.drawText('Signed off by the site engineer after a test run.', { x: 60, y: y - 40, size: 12, font });
  fs.writeFileSync(process.argv[2], await doc.save());
})();
