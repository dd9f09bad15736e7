// The compile entry: options, limits, character codes and dispatch, with a
// test kind of its own in place of the real "pie" and "flowchart" kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "diagrams/kinds.h"

namespace orvane::diagrams {
namespace {

// Holds what the last compile handed to the kind. svg goes the other way: record returns it as the
// drawing, and the output limit cases rely on its default being 6 characters long.
struct Seen {
  std::string source;
  std::uint64_t max_edges = 0;
  DiagramOptions options;
  std::optional<std::string> title;
  bool images = false, links = false;
  std::string svg = "<svg/>";
};
// Shared by all tests and reset by run, so read it before the next run call.
Seen seen;

// Copies the source into a string of its own, so that it can still be read after the compile has
// returned.
CompileResult record(const CompileContext& ctx, const DiagramOptions& o, const text::UrlPolicy& p) {
  seen.source = std::string(ctx.source);
  seen.max_edges = ctx.max_edges;
  seen.options = o;
  seen.title = ctx.front_matter_title;
  seen.images = p.images;
  seen.links = p.links;
  DiagramOutput out;
  out.svg = seen.svg;
  // The message holds an entity on purpose: DispatchAndResult checks that it comes back decoded.
  out.issues.push_back({"a", "x &amp; y", 1});
  return out;
}

DispatchTable test_table() {
  // Only the compile entries change, so kind detection still works from the default table.
  DispatchTable t = default_dispatch_table();
  for (auto& e : t)
    if (e.kind == "pie" || e.kind == "flowchart" || e.kind == "wardley" || e.kind == "agentflow")
      e.compile = record;
    else if (e.kind == "sequence")
      e.compile = nullptr;  // stands for a kind not built yet
  return t;
}

CompileResult run(std::string_view src, std::string_view opts = "", double now = 0) {
  // Resets first, so a compile that stops before reaching record leaves the defaults here and not
  // the values of an earlier run.
  seen = Seen{};
  return compile_diagram_with(src, opts, now, test_table());
}

TEST(CompileEntry, OptionsText) {
  // Blank text, a lone next-line character, and valid values that are not maps all act as if no
  // options were given.
  for (std::string_view blank : {"", "  \n\t", "\xC2\x85", "[1]", "5"}) {
    ASSERT_TRUE(run("pie", blank).has_value()) << blank;
    EXPECT_FALSE(seen.options.limit.has_value());
    EXPECT_TRUE(seen.images);
  }
  auto bad = run("pie", "{");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "YAML: unexpected end of the stream within a flow collection");
  EXPECT_EQ(bad.error().code, 0);

