// Kind detection by header keyword, in the fixed order of tests.
#include <gtest/gtest.h>

#include "diagrams/kinds.h"

namespace orvane::diagrams {
namespace {

TEST(Detection, KeywordTable) {
  struct Case {
    std::string_view body;
    std::string_view kind;  // empty: not detected
  };
  // The headers do not share one rule. "Graph" and "Gantt" fail on their capital, while ishikawa,
  // railroad and wardley accept other cases. "graphics" passes since nothing has to follow
  // "graph", but "agentflow-beta2" fails where "agentflow-beta-x" passes. C4 names count anywhere
  // in the text, so a sequence diagram that mentions C4Container becomes c4. Leading white space
  // and a byte order mark are skipped, U+0085 is not.
  const Case cases[] = {
      {"  \n\tgraph TD", "flowchart"},
      {"\xEF\xBB\xBFgraph TD", "flowchart"},
      {"\xC2\x85graph TD", ""},
      {"flowchart-elk TD", "flowchart"},
      {"flowchart LR", "flowchart"},
      {"Graph TD", ""},
      {"graphics", "flowchart"},
      {"mindmap", "mindmap"},
      {"Mindmap", ""},
      {"architecture-beta", "architecture"},
      {"agentflow-beta", "agentflow"},
      {"agentflow-beta2", ""},
      {"agentflow-beta-x", "agentflow"},
      {"C4Context", "c4"},
      {"sequenceDiagram\n participant C4Container", "c4"},
      {"graph TD\nA-->C4Dynamic", "c4"},
      {"C4Deployment", "c4"},
      {"kanban", "kanban"},
      {"classDiagram-v2", "class"},
      {"erDiagram", "er"},
      {"gantt", "gantt"},
      {"Gantt", ""},
      {"info", "info"},
      {"pie title x", "pie"},
      {"requirementDiagram", "requirement"},
      {"sequenceDiagram", "sequence"},
      {"swimlane-beta", "swimlane"},
      {"swimlane-beta_", ""},
      {"timeline", "timeline"},
      {"gitGraph", "gitGraph"},
      {"stateDiagram-v2", "state"},
      {"journey", "journey"},
      {"quadrantChart", "quadrantChart"},
      {"sankey-beta", "sankey"},
      {"packet-beta", "packet"},
      {"xychart-beta", "xychart"},
      {"block-beta", "block"},
      {"eventmodeling", "eventmodeling"},
      {"treeView-beta", "treeView"},
      {"radar-beta", "radar"},
      {"ISHIKAWA", "ishikawa"},
      {"Ishikawa-beta", "ishikawa"},
      {"ishikawa2", ""},
      {"treemap-beta", "treemap"},
      {"railroad-beta", "railroad"},
      {"Railroad-Ebnf-Beta", "railroad"},
      {"RAILROAD-ABNF-BETA", "railroad"},
      {"railroad-peg-beta", "railroad"},
      {"railroad-foo", ""},
      {"venn-beta", "venn"},
      {"venn", ""},
      {"Wardley-Beta", "wardley"},
      {"cynefin-beta:", "cynefin"},
      {"cynefin-beta x", "cynefin"},
      {"cynefin-betax", ""},
      {"cynefin", ""},
      {"usecase-beta", "usecase"},
      {"usecase-beta\nx", "usecase"},
      {"usecase-beta:", ""},
      {"", ""},
      {"   \n ", ""},
  };
  for (const auto& c : cases) {
    auto k = detect_diagram_kind(c.body);
    if (c.kind.empty()) {
      // The message may read *k because it is only built when the assertion fails, which is when k
      // holds a value.
      ASSERT_FALSE(k.has_value()) << c.body << " -> " << *k;
      EXPECT_EQ(k.error().message, "No diagram type detected for the given text.");
      EXPECT_EQ(k.error().code, 3);
      // With no kind detected, the error has none to report.
      EXPECT_FALSE(k.error().kind.has_value());
    } else {
      ASSERT_TRUE(k.has_value()) << c.body;
      EXPECT_EQ(*k, c.kind) << c.body;
    }
  }
}

TEST(Dispatch, TableNamesEveryKindWithItsSection) {
  const DispatchTable& t = default_dispatch_table();
  ASSERT_EQ(t.size(), 33u);
  // Strictly ascending order also rules out two entries for the same kind.
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].kind, t[i].kind);
  // The configuration section has the name of the kind except for wardley and xychart, where the
  // spelling differs.
  for (const auto& e : t) {
    if (e.kind == "wardley")
      EXPECT_EQ(e.section, "wardley-beta");
    else if (e.kind == "xychart")
      EXPECT_EQ(e.section, "xyChart");
    else
      EXPECT_EQ(e.section, e.kind);
  }
}

TEST(Dispatch, OnlyAgentflowAndEventmodelingReadTheAlternativeBody) {
  // The comparison works both ways: it fails if one of the two kinds loses the flag or if another
  // kind gains it.
  for (const auto& e : default_dispatch_table())
    EXPECT_EQ(e.alternative_body, e.kind == "agentflow" || e.kind == "eventmodeling") << e.kind;
}

}  // namespace
}  // namespace orvane::diagrams
