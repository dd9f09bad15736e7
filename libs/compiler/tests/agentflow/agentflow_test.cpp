// Agent-flow diagrams: real flows compile to clean SVG; the grammar's
// messages, groups, ids, metadata and kinds behave as the notation says.
#include <gtest/gtest.h>

#include "../chart_test_util.h"
#include "diagrams/agentflow/agentflow.h"
#include "util/config_value.h"

namespace orvane::diagrams::agentflow {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Parses src and hands back the graph for tests that expect success. A newline is added so that
// the last statement is ended too. On failure the parser's message is recorded as a test failure,
// but the test goes on with an empty Graph, so a caller that indexes into the result should first
// assert the size it needs.
Graph parsed(const std::string& src, std::uint64_t max_edges = 5000) {
  const util::ConfigValue config = util::ConfigValue::make_object();
  auto g = parse_agentflow(src + "\n", config, std::nullopt, 0, max_edges, nullptr);
  EXPECT_TRUE(g.has_value()) << (g ? "" : g.error().message);
  return g ? std::move(*g) : Graph{};
}

// The counterpart of parsed for input that must be refused: it returns the parser's message. If
// the input parses after all, the result is "<no error>", which matches no expected text, so the
// case fails with a readable line. A small max_edges lets a case reach the edge limit with few
// links.
std::string error_of(const std::string& src, std::uint64_t max_edges = 5000) {
  const util::ConfigValue config = util::ConfigValue::make_object();
  auto g = parse_agentflow(src + "\n", config, std::nullopt, 0, max_edges, nullptr);
  return g ? std::string("<no error>") : g.error().message;
}

// Treats x and y as box centres. Two boxes overlap when, on both axes, twice the distance between
// the centres is less than the sum of the sizes. With widths 40 and 60, centres 49 apart give 98 <
// 99.99, an overlap in x; centres 50 apart give 100, which is not. The 0.01 keeps boxes that just
// touch, or differ by rounding, from counting.
bool overlap(const PlacedBox& a, const PlacedBox& b) {
  return std::abs(a.x - b.x) * 2 < a.width + b.width - 0.01 &&
         std::abs(a.y - b.y) * 2 < a.height + b.height - 0.01;
}

// One sample diagram and the texts that must be readable in its drawing; name only marks which
// sample a failure belongs to.
struct Flow {
  const char* name;
  const char* source;
  std::vector<std::string> labels;
};

// The labels list what must be drawn, so the collapsed sample leaves out Calculator and Browser,
// which sit inside the closed Tool box. In that sample linkStyle 2 means the third link, agent to
// report, as links count from 0. A new sample needs only a row here, since the test below runs
// over the whole array.
const Flow kFlows[] = {
    {"retrieval answer",
     "agentflow-beta LR\n"
     "  q[User question] --> emb[Embed query]@{ shape: tool }\n"
     "  emb --> search[Vector search]@{ shape: tool }\n"
     "  kb[Knowledge base]@{ shape: refdoc } -.- search\n"
     "  search --> ctx[Build context]\n"
     "  ctx --> llm[Draft answer]@{ shape: task }\n"
     "  llm --> ok{Grounded?}\n"
     "  ok -->|yes| out[Answer]@{ shape: action }\n"
     "  ok -- no --> search\n",
     {"User question", "Embed query", "Vector search", "Knowledge base", "Build context", "Draft answer",
      "Grounded?", "Answer", "yes", "no"}},
    {"review loop",
     "agentflow-beta TB\n"
     "  %% a writer, two reviewers and an editor's decision\n"
     "  flow team[Review team]\n"
     "    writer[Writer agent] --> r1[Style reviewer] & r2[Fact checker]\n"
     "    r1 --> editor[Editor]@{ shape: decision }\n"
     "    r2 --> editor\n"
     "  end\n"
     "  editor -->|revise| writer\n"
     "  editor -->|publish| done[Published]@{ shape: action }\n"
     "  brief[Brief]@{ shape: input } --> writer\n",
     {"Review team", "Writer agent", "Style reviewer", "Fact checker", "Editor", "revise", "publish",
      "Published", "Brief"}},
    {"nested blocks, global and connector",
     "agentflow-beta LR\n"
     "  flow outer[Orchestrator]\n"
     "    plan[Plan]\n"
     "    flow inner[Workers]\n"
     "      w1[Search worker] --> w2[Summary worker]\n"
     "    end\n"
     "    plan --> w1\n"
     "  end\n"
     "  global\n"
     "    log[Audit log]\n"
     "  end\n"
     "  connector hub[Message bus]\n"
     "  w2 --> hub\n"
     "  hub --> log\n",
     {"Orchestrator", "Workers", "Plan", "Search worker", "Summary worker", "Audit log", "Message bus"}},
    {"collapsed view, link ids and link styles",
     "agentflow-beta TB\n"
     "  flow tools[Tool box]@{ view: collapsed }\n"
     "    t1[Calculator]\n"
     "    t2[Browser]\n"
     "  end\n"
     "  agent[Agent] e1@--> t1\n"
     "  agent --> t2\n"
     "  agent --> report[Report]\n"
     "  linkStyle 2 interpolate linear stroke:#c00\n"
     "  classDef hot fill:#fee,stroke:#c00\n"
     "  class report hot\n",
     {"Tool box", "Agent", "Report"}},
    {"member to group edge",
     "agentflow-beta TB\n"
     "  flow g[Pipeline]\n"
     "    a[Step one] --> b[Step two]\n"
     "  end\n"
     "  b --> g\n",
     {"Pipeline", "Step one", "Step two"}},
};

TEST(AgentFlow, RealFlowsCompileToCleanSvg) {
  for (const Flow& f : kFlows) {
    SCOPED_TRACE(f.name);
    auto out = compile(f.source);
    ASSERT_TRUE(out.has_value()) << out.error().message;
    std::string text;
    // The label search below reads text rather than the SVG string, so a word that occurs only in
    // an attribute value is not meant to satisfy it.
    ASSERT_TRUE(well_formed(out->svg, &text));
    // Labels may wrap, so each word is looked for.
    for (const auto& l : f.labels)
      for (std::size_t b = 0; b < l.size();) {
        // Without a further space find gives npos, and min turns that into the end of the label.
        // For "User question" the first word is 0 to 4 and the second 5 to 13; b then becomes 14,
        // past the size of 13, and the loop ends.
        const std::size_t e = std::min(l.find(' ', b), l.size());
        EXPECT_NE(text.find(l.substr(b, e - b)), std::string::npos) << l;
        b = e + 1;
      }
    // Leaf boxes never overlap.
    const util::ConfigValue config = util::ConfigValue::make_object();
    // The parser gets the address of curve and the check gets its value afterwards, so the parse
    // has to run first.
    std::optional<std::string> curve;
    auto g = parse_agentflow(std::string(f.source) + "\n", config, std::nullopt, 0, 5000, &curve);
    ASSERT_TRUE(g.has_value());
    // The stages are run one by one here because the overlap check needs the placed boxes of the
    // RenderResult, not the SVG text that the first half of the test works on.
    const Diagram d = check_agentflow_graph(*g, curve);
    const RenderResult r = render_agentflow(*g, d, config, DiagramOptions{}, text::UrlPolicy{}, false);
    for (std::size_t i = 0; i < r.boxes.size(); ++i)
      for (std::size_t j = i + 1; j < r.boxes.size(); ++j)
        if (!r.boxes[i].cluster && !r.boxes[j].cluster) {
          // Group boxes are left out because a group surrounds its members and would overlap them
          // by design. As j starts at i + 1, a pair is compared once and a box is not compared
          // with itself.
          EXPECT_FALSE(overlap(r.boxes[i], r.boxes[j])) << r.boxes[i].id << " / " << r.boxes[j].id;
        }
  }
}

// Top to bottom, the two links into planner enter the group through its upper side, where the
// title stands, which is what makes the title move to a layer of its own.
TEST(AgentFlow, CrossedGroupTitlesStandOverTheEdges) {
  auto r = compile(
      "agentflow-beta TB\n  user[User] --> planner\n  tools[Tool registry] --> planner\n"
      "  flow team[Planning and research team]\n    planner[Planner] --> worker[Worker]\n  end\n");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_TRUE(well_formed(r->svg));
  // The title moves above the edges, on the background and the group's own
  // tint, and is written once.
  const std::size_t band =
      r->svg.find("<g class=\"orvane-cluster-titles\"><g class=\"orvane-cluster-title\"><rect");
  // This must stop the test: the substr call below would throw if band were npos.
  ASSERT_NE(band, std::string::npos);
  // SVG paints in document order, so a later position in the text means drawn on top.
  EXPECT_GT(band, r->svg.find("orvane-edges"));
  // Cuts out the title layer up to its two closing tags, so that the fill and stroke checks below
  // can't be met or broken by other parts of the drawing.
  const std::string layer = r->svg.substr(band, r->svg.find("</g></g>", band) - band);
  EXPECT_NE(layer.find("fill=\"var(--_bg)\""), std::string::npos);
  EXPECT_NE(layer.find("fill-opacity=\"0.06\""), std::string::npos);
  EXPECT_EQ(layer.find("stroke="), std::string::npos);
  // Counted over the whole SVG and then looked up in the layer: together the two checks show that
  // the title was moved and not copied.
  EXPECT_EQ(count_of(r->svg, ">Planning and research team<"), 1u);
  EXPECT_NE(layer.find(">Planning and research team<"), std::string::npos);
}

TEST(AgentFlow, KindsChooseOutlinesAndClasses) {
  auto out = compile(
      "agentflow-beta\n"
      "  a[A]@{ shape: task }\n  b[B]@{ shape: tool }\n  c[C]@{ shape: input }\n"
      "  d[D]@{ shape: decision }\n  e[E]@{ shape: refdoc }\n  f[F]@{ shape: action }\n"
      "  g([Stadium])\n  connector h\n");
  ASSERT_TRUE(out.has_value()) << out.error().message;
  // Vertices a to f carry one kind each through their metadata, while "connector" comes from the
  // statement for h. The class has to keep the name of the kind even where the outline drawn goes
  // by another name.
  for (const char* kind : {"task", "tool", "input", "decision", "refdoc", "action", "connector"})
    EXPECT_NE(out->svg.find(std::string("orvane-kind-") + kind), std::string::npos) << kind;
  EXPECT_NE(out->svg.find("orvane-shape-diam orvane-kind-decision"), std::string::npos);
  // The stadium is drawn as a rounded rectangle and reported.
  bool reported = false;
  // The value of the flag test is stored, not just the fact of a match, so an issue with the right
  // code and text but another flag still fails the test.
  for (const auto& issue : out->issues)
    if (issue.first == "SHAPE_REMOVED" &&
        issue.second == "shape \"stadium\" was removed in v0.8.1, using \"roundedRect\"")
      reported = issue.flag == 2;
  EXPECT_TRUE(reported);
}

// Unnamed groups get their ids when their block closes. The inner unnamed flow ends before outer
// does, so it takes the place in front of it. The two x blocks end up as one group, which makes
// four groups out of five blocks.
TEST(AgentFlow, GroupsMembersAndGlobals) {
  Graph g = parsed(
      "agentflow-beta\n"
      "flow\n  a\nend\n"
      "flow outer\n  flow\n    b\n  end\n  c\nend\n"
      "flow x[One]\n  d\nend\nflow x[Two]\n  e\nend\n"
      "global\n  a\nend\n");
  ASSERT_EQ(g.groups.items.size(), 4u);
  EXPECT_EQ(g.groups.items[0].id, "subGraph0");
  EXPECT_TRUE(g.groups.items[0].members.empty());  // a became global
  EXPECT_EQ(g.groups.items[1].id, "subGraph1");    // the inner block closes first
  EXPECT_EQ(g.groups.items[1].members, std::vector<std::string>{"b"});
  EXPECT_EQ(g.groups.items[2].id, "outer");
  // A nested group is listed in its parent by id, among the vertices and in source order: the
  // inner block comes first, then c.
  EXPECT_EQ(g.groups.items[2].members, (std::vector<std::string>{"subGraph1", "c"}));
  // A second block with the same id adds its members to the first one, while its title replaces
  // the earlier title.
  EXPECT_EQ(g.groups.items[3].members, (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(g.groups.items[3].title, "Two");
}

TEST(AgentFlow, EdgeIdsAndChains) {
  // Repeated links between the same two vertices get the suffixes 0, 2 and 3; there is no 1. The &
  // line makes four links, ordered by source and then by target: C-E, C-F, D-E, D-F. The written
  // id e1 goes to just one of them, from the last source to the first target, and the other three
  // keep generated ids.
  Graph g = parsed("agentflow-beta\nA --> B\nA --> B\nA --> B\nC & D e1@--> E & F\nX --> Y --> Z\n");
  std::vector<std::string> ids;
  for (const auto& e : g.edges.items) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"L_A_B_0", "L_A_B_2", "L_A_B_3", "L_C_E_0", "L_C_F_0", "e1",
                                           "L_D_F_0", "L_X_Y_0", "L_Y_Z_0"}));
  // Index 5 is the sixth link: three from A to B, two from C, then D to E. user_id marks an id
  // that was written in the source and not generated.
  EXPECT_TRUE(g.edges.items[5].user_id);
  EXPECT_EQ(g.edges.items[5].start_id, "D");
  EXPECT_EQ(g.edges.items[5].end_id, "E");
}

