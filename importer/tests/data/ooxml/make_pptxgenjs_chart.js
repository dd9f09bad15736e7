// Writes pptxgenjs-chart.pptx into the folder given as the first argument: a
// bar chart whose number cache holds JavaScript's shortest round-trip text of
// computed values ("0.30000000000000004"), as Office's caches hold
// "4.4000000000000004" for its default chart data.
const PptxGenJS = require("pptxgenjs");
const path = require("path");
const pptx = new PptxGenJS();
const slide = pptx.addSlide();
slide.addText("Harvest", { x: 0.5, y: 0.3, w: 9, h: 0.8 });
const labels = ["Q1", "Q2", "Q3"];
const data = [
  { name: "Apples", labels, values: [0.1 + 0.2, 1.1 * 3, 4.35] },
  { name: "Pears", labels, values: [2.4, 0.7 * 3, 1250] },
];
slide.addChart(pptx.ChartType.bar, data, { x: 0.5, y: 1.2, w: 8, h: 4, title: "Tonnes", showTitle: true });
pptx.writeFile({ fileName: path.join(process.argv[2], "pptxgenjs-chart.pptx") });
