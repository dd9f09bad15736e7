#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>
#include <string>

#include "compiler/compiler.h"
#include "diagrams/sequence/draw.h"
#include "diagrams/sequence/sequence.h"

namespace orvane::diagrams::sequence {
namespace {

std::string svg_of(std::string_view src, std::string_view options = "") {
  auto r = compile_diagram(src, options, 0);
  EXPECT_TRUE(r) << src << ": " << (r ? "" : r.error().message);
  return r ? r->svg : std::string();
}

std::string with_config(std::string_view sequence_yaml, std::string_view body) {
  std::string s = "---\nconfig:\n  sequence:\n";
  s += sequence_yaml;
  s += "\n---\nsequenceDiagram\n";
  s += body;
  return s;
}

double capture(const std::string& svg, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex(pattern))) {
    ADD_FAILURE() << "no match for " << pattern;
    return -1e9;
  }
  return std::stod(m[group].str());
}

double lifeline_x(const std::string& svg, const std::string& name) {
  return capture(svg, "orvane-lifeline\" data-id=\"" + name + "\" d=\"M([-0-9.]+),");
}

// The message line of event i: start x, y, end x.
std::array<double, 3> message_line(const std::string& svg, int i) {
  const std::string p =
      "data-id=\"i" + std::to_string(i) + "\"><path d=\"M([-0-9.]+),([-0-9.]+)H([-0-9.]+)\"";
  return {capture(svg, p, 1), capture(svg, p, 2), capture(svg, p, 3)};
}

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(SequenceRender, NumericReferencesInAMessage) {
  // The ";" of a reference does not end the message.
  const std::string svg = svg_of("sequenceDiagram\nA->>B: x &#8594; y &#x2192; z\n");
  EXPECT_NE(svg.find(">x \xE2\x86\x92 y \xE2\x86\x92 z<"), std::string::npos);
  EXPECT_EQ(svg.find("&amp;"), std::string::npos);
}

TEST(SequenceRender, SpacingSettings) {
  struct Case {
    std::string_view config;
    double b_x;
  };
  const Case cases[] = {
      {"    actorMargin: 10", 74}, {"    actorMargin: 2001", 104}, {"    actorMargin: -1", 104},
      {"    width: 100", 140},     {"    boxMargin: 3", 104},
  };
  for (const Case& c : cases) EXPECT_EQ(lifeline_x(svg_of(with_config(c.config, "A->>B: x\n")), "B"), c.b_x);
  EXPECT_EQ(lifeline_x(svg_of("sequenceDiagram\nA->>B: x\n"), "B"), 104);
}

TEST(SequenceRender, MessageMarginMovesTheFirstLine) {
  struct Case {
    std::string_view config;
    double y;
  };
  // Head row 44, then 6, then the gap, then the label height 21 plus 2.
  const Case cases[] = {
      {"    messageMargin: 35", 87}, {"    messageMargin: 30", 82}, {"    messageMargin: 0", 77}};
  for (const Case& c : cases) EXPECT_EQ(message_line(svg_of(with_config(c.config, "A->>B: x\n")), 0)[1], c.y);
  // An empty label sits 6 + gap below the previous content.
  EXPECT_EQ(message_line(svg_of("sequenceDiagram\nA->>B: \n"), 0)[1], 50 + 14 + 6);
}

TEST(SequenceRender, MessageAlignmentAndMirroring) {
  struct Case {
    std::string_view config;
    double x;
  };
  // Arrow from 0 to its tip at 104, label 8.4 wide, 12 of room on each side.
  const Case cases[] = {{"    messageAlign: left", 16.2},
                        {"    messageAlign: right", 87.8},
                        {"    messageAlign: Left", 52},
                        {"    mirrorActors: true", 52}};
  for (const Case& c : cases)
    EXPECT_EQ(capture(svg_of(with_config(c.config, "A->>B: x\n")), "data-id=\"i0\"><text x=\"([-0-9.]+)\""),
              c.x)
        << c.config;
  EXPECT_EQ(count(svg_of("sequenceDiagram\nA->>B: x\n"), "orvane-actor-footer"), 2u);
  EXPECT_EQ(count(svg_of(with_config("    mirrorActors: false", "A->>B: x\n")), "orvane-actor-footer"), 0u);
}