TEST(AgentFlow, LinkShapes) {
  // start is the opening half of a link that has its text in the middle, and is empty for a link
  // written in one piece.
  struct Case {
    std::string_view link;
    std::optional<std::string_view> start;
    std::string_view type, stroke;
  };
  // In the last case the dotted opening "-." meets the solid closing "-->". The halves don't
  // agree, so both type and stroke come back as INVALID.
  const Case cases[] = {{"-->", {}, "arrow_point", "normal"},
                        {"--x", {}, "arrow_cross", "normal"},
                        {"-.-", {}, "arrow_open", "dotted"},
                        {"-.->", {}, "arrow_point", "dotted"},
                        {"-->", "-.", "INVALID", "INVALID"}};
  for (const auto& c : cases) {
    const LinkShape s = read_link_shape(c.link, c.start);
    EXPECT_EQ(s.type, c.type) << c.link;
    EXPECT_EQ(s.stroke, c.stroke) << c.link;
  }
  // Five dashes before the head give a length of 4.
  EXPECT_EQ(read_link_shape("----->").length, 4);
}

TEST(AgentFlow, SyntaxAndModelErrors) {
  // Only the end of a message is compared, so what stands in front of it, such as a position, is
  // not pinned by these cases.
  struct Case {
    std::string src;
    std::string message_end;
  };
  // The cases run from syntax errors to errors of the model. With no links, the upper bound in the
  // linkStyle message is the link count less one, hence "between 0 and -1". A shape name with a
  // capital or an underscore (Task, round_box) gets the hint about lowercase; 5 and blob get the
  // short message.
  const Case cases[] = {
      {"agentflow\nA", "Expecting 'GRAPH', 'SPACE', 'NEWLINE', 'COMMENT', got 'NODE_STRING'"},
      {"agentflow-beta LR x\nA", "Expecting 'NEWLINE', 'SPACE', got 'NODE_STRING'"},
      {"agentflow-beta\nstyle A\n", "Expecting 'SPACE', got 'NEWLINE'"},
      {"agentflow-beta\nA[Plan)\n", "Expecting 'SQE', 'UNICODE_TEXT', 'TEXT', 'TAGSTART', got 'PE'"},
      {"agentflow-beta\nA((x)|\n", "Expecting 'PE', got 'PIPE'"},
      {"agentflow-beta\nA e1@e2@ B\n", "Expecting 'LINK', 'START_LINK', got 'SPACE'"},
      {"agentflow-beta\nlinkStyle x stroke:red\n", "Expecting 'NUM', 'DEFAULT', got 'NODE_STRING'"},
      {"agentflow-beta\nconnector |\n", "Expecting 'NODE_STRING', 'STR', 'MD_STR', got 'PIPE'"},
      {"agentflow-beta\nflow a\nA\n", "Expecting 'end', got '$end'"},
      {"agentflow-beta\nend\n",
       "Expecting 'COMMENT', 'SEMI', 'NEWLINE', 'SPACE', 'EOF', 'flow', 'global', 'connector', 'acc_title', "
       "'acc_descr', 'acc_descr_multiline_value', 'STYLE', 'LINKSTYLE', 'CLASSDEF', 'CLASS', 'CLICK', "
       "'NODE_STRING', got 'end'"},
      {"agentflow-beta\nlinkStyle 0 stroke:red\n",
       "The index 0 for linkStyle is out of bounds. Valid indices for linkStyle are between 0 and -1. (Help: "
       "Ensure that the index is within the range of existing edges.)"},
      {"agentflow-beta\nA@{ shape: Task }\n", "No such shape: Task. Shape names should be lowercase."},
      {"agentflow-beta\nA@{ shape: round_box }\n",
       "No such shape: round_box. Shape names should be lowercase."},
      {"agentflow-beta\nA@{ shape: 5 }\n", "No such shape: 5."},
      {"agentflow-beta\nA@{ shape: blob }\n", "No such shape: blob."},
      {"agentflow-beta\nA --> B\nA --> C\n", "Edge limit exceeded. 1 edges found, but the limit is 1."},
  };
  for (const auto& c : cases) {
    // The limit of 1 is there for the last case, where the first link fits and the second is
    // refused; the other cases don't complete a link.
    const std::string m = error_of(c.src, 1);
    EXPECT_TRUE(m.ends_with(c.message_end)) << c.src << "\n" << m;
  }
  // The edge limit refuses the input as a whole (code 0).
  {
    // The parser is called directly because error_of returns only the message and the code is
    // checked as well. A limit of 0 refuses the very first link, so the message reports 0 edges
    // found.
    const util::ConfigValue config = util::ConfigValue::make_object();
    auto g = parse_agentflow("agentflow-beta\nA --> B\n", config, std::nullopt, 0, 0, nullptr);
    ASSERT_FALSE(g.has_value());
    EXPECT_EQ(g.error().code, 0);
    EXPECT_EQ(g.error().message, "Edge limit exceeded. 0 edges found, but the limit is 0.");
  }
  // A character no rule takes is a lexical error.
  EXPECT_TRUE(error_of("agentflow-beta\nA = B\n").starts_with("Lexical error on line 2. Unrecognized text."));
  // Metadata that is not YAML names the vertex and the position.
  const std::string yaml = error_of("agentflow-beta\n  A@{ shape: [task }\n");
  EXPECT_TRUE(yaml.starts_with("Metadata of \"A\" is not valid YAML. ")) << yaml;
  EXPECT_TRUE(yaml.ends_with(" (2:4)")) << yaml;
}

