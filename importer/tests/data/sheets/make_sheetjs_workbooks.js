// Writes the SheetJS fixtures into the folder given as the first argument.
// SheetJS writes every cell after the first of a row as a compact XLSB
// record without a column; the XLSX twin holds the same cells.
const XLSX = require("xlsx");
const path = require("path");
const out = process.argv[2];

function fruit() {
  const wb = XLSX.utils.book_new();
  const ws = XLSX.utils.aoa_to_sheet([
    ["Name", "Qty", "Price", "Organic", "Note"],
    ["apple", 3, 1.25, true, "crisp"],
    ["pear", 12, 0.5, false, "ripe"],
    ["plum", -5, 4.4, true, { t: "e", v: 0x07 }],
    ["fig", 250000, 123456.789, false, "dried"],
  ]);
  // A gap in a row: the cell after it is written in full again.
  XLSX.utils.sheet_add_aoa(ws, [["kiwi", null, 2.75, null, "late"]], { origin: "A6" });
  ws["C2"].z = "0.00";
  ws["C3"].z = "0.00";
  XLSX.utils.book_append_sheet(wb, ws, "Fruit");
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([["Shelf", "Count"], ["top", 7], ["low", 0]]), "Stock");
  return wb;
}

const wb = fruit();
XLSX.writeFile(wb, path.join(out, "sheetjs-fruit.xlsb"), { bookSST: true });
XLSX.writeFile(wb, path.join(out, "sheetjs-fruit-inline.xlsb"), { bookSST: false });
XLSX.writeFile(wb, path.join(out, "sheetjs-fruit.xlsx"), { bookSST: true });

// The only data is on a hidden sheet; the visible one is empty.
function hidden_only() {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([]), "Cover");
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([["Key", "Value"], ["alpha", 1]]), "Data");
  wb.Workbook = { Sheets: [{ Hidden: 0 }, { Hidden: 1 }] };
  return wb;
}
for (const ext of ["xlsx", "xlsb", "xls"]) {
  XLSX.writeFile(hidden_only(), path.join(out, "sheetjs-hidden-only." + ext), { bookType: ext === "xls" ? "biff8" : ext });
}

// Excel 2, 3 and 4 record streams, not held in a compound file.
for (const v of [2, 3, 4]) {
  XLSX.writeFile(fruit(), path.join(out, "sheetjs-biff" + v + ".xls"), { bookType: "biff" + v });
}