TEST(SequenceRender, MessageEnds) {
  // Filled head: the line stops 7 short of the tip.
  auto plain = message_line(svg_of("sequenceDiagram\nA->>B: x\n"), 0);
  EXPECT_EQ(plain[0], 0);
  EXPECT_EQ(plain[2], 104 - 7);
  // "+" on the receiver: the activation that follows is counted.
  EXPECT_EQ(message_line(svg_of("sequenceDiagram\nA->>+B: x\nB-->>-A: y\n"), 0)[2], 104 - 5 - 7);
  // Bidirectional dotted: two heads, 7 shorter at both ends, dashed.
  const std::string bi = svg_of("sequenceDiagram\nA<<-->>B: x\n");
  auto line = message_line(bi, 0);
  EXPECT_EQ(line[0], 7);
  EXPECT_EQ(line[2], 97);
  EXPECT_NE(bi.find("H97\" stroke-dasharray=\"4 4\"/>"), std::string::npos);
  EXPECT_EQ(count(bi, "class=\"orvane-marker\""), 2u);
  // Cross: 4 short.
  EXPECT_EQ(message_line(svg_of("sequenceDiagram\nA-xB: x\n"), 0)[2], 100);
}

TEST(SequenceRender, SelfMessages) {
  const std::string two = svg_of("sequenceDiagram\nactivate A\nactivate A\nA->>A: self\n");
  EXPECT_EQ(capture(two, "data-id=\"i2\"><path d=\"M([-0-9.]+),"), 9);
  EXPECT_NE(two.find("A6,6 0 0 1 "), std::string::npos);
  const std::string square = svg_of(with_config("    rightAngles: true", "A->>A: self\n"));
  EXPECT_EQ(square.find("A6,6"), std::string::npos);
  EXPECT_TRUE(
      std::regex_search(square, std::regex("data-id=\"i0\"><path d=\"M0,[-0-9.]+H[-0-9.]+V[-0-9.]+H")));
}

TEST(SequenceRender, TallSelfMessageLabelsKeepTheNextMessageClear) {
  // Loop from 84.5 to 106.5 with a 63-high label centred on it (64 to 127);
  // the next line sits gap + label + 2 below the label's bottom.
  const std::string svg = svg_of("sequenceDiagram\nA->>A: a<br>b<br>c\nA->>B: x\n");
  EXPECT_EQ(message_line(svg, 1)[1], 127 + 14 + 23);
}

TEST(SequenceRender, ActivationBars) {
  // Closed where it opened: 14 high; the inner of two nested bars sits 4 right.
  const std::string svg = svg_of(
      "sequenceDiagram\nparticipant A\nactivate A\nactivate A\ndeactivate A\n"
      "deactivate A\n");
  EXPECT_NE(svg.find("data-id=\"A\" x=\"-1\" y=\"50\" width=\"10\" height=\"14\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("data-id=\"A\" x=\"-5\" y=\"50\" width=\"10\" height=\"14\""), std::string::npos);
}

TEST(SequenceRender, CreatedAndDestroyedParticipants) {
  const std::string svg =
      svg_of("sequenceDiagram\nA->>B: x\ncreate actor C\nB->>C: hi\ndestroy C\nC-xA: bye\n");
  const auto line = message_line(svg, 1);
  const double cx = lifeline_x(svg, "C");
  // Created figure: the arrow ends 18 before its centre (7 more for the head).
  EXPECT_EQ(line[2], cx - 18 - 7);
  // Its box is centred on the creating line: the lifeline starts at the box bottom.
  const double head_bottom = capture(svg, "orvane-lifeline\" data-id=\"C\" d=\"M[-0-9.]+,([-0-9.]+)V");
  EXPECT_EQ(head_bottom, line[1] + (24 + 38) / 2);  // figure box: label height 24 + 38
  // Destroyed: the lifeline ends 16 below the destroying line and there is no footer.
  const auto bye = message_line(svg, 2);
  EXPECT_EQ(capture(svg, "orvane-lifeline\" data-id=\"C\" d=\"M[-0-9.]+,[-0-9.]+V([-0-9.]+)"), bye[1] + 16);
  EXPECT_EQ(count(svg, "orvane-actor-footer\" data-id=\"C\""), 0u);
  EXPECT_EQ(count(svg, "orvane-actor-footer\" data-id=\"A\""), 1u);
  EXPECT_EQ(count(svg, "class=\"orvane-destroy\""), 1u);
}

TEST(SequenceRender, NestedFrames) {
  const std::string svg = svg_of("sequenceDiagram\nloop outer\nopt inner\nA->>B: x\nend\nend\n");
  const double outer = capture(svg, "orvane-frame-loop\"><rect x=\"[-0-9.]+\" y=\"([-0-9.]+)\"");
  const double inner = capture(svg, "orvane-frame-opt\"><rect x=\"[-0-9.]+\" y=\"([-0-9.]+)\"");
  EXPECT_EQ(inner, outer + 23 + 12);  // header band max(21 + 2, 20), then 12
  // The inner frame lies inside the outer one.
  EXPECT_GT(capture(svg, "orvane-frame-opt\"><rect x=\"([-0-9.]+)\""),
            capture(svg, "orvane-frame-loop\"><rect x=\"([-0-9.]+)\""));
  // An empty frame spans the participants with the frame margin.
  const std::string empty = svg_of("sequenceDiagram\nparticipant A\nparticipant B\nloop\nend\n");
  EXPECT_NE(empty.find("<rect x=\"-20\" y=\"62\" width=\"144\""), std::string::npos) << empty;
  const std::string none = svg_of("sequenceDiagram\nloop\nend\n");
  EXPECT_NE(none.find("orvane-frame-loop\"><rect x=\"0\" y=\"18\" width=\"120\""), std::string::npos) << none;
}

