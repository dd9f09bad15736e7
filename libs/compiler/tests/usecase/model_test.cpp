// The use-case model: declarations, relationships, metadata, notes and
// classes, and the first violated check's message with its positions.
#include <gtest/gtest.h>

#include "diagrams/usecase/model.h"

namespace orvane::diagrams::usecase {
namespace {

UseCaseModel model_of(const std::string& body) {
  auto r = parse_usecase("usecase-beta\n" + body + "\n", std::nullopt);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : UseCaseModel{};
}

// Returns a marker instead of an empty string on success, so a search for an expected message
// fails and prints something readable.
std::string error_of(const std::string& body) {
  auto r = parse_usecase("usecase-beta\n" + body + "\n", std::nullopt);
  return r ? std::string("<no error>") : r.error().message;
}

TEST(UseCaseModel, SpanText) {
  EXPECT_EQ(format_source_span("ab\ncd", 4, 5), "line 2, column 2 [4,5)");
  EXPECT_EQ(format_source_span("a\r\nb", 3, 4), "line 2, column 1 [3,4)");
  // Inside a two-byte character: column 1, the whole source counted.
  EXPECT_EQ(format_source_span("x\xC3\xA9y", 2, 3), "line 1, column 1 [3,2)");
}

TEST(UseCaseModel, EmptyAndImplicitUseCases) {
  auto e = model_of("");
  EXPECT_TRUE(e.actors.empty() && e.use_cases.empty() && e.relationships.empty());
  EXPECT_EQ(e.direction, "LR");
  // Endpoints that are not declared anywhere become use cases, once per id, in order of
  // appearance. Edge ids count from 0 in statement order.
  auto m = model_of("a --> b\nb --> a");
  ASSERT_EQ(m.use_cases.size(), 2u);
  EXPECT_EQ(m.use_cases[0].id, "a");
  EXPECT_EQ(m.use_cases[1].id, "b");
  EXPECT_EQ(m.relationships[0].id, "edge-0");
  EXPECT_EQ(m.relationships[1].id, "edge-1");
}

TEST(UseCaseModel, OrderIsFirstMention) {
  // Y first appears as a bare endpoint and is declared an actor only afterwards. The declaration
  // decides its kind, while the earlier mention puts it ahead of W.
  auto m = model_of("Z --> Y\nactor Y\nX\nactor W");
  ASSERT_EQ(m.actors.size(), 2u);
  EXPECT_EQ(m.actors[0].id, "Y");
  EXPECT_EQ(m.actors[1].id, "W");
  ASSERT_EQ(m.use_cases.size(), 2u);
  EXPECT_EQ(m.use_cases[0].id, "Z");
  EXPECT_EQ(m.use_cases[1].id, "X");
}

TEST(UseCaseModel, MetadataBoundariesNotesAndClasses) {
  // Several statements here touch the same element, to show which repeats merge and which replace.
  // Metadata may come after the element it describes, and A2 is given a class before it is
  // declared.
  auto m = model_of(
      "systemBoundary lib[Library]\n  Borrow\n  Borrow\nend\nlib@{ type: package }\n"
      "actor A@{ type: normal }\nA@{ type: hollow }\nA --> Borrow\nnote for A \"hi\"\nnote for Borrow \"x\"\n"
      "classDef hot fill:#e00\nclassDef hot stroke:#111\nclass A, A2 hot\nclass A hot\nstyle A color:red\n"
      "style A color:red\nactor A2\nA e1@--> A2\ne1@{ animation: fast, animate: false }");
  ASSERT_EQ(m.boundaries.size(), 1u);
  EXPECT_TRUE(m.boundaries[0].package);
  // Borrow is listed twice inside the boundary but becomes a single member.
  EXPECT_EQ(m.boundaries[0].members, std::vector<std::string>{"Borrow"});
  EXPECT_EQ(m.use_cases[0].boundary, "lib");
  EXPECT_EQ(m.actors[0].geometry, 1);  // the later statement wins
  ASSERT_EQ(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[1].id, "note-1");
  ASSERT_EQ(m.class_defs.size(), 1u);
  // A second classDef of the same name replaces the first, so the fill is gone and only the stroke
  // is left.
  EXPECT_EQ(m.class_defs[0].declarations, std::vector<std::string>{"stroke:#111"});
  EXPECT_EQ(m.actors[0].classes, std::vector<std::string>{"hot"});
  // Repeated style statements add up, unlike the repeated class above, which is stored once.
  EXPECT_EQ(m.actors[0].styles.size(), 2u);
  ASSERT_EQ(m.relationships.size(), 2u);
  // Naming an animation turns animation on, even though the same block says animate: false.
  EXPECT_TRUE(m.relationships[1].animate);
  EXPECT_EQ(m.relationships[1].animation, "fast");
}

TEST(UseCaseModel, AccessibilityDescriptionLines) {
  auto m = model_of("accDescr {\na\n  \nb\n}");
  // The blank middle line must not leave a run of spaces in the cleaned description. The text as
  // written is kept in its own field and therefore differs.
  EXPECT_EQ(m.acc_description.find("  "), std::string::npos);
  EXPECT_NE(m.acc_description_source, m.acc_description);
}

TEST(UseCaseModel, Messages) {
  struct Case {
    const char* src;
    const char* message;
  };
  // Spans can be checked by hand: in the first case "A" stands at 13 + 6 = 19 and again at 13 + 8
  // = 21. For a quoted label the span covers the text without its quotes, so the first Pay is
  // [14,17). The wording of a clash between json and actor depends on which is declared first.
  const Case cases[] = {
      {"actor A\nA",
       "ID 'A' is declared as both actor and usecase at line 3, column 1 [21,22); previous "
       "declaration at line 2, column 7 [19,20)"},
      {"actor X\njson X @ {}", "ID 'X' is declared more than once (actor and json)"},
      {"json X @ {}\nactor X", "ID 'X' is declared as both json and actor"},
      {"\"Pay\"\n\"Pay\"",
       "Generated ID 'Pay' collides with another declaration at line 3, column 2 [20,23) "
       "(label \"Pay\"); previous declaration at line 2, column 2 [14,17) (label \"Pay\")"},
      {"actor A@{ type: normal, type: hollow }", "Actor 'A' has conflicting type metadata"},
      {"systemBoundary B[One]\nend\nsystemBoundary B[Two]\nend", "Boundary 'B' has conflicting titles"},
      {"A(x)\nA(y)", "ID 'A' has conflicting labels"},
      {"A(x)\nA[x]", "Use case 'A' has conflicting shapes"},
      {"systemBoundary S\n A\nend\nsystemBoundary T\n A\nend",
       "Element 'A' belongs to more than one system boundary"},
      {"actor A\nA ..> :include B", "include relationship requires use-case endpoints at line 3"},
      {"actor A\nA --|> B", "Generalization requires actor-to-actor or use-case-to-use-case endpoints"},
      {"json J @ {}\nJ --o U",
       "JSON relationship 'J' to 'U' permits only point, reversed-point, or markerless solid "
       "association"},
      {"systemBoundary B\nend\nA --> B", "Relationship target 'B' cannot be boundary"},
      {"Q@{ icon: x }", "Metadata target 'Q' is unresolved (metadata implies actor) at"},
      {"Q@{ icon: x, animate: true }", "(metadata implies edge)"},
      {"systemBoundary B\nend\nB@{ type: cloud }", "Metadata property 'type' is invalid for boundary 'B' at"},
      {"actor A@{ icon: user, type: awesome }", "Actor 'A' cannot combine icon with type 'awesome'"},
      {"actor A@{ business: true, type: awesome }", "Business actor 'A' must use normal or hollow geometry"},
      {"U[Pay]@{ business: true }", "Rectangular use case 'U' cannot be a business use case"},
      {"systemBoundary B\nend\nnote for B \"x\"",
       "Note target 'B' must be an actor or use case, not boundary"},
      {"note for Q \"x\"", "Note target 'Q' is unresolved"},
      {"class Nope hot", "Class/style target 'Nope' is unresolved or anonymous"},
      // Declarations are checked before relationships that stand earlier.
      {"actor A\nA ..> :include B\nB(x)\nB(y)", "ID 'B' has conflicting labels"},
  };
  // Messages are matched as substrings, so most entries leave the positions out.
  for (const auto& c : cases)
    EXPECT_NE(error_of(c.src).find(c.message), std::string::npos) << c.src << "\n" << error_of(c.src);
  // A business property alone does not tell which kind of element was meant, so the
  // unresolved-target message offers no implied kind, unlike the icon and animate cases above.
  EXPECT_EQ(error_of("Q@{ business: true }").find("implies"), std::string::npos);
  auto r = parse_usecase("usecase-beta\nactor A\nA\n", std::nullopt);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, kErrorContent);
  EXPECT_EQ(r.error().line, 3u);
}

TEST(UseCaseModel, AllowedCombinations) {
  // Repeating a statement is accepted while it agrees with the earlier one: the same label, or the
  // same boundary reopened with the same member. Two undeclared endpoints are both use cases, so a
  // generalization between them is valid.
  for (const char* ok : {"actor A\nactor B\nA --|> B", "A --|> B", "json J @ {}\nJ --> U", "A(x)\nA(x)",
                         "systemBoundary S\n A\nend\nsystemBoundary S\n A\nend"})
    EXPECT_EQ(error_of(ok), "<no error>") << ok;
}

}  // namespace
}  // namespace orvane::diagrams::usecase
