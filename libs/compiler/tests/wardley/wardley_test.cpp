/*
 * Follows wardley maps through each stage: tokens, parsed statements, the model built from them,
 * and the drawn SVG. The lexer and grammar tests call their stage directly, while error and render
 * tests mostly go through compile and look for exact strings in the result. Many expected numbers
 * come from the default plot of 804 by 504, where evolution runs left to right and visibility runs
 * upwards, so a change to its size or margins moves most of them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/wardley/wardley.h"

namespace orvane::diagrams::wardley {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Cuts the message down to its last line that starts with "Expecting", dropping what comes before;
// the + 1 skips the line break. Messages without such a line, such as lexical errors, come back
// whole.
std::string expectation(const std::string& message) {
  const std::size_t p = message.rfind("\nExpecting ");
  return p == std::string::npos ? message : message.substr(p + 1);
}

// Writes each token as rule name, colon and source text, so a test can compare a whole line at
// once. A lexer failure becomes a single "error: " entry with the first line of the message, and
// the end token is left out.
std::vector<std::string> token_names(const std::string& text) {
  const auto& rules = wardley_token_rules();
  auto toks = util::tokenize_with_rules(text, rules, "wardley");
  // When the message has no line break, find returns npos and substr keeps all of it.
  if (!toks) return {"error: " + toks.error().message.substr(0, toks.error().message.find('\n'))};
  std::vector<std::string> out;
  for (const auto& t : *toks)
    if (t.rule != util::kEndRule)
      out.push_back(std::string(rules[t.rule].name) + ":" + text.substr(t.start, t.end - t.start));
  return out;
}

TEST(WardleyLexer, Tokens) {
  using V = std::vector<std::string>;
  EXPECT_EQ(token_names("12.5 12"), (V{"WARDLEY_NUMBER:12.5", "INT:12"}));
  // A whole number can't start with 0 and go on, so 05 splits into two tokens.
  EXPECT_EQ(token_names("05"), (V{"INT:0", "INT:5"}));
  EXPECT_EQ(token_names("12."), (V{"error: Lexical error on line 1. Unrecognized text."}));
  EXPECT_EQ(token_names("12 x"), (V{"INT:12", "NAME_WITH_SPACES:x"}));
  // Names may hold inner spaces, yet stop before the arrow even with no space in front of it.
  EXPECT_EQ(token_names("Data Store->Web"),
            (V{"NAME_WITH_SPACES:Data Store", "ARROW:->", "NAME_WITH_SPACES:Web"}));
  // These keywords match without regard to where the word ends: notebook is read as note and book,
  // buyer as buy and er. The title keyword below differs, as titles stays one name.
  EXPECT_EQ(token_names("notebook\nbuyer"), (V{"KW_NOTE:note", "NAME_WITH_SPACES:book", "NEWLINE:\n",
                                               "STRATEGY:buy", "NAME_WITH_SPACES:er"}));
  // "+<>" alone is a port, while "+'x<y'>" with its quoted label is one arrow token, whatever
  // characters the quotes hold.
  EXPECT_EQ(token_names("A +<> B +'x<y'> C -.-> D --> E"),
            (V{"NAME_WITH_SPACES:A", "LINK_PORT:+<>", "NAME_WITH_SPACES:B", "LINK_ARROW:+'x<y'>",
               "NAME_WITH_SPACES:C", "LINK_ARROW:-.->", "NAME_WITH_SPACES:D", "LINK_ARROW:-->",
               "NAME_WITH_SPACES:E"}));
  EXPECT_EQ(token_names("title My map\ntitles"),
            (V{"TITLE:title My map", "NEWLINE:\n", "NAME_WITH_SPACES:titles"}));
  // The label token keeps its semicolon; it is removed later, when the statement is built.
  EXPECT_EQ(token_names("A -> B ; uses"),
            (V{"NAME_WITH_SPACES:A", "ARROW:->", "NAME_WITH_SPACES:B", "LINK_LABEL:; uses"}));
}

// The statements keep what was written, before any ranges are checked or names resolved. The first
// one may share the header's line, and blank lines inside a pipeline are allowed.
TEST(WardleyGrammar, Statements) {
  auto s = parse_wardley_statements(
      "wardley-beta anchor User [0.95, 0.6]\nsize [800, 600]\nsize [900, 700]\n"
      "evolution Genesis @ 0.2 -> Custom @ 0.4 / Emerging -> Product\n"
      "component A [0.4, 0.5] label [-5, 10] (build) inertia\ncomponent B [0.4, 0.5] (inertia)\n"
      "annotations [10, 90]\nannotation 2,[0.1, 20] \"Two\"\nevolve A 0.9\n"
      "pipeline A {\n\n  component M [0.3]\n  component N [0.6] label [1, 2]\n}\n"
      "A -> B ; uses\n\"Q\" B\n");
  ASSERT_TRUE(s) << s.error().message;
  // The last size statement wins.
  EXPECT_EQ(s->size, (std::pair<double, double>{900, 700}));
  ASSERT_TRUE(s->evolution);
  ASSERT_EQ(s->evolution->size(), 3u);
  // A stage written as "Custom / Emerging" holds two names but remains one stage with one
  // position.
  EXPECT_EQ((*s->evolution)[1].second_name, "Emerging");
  EXPECT_DOUBLE_EQ((*s->evolution)[1].position, 0.4);
  // The final stage has no @ part, which is recorded as such and not as position 0.
  EXPECT_FALSE((*s->evolution)[2].has_position);
  // The two members of the pipeline are kept with it and don't count as components here.
  ASSERT_EQ(s->components.size(), 2u);
  EXPECT_EQ(s->components[0].strategy, "build");
  EXPECT_TRUE(s->components[0].inertia);
  // The sign of the -5 offset is noted in a flag of its own.
  EXPECT_TRUE(s->components[0].label->minus_x);
  // Inertia may be written as a bare word or in parentheses, and sets the same flag either way.
  EXPECT_TRUE(s->components[1].inertia);
  EXPECT_EQ(s->pipelines[0].members.size(), 2u);
  ASSERT_EQ(s->links.size(), 2u);
  EXPECT_EQ(s->links[0].label, "uses");
  // Quoted names lose their quotes. The line "Q" B has no arrow between the names and still makes
  // a link, with its arrow left unset.
  EXPECT_EQ(s->links[1].from, "Q");
  EXPECT_FALSE(s->links[1].arrow);
  auto empty = parse_wardley_statements("wardley-beta\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->components.empty());
}

// Checks which token the parser names as missing and what it found instead, quoted from the
// source.
TEST(WardleyGrammar, Errors) {
  struct Case {
    const char* src;
    const char* message;
  };
  // Coordinates of a component need a decimal point, so 50 is refused where 50.0 would be a number
  // token; size takes whole numbers only and refuses 800.5. A line break that was found is printed
  // as it is, inside the backquotes. The header keyword is matched with its letter case.
  const Case cases[] = {
      {"wardley-beta\ncomponent A [50, 30]\n", "Expecting token of type 'WARDLEY_NUMBER' but found `50`."},
      {"wardley-beta\nsize [800.5, 600]\n", "Expecting token of type 'INT' but found `800.5`."},
      {"wardley-beta\ncomponent A [0.4, 0.5] (inertia) (build)\n",
       "Expecting a line break or the end of input but found `(`."},
      {"wardley-beta\ncomponent A [0.4, 0.5] (7)\n", "Expecting token of type 'KW_INERTIA' but found `7`."},
      {"wardley-beta\nevolution Genesis\n", "Expecting token of type 'ARROW' but found `\n`."},
      {"wardley-beta\nevolve A 1\n", "Expecting token of type 'WARDLEY_NUMBER' but found `1`."},
      {"wardley-beta\nA -> B;\n", "Lexical error on line 2. Unrecognized text."},
      {"wardley-beta\npipeline P {\n}\n", "Expecting token of type 'KW_COMPONENT' but found `}`."},
      {"wardley-beta\nA ->\n", "Expecting a name but found `\n`."},
      {"wardley-beta\n[\n", "Expecting a statement but found `[`."},
      {"wardley-beta\ncomponent A [0.4, 0.5\n", "Expecting token of type ']' but found `\n`."},
      {"WARDLEY-BETA\n", "Expecting token of type 'KW_WARDLEY' but found `WARDLEY-BETA`."},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    // Compares only the beginning, as the message may go on after the found token.
    EXPECT_TRUE(expectation(r.error().message).starts_with(c.message)) << r.error().message;
    EXPECT_EQ(r.error().code, 2);
    EXPECT_EQ(r.error().kind, "wardley");
  }
}

TEST(WardleyModel, RangesAndMessages) {
  struct Case {
    const char* body;
    const char* message;
  };
  // When both coordinates are out of range, evolution is the one reported, as the second case
  // shows with 250. The received value is printed without a trailing .0. Annotations take whole
  // numbers such as 120, so there the range check is what rejects them and not the grammar.
  const Case cases[] = {
      {"component A [150.0, 0.5]",
       "Component \"A\" visibility must be between 0-1 (decimal) or 0-100 (percentage). Received: 150"},
      {"component A [150.0, 250.0]",
       "Component \"A\" evolution must be between 0-1 (decimal) or 0-100 (percentage). Received: 250"},
      {"pipeline P {\n component M [0.5]\n}",
       "Pipeline \"P\" must reference an existing component with coordinates."},
      {"annotation 2,[0.1, 120] \"x\"",
       "Annotation 2 evolution must be between 0-1 (decimal) or 0-100 (percentage). Received: 120"},
      {"anchor U [0.5, 0.5]\nevolve U 200.0",
       "Evolve target for \"U\" must be between 0-1 (decimal) or 0-100 (percentage). Received: 200"},
      {"deaccelerator D [0.5, 101.0]",
       "Deaccelerator \"D\" evolution must be between 0-1 (decimal) or 0-100 (percentage). Received: 101"},
  };
  for (const Case& c : cases) {
    auto r = compile(std::string("wardley-beta\n") + c.body + "\n");
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().code, 1);
    EXPECT_EQ(r.error().line, 0u);
  }
  // Only the first annotations statement is checked.
  EXPECT_TRUE(compile("wardley-beta\nannotations [0.1, 0.9]\nannotations [500, 900]\n"));
}

// One source that declares A three times, uses pipeline members in links before the pipeline
// appears, and tries every arrow form.
TEST(WardleyModel, MergesPipelinesAndLinks) {
  auto m = parse_wardley(
      "wardley-beta\ncomponent A [1.0, 0.5] label [3, 4]\nlink1 -> P_M\nM -> X\nevolve A 0.7\nevolve A 0.8\n"
      "evolve Nobody 0.5\nanchor A [0.9, 0.2]\ncomponent A [0.6, 0.3] (buy)\ncomponent X [0.5, 1.5]\n"
      "component P [0.4, 0.4]\npipeline P {\n component M [0.2]\n}\n"
      "A +'feeds'<> X\nA -.-> X\nA -> X +>\nA +< -> X +>\n",
      std::nullopt);
  ASSERT_TRUE(m) << m.error().message;
  // The anchor comes first; the later component declarations replace its values.
  ASSERT_GE(m->components.size(), 4u);
  const WardleyComponent& a = m->components[0];
  EXPECT_EQ(a.id, "A");
  EXPECT_EQ(a.kind, "component");
  // Values are stored as percentages, so the last declaration's [0.6, 0.3] becomes 60 and 30.
  EXPECT_DOUBLE_EQ(a.visibility, 60);
  EXPECT_DOUBLE_EQ(a.evolution, 30);
  EXPECT_EQ(a.decorator, "buy");
  // The last declaration gives no label offset, so the one from the first declaration stays.
  EXPECT_EQ(a.label_dx, 3);
  // 1.5 is above 1 and is therefore taken as a percentage already; it stays 1.5 and doesn't become
  // 150.
  EXPECT_DOUBLE_EQ(m->components[1].evolution, 1.5);
  const WardleyComponent& member = m->components.back();
  // A member's id joins the pipeline's name and its own, while its label stays short. It gives no
  // visibility and takes that of P, 0.4, stored as 40.
  EXPECT_EQ(member.id, "P_M");
  EXPECT_EQ(member.label, "M");
  EXPECT_TRUE(member.in_pipeline);
  EXPECT_DOUBLE_EQ(member.visibility, 40);
  // The two evolve lines for A leave one trend with the later target, and the line for the
  // undeclared Nobody is dropped without an error.
  ASSERT_EQ(m->trends.size(), 1u);
  EXPECT_DOUBLE_EQ(m->trends[0].evolution, 80);
  ASSERT_EQ(m->links.size(), 6u);
  EXPECT_EQ(m->links[0].to, "P_M");
  EXPECT_EQ(m->links[1].from, "P_M");  // resolved through the labels
  EXPECT_EQ(m->links[2].label, "feeds");
  // Where the arrow heads go is decided by the port signs: "<>" puts one at both ends.
  EXPECT_EQ(m->links[2].arrow, ArrowEnds::Both);
  EXPECT_TRUE(m->links[3].dashed);
  // The dashed arrow alone gives a dashed line without heads.
  EXPECT_EQ(m->links[3].arrow, ArrowEnds::None);
  EXPECT_EQ(m->links[4].arrow, ArrowEnds::Target);
  // With "+<" at the source and "+>" at the target, the source's sign decides.
  EXPECT_EQ(m->links[5].arrow, ArrowEnds::Source);
}

// The default canvas leaves a plot of 804 by 504. Without stage positions the dividers sit at its
// quarters: 804 / 4 = 201, then 402 and 603.
TEST(WardleyRender, CanvasDefaults) {
  auto r = compile("wardley-beta\n");
  ASSERT_TRUE(r);
  for (const char* line : {"d=\"M201,0V504\"", "d=\"M402,0V504\"", "d=\"M603,0V504\"", "d=\"M0,0V504H804\""})
    EXPECT_NE(r->svg.find(line), std::string::npos) << line;
  EXPECT_EQ(r->svg.find("orvane-title"), std::string::npos);
  EXPECT_EQ(r->svg.find("orvane-wardley-grid"), std::string::npos);
  auto grid =
      compile("---\nconfig:\n  wardley-beta:\n    showGrid: true\n---\nwardley-beta\nsize [100, 300]\n");
  ASSERT_TRUE(grid);
  EXPECT_EQ(count_of(grid->svg, "orvane-wardley-grid"), 3u);
  // The height 300 leaves 300 - 96 = 204 for the plot, and the raised width leaves 200 - 96 = 104.
  EXPECT_NE(grid->svg.find("d=\"M0,0V204H104\""), std::string::npos);  // width raised to 200
  auto titled = compile("wardley-beta\ntitle Map\n");
  ASSERT_TRUE(titled);
  // A title adds a strip of 36 to the height and changes nothing else checked here.
  EXPECT_EQ(titled->height, r->height + 36);
  // Boundaries for only some stages are ignored; 1.5 counts as 1.
  auto partial = compile("wardley-beta\nevolution A @ 0.1 -> B @ 0.2 -> C -> D\n");
  ASSERT_TRUE(partial);
  EXPECT_NE(partial->svg.find("d=\"M201,0V504\""), std::string::npos);
  auto stages = compile("wardley-beta\nevolution A @ 0.5 -> B @ 1.5 -> C @ 1.0\n");
  ASSERT_TRUE(stages);
  // With B's boundary held to 1, its divider falls on the right edge of the plot, at 804.
  EXPECT_NE(stages->svg.find("d=\"M804,0V504\""), std::string::npos);
}

TEST(WardleyRender, ComponentsPipelinesAndLinks) {
  // Plot 804 × 504: evolution e lies at x = 8.04 e.
  auto r = compile(
      "wardley-beta\ncomponent P [0.5, 0.5]\npipeline P {\n component A [0.1243781]\n component B "
      "[0.3731343]\n}\n"
      "component S [0.9, 0.9] (market)\nanchor U [0.95, 0.1]\nP_A -> P\nP -> P_A\n");
  ASSERT_TRUE(r) << r.error().message;
  // The box reaches 15 beyond the outer members and 12 above and below their line: 100 - 15 = 85,
  // 200 + 30 = 230 and 252 - 12 = 240.
  EXPECT_NE(r->svg.find("x=\"85\" y=\"240\" width=\"230\" height=\"24\""), std::string::npos) << r->svg;
  EXPECT_NE(r->svg.find("d=\"M100,252H300\""), std::string::npos);
  // The parent's square moves to the middle of its members: its centre is 200, so it starts at
  // 195, although P's own evolution of 0.5 would put it at 402.
  EXPECT_NE(r->svg.find("x=\"195\" y=\"233.33\" width=\"10\" height=\"10\""), std::string::npos);
  EXPECT_EQ(count_of(r->svg, "r=\"4.2\""), 3u);
  EXPECT_NE(r->svg.find("class=\"orvane-wardley-market\""), std::string::npos);
  // Only the link from the parent to its member is drawn.
  EXPECT_EQ(count_of(r->svg, "<g class=\"orvane-edge\""), 1u);
  EXPECT_NE(r->svg.find("data-id=\"P-P_A\""), std::string::npos);
  // The text follows the opening group tag directly, which shows that an anchor is drawn without a
  // marker before its name.
  EXPECT_NE(r->svg.find("orvane-wardley-node orvane-wardley-anchor\" data-id=\"U\"><text"),
            std::string::npos);
}

TEST(WardleyRender, LinkLabelsAndSides) {
  // A level link marks no side: the label of A stays at its upper right and
  // the link label sits 5 + h/2 above the midpoint of the centres.
  auto level = compile("wardley-beta\ncomponent A [0.5, 0.25]\ncomponent B [0.5, 0.75]\nA -> B ; uses\n");
  ASSERT_TRUE(level);
  // A is centred at 201, 252, so its label starts 8 to the right and 8 above: 209, 244.
  EXPECT_NE(level->svg.find("<tspan x=\"209\" y=\"244\">A</tspan>"), std::string::npos) << level->svg;
  EXPECT_NE(level->svg.find("y=\"242.2\" text-anchor=\"middle\">uses</text>"), std::string::npos);
  // A link leaving up to the right pushes the label to the lower right.
  auto up = compile("wardley-beta\ncomponent A [0.5, 0.25]\ncomponent B [0.9, 0.75]\nA -> B\n");
  ASSERT_TRUE(up);
  // B at visibility 0.9 lies higher than A, so the link takes the upper right. The label keeps its
  // x of 209 and its baseline drops from 244 to 269.75, below the centre at 252.
  EXPECT_NE(up->svg.find("<tspan x=\"209\" y=\"269.75\">A</tspan>"), std::string::npos) << up->svg;
}

// The annotations are declared as 3, 1, 2 on purpose: the list must be sorted by number, and
// number 2, whose text is empty, must be missing from it.
TEST(WardleyRender, AnnotationsNotesAccelerators) {
  auto r = compile(
      "wardley-beta\nannotation 3,[0.5, 0.5] \"three\"\nannotation 1,[0.5, 0.6] \"one\"\n"
      "annotation 2,[0.5, 0.7] \"\"\ndeaccelerator D [0.5, 0.5]\nnote \"Note text\" [0.2, 0.2]\n");
  ASSERT_TRUE(r);
  const std::size_t one = r->svg.find(">1. one<"), three = r->svg.find(">3. three<");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(one, three);
  EXPECT_EQ(r->svg.find("2. "), std::string::npos);
  // All three get a marker on the map, even the one without text.
  EXPECT_EQ(count_of(r->svg, "r=\"10\""), 3u);
  // The arrow's tip is at 402, 252, the centre of the plot that [0.5, 0.5] stands for; it points
  // left, with its body reaching 60 to the right.
  EXPECT_NE(r->svg.find("d=\"M462,237H422V229L402,252L422,275V267H462Z\""), std::string::npos);
  EXPECT_NE(r->svg.find("Note text"), std::string::npos);
  // When no annotation has a text, the list isn't drawn at all.
  auto only_markers = compile("wardley-beta\nannotation 1,[0.5, 0.5] \"\"\n");
  ASSERT_TRUE(only_markers);
  EXPECT_EQ(only_markers->svg.find("orvane-wardley-annotations"), std::string::npos);
}

TEST(WardleyRender, LabelsKeepClearOfAnnotationMarkers) {
  // Markers just up-right of their components, where labels go first.
  auto r = compile(
      "wardley-beta\ncomponent Cup of Tea [0.79, 0.61]\ncomponent Hot Water [0.52, 0.80]\n"
      "Cup of Tea -> Hot Water\nannotation 1,[0.80, 0.63] \"speed\"\nannotation 2,[0.53, 0.83] "
      "\"quality\"\n");
  ASSERT_TRUE(r);
  // The raw strings need the re delimiter because the pattern itself contains a closing bracket
  // followed by a quote, which would end a plain raw string.
  const std::regex marker(
      R"re(orvane-wardley-annotation" data-id="[^"]*"><circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="([-0-9.]+)")re");
  const std::regex label(
      R"re(<text class="orvane-label" font-size="13" xml:space="preserve"><tspan x="([-0-9.]+)" y="([-0-9.]+)">([^<]*)<)re");
  std::vector<std::array<double, 3>> markers;
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), marker); it != std::sregex_iterator();
       ++it)
    markers.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  // Both markers must be found before the overlap check can mean anything.
  ASSERT_EQ(markers.size(), 2u);
  int labels = 0;
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), label); it != std::sregex_iterator();
       ++it) {
    ++labels;
    // One line at 13 px, 0.6 em per character, from 13 above the baseline.
    const double x0 = std::stod((*it)[1]), y1 = std::stod((*it)[2]) + 4, y0 = y1 - 17;
    // Estimates the width from the number of characters: "Cup of Tea" has 10, so it takes 0.6 * 13
    // * 10 = 78 px.
    const double x1 = x0 + 0.6 * 13 * static_cast<double>((*it)[3].length());
    for (const auto& [cx, cy, R] : markers)
      EXPECT_FALSE(x0 < cx + R && cx - R < x1 && y0 < cy + R && cy - R < y1)
          << (*it)[3] << " lies under the marker at " << cx << "," << cy;
  }
  EXPECT_EQ(labels, 2);
}

// A maxWidth of 0 means no limit, and one wider than the drawing has no effect; in both cases the
// SVG must be identical to the unlimited one, byte for byte.
TEST(WardleyRender, NarrowPasses) {
  const std::string src = chart_data_file("wardley", "tea-shop.txt");
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  EXPECT_EQ(compile(src, R"({"maxWidth": 0})")->svg, wide->svg);
  EXPECT_EQ(compile(src, R"({"maxWidth": 5000})")->svg, wide->svg);
  auto narrow = compile(src, R"({"maxWidth": 500})");
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->width, wide->width);
  // The result may end slightly above the requested 500, but by no more than 20.
  EXPECT_LE(narrow->width, 520);
  // A tiny plot keeps the narrow drawing even when it is still too wide.
  auto tiny = compile("wardley-beta\nsize [200, 200]\ncomponent A Very Long Component Name [0.5, 0.5]\n",
                      R"({"maxWidth": 50})");
  ASSERT_TRUE(tiny);
  EXPECT_GT(tiny->width, 50);
}

// The narrowing passes replayed with the renderer: each shrinks the plot by
// the excess, never below min(W, 160), and five passes are the most.
TEST(WardleyRender, NarrowingReplay) {
  const std::string src = chart_data_file("wardley", "tea-shop.txt");
  auto map = parse_wardley(src + "\n", std::nullopt);
  ASSERT_TRUE(map);
  const util::ConfigValue config;
  int most = 0;
  for (double max_width : {780.0, 600.0, 300.0}) {
    DiagramOptions options;
    options.max_width = max_width;
    // The starting width, 900 unless the config sets another.
    const double W = wardley_dimension(config, false, "width", 0, 900);
    // The first pass is the wide drawing; when it fits, nothing more is done.
    WardleyRender d = render_wardley(*map, config, options, false, W, W);
    int passes = 1;
    if (d.width > max_width) {
      // The second pass switches to the narrow drawing but still uses the full width, because that
      // change alone may save enough.
      d = render_wardley(*map, config, options, true, W, W);
      ++passes;
      double w = W;
      while (passes < 5 && w > 160 && d.width > max_width) {
        // Takes off exactly the excess: with w at 900, a limit of 600 and a drawing 700 wide, the
        // next width is 800. Parts that don't shrink with the plot can leave it too wide again, so
        // the loop draws and measures once more.
        w = std::max(160.0, w - (d.width - max_width));
        d = render_wardley(*map, config, options, true, w, W);
        ++passes;
      }
    }
    EXPECT_LE(passes, 5);
    most = std::max(most, passes);
    // The cast to int writes the limit as 780; to_string on a double would add six decimals.
    auto r = compile(src, "{\"maxWidth\": " + std::to_string(static_cast<int>(max_width)) + "}");
    ASSERT_TRUE(r);
    // Equal size and body show that compile went through the same passes as the loop above, so a
    // change to the pass rule has to be made in both.
    EXPECT_EQ(r->width, d.width) << max_width;
    EXPECT_EQ(r->height, d.height) << max_width;
    // The document options differ (the compile entry sets them); the bodies match.
    EXPECT_EQ(r->svg.substr(r->svg.find("<g transform=")), d.svg.substr(d.svg.find("<g transform=")));
  }
  EXPECT_GE(most, 3);  // at least one width needs the shrinking passes
}

TEST(WardleyRender, TeaShop) {
  const std::string src = chart_data_file("wardley", "tea-shop.txt");
  // Makes a test file that can't be read, or has no content, fail here and not later as a puzzling
  // parse error.
  ASSERT_FALSE(src.empty());
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  // The note is broken into lines, so only its opening words are looked for. The two names of a
  // stage must be drawn together as "Custom / Emerging", and the list entry must carry its number.
  for (const char* label : {"Tea Shop", "Business", "Cup of Tea", "Hot Water", "Electric Kettle",
                            "Gas Kettle", "heats", "draws", "Custom / Emerging", "Standardising power allows",
                            "Open Supply", "Legacy Kit", "1. Standardising power", "Evolution", "Visibility"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-wardley-trend\""), 2u);
  EXPECT_EQ(count_of(r->svg, "orvane-wardley-dashed"), 1u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-wardley-inertia\""), 1u);
  EXPECT_EQ(count_of(r->svg, "<g class=\"orvane-wardley-pipeline\""), 1u);
  // The reported width is a whole number: rounding it up must not change it.
  EXPECT_EQ(r->width, std::ceil(r->width));
}

}  // namespace
}  // namespace orvane::diagrams::wardley