TEST(SequenceRender, Numbering) {
  struct Case {
    std::string_view src;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"sequenceDiagram\nautonumber 10 5\nA->>B: a\nB->>A: b\nA->>B: c\n", {"10", "15", "20"}},
      {"sequenceDiagram\nautonumber 1.1 0.1\nA->>B: a\nB->>A: b\nA->>B: c\n", {"1.1", "1.2", "1.3"}},
      {"sequenceDiagram\nautonumber 0\nA->>B: a\nA->>B: b\n", {"1", "2"}},
      {"sequenceDiagram\nA->>B: a\nautonumber off\nA->>B: b\n", {}},
      {"---\nconfig:\n  sequence:\n    showSequenceNumbers: true\n---\nsequenceDiagram\nA->>B: a\nA->>B: b\n",
       {"1", "2"}},
  };
  for (const Case& c : cases) {
    const std::string svg = svg_of(c.src);
    std::vector<std::string> got;
    const std::regex re("fill=\"var\\(--_bg\\)\" stroke=\"none\">([^<]*)</text></g>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
      got.push_back((*it)[1]);
    EXPECT_EQ(got, c.numbers) << c.src;
  }
  // Badge widths: one digit measures 7.2 and gets 16; "10" measures 14.4 and gets 22.4.
  const std::string svg = svg_of("sequenceDiagram\nautonumber 9\nA->>B: a\nA->>B: b\n");
  EXPECT_EQ(count(svg, "width=\"16\" height=\"16\" rx=\"8\""), 1u);
  EXPECT_EQ(count(svg, "width=\"22.4\" height=\"16\" rx=\"8\""), 1u);
  // On a reverse-only half arrow the badge sits at the receiver end.
  const std::string rev = svg_of("sequenceDiagram\nautonumber\nA/|-B: a\n");
  EXPECT_NE(rev.find("<rect x=\"96\" y=\"79\" width=\"16\""), std::string::npos) << rev;
}

TEST(SequenceRender, HiddenParticipantsAndBoxes) {
  const std::string src = "box Aqua Team\nparticipant A\nparticipant U\nparticipant B\nend\nA->>B: x\n";
  const std::string hidden = svg_of(with_config("    hideUnusedParticipants: true", src));
  EXPECT_EQ(hidden.find("data-id=\"U\""), std::string::npos);
  EXPECT_EQ(lifeline_x(hidden, "B"), 104);
  const std::string shown = svg_of("sequenceDiagram\n" + src);
  EXPECT_NE(shown.find("data-id=\"U\""), std::string::npos);
  EXPECT_NE(shown.find("fill:Aqua"), std::string::npos);
  EXPECT_NE(shown.find("class=\"orvane-cluster orvane-box\" data-id=\"Team\""), std::string::npos);
  // Two members of one box split by an outsider form two groups.
  const std::string split = svg_of(
      "sequenceDiagram\nbox Team\nparticipant A\nend\nparticipant X\nbox Other\nparticipant B\nend\n"
      "A->>B: x\nbox wrap: T2\nparticipant C\nend\n");
  EXPECT_EQ(count(split, "orvane-cluster orvane-box"), 3u);
  EXPECT_EQ(count(split, "fill-opacity=\"0.5\""), 3u);  // transparent boxes keep the default fill
}

TEST(SequenceRender, EmptyDiagramAndTitle) {
  auto r = compile_diagram("sequenceDiagram\n", "", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 40 + 2 * 8);
  auto t = compile_diagram("sequenceDiagram\ntitle A long title here\n", "", 0);
  ASSERT_TRUE(t);
  EXPECT_NE(t->svg.find("class=\"orvane-title\" font-weight=\"var(--_tw)\""), std::string::npos);
  EXPECT_EQ(t->width, std::ceil(17 * 16 * 0.6 + 16));
}

TEST(SequenceRender, ParticipantClasses) {
  const std::string svg = svg_of(
      "sequenceDiagram\nparticipant A\nparticipant B\nproperties A: {\"class\": \"hot big!\"}\n"
      "properties B: {\"class\": 5}\n");
  EXPECT_NE(svg.find("orvane-actor-participant hot big\" data-id=\"A\""), std::string::npos);
  EXPECT_NE(svg.find("orvane-actor-participant\" data-id=\"B\""), std::string::npos);
  // Kind names compare exactly: "Actor" is a plain participant.
  EXPECT_NE(svg_of("sequenceDiagram\nparticipant A@{ type: Actor }\n").find("orvane-actor-participant\""),
            std::string::npos);
}

