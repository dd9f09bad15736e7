/*
 * Checks the cynefin diagram from source text to finished SVG. The grammar tests call the parser
 * directly and look at the resulting model or the end of the error message, while the render tests
 * go through the whole compile step and search the SVG with substring counts and regular
 * expressions. The empty diagram gives the base size of 656 by 456, against which the later tests
 * judge whether a long title or many items enlarge the canvas. The patterns rely on class names
 * and attribute order, so a change to the SVG writer can break them without changing the picture.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/cynefin/cynefin.h"

namespace orvane::diagrams::cynefin {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// A failed parse is recorded with its source and message, and an empty diagram is returned so that
// the error is never dereferenced. `front` stands for a title supplied from outside the diagram
// body.
CynefinDiagram parsed(const std::string& src, std::optional<std::string> front = std::nullopt) {
  auto d = parse_cynefin(src, front);
  EXPECT_TRUE(d) << src << ": " << (d ? "" : d.error().message);
  return d ? *d : CynefinDiagram{};
}

TEST(CynefinGrammar, Statements) {
  EXPECT_TRUE(parsed("cynefin-beta\n").domains.empty());
  EXPECT_EQ(parsed("cynefin-beta complex\n").domains.size(), 1u);
  // Items may stand on the domain's own line or on later lines, with blank lines between them; the
  // next domain name ends the list.
  const auto same_line = parsed("cynefin-beta\ncomplex \"a\" \"b\"\n");
  const auto next_lines = parsed("cynefin-beta\ncomplex\n  \"a\"\n\n  \"b\"\nclear\n");
  ASSERT_EQ(same_line.domains.size(), 1u);
  EXPECT_EQ(same_line.domains[0].items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(next_lines.domains[0].items, same_line.domains[0].items);

  // A repeated domain keeps its first position but its items are replaced, not appended: "clear"
  // stays at index 0 and holds z and w, without x.
  const auto merged = parsed("cynefin-beta\nclear \"x\"\ncomplex \"y\"\nclear \"z\" \"w\"\n");
  ASSERT_EQ(merged.domains.size(), 2u);
  EXPECT_EQ(merged.domains[0].name, "clear");
  EXPECT_EQ(merged.domains[0].items, (std::vector<std::string>{"z", "w"}));

  const auto tr =
      parsed("cynefin-beta\ncomplex --> complex\ncomplex --> clear : \"\"\nchaotic --> confusion : \"go\"\n");
  // Three transitions are written and two remain: the one from complex to itself is dropped, so
  // index 0 is complex to clear, whose empty label counts as none.
  ASSERT_EQ(tr.transitions.size(), 2u);
  EXPECT_FALSE(tr.transitions[0].label);
  EXPECT_EQ(tr.transitions[1].to, "confusion");
  EXPECT_EQ(tr.transitions[1].label, "go");

  const auto texts = parsed(
      "cynefin-beta\ntitle\naccTitle:   Map\naccDescr {\n   one\n\n   two\n}\nclear \"multi\nline "
      "\\\"q\\\"\"\n",
      std::string("Front"));
  EXPECT_EQ(texts.title, "Front");  // an empty title statement falls back
  EXPECT_EQ(texts.acc_title, "Map");
  // The braced description loses its indentation and its blank line, whereas a quoted item keeps
  // its line break and turns \" into a plain quote.
  EXPECT_EQ(texts.acc_descr, "one\ntwo");
  EXPECT_EQ(texts.domains[0].items, (std::vector<std::string>{"multi\nline \"q\""}));
  // A title statement with text takes precedence over the title from outside.
  EXPECT_EQ(parsed("cynefin-beta\ntitle Mine\n", std::string("Front")).title, "Mine");
}

TEST(CynefinGrammar, Errors) {
  struct Case {
    const char* src;
    // Only the end of the message is compared, so whatever the parser puts before the expectation
    // is left open.
    const char* tail;
  };
  const Case cases[] = {
      {"cynefin-beta\ncomplex --> clear : clear\n", "Expecting token of type 'STRING' but found `clear`."},
      {"cynefin-beta\ncomplex --> clear complex\n",
       "Expecting a line break or the end of input but found `complex`."},
      {"cynefin-beta\ncomplex --> \"x\"\n", "Expecting token of type 'DOMAIN_NAME' but found `\"x\"`."},
      {"cynefin-beta\n\"x\"\n",
       "Expecting a domain, a transition, a title, or a line break but found `\"x\"`."},
      {"cynefin-beta\ncomplex -->", "Expecting token of type 'DOMAIN_NAME' but found end of input."},
  };
  for (const Case& c : cases) {
    auto r = parse_cynefin(c.src, std::nullopt);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().code, kErrorParse);
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  // Blank lines before the header are passed over, so the error names `clear` and not a line
  // break.
  auto header = parse_cynefin("\n\nclear\n", std::nullopt);
  ASSERT_FALSE(header);
  EXPECT_TRUE(header.error().message.ends_with("Expecting 'cynefin-beta' but found `clear`."));
  // No boundary after a domain name: the rest of the word is no token.
  auto lexical = compile("cynefin-beta\ncomplexity\n");
  ASSERT_FALSE(lexical);
  EXPECT_TRUE(lexical.error().message.starts_with("Lexical error on line 2.")) << lexical.error().message;
}

// Returns the path data of the named region, or an empty string when no region matches, which
// makes the caller's check for a closing Z fail as well. The pattern needs the class, data-id and
// d attributes to follow each other in this order.
std::string region_path(const std::string& svg, const std::string& name) {
  const std::regex re("orvane-cynefin-region\" data-id=\"" + name + "\" d=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(svg, m, re) ? m[1].str() : std::string();
}

TEST(CynefinRender, EmptyFrame) {
  auto r = compile("cynefin-beta\n");
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  EXPECT_EQ(r->width, 656);
  EXPECT_EQ(r->height, 456);
  // The closing quote in the pattern ends the class attribute, so longer class names that begin
  // the same way are not counted.
  EXPECT_EQ(count_of(r->svg, "orvane-cynefin-region\""), 5u);
  EXPECT_EQ(count_of(r->svg, "orvane-cynefin-domain\""), 5u);
  EXPECT_EQ(count_of(r->svg, "orvane-edges"), 0u);
  for (const char* t : {"Complex", "Complicated", "Chaotic", "Clear", "Confusion", "Disorder",
                        "Probe \u2192 Sense \u2192 Respond", "Best Practices"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
  // The outlines of the four outer regions must be closed paths. Confusion is counted among the
  // five regions above but not checked here.
  for (const char* region : {"complex", "complicated", "chaotic", "clear"})
    EXPECT_TRUE(region_path(r->svg, region).ends_with("Z")) << region;

  auto bare = compile("---\nconfig:\n  cynefin:\n    showDomainDescriptions: false\n---\ncynefin-beta\n");
  ASSERT_TRUE(bare);
  // Switching the descriptions off must remove all nine subtitles that the default drawing has.
  EXPECT_EQ(count_of(bare->svg, "orvane-cynefin-subtitle"), 0u);
  EXPECT_EQ(count_of(r->svg, "orvane-cynefin-subtitle"), 9u);
}

TEST(CynefinRender, SeededBoundaries) {
  // Cuts out the SVG from the boundary group up to the cliff, so that the comparisons below see
  // the wavy lines and not the rest of the drawing. The second search starts at the front of the
  // text again, hence the subtraction to get a length.
  auto boundaries = [](const std::string& config, const std::string& options = "{}") {
    auto r = compile("---\nconfig:\n  cynefin:\n" + config + "---\ncynefin-beta\n", options);
    EXPECT_TRUE(r);
    const std::size_t a = r->svg.find("orvane-cynefin-boundaries");
    return r->svg.substr(a, r->svg.find("orvane-cynefin-cliff") - a);
  };
  EXPECT_EQ(boundaries("    seed: 42\n"), boundaries("    seed: 42\n"));
  EXPECT_NE(boundaries("    seed: 42\n"), boundaries("    seed: 43\n"));
  // With no seed in the configuration, another id prefix is enough to change the boundaries.
  EXPECT_NE(boundaries("    width: 640\n", R"({"idPrefix":"a"})"),
            boundaries("    width: 640\n", R"({"idPrefix":"b"})"));
  // An amplitude of 51 draws the same lines as 8, and -1 the same as no amplitude at all; the
  // width entry is only there to give a configuration without one.
  EXPECT_EQ(boundaries("    boundaryAmplitude: 51\n"), boundaries("    boundaryAmplitude: 8\n"));
  EXPECT_EQ(boundaries("    boundaryAmplitude: -1\n"), boundaries("    width: 640\n"));
  // Amplitude 0: the upper vertical line stays on x = 328.
  const std::string straight = boundaries("    boundaryAmplitude: 0\n");
  // 328 is half of the canvas width of 656. The first control point has the same x as the start
  // point, so the line leaves the top without a sideways swing.
  EXPECT_NE(straight.find("<path d=\"M328,8C328,"), std::string::npos) << straight;
  // The generator: one mulberry32 step, stateless.
  EXPECT_EQ(cynefin_rand(0), cynefin_rand(0));
  // Results lie from 0 inclusive to 1 exclusive.
  EXPECT_GE(cynefin_rand(3437102), 0);
  EXPECT_LT(cynefin_rand(3437102), 1);
  EXPECT_NE(cynefin_rand(1), cynefin_rand(2));
}

TEST(CynefinRender, ItemsTransitionsAndTitle) {
  const char* src =
      "cynefin-beta\n"
      "  title Incident response\n"
      "  complex \"Probe the outage\" \"Try feature flags\"\n"
      "  complicated \"Capacity planning\"\n"
      "  chaotic \"Datacentre fire\"\n"
      "  clear \"Restart the service\" \"Rotate logs #9829;\"\n"
      "  confusion \"Unknown alert\" \"Flaky test\" \"Who owns this?\" \"Old ticket\" \"Noise\"\n"
      "  chaotic --> complex : \"stabilise\"\n"
      "  complex --> complicated : \"understood\"\n"
      "  complicated --> clear : \"codified\"\n"
      "  complex --> clear\n"
      "  clear --> complex\n"
      "  confusion --> clear : \"a label long enough to be pulled back inside the canvas\"\n";
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  // #9829; in the source must come out as a heart. Confusion has five items and shows three, so
  // the overflow label reads 5 - 3 = 2 more.
  for (const char* t : {"Incident response", "Probe the outage", "Capacity planning", "Datacentre fire",
                        "Rotate logs \u2665", "Who owns this?", "+2 more", "stabilise", "codified"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
  // The fourth confusion item is the first one hidden behind the overflow label.
  EXPECT_EQ(text.find("Old ticket"), std::string::npos);
  EXPECT_EQ(count_of(r->svg, "orvane-cynefin-overflow"), 1u);
  // Six transitions give six edge groups: complex to clear and clear to complex stay separate
  // edges although they join the same two domains.
  EXPECT_EQ(count_of(r->svg, "<g class=\"orvane-edge\""), 6u);
  EXPECT_NE(r->svg.find("data-id=\"complex-clear\""), std::string::npos);
  // Every edge label stays inside the canvas.
  const std::regex label(R"re(class="orvane-edge-label" font-size="13"[^>]*x="([-0-9.]+)")re");
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), label); it != std::sregex_iterator();
       ++it) {
    EXPECT_GT(std::stod((*it)[1]), 8);
    EXPECT_LT(std::stod((*it)[1]), r->width - 8);
  }

  // Three items are the most that confusion shows without an overflow label.
  auto three = compile("cynefin-beta\nconfusion \"a\" \"b\" \"c\"\n");
  ASSERT_TRUE(three);
  EXPECT_EQ(count_of(three->svg, "orvane-cynefin-overflow"), 0u);

  // A title wider than the frame widens the canvas instead of being held to 656.
  const std::string wide_title(120, 'W');
  auto wide = compile("cynefin-beta\ntitle " + wide_title + "\n");
  ASSERT_TRUE(wide);
  EXPECT_GT(wide->width, 656);

  // Thirty items in one domain must push the height past the 456 of the empty diagram.
  std::string many = "cynefin-beta\ncomplex";
  for (int i = 0; i < 30; ++i) many += " \"item " + std::to_string(i) + "\"";
  auto tall = compile(many + "\n");
  ASSERT_TRUE(tall);
  EXPECT_GT(tall->height, 456);
}

}  // namespace
}  // namespace orvane::diagrams::cynefin
