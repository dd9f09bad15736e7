/*
 * Rebuilds the math groups of an RTF file as Office Math XML and hands that to the TeX converter.
 * MathBuilder keeps its nodes in one flat vector and refers to them by index, with a stack of the
 * groups still open. start() opens a zone; open_group(), element_word() and text() fill it while
 * the RTF is read; close_elements() hangs finished groups on their parents; finish() writes the
 * XML, parses it and returns the TeX. The depths that the caller passes pair group ends with
 * openings.
 */
#include "formats/rtf/rtf_math.h"

#include <algorithm>

#include "package/xml.h"
#include "tex/omml.h"
#include "tex/tex.h"

namespace folivex::formats::rtf {

namespace {

// Element names without the leading "m" that the RTF control words carry. The lookup compares
// exactly, so case matters, as in "limLow".
constexpr std::string_view kOmmlNames[] = {
    "acc",        "accPr",       "aln",       "alnScr",     "argPr",       "argSz",     "bar",
    "barPr",      "baseJc",      "begChr",    "borderBox",  "borderBoxPr", "box",       "boxPr",
    "brk",        "brkBin",      "brkBinSub", "cGp",        "cGpRule",     "chr",       "count",
    "cSp",        "ctrlPr",      "d",         "defJc",      "deg",         "degHide",   "den",
    "diff",       "dispDef",     "dPr",       "e",          "endChr",      "eqArr",     "eqArrPr",
    "f",          "fName",       "fPr",       "func",       "funcPr",      "groupChr",  "groupChrPr",
    "grow",       "hideBot",     "hideLeft",  "hideRight",  "hideTop",     "interSp",   "intLim",
    "intraSp",    "jc",          "lim",       "limLoc",     "limLow",      "limLowPr",  "limUpp",
    "limUppPr",   "lit",         "lMargin",   "m",          "mathFont",    "mathPr",    "maxDist",
    "mc",         "mcJc",        "mcPr",      "mcs",        "mPr",         "mr",        "nary",
    "naryLim",    "naryPr",      "noBreak",   "nor",        "num",         "objDist",   "oMath",
    "oMathPara",  "oMathParaPr", "opEmu",     "phant",      "phantPr",     "plcHide",   "pos",
    "postSp",     "preSp",       "r",         "rad",        "radPr",       "rMargin",   "rPr",
    "rSp",        "rSpRule",     "scr",       "sepChr",     "show",        "shp",       "smallFrac",
    "sPre",       "sPrePr",      "sSub",      "sSubPr",     "sSubSup",     "sSubSupPr", "sSup",
    "sSupPr",     "strikeBLTR",  "strikeH",   "strikeTLBR", "strikeV",     "sty",       "sub",
    "subHide",    "sup",         "supHide",   "t",          "transp",      "type",      "vertJc",
    "wrapIndent", "wrapRight",   "zeroAsc",   "zeroDesc",   "zeroWid"};

// Quotes stay as they are, because the text lands between tags and not in an attribute.
void escape_into(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

bool is_omml_element_name(std::string_view name) {
  return std::find(std::begin(kOmmlNames), std::end(kOmmlNames), name) != std::end(kOmmlNames);
}

std::size_t MathBuilder::add(Node n) {
  nodes_.push_back(std::move(n));
  return nodes_.size() - 1;
}

void MathBuilder::start(std::size_t depth) {
  nodes_.clear();
  stack_.clear();
  math_depth_ = depth;
  // The root already has a name, so an element word standing directly in the zone becomes its
  // child instead of naming it.
  stack_.push_back(Entry{depth, add(Node{"zone", false, {}, {}})});
}

void MathBuilder::open_group(std::size_t depth) {
  // Past the cap a group gets no entry, and what it holds goes to the innermost element still
  // open.
  if (stack_.size() >= kMaxMathDepth) {
    return;
  }
  stack_.push_back(Entry{depth, add(Node{})});
}

void MathBuilder::element_word(std::string_view name, std::optional<std::int32_t> param) {
  const std::size_t inner = stack_.back().node;
  // The first word in a group names the group. Later ones become children that hold at most their
  // parameter as text: "\mgrow1" in a named group gives a "grow" element with the text "1".
  if (nodes_[inner].name.empty()) {
    nodes_[inner].name = std::string(name);
    return;
  }
  Node n{std::string(name), false, {}, {}};
  if (param) n.children.push_back(add(Node{{}, true, std::to_string(*param), {}}));
  const std::size_t id = add(std::move(n));
  nodes_[inner].children.push_back(id);
}

void MathBuilder::text(std::string_view text) {
  const std::size_t id = add(Node{{}, true, std::string(text), {}});
  nodes_[stack_.back().node].children.push_back(id);
}

void MathBuilder::close_elements(std::size_t depth) {
  // The root entry stays whatever the depth, so text() and element_word() can rely on
  // stack_.back().
  while (stack_.size() > 1 && stack_.back().depth > depth) {
    const std::size_t node = stack_.back().node;
    stack_.pop_back();
    Node& parent = nodes_[stack_.back().node];
    if (!nodes_[node].name.empty()) {
      parent.children.push_back(node);
    } else {
      // A group that no word named is only a bracket: its children move up to the parent in their
      // order.
      const std::vector<std::size_t> kids = std::move(nodes_[node].children);
      parent.children.insert(parent.children.end(), kids.begin(), kids.end());
    }
  }
}

// Bounded by kMaxMathDepth: elements only nest through the capped stack.
void MathBuilder::serialize(std::size_t node, std::string& out) const {
  const Node& n = nodes_[node];
  if (n.is_text) {
    escape_into(out, n.text);
    return;
  }
  out += "<m:";
  out += n.name;
  out += '>';
  for (std::size_t c : n.children) serialize(c, out);
  out += "</m:";
  out += n.name;
  out += '>';
}

std::optional<MathResult> MathBuilder::finish() {
  close_elements(0);
  const std::size_t root = stack_.front().node;
  // The empty stack makes active() false, also when a return below gives nothing.
  stack_.clear();
  std::string xml = "<m:zone xmlns:m=\"";
  xml += tex::kOfficeMathNs;
  xml += "\">";
  for (std::size_t c : nodes_[root].children) serialize(c, xml);
  xml += "</m:zone>";
  nodes_.clear();
  auto tree = package::xml::parse_xml(xml);
  if (!tree) return std::nullopt;
  std::optional<package::xml::XmlNode> zone;
  for (package::xml::XmlNode n : tree->root().children()) {
    if (n.is_element()) zone = n;
  }
  if (!zone) return std::nullopt;
  MathResult r;
  std::optional<package::xml::XmlNode> para;
  for (package::xml::XmlNode n : zone->children()) {
    if (n.is(tex::kOfficeMathNs, "oMathPara")) {
      para = n;
      break;
    }
  }
  // A math paragraph makes the formula a display one, and the first such paragraph is then all
  // that the converter gets.
  r.display = para.has_value();
  r.tex = tex::convert_omml(para ? *para : *zone);
  if (r.tex.empty()) return std::nullopt;
  return r;
}

}  // namespace folivex::formats::rtf
