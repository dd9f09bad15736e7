// Use-case diagrams end to end: real diagrams compile to well-formed SVG
// with every label and no boxes overlapping; the drawing details that
// are easy to get wrong.
#include <gtest/gtest.h>

#include "../chart_test_util.h"
#include "diagrams/usecase/model.h"
#include "diagrams/usecase/render.h"

namespace orvane::diagrams::usecase {
namespace {

using orvane::testing::count_of;
using orvane::testing::well_formed;

// Parses without an outside title and renders with default config. A parse failure is recorded
// with EXPECT, which doesn't stop the test, so the early return hands back an empty result instead
// of reading a model that isn't there. The conditional in the message keeps m.error() from being
// read on success.
UseCaseRenderResult render_of(const std::string& src, bool top_to_bottom = false) {
  auto m = parse_usecase(src, std::nullopt);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().message);
  if (!m) return {};
  return render_usecase(*m, util::ConfigValue{}, DiagramOptions{}, top_to_bottom);
}

// Box positions are centres, so each edge lies half a width or height away. Every side may stick
// out by 0.5 before the box counts as outside, which absorbs rounding.
bool inside(const UseCaseBox& in, const UseCaseBox& out) {
  return in.x - in.width / 2 >= out.x - out.width / 2 - 0.5 &&
         in.x + in.width / 2 <= out.x + out.width / 2 + 0.5 &&
         in.y - in.height / 2 >= out.y - out.height / 2 - 0.5 &&
         in.y + in.height / 2 <= out.y + out.height / 2 + 0.5;
}

// Compares each pair once. Doubling the centre distance avoids halving both sizes: boxes 40 and 60
// wide touch at 50 apart, and count as overlapping only below 49.75, since 2 * 49.75 = 40 + 60 -
// 0.5. Both axes must overlap. Boundaries are still compared with each other, and nodes with
// nodes.
void expect_apart(const UseCaseRenderResult& r, const std::string& name) {
  for (std::size_t i = 0; i < r.boxes.size(); ++i)
    for (std::size_t j = i + 1; j < r.boxes.size(); ++j) {
      const auto& a = r.boxes[i];
      const auto& b = r.boxes[j];
      if (a.cluster != b.cluster) continue;  // members lie inside their boundary
      const bool overlap = std::abs(a.x - b.x) * 2 < a.width + b.width - 0.5 &&
                           std::abs(a.y - b.y) * 2 < a.height + b.height - 0.5;
      EXPECT_FALSE(overlap) << name << ": " << a.id << " and " << b.id;
    }
}

// The labels are strings that must turn up in the text of the drawing, so they are written as
// drawn and not as typed in the source.
struct Diagram {
  const char* name;
  const char* source;
  std::vector<std::string> labels;
};

// Other tests pick entries by position (1 library, 2 business, 3 notes and json, 4 styles), so add
// new diagrams at the end. The JSON entry expects flattened keys: "nodes" holds nested values and
// gets indexed keys such as nodes[1].name, while the plain list "tags" keeps its bare key.
const Diagram kDiagrams[] = {
    {"shop",
     "usecase-beta\nactor Customer\nactor Admin\nactor Payment@{ icon: card }\n"
     "Customer -- browses --> Browse(Browse catalogue)\nCustomer --> Checkout(Check out)\n"
     "Checkout --> Payment\nAdmin --> Stock[Manage stock]\nAdmin --> Browse\n",
     {"Customer", "Admin", "Payment", "browses", "Browse catalogue", "Check out", "Manage stock"}},
    {"library",
     "usecase-beta\ndirection TB\nactor Member\nactor Librarian\nsystemBoundary lib[City Library]\n"
     "  Borrow(Borrow book)\n  Check(Check membership)\n  Fine(Pay fine)\nend\n"
     "Member --> Borrow\nBorrow ..> :include Check\nFine ..> :extend Borrow\nLibrarian --> Check\n",
     {"Member", "Librarian", "City Library", "Borrow book", "Check membership", "Pay fine",
      "\u00ABinclude\u00BB", "\u00ABextend\u00BB"}},
    {"business",
     "usecase-beta\nactor Clerk@{ business: true }\nsystemBoundary bank[Bank]@{ type: package }\n"
     "  Open(Open account)@{ business: true }\nend\nClerk --> Open\nactor Manager\n"
     "Manager --|> Clerk\n",
     {"Clerk", "Open account", "Bank", "Manager"}},
    {"notes and json",
     "usecase-beta\ndirection LR\nactor Ops\nOps --> Deploy\nnote for Deploy \"Runs nightly\"\n"
     "json config @ {\"region\": \"eu\", \"nodes\": [[1, 2], {\"name\": \"a\"}], \"tags\": [\"x\", \"y\"]}\n"
     "config --> Deploy\n",
     {"Ops", "Deploy", "Runs nightly", "config", "region", "eu", "nodes[0]", "nodes[1].name", "tags", "x",
      "y"}},
    {"styles",
     "usecase-beta\nactor User\nUser --> Login\nUser --> Logout\nclassDef hot fill:#fdd,stroke:#a00\n"
     "class Login hot\nstyle Logout stroke-width:3px\nLogin --> Login\n",
     {"User", "Login", "Logout"}},
};

// The direction flag is varied on top of any direction statement in the source, so the library
// diagram, which asks for TB itself, is drawn under both flag values too.
TEST(UseCaseRender, RealDiagramsInBothDirections) {
  for (const auto& d : kDiagrams)
    for (bool tb : {false, true}) {
      const auto r = render_of(d.source, tb);
      std::string text;
      // Also fills text with the document's character data, which the label search below needs;
      // hence ASSERT, which ends the test at the first malformed drawing.
      ASSERT_TRUE(well_formed(r.svg, &text)) << d.name;
      for (const auto& l : d.labels) EXPECT_NE(text.find(l), std::string::npos) << d.name << ": " << l;
      expect_apart(r, d.name);
      for (const auto& b : r.boxes) {
        // Boundaries are left out of this check; the nodes must lie between 0 and the reported
        // width.
        if (b.cluster) continue;
        EXPECT_GE(b.x - b.width / 2, 0) << d.name << " " << b.id;
        EXPECT_LE(b.x + b.width / 2, r.width) << d.name << " " << b.id;
      }
    }
}

// Finds the boundary box by its id, then holds each of its three members against it. The pointer
// refers into r.boxes, so r has to stay alive and unchanged while it is used.
TEST(UseCaseRender, MembersInsideTheirBoundary) {
  const auto r = render_of(kDiagrams[1].source);
  const UseCaseBox* lib = nullptr;
  for (const auto& b : r.boxes)
    if (b.id == "lib") lib = &b;
  ASSERT_NE(lib, nullptr);
  for (const auto& b : r.boxes)
    if (b.id == "Borrow" || b.id == "Check" || b.id == "Fine") {
      EXPECT_TRUE(inside(b, *lib)) << b.id;
    }
}

// Checks exact attribute strings, so a change in attribute order or spacing in the renderer shows
// up here even if the picture looks the same.
TEST(UseCaseRender, RelationshipDrawing) {
  const auto lib = render_of(kDiagrams[1].source).svg;
  // One dashed line for the include relationship and one for the extend relationship; the three
  // plain links must not add to the count.
  EXPECT_EQ(count_of(lib, "stroke-dasharray=\"5 4\""), 2u);
  EXPECT_NE(lib.find("orvane-edge orvane-include"), std::string::npos);
  EXPECT_NE(lib.find("fill=\"var(--_m)\""), std::string::npos);
  const auto biz = render_of(kDiagrams[2].source).svg;
  EXPECT_NE(biz.find("fill=\"var(--_bg)\" stroke=\"var(--_l)\" stroke-linejoin=\"round\"/>"),
            std::string::npos);
  // Clerk and Open are the two elements marked business: true; Manager is not.
  EXPECT_EQ(count_of(biz, "orvane-business"), 2u);
  EXPECT_NE(biz.find("orvane-boundary-tab"), std::string::npos);
  const auto notes = render_of(kDiagrams[3].source).svg;
  // The link from a note to its target takes its id from the note, whose number starts at 0.
  EXPECT_NE(notes.find("orvane-edge orvane-note\" data-id=\"note-0-edge\""), std::string::npos);
  EXPECT_NE(notes.find("stroke-dasharray=\"2 3\""), std::string::npos);
  const auto styles = render_of(kDiagrams[4].source).svg;
  EXPECT_NE(styles.find("usecase-ellipse hot"), std::string::npos);
  EXPECT_NE(styles.find("#fdd"), std::string::npos);
  // Edge ids count from 0 in source order: User to Login is 0, User to Logout is 1, and Login to
  // itself is 2.
  EXPECT_NE(styles.find("data-id=\"edge-2\"><path d=\"M"), std::string::npos);  // the self-loop
  // The name e1 given in the link is what lets the later statement switch on its animation.
  const auto anim = render_of("usecase-beta\nA e1@--> B\ne1@{ animate: true }\n").svg;
  EXPECT_NE(anim.find("orvane-edge orvane-association edge-animation-fast"), std::string::npos);
  EXPECT_NE(anim.find("stroke-dasharray=\"9 5\""), std::string::npos);
}

TEST(UseCaseRender, Sizes) {
  // An actor without label is 40 x 66; its figure sits at translate(0,-3).
  const auto r = render_of("usecase-beta\nactor \"\"\n");
  const auto svg = r.svg;
  EXPECT_NE(svg.find("orvane-actor-figure\" transform=\"translate(0,-3)\""), std::string::npos);
  // Here the title comes through the second parse argument, since the source itself has no title
  // statement.
  const auto title = parse_usecase("usecase-beta\nA\n", std::string("Shop"));
  ASSERT_TRUE(title.has_value());
  const auto t = render_usecase(*title, util::ConfigValue{}, DiagramOptions{}, false);
  EXPECT_NE(t.svg.find("orvane-title"), std::string::npos);
  EXPECT_NE(t.svg.find(">Shop<"), std::string::npos);
}

// The helper turns rows into plain pairs so they can be compared whole, order included. An empty
// object still yields one row, with an empty key. A list of plain values writes its key on the
// first row and leaves it blank on the following ones.
TEST(UseCaseRender, JsonRows) {
  auto rows_of = [](const std::string& json) {
    auto nodes = parse_strict_json(json);
    EXPECT_TRUE(nodes.has_value());
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& r : flatten_json_table(*nodes)) out.emplace_back(r.key, r.value);
    return out;
  };
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rows_of("{}"), (Rows{{"", "{}"}}));
  EXPECT_EQ(rows_of("{\"k\": [1, 2, 3]}"), (Rows{{"k", "1"}, {"", "2"}, {"", "3"}}));
  // One nested element is enough to make the whole list indexed, so the plain 1 becomes k[0] as
  // well.
  EXPECT_EQ(rows_of("{\"k\": [1, {\"x\": 2}]}"), (Rows{{"k[0]", "1"}, {"k[1].x", "2"}}));
  // Nested keys are joined with dots, and the blank-key rule still holds below them: a.c is true,
  // then a blank key with false. An empty list and null each keep a row of their own.
  EXPECT_EQ(rows_of("{\"a\": {\"b\": 1, \"c\": [true, false]}, \"d\": [], \"e\": null}"),
            (Rows{{"a.b", "1"}, {"a.c", "true"}, {"", "false"}, {"d", "[]"}, {"e", "null"}}));
}

// A chain of six nodes is long in one direction. With maxWidth 300 the result must get narrower,
// but with autoDirection off the same limit must leave the width exactly as it was, which ties the
// gain to that option.
TEST(UseCaseRender, CompileAndRetry) {
  const std::string src = "usecase-beta\nA --> B\nB --> C\nC --> D\nD --> E\nE --> F\n";
  auto wide = orvane::testing::compile(src);
  ASSERT_TRUE(wide.has_value()) << wide.error().message;
  auto narrow = orvane::testing::compile(src, "{\"maxWidth\": 300}");
  ASSERT_TRUE(narrow.has_value());
  EXPECT_LT(narrow->width, wide->width);
  auto fixed = orvane::testing::compile(src, "{\"maxWidth\": 300, \"autoDirection\": false}");
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->width, wide->width);
  // An id declared as an actor can't also stand alone as a use case; the compile fails instead of
  // picking one of the two.
  auto bad = orvane::testing::compile("usecase-beta\nactor A\nA\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().message.find("is declared as both actor and usecase"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::usecase
