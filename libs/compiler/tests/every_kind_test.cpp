// Every canonical kind of the kind table compiles a minimal source through
// the public entry, and no kind is left without a compile function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>

#include "chart_test_util.h"
#include "diagrams/kinds.h"

namespace orvane {
namespace {

// The kind is compared with the names in the dispatch table and with the kind the compiled result
// reports, so it must be spelled exactly as there.
struct KindCase {
  const char* kind;
  const char* source;
};

// One minimal source per canonical kind.
const KindCase kCases[] = {
    {"agentflow", "agentflow-beta\n  a --> b\n"},
    {"architecture", "architecture-beta\nservice api(server)[API]\n"},
    {"block", "block-beta\na[\"A\"] --> b[\"B\"]\n"},
    {"c4", "C4Context\nPerson(user, \"User\")\n"},
    {"class", "classDiagram\nclass Animal\n"},
    {"cynefin", "cynefin-beta\ncomplex \"probe\"\n"},
    {"er", "erDiagram\nCUSTOMER ||--o{ ORDER : places\n"},
    {"eventmodeling", "eventmodeling\ntf 01 cmd Place\ntf 02 evt Placed\n"},
    {"flowchart", "flowchart LR\na --> b\n"},
    {"gantt", "gantt\ndateFormat YYYY-MM-DD\nsection A\nTask :a1, 2024-01-01, 3d\n"},
    {"gitGraph", "gitGraph\ncommit\n"},
    {"info", "info\n"},
    {"ishikawa", "ishikawa\nProblem\n  Cause\n"},
    {"journey", "journey\ntitle Day\nsection Morning\nWake up: 3: Me\n"},
    {"kanban", "kanban\nTodo\n  task1[Write]\n"},
    {"mindmap", "mindmap\nroot\n  child\n"},
    {"packet", "packet\n0-15: \"Source\"\n"},
    {"pie", "pie\n\"A\": 1\n\"B\": 2\n"},
    {"quadrantChart", "quadrantChart\nA: [0.3, 0.6]\n"},
    {"radar", "radar-beta\naxis a, b, c\ncurve c1{1, 2, 3}\n"},
    {"railroad", "railroad-ebnf-beta\nrule = \"a\" ;\n"},
    {"requirement", "requirementDiagram\nrequirement r {\nid: 1\n}\n"},
    {"sankey", "sankey-beta\nA,B,5\n"},
    {"sequence", "sequenceDiagram\nAlice->>Bob: Hi\n"},
    {"state", "stateDiagram-v2\n[*] --> A\n"},
    {"swimlane", "swimlane-beta LR\nsubgraph a [Team A]\nx --> y\nend\n"},
    {"timeline", "timeline\n2024 : Start\n"},
    {"treeView", "treeView-beta\nroot\n  child\n"},
    {"treemap", "treemap\n\"A\": 1\n"},
    {"usecase", "usecase-beta\nactor User\n"},
    {"venn", "venn-beta\nset A\n"},
    {"wardley", "wardley-beta\ncomponent A [0.5, 0.5]\n"},
    {"xychart", "xychart-beta\nbar [1, 2, 3]\n"},
};

// Comparing whole sets catches a gap on either side: a table kind with no case here, and a case
// whose kind the table lacks. A name listed twice collapses in the set, so the count below is of
// distinct kinds. A new kind needs a case in kCases and a higher count.
TEST(EveryKind, TableCoversTheKindTable) {
  std::set<std::string> table, cases;
  for (const auto& e : diagrams::default_dispatch_table()) table.emplace(e.kind);
  for (const KindCase& c : kCases) cases.emplace(c.kind);
  EXPECT_EQ(table, cases);
  EXPECT_EQ(table.size(), 33u);
}

TEST(EveryKind, EachKindCompilesAMinimalSource) {
  for (const KindCase& c : kCases) {
    auto r = testing::compile(c.source);
    // The message is streamed only when the check fails, so error() is not called on a result that
    // holds a value.
    EXPECT_TRUE(r.has_value()) << c.kind << ": " << r.error().message;
    // Skips just this kind, so one failure doesn't hide the kinds after it.
    if (!r) continue;
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_TRUE(testing::well_formed(r->svg)) << c.kind;
    EXPECT_GT(r->width, 0) << c.kind;
  }
}

// A class statement naming a character code ("#quot;") must not write the
// compile entry's placeholder, nor the code's name, into a class attribute.
TEST(EveryKind, CharacterCodesInClassNamesStayOutOfClassAttributes) {
  const char* sources[] = {
      "block-beta\nweb[\"Web\"]\nclass web #quot; #lt;b#gt;\n",
      "stateDiagram-v2\n[*] --> A\nclass A x#quot;y\n",
      "erDiagram\nA ||--o{ B : r\nclass A x#quot;y\n",
      "mindmap\nroot\n  child\n  :::p#lt;q\n",
      "kanban\nTodo\n  t1[Write]\n  :::p#lt;q\n",
      "requirementDiagram\nrequirement r {\nid: 1\n}\nr:::x#quot;y\n",
  };
  // Captures the value of each class attribute, so the checks below don't trip over the same
  // characters in visible text.
  const std::regex class_attr("class=\"([^\"]*)\"");
  for (const char* source : sources) {
    auto r = testing::compile(source);
    ASSERT_TRUE(r.has_value()) << source << ": " << r.error().message;
    // Guards the negative checks: they would also pass if the whole class statement were dropped.
    bool user_class = false;
    for (std::sregex_iterator it(r->svg.begin(), r->svg.end(), class_attr), end; it != end; ++it) {
      const std::string value = (*it)[1];
      // U+FB02 here and U+00B6 below are the placeholder characters that must not reach an
      // attribute.
      EXPECT_EQ(value.find("\xEF\xAC\x82"), std::string::npos) << source << ": " << value;
      EXPECT_EQ(value.find("\xC2\xB6"), std::string::npos) << source << ": " << value;
      // The leading blank makes these match a code's name where it begins a further class in the
      // list.
      for (const char* name : {" quot", " lt", " gt"})
        EXPECT_EQ(value.find(name), std::string::npos) << value;
      // A code inside a name acts as a break: x#quot;y must come out as the two classes x and y,
      // and p#lt;q as p and q.
      user_class = user_class || value.find(" b") != std::string::npos ||
                   value.find(" x y") != std::string::npos || value.find(" p q") != std::string::npos;
    }
    EXPECT_TRUE(user_class) << source;  // the letters around the codes stay classes
  }
}

// U+FFFE and U+FFFF are no XML characters: written into the image, one of
// them made the whole diagram unreadable. Shown, they become U+FFFD.
TEST(EveryKind, NoncharactersInTextAreShownAsReplacementCharacters) {
  // Where the minimal source's last word is a name its grammar limits, a
  // label of that kind ("@" marks where the character goes). Event-modeling
  // names are ASCII words by their grammar, and "info" shows no text.
  const std::pair<std::string_view, std::string_view> labelled[] = {
      {"agentflow", "agentflow-beta\n  user[Us@er] --> planner\n"},
      {"class", "classDiagram\nclass Animal[\"An@imal\"]\n"},
      {"eventmodeling", ""},
      {"flowchart", "flowchart LR\na[\"x@y\"] --> b\n"},
      {"gitGraph", "gitGraph\ncommit id: \"a@b\"\n"},
      {"info", ""},
      {"radar", "radar-beta\naxis a[\"A@x\"], b, c\ncurve c1{1, 2, 3}\n"},
      {"requirement", "requirementDiagram\nrequirement r {\nid: 1\ntext: \"a@b\"\n}\n"},
      {"swimlane", "swimlane-beta LR\nsubgraph a [Team @A]\nx --> y\nend\n"},
      {"usecase", "usecase-beta\nactor \"Us@er\"\n"},
      {"venn", "venn-beta\nset A[\"Al@pha\"]\n"},
      {"wardley", "wardley-beta\ntitle Ma@p\ncomponent A [0.5, 0.5]\n"},
      {"xychart", "xychart-beta\ntitle \"T@t\"\nbar [1, 2, 3]\n"},
  };
  // Each kind gets a pattern with one "@", taken from the list above if the kind is there and made
  // from its minimal source if not. The pattern is then compiled twice, once for each
  // noncharacter.
  for (const KindCase& c : kCases) {
    std::string pattern = c.source;
    if (const auto* o = std::find_if(std::begin(labelled), std::end(labelled),
                                     [&](const auto& l) { return l.first == c.kind; });
        o != std::end(labelled)) {
      // An empty pattern means the kind has no text to put the character in, so it is left out.
      if (o->second.empty()) continue;
      pattern = o->second;
    } else {
      // Walks back from the end to the last ASCII letter and puts the mark before it.
      // "Alice->>Bob: Hi" becomes "Alice->>Bob: H@i", and in the pie source the digit, blank and
      // quote are passed over to give "@B".
      std::size_t end = pattern.find_last_not_of('\n');
      while (end > 0 && !std::isalpha(static_cast<unsigned char>(pattern[end]))) --end;
      pattern.insert(end, "@");
    }
    // The UTF-8 bytes of U+FFFE and U+FFFF, three each.
    for (const std::string_view mark : {std::string_view("\xEF\xBF\xBE"), std::string_view("\xEF\xBF\xBF")}) {
      // A fresh copy, because the replacement below uses up the "@" that the second noncharacter
      // needs as well.
      std::string source = pattern;
      source.replace(source.find('@'), 1, mark);
      auto r = testing::compile(source);
      ASSERT_TRUE(r.has_value()) << c.kind << ": " << r.error().message;
      EXPECT_TRUE(testing::well_formed(r->svg)) << c.kind;
      // This loop asks only that the raw characters are gone. That U+FFFD takes their place is
      // checked in the loop over character references.
      EXPECT_EQ(r->svg.find("\xEF\xBF\xBE"), std::string::npos) << c.kind;
      EXPECT_EQ(r->svg.find("\xEF\xBF\xBF"), std::string::npos) << c.kind;
    }
  }
  // Written as character references too.
  for (const char* source : {"flowchart LR\n  a[\"x&#xFFFE;y\"] --> b[\"&#65535;\"]\n",
                             "sankey-beta\n\"a&#xFFFE;b\",B,5\nB,C,2\n"}) {
    // Here the source itself is plain ASCII and the character appears only once the reference is
    // decoded, so replacing raw bytes in the source would not be enough. The references cover
    // hexadecimal and decimal: 65535 is U+FFFF.
    auto r = testing::compile(source);
    ASSERT_TRUE(r.has_value()) << source;
    EXPECT_TRUE(testing::well_formed(r->svg)) << source;
    EXPECT_NE(r->svg.find("\xEF\xBF\xBD"), std::string::npos) << source;
  }
}

// EXPECT lets the loop run on, so one run names each kind whose entry holds a null function.
TEST(EveryKind, EveryKindHasACompiler) {
  for (const auto& e : diagrams::default_dispatch_table()) EXPECT_TRUE(e.compile != nullptr) << e.kind;
}

}  // namespace
}  // namespace orvane
