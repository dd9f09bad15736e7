// Writes pptxgenjs-lists.pptx into the folder given as the first argument:
// slides whose text boxes hold bullets two and three levels deep, going back
// and forth between the levels, and a numbered list with a nested level.
const PptxGenJS = require("pptxgenjs");
const path = require("path");
const pptx = new PptxGenJS();

function bullets(items) {
  return items.map(([text, level]) => ({ text, options: { bullet: true, indentLevel: level, breakLine: true } }));
}

let slide = pptx.addSlide();
slide.addText("Release plan", { x: 0.5, y: 0.2, w: 9, h: 0.8, fontSize: 28 });
slide.addText(
  bullets([
    ["Freeze the branch", 0],
    ["Only fixes after Monday", 1],
    ["Tag the candidate", 1],
    ["Test it", 0],
    ["On every platform", 1],
    ["Including the old ones", 2],
    ["Ship it", 0],
  ]),
  { x: 0.5, y: 1.2, w: 9, h: 4 },
);

slide = pptx.addSlide();
slide.addText("Steps", { x: 0.5, y: 0.2, w: 9, h: 0.8, fontSize: 28 });
slide.addText(
  [
    { text: "Open the box", options: { bullet: { type: "number" }, breakLine: true } },
    { text: "Carefully", options: { bullet: true, indentLevel: 1, breakLine: true } },
    { text: "Plug it in", options: { bullet: { type: "number" }, breakLine: true } },
    { text: "Switch it on", options: { bullet: { type: "number" }, breakLine: true } },
  ],
  { x: 0.5, y: 1.2, w: 9, h: 4 },
);
pptx.writeFile({ fileName: path.join(process.argv[2], "pptxgenjs-lists.pptx") });