TEST(AgentFlow, MetadataAndConnectors) {
  // Vertex C spreads its metadata over several lines, some of which end in a comma; the label must
  // come out as "Multi" without it. The last statement addresses a link by its generated id, so
  // the metadata has to reach that link and not make a new vertex.
  Graph g = parsed(
      "agentflow-beta\n"
      "A@{ label: Hi }\nB@{ label: Hi, labelType: text }\n"
      "C@{\n  shape: tool\n  data: [1, 2],\n  label: Multi,\n}\n"
      "connector c1\nconnector c1[Done]\n"
      "P[Plain]\nconnector P\n"
      "X --> Y\nL_X_Y_0@{ animate: true }\n");
  // Without labelType the type stays 0; the explicit "text" makes it 2.
  EXPECT_EQ(g.vertices.find("A")->label_type, 0);
  EXPECT_EQ(g.vertices.find("B")->label_type, 2);
  // The kind "tool" is stored as the outline it stands for, not under its own name.
  EXPECT_EQ(*g.vertices.find("C")->shape, "subroutine");
  EXPECT_EQ(*g.vertices.find("C")->text, "Multi");
  // A repeated connector statement updates the vertex already there, so the later label wins.
  EXPECT_EQ(*g.vertices.find("c1")->text, "Done");
  EXPECT_TRUE(g.vertices.find("P")->is_connector);
  // Turning P into a connector without giving a label sets its text back to the id, and "Plain" is
  // lost.
  EXPECT_EQ(*g.vertices.find("P")->text, "P");
  ASSERT_TRUE(g.edges.items[0].animate.has_value());
  EXPECT_TRUE(g.edges.items[0].animate->boolean);
}

