// Writes pptxgenjs-date-chart.pptx into the folder given as the first
// argument: a line chart whose categories are dates, held as day numbers in
// a number cache with a date format code, as spreadsheet-backed charts hold them.
const PptxGenJS = require("pptxgenjs");
const path = require("path");
const pptx = new PptxGenJS();
const slide = pptx.addSlide();
slide.addText("Visits", { x: 0.5, y: 0.3, w: 9, h: 0.8 });
const labels = ["37261", "37262", "37263"];  // 2002-01-05 to 2002-01-07
const data = [{ name: "Visits", labels, values: [120, 95, 143] }];
slide.addChart(pptx.ChartType.line, data, { x: 0.5, y: 1.2, w: 8, h: 4, catLabelFormatCode: "yyyy\\-mm\\-dd" });
pptx.writeFile({ fileName: path.join(process.argv[2], "pptxgenjs-date-chart.pptx") });