  // Wrong types are ignored one by one: 0 is no boolean, so links stays on, and lists keep only
  // their strings. A list left with none is still set, but empty. The last duplicate key wins, so
  // maxEdges is "t", no number, and the default of 5000 applies instead of 10. 1e999 overflows to
  // infinity and is dropped.
  ASSERT_TRUE(run("pie", R"({"images":false,"links":0,"imageSchemes":["a",1,"b"],"linkSchemes":[2],)"
                         R"("linkRel":"x","idPrefix":5,"maxEdges":10,"maxEdges":"t","padding":1e999})"));
  EXPECT_FALSE(seen.images);
  EXPECT_TRUE(seen.links);
  EXPECT_EQ(*seen.options.image_schemes, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(seen.options.link_schemes->empty());
  EXPECT_EQ(seen.options.link_rel, "x");
  EXPECT_FALSE(seen.options.id_prefix);
  EXPECT_EQ(seen.max_edges, 5000u);
  EXPECT_FALSE(seen.options.padding);
}

TEST(CompileEntry, EdgeLimitAndNow) {
  struct Case {
    std::string_view opts;
    std::uint64_t edges;
  };
  // Fractions are cut off, negative numbers become 0, and a value too large for 64 bits becomes
  // the largest one, since converting it directly would be undefined in C++.
  const Case cases[] = {{R"({"maxEdges":2.9})", 2},
                        {R"({"maxEdges":-5})", 0},
                        {R"({"maxEdges":1e300})", UINT64_MAX},
                        {"", 5000}};
  for (const auto& c : cases) {
    ASSERT_TRUE(run("pie", c.opts));
    EXPECT_EQ(seen.max_edges, c.edges) << c.opts;
  }
  ASSERT_TRUE(run("pie", "", 1234.5));
  EXPECT_EQ(seen.options.now, 1234.5);
  // A time in the options wins over the argument, and NaN as the argument leaves the time unset.
  ASSERT_TRUE(run("pie", R"({"now": 7})", 1234.5));
  EXPECT_EQ(seen.options.now, 7);
  ASSERT_TRUE(run("pie", "", NAN));
  EXPECT_FALSE(seen.options.now);
}

TEST(CompileEntry, SourceAndOutputLimits) {
  struct Case {
    std::string_view src, opts, message;
  };
  // Length is counted in UTF-16 units. The emoji takes 2, so with "pi" the source has 4: it passes
  // a limit of 4 and fails only at kind detection, while 3 refuses it. Counting bytes would give
  // 6, and code points 3. A source exactly at its limit passes, and a limit given as a string is
  // ignored.
  const Case cases[] = {
      {"pie 567890", R"({"limit":10})", ""},
      {"pie 5678901", R"({"limit":10})", "Diagram source is longer than the limit of 10 characters."},
      {"\xF0\x9F\x98\x80pi", R"({"limit":4})", "No diagram type detected for the given text."},
      {"\xF0\x9F\x98\x80pi", R"({"limit":3})", "Diagram source is longer than the limit of 3 characters."},
      {"", R"({"limit":-1})", "Diagram source is longer than the limit of -1 characters."},
      {"pie", R"({"limit":"1"})", ""},
      {"pie", R"({"outputLimit":5})", "Diagram output is longer than the limit of 5 characters."},
      {"pie", R"({"outputLimit":2.5})", "Diagram output is longer than the limit of 2.5 characters."},
  };
  for (const auto& c : cases) {
    auto r = run(c.src, c.opts);
    if (c.message.empty()) {
      EXPECT_TRUE(r.has_value()) << c.src;
    } else {
      ASSERT_FALSE(r.has_value()) << c.src;
      EXPECT_EQ(r.error().message, c.message);
    }
  }
  auto out = run("pie", R"({"outputLimit":5})");
  // By the time the output is measured the kind is known, so the error carries it.
  EXPECT_EQ(*out.error().kind, "pie");
  EXPECT_EQ(out.error().code, 0);
}

TEST(CompileEntry, ResponsiveFromConfigSection) {
  struct Case {
    std::string_view src, opts;
    bool responsive;
  };
  // Only a real boolean false turns responsive off; the string 'false' does not, and an explicit
  // option beats the configuration. The section name for the wardley kind is "wardley-beta", so a
  // "wardley" section has no effect.
  const Case cases[] = {
      {"---\nconfig:\n  flowchart:\n    useMaxWidth: false\n---\ngraph TD", "", false},
      {"---\nconfig:\n  flowchart:\n    useMaxWidth: false\n---\ngraph TD", R"({"responsive":true})", true},
      {"---\nconfig:\n  flowchart:\n    useMaxWidth: 'false'\n---\ngraph TD", "", true},
      {"%%{init: {\"wardley-beta\": {\"useMaxWidth\": false}}}%%\nwardley-beta", "", false},
      {"%%{init: {\"wardley\": {\"useMaxWidth\": false}}}%%\nwardley-beta", "", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run(c.src, c.opts)) << c.src;
    EXPECT_EQ(seen.options.responsive, c.responsive) << c.src;
  }
}

TEST(CompileEntry, CharacterCodesBecomePlaceholders) {
  struct Case {
    std::string_view src, expected;
  };
  // A named code gets one \xC2\xB0 after the opening bytes and a numeric one gets two. Hex is
  // rewritten as decimal: 0x2192 is 8594. Zero, surrogates and values beyond Unicode become 65533.
  // The literals are split because a hex escape in C++ would swallow the digits that follow it.
  const Case cases[] = {
      {"pie #quot; x", "pie \xEF\xAC\x82\xC2\xB0quot\xC2\xB6\xC3\x9F x\n"},
      {"pie #9829;",
       "pie \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "9829\xC2\xB6\xC3\x9F\n"},
      {"pie #; # x", "pie #; # x\n"},
      {"pie ##a;",
       "pie #\xEF\xAC\x82\xC2\xB0"
       "a\xC2\xB6\xC3\x9F\n"},
      {"pie\nstyle A fill:#f9f;", "pie\nstyle A fill:#f9f\n"},
      {"pie\n", "pie\n\n"},
      // A numeric HTML reference is one character, its "&" included.
      {"pie &#8594; &#x2192; &#X41;",
       "pie \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "8594\xC2\xB6\xC3\x9F \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "8594\xC2\xB6\xC3\x9F \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "65\xC2\xB6\xC3\x9F\n"},
      {"pie &#0; &#xD800; &#99999999999;",
       "pie \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "65533\xC2\xB6\xC3\x9F \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "65533\xC2\xB6\xC3\x9F \xEF\xAC\x82\xC2\xB0\xC2\xB0"
       "65533\xC2\xB6\xC3\x9F\n"},
      // Not numeric: the "&" stays, the code is a placeholder as before.
      {"pie &#quot; &#x; &#12",
       "pie &\xEF\xAC\x82\xC2\xB0quot\xC2\xB6\xC3\x9F &\xEF\xAC\x82\xC2\xB0x\xC2\xB6\xC3\x9F &#12\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run(c.src)) << c.src;
    // The kind receives one added newline even when the source already ends with one, and a style
    // line loses its final semicolon, so "#f9f;" is not taken for a code.
    EXPECT_EQ(seen.source, c.expected) << c.src;
  }
}

TEST(CompileEntry, LongRunsOfCombiningMarksReachTheKindWhole) {
  std::string marks;
  // 200 copies of one combining accent follow a single letter in both the title and the body, and
  // neither may be shortened or altered.
  for (int i = 0; i < 200; ++i) marks += "\xCC\x81";
  ASSERT_TRUE(run("---\ntitle: T" + marks + "\n---\npie x" + marks));
  EXPECT_EQ(seen.source, "pie x" + marks + "\n");
  EXPECT_EQ(seen.title, "T" + marks);
}

TEST(CompileEntry, DispatchAndResult) {
  auto r = run("---\ntitle: T\n---\n%% note\npie");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, "pie");
  EXPECT_EQ(seen.title, "T");
  EXPECT_EQ(seen.source, "pie\n");
  EXPECT_EQ(r->issues[0].second, "x & y");
  // The comment line before "pie" was removed, but this kind receives its "%%" lines unchanged.
  ASSERT_TRUE(run("agentflow-beta\n%% kept\n"));
  EXPECT_EQ(seen.source, "agentflow-beta\n%% kept\n\n");

  // The null entry in the test table leads here: the kind is detected and named in the error, with
  // code 3.
  auto unsupported = run("sequenceDiagram");
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().message, "Diagram type sequence is not supported yet.");
  EXPECT_EQ(unsupported.error().code, 3);
  EXPECT_EQ(*unsupported.error().kind, "sequence");

  // Uses the normal entry point, since detection fails before any kind is called.
  auto none = compile_diagram("hello", "", 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "No diagram type detected for the given text.");
  EXPECT_EQ(none.error().line, 0u);
}

}  // namespace
}  // namespace orvane::diagrams