TEST(AgentFlow, CollapseContainmentAndLinks) {
  // Three things are tested in one graph. C is collapsed, so its contents G, v and w give way to C
  // itself. A and B each claim to contain the other, and only one claim can hold. The two
  // linkStyle lines set a default curve and a style for link 0.
  Graph g = parsed(
      "agentflow-beta\n"
      "flow C[Box]@{ view: collapsed }\n  flow G\n    v\n  end\n  w\nend\n"
      "x --> v\nv --> w\n"
      "flow A\n  B\nend\nflow B\n  A\nend\n"
      "linkStyle default interpolate basis\nlinkStyle 0 stroke:red\n");
  const Diagram d = check_agentflow_graph(g, std::nullopt);
  // The link from x to v is redirected to C. The other link would run from C to C and is dropped,
  // so one of the two is left.
  ASSERT_EQ(d.links.size(), 1u);  // v --> w lies inside C
  EXPECT_EQ(d.links[0].source, "x");
  EXPECT_EQ(d.links[0].target, "C");
  EXPECT_EQ(d.links[0].curve, "basis");
  // The source gives only stroke:red; fill:none is added behind it.
  EXPECT_EQ(d.links[0].styles, (std::vector<std::string>{"stroke:red", "fill:none"}));
  // v sits two levels down, inside G inside C, so hiding has to reach through nested groups. Of
  // the loop between A and B, A keeps B as its parent, and B is left without one.
  for (const Node& n : d.nodes) {
    EXPECT_NE(n.id, "v");
    EXPECT_NE(n.id, "G");
    if (n.id == "C") {
      EXPECT_EQ(n.shape, "collapsedGroup");
    }
    if (n.id == "A") {
      EXPECT_EQ(n.parent, "B");
    }
    if (n.id == "B") {
      EXPECT_FALSE(n.parent.has_value());
    }
  }
  // The refused half of the loop is reported with B as its subject. The findings are read from g,
  // after the check has run.
  bool refused = false;
  for (const auto& f : g.findings)
    refused = refused || (f.code == "CONTAINMENT_VIOLATION" && f.subject == "B");
  EXPECT_TRUE(refused);
  // The same collapse through the whole compiler: the closed box carries its mark once.
  auto out = compile("agentflow-beta\nflow C[Box]@{ view: collapsed }\n  v\nend\nx --> v\n");
  ASSERT_TRUE(out.has_value()) << out.error().message;
  EXPECT_EQ(count_of(out->svg, "orvane-collapsed-mark"), 1u);
}

