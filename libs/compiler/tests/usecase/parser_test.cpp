// The use-case parser: what statements record, and the messages of the
// first mismatch.
#include <gtest/gtest.h>

#include "diagrams/usecase/usecase.h"

namespace orvane::diagrams::usecase {
namespace {

// Stops at the parser's record of statements, so nothing here has been checked for clashes or
// unresolved names.
UseCaseParseResult parsed(const std::string& body) {
  auto r = parse_usecase_statements("usecase-beta\n" + body + "\n");
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : UseCaseParseResult{};
}

// Success yields a marker text that matches none of the expected messages.
std::string error_of(const std::string& body) {
  auto r = parse_usecase_statements("usecase-beta\n" + body + "\n");
  return r ? std::string("<no error>") : r.error().message;
}

TEST(UseCaseParser, DeclarationsAndRelationships) {
  auto r = parsed("actor A, B, C\nactor D --> E\nX --> Y\nP(Login) --> Q\nR[Report]\n\"Place order\" --> S");
  // The six are A, B, C, D, P and R. X and Y are bare endpoints and are not recorded as
  // declarations.
  ASSERT_EQ(r.declarations.size(), 6u);  // the quoted source carries no declaration content
  EXPECT_TRUE(r.declarations[0].is_actor);
  EXPECT_EQ(r.declarations[3].reference.name, "D");
  EXPECT_EQ(r.declarations[4].reference.label, "Login");
  // Bracket 0 is the round form and 1 the square one.
  EXPECT_EQ(r.declarations[4].bracket, 0);
  EXPECT_EQ(r.declarations[5].bracket, 1);
  ASSERT_EQ(r.relationships.size(), 4u);
  // The source of the first relationship was declared in the same statement by "actor D"; X in the
  // next one was only mentioned.
  EXPECT_TRUE(r.relationships[0].source.declared);
  EXPECT_FALSE(r.relationships[1].source.declared);
  // A quoted endpoint has no name of its own, so one is made from the label with the space turned
  // into an underscore, and the generated flag marks it.
  EXPECT_EQ(r.relationships[3].source.reference.name, "Place_order");
  EXPECT_EQ(r.relationships[3].source.reference.label, "Place order");
  EXPECT_TRUE(r.relationships[3].source.reference.generated);
}

TEST(UseCaseParser, ArrowForms) {
  struct Case {
    std::string src;
    std::optional<std::string> label;
    std::uint8_t kind, arrow;
    std::uint32_t length;
  };
  // Plain associations are kind 0, extend 1, generalization 2 and include 3. Length counts the
  // extra dashes: --> is 1 and ---> is 2, and with a label in the middle the second half of the
  // arrow sets it. The include and extend labels are stored in lower case, so ":Extend" gives
  // "extend".
  const Case cases[] = {
      {"A -- uses --> B", "uses", 0, 0, 1},     {"A -- uses ---> B", "uses", 0, 0, 2},
      {"A <-- uses -- B", "uses", 0, 1, 1},     {"A o-- uses -- B", "uses", 0, 5, 1},
      {"A ..> :include B", "include", 3, 0, 1}, {"A ..> :Extend B", "extend", 1, 0, 1},
      {"A --|> B", std::nullopt, 2, 0, 1},      {"A ---> B", std::nullopt, 0, 0, 2},
  };
  for (const auto& c : cases) {
    auto r = parsed(c.src);
    ASSERT_EQ(r.relationships.size(), 1u) << c.src;
    const auto& rel = r.relationships[0];
    EXPECT_EQ(rel.label, c.label) << c.src;
    EXPECT_EQ(rel.kind, c.kind) << c.src;
    EXPECT_EQ(rel.arrow, c.arrow) << c.src;
    EXPECT_EQ(rel.length, c.length) << c.src;
  }
  // With no second arrow half after it, "uses" is the target and not a label, so the parser has to
  // look beyond the word before it can decide.
  auto plain = parsed("A -- uses");
  ASSERT_EQ(plain.relationships.size(), 1u);
  EXPECT_EQ(plain.relationships[0].target.reference.name, "uses");
  EXPECT_EQ(parsed("A e1@--> B").relationships[0].id, "e1");
}

TEST(UseCaseParser, StatementsRecordTheirParts) {
  // One body holds one or more of each statement kind. The closing brace inside the JSON string
  // must not end the literal, or the :::hot after it would be lost.
  auto r = parsed(
      "systemBoundary lib[Library]@{ type: package }\n  actor M\n  Borrow\nend\n"
      "note for A: text\nclassDef hot fill:#e00,stroke:#333\nstyle A fill: red\nstyle B --main: 1\n"
      "class A, B hot\ndirection TD\naccTitle: Shop\njson cfg @ {\"a\": \"}\"}:::hot\nA@{ icon: user }");
  ASSERT_EQ(r.boundaries.size(), 1u);
  EXPECT_EQ(r.boundaries[0].reference.label, "Library");
  ASSERT_EQ(r.declarations.size(), 2u);
  // This is an index into boundaries, not an id.
  EXPECT_EQ(r.declarations[0].boundary, 0u);
  // Note text is kept as written, including the colon that follows the target.
  EXPECT_EQ(r.notes[0].text, ": text");
  EXPECT_EQ(r.class_defs[0].declarations, (std::vector<std::string>{"fill:#e00", "stroke:#333"}));
  EXPECT_EQ(r.styles[0].declarations, std::vector<std::string>{"fill: red"});
  // A property name may begin with two dashes, although the same characters form a line between
  // elements elsewhere.
  EXPECT_EQ(r.styles[1].declarations, std::vector<std::string>{"--main: 1"});
  EXPECT_EQ(r.class_statements[0].targets.size(), 2u);
  // TD is stored as its synonym TB, so later code has one spelling to handle.
  EXPECT_EQ(r.direction, "TB");
  EXPECT_EQ(r.acc_title, "Shop");
  EXPECT_EQ(r.json_statements[0].name, "cfg");
  EXPECT_EQ(r.json_statements[0].classes, std::vector<std::string>{"hot"});
  // Metadata written directly on a declaration is stored in the same list as the standalone form,
  // in source order.
  ASSERT_EQ(r.metadata_statements.size(), 2u);  // the boundary's and A's
  EXPECT_EQ(r.metadata_statements[0].target, "lib");
  EXPECT_EQ(r.metadata_statements[1].target, "A");
  // A trailing comma and blank lines inside the braces are both accepted and add no further
  // statement.
  EXPECT_EQ(parsed("A@{ a: b, }").metadata_statements.size(), 1u);
  EXPECT_EQ(parsed("A@{\n a: b\n\n}").metadata_statements.size(), 1u);
}

TEST(UseCaseParser, Errors) {
  // Shared by the cases where a complete statement is followed by something other than a line end.
  const std::string newline_or_eof =
      "Expecting: one of these possible Token sequences:\n  1. [NEWLINE]\n  2. [EOF]\n";
  struct Case {
    std::string src, starts;
  };
  // A list of actors cannot start a relationship, though a single actor can, so the first case
  // stops at the arrow. Keywords are not accepted as metadata values: "actor" is refused where
  // true and false have their own alternatives. Inside a boundary, a statement that is not a
  // member makes the parser expect END, which is why the note is reported that way.
  const Case cases[] = {
      {"actor A, B --> C", "Error parsing usecase diagram: " + newline_or_eof + "but found: '-->'"},
      {"actor A[User]", "Error parsing usecase diagram: " + newline_or_eof + "but found: '['"},
      {"A ..> B",
       "Error parsing usecase diagram: Expecting token of type --> COLON <-- but found --> 'B' <--"},
      {"A ..> : uses B",
       "Error parsing usecase diagram: Expecting: one of these possible Token sequences:\n  1. [INCLUDE]\n  "
       "2. "
       "[EXTEND]\nbut found: 'uses'"},
      {"end", "Error parsing usecase diagram: Redundant input, expecting EOF but found: end"},
      {"note A", "Error parsing usecase diagram: Expecting token of type --> FOR <-- but found --> 'A' <--"},
      {"A@{ type: actor }",
       "Error parsing usecase diagram: Expecting: one of these possible Token sequences:\n  1. "
       "[IDENTIFIER]\n  2. [PLAIN_STRING]\n  3. [TRUE]\n  4. [FALSE]\nbut found: 'actor'"},
      {"style A fill:", "Error parsing usecase diagram: Expecting: expecting at least one iteration"},
      {"direction XY",
       "Error parsing usecase diagram: Expecting: one of these possible Token sequences:\n  1. [TD]"},
      {"systemBoundary S\n  A --> B\nend",
       "Error parsing usecase diagram: " + newline_or_eof + "but found: '-->'"},
      {"systemBoundary S\n  note for A x\nend",
       "Error parsing usecase diagram: Expecting token of type --> END <-- but found --> 'note' <--"},
  };
  // Only the beginning is compared, so the position at the end of a message is not pinned by these
  // cases.
  for (const auto& c : cases)
    EXPECT_TRUE(error_of(c.src).starts_with(c.starts)) << c.src << "\n" << error_of(c.src);
  // The 79 alternatives of a statement that starts nowhere.
  const std::string pkg = error_of("package X");
  EXPECT_NE(pkg.find("  1. [ACC_TITLE_LINE]\n"), std::string::npos);
  EXPECT_NE(pkg.find("  79. [MARKDOWN_STRING, METADATA_START, RBRACE]\nbut found: 'package'"),
            std::string::npos);
  // The absence of an entry 80 fixes the length of the list; a new statement form would change
  // this number and the one above.
  EXPECT_EQ(pkg.find("  80. "), std::string::npos);
  EXPECT_NE(error_of("e1@ A --> B").find("  79. "), std::string::npos);
  // The keyword must match the whole word: "packages" is an ordinary name and can start a
  // relationship.
  EXPECT_EQ(parsed("packages --> X").relationships.size(), 1u);
  // The header.
  auto header = parse_usecase_statements("usecase-beta actor A\n");
  ASSERT_FALSE(header.has_value());
  EXPECT_NE(header.error().message.find("but found: 'actor'"), std::string::npos);
  // A wrong first word is reported with its own span, [0,4) for the four letters of "flow".
  auto missing = parse_usecase_statements("flow\n");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(
      missing.error().message.starts_with("Error parsing usecase diagram: Expecting token of type --> "
                                          "USECASE <-- but found --> 'flow' <-- at line 1, "
                                          "column 1 [0,4)"));
}

}  // namespace
}  // namespace orvane::diagrams::usecase
