// Writes pptxgenjs-charts.pptx: a scatter chart of two series, a bubble chart
// and a bar-and-line combo, as pptxgenjs (an npm package, not part of the
// build) writes them. Run with pptxgenjs installed in a scratch folder:
//   NODE_PATH=/scratch/node_modules node make_charts.js
const pptxgen = require("pptxgenjs");
const pptx = new pptxgen();
// Scatter: first entry holds the x values, the rest the y series.
let s = pptx.addSlide();
s.addText("Scatter", { x: 0.5, y: 0.2, w: 6, h: 0.6 });
s.addChart(pptx.ChartType.scatter, [
  { name: "X", values: [1, 2, 3, 4] },
  { name: "Height", values: [10, 12, 15, 11] },
  { name: "Weight", values: [5, 6, 8, 7] },
], { x: 0.5, y: 1, w: 6, h: 4, showTitle: true, title: "Measurements" });
s = pptx.addSlide();
s.addText("Bubble", { x: 0.5, y: 0.2, w: 6, h: 0.6 });
s.addChart(pptx.ChartType.bubble, [
  { name: "X", values: [1, 2, 3] },
  { name: "Sales", values: [4, 5, 6], sizes: [10, 20, 30] },
], { x: 0.5, y: 1, w: 6, h: 4 });
s = pptx.addSlide();
s.addText("Combo", { x: 0.5, y: 0.2, w: 6, h: 0.6 });
s.addChart([
  { type: pptx.ChartType.bar, data: [{ name: "Units", labels: ["Q1", "Q2", "Q3"], values: [3, 4, 5] }], options: { barDir: "col" } },
  { type: pptx.ChartType.line, data: [{ name: "Trend", labels: ["Q1", "Q2", "Q3"], values: [3.5, 4.5, 5.5] }], options: {} },
], { x: 0.5, y: 1, w: 6, h: 4 });
pptx.writeFile({ fileName: require("path").join(__dirname, "pptxgenjs-charts.pptx") }).then(() => console.log("ok"));