TEST(AgentFlow, ClicksAndTooltips) {
  // The first address has an escaped ampersand in the source, and the SVG must still be well
  // formed with it. The second click uses a script address: the diagram still compiles, but that
  // scheme must not appear anywhere in the SVG.
  auto out = compile(
      "agentflow-beta\nA[Docs]\nclick A \"https://example.com/?a=1&amp;b=2\" \"Open docs\" _blank\n"
      "B[Bad]\nclick B \"javascript:alert(1)\"\n");
  ASSERT_TRUE(out.has_value()) << out.error().message;
  EXPECT_TRUE(well_formed(out->svg));
  EXPECT_NE(out->svg.find("<title>Open docs</title>"), std::string::npos);
  EXPECT_NE(out->svg.find("target=\"_blank\""), std::string::npos);
  EXPECT_EQ(out->svg.find("javascript:"), std::string::npos);
}

TEST(AgentFlow, WideFlowRetriesTopToBottom) {
  std::string src = "agentflow-beta LR\n";
  // Eight links chain nine vertices, n0 to n8, so the left-to-right drawing is certain to pass the
  // 500 used as maxWidth below.
  for (int i = 0; i < 8; ++i) src += "n" + std::to_string(i) + " --> n" + std::to_string(i + 1) + "\n";
  auto wide = compile(src);
  auto narrow = compile(src, R"({"maxWidth": 500})");
  ASSERT_TRUE(wide && narrow);
  EXPECT_GT(wide->width, 500);
  EXPECT_LT(narrow->width, wide->width);
  // With autoDirection off, maxWidth alone does not change the layout: the width is the same as
  // without a limit.
  auto kept = compile(src, R"({"maxWidth": 500, "autoDirection": false})");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->width, wide->width);
}

}  // namespace
}  // namespace orvane::diagrams::agentflow