TEST(SequenceRender, CompactRedrawWhenWiderThanMaxWidth) {
  const std::string src =
      "sequenceDiagram\nparticipant A as A participant with a long description\nparticipant B\n"
      "participant C\nA->>B: a message whose label is quite long indeed\nB->>C: another long label "
      "for the second message\nnote over A,C: a note over all three participants\n";
  auto wide = compile_diagram(src, "", 0);
  ASSERT_TRUE(wide);
  auto compact = compile_diagram(src, "{\"maxWidth\": 300}", 0);
  ASSERT_TRUE(compact);
  EXPECT_LT(compact->width, wide->width);
  // No second drawing for a non-positive maxWidth or one the drawing fits.
  for (std::string_view opts : {"{\"maxWidth\": 0}", "{\"maxWidth\": -5}", "{\"maxWidth\": 100000}"}) {
    auto same = compile_diagram(src, opts, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->svg, wide->svg) << opts;
  }

  // The compact drawing itself, drawn directly.
  SequenceModel m;
  ASSERT_TRUE(parse_sequence(src.substr(0) + "\n", m));
  DiagramOptions o;
  o.max_width = 300;
  o.responsive = true;
  const util::ConfigValue root;
  const DiagramOutput normal = render_sequence(m, root, o, false);
  const DiagramOutput small = render_sequence(m, root, o, true);
  EXPECT_EQ(normal.width, wide->width);
  EXPECT_LT(small.width, normal.width);
  EXPECT_EQ(small.svg, compact->svg);
}

TEST(SequenceElementWriters, LabelBackdrop) {
  TextMetrics label = text::layout_label_lines("abcd", false, 0, nullptr, 10, 1000);  // 24 wide
  const std::vector<double> centres{0, 100};
  // A lifeline at 0 crosses a label centred at 5.
  EXPECT_NE(write_label_backdrop(centres, label, "", 5, 0).find("<rect x=\"-10\""), std::string::npos);
  // Touching only at an edge: no backdrop.
  EXPECT_EQ(write_label_backdrop(centres, label, "", 12, 0).find("<rect"), std::string::npos);
  EXPECT_EQ(write_label_backdrop(centres, label, "", -12, 0).find("<rect"), std::string::npos);
  EXPECT_EQ(write_label_backdrop(centres, TextMetrics{}, "", 0, 0), "");
}

TEST(SequenceElementWriters, ArrowStylesAndHeads) {
  EXPECT_FALSE(arrow_style(line::note));
  EXPECT_FALSE(arrow_style(line::autonumber));
  EXPECT_FALSE(arrow_style(59));
  const ArrowStyle rev = *arrow_style(56);  // dotted reverse half arrow, bottom
  EXPECT_TRUE(rev.start_head);
  EXPECT_FALSE(rev.end_head);
  EXPECT_TRUE(rev.dotted);
  EXPECT_EQ(rev.half_side, 1);
  EXPECT_EQ(rev.head, HeadKind::half_solid);
  std::string out;
  write_arrowhead(out, HeadKind::half_stick, 10, 20, -1, 1);
  EXPECT_EQ(out, "<path class=\"orvane-marker\" d=\"M10,20L18,25\"/>");
  out.clear();
  write_arrowhead(out, HeadKind::cross, 10, 20, 1, 1);
  EXPECT_EQ(out, "<path class=\"orvane-marker\" d=\"M2.5,16.5L9.5,23.5M2.5,23.5L9.5,16.5\"/>");
}

TEST(SequenceParticipantShapes, FiguresAndBoxes) {
  ParticipantLayout p;
  p.name = "Q";
  p.kind = "queue";
  p.x = 100;
  p.box_width = 80;
  p.box_height = 44;
  p.label = text::layout_label_lines("Q", false, 0, nullptr, 16, 1000);
  const std::string q = write_participant_shape(p, false, 0);
  EXPECT_NE(q.find("<text class=\"orvane-label\" x=\"97\""), std::string::npos) << q;
  EXPECT_NE(q.find("M66,0H134A6,22 0 0 1 134,44H66A6,22 0 0 1 66,0Z"), std::string::npos) << q;
  p.kind = "actor";
  p.label = TextMetrics{};
  const std::string a = write_participant_shape(p, true, 10);
  EXPECT_NE(a.find("orvane-actor-actor orvane-actor-footer\" data-id=\"Q\""), std::string::npos);
  EXPECT_NE(a.find("<circle cx=\"100\" cy=\"17\" r=\"6\""), std::string::npos);
  EXPECT_EQ(a.find("<text"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::sequence
