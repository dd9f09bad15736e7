/*
 * Checks git graphs at three depths: the grammar alone, the model built from parsed statements,
 * and the SVG of a full compile. The helpers follow that split: model_of chains parser and builder
 * and stops before drawing, while error_of runs the whole compile and keeps only the message.
 * Expected ids, messages and coordinates are literal text, so a change of wording, numbering or
 * spacing shows up here. The GitFlow tests read one chart file and repeat for three directions;
 * one of them reads the drawn geometry back out of the SVG with regular expressions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "../svg_geometry.h"
#include "diagrams/gitgraph/gitgraph.h"
#include "util/config_value.h"

namespace orvane::diagrams::gitgraph {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Runs parser and builder without drawing, so tests can look at commits directly. A parse error is
// passed on unchanged, which means a failed result may come from either stage. The added newline
// ends the last statement even when the source does not.
std::expected<GitModel, CompileError> model_of(const std::string& src, const util::ConfigValue& config = {}) {
  auto doc = parse_git_graph(src + "\n");
  if (!doc) return std::unexpected(doc.error());
  return build_git_model(*doc, config, std::nullopt);
}

// The message without the source excerpt that follows its first line.
std::string expectation(const std::string& message) {
  // rfind picks the last line that opens with "Expecting ", and p + 1 drops the newline in front
  // of it. A message with no such line, such as the lexical error in the Errors table, comes back
  // whole.
  const std::size_t p = message.rfind("\nExpecting ");
  return p == std::string::npos ? message : message.substr(p + 1);
}

// The "<compiled>" marker lets a table of messages also hold a row that must succeed, and makes an
// unexpected success readable in the failure output.
std::string error_of(const std::string& src, const std::string& options = "{}") {
  auto r = compile(src, options);
  return r ? std::string("<compiled>") : r.error().message;
}

TEST(GitGraphGrammar, HeaderAndDirection) {
  auto tb = parse_git_graph("gitGraph TB:\ncommit\n");
  ASSERT_TRUE(tb) << tb.error().message;
  EXPECT_EQ(tb->direction, "TB");
  auto same_line = parse_git_graph("gitGraph commit\n");
  ASSERT_TRUE(same_line) << same_line.error().message;
  // The header needs no line break after it: the commit on the same line still counts as a
  // statement.
  EXPECT_EQ(same_line->statements.size(), 1u);
  EXPECT_TRUE(parse_git_graph("\n\ngitGraph:\ncommit\n"));
  auto no_colon = parse_git_graph("gitGraph TB\ncommit\n");
  ASSERT_FALSE(no_colon);
  EXPECT_EQ(expectation(no_colon.error().message),
            "Expecting a statement, a title, or a line break but found `TB`.");
  EXPECT_EQ(no_colon.error().code, 2);
  // Columns count from 1: "gitGraph " takes nine characters, so `TB` starts at column 10.
  EXPECT_EQ(no_colon.error().column, 10u);
}

TEST(GitGraphGrammar, CommitOptions) {
  auto d = parse_git_graph(
      "gitGraph\ncommit id: \"a\" id: \"b\" \"the message\" tag: \"t1\" tag: 't2' type: REVERSE\n");
  ASSERT_TRUE(d) << d.error().message;
  const auto& c = std::get<CommitStatement>(d->statements[0]);
  // A repeated id overwrites the one before it, whereas repeated tags add up in source order, in
  // either quote style.
  EXPECT_EQ(c.id, "b");
  EXPECT_EQ(c.message, "the message");
  EXPECT_EQ(c.tags, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(c.type, CommitType::Reverse);
  // A keyword with more name characters behind it is a name.
  auto r = parse_git_graph("gitGraph\nbranch commits\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<BranchStatement>(r->statements[0]).name, "commits");
}

TEST(GitGraphGrammar, Errors) {
  struct Case {
    const char* src;
    const char* message;
  };
  // The two order rows differ on purpose of the token rules: 1.5 yields no integer at all, while
  // 12.5 is read as the integer 1 with `2.5` left over, so the complaint moves from the number to
  // what follows it.
  const Case cases[] = {
      {"gitGraph\ncommit type: MERGE\n", "Expecting NORMAL, REVERSE, or HIGHLIGHT but found `MERGE`."},
      {"gitGraph\nbranch a order: 1.5\n", "Expecting token of type 'INT' but found `1.5`."},
      {"gitGraph\nbranch a order: 12.5\n", "Expecting a line break or the end of input but found `2.5`."},
      {"gitGraph\ncheckout\n", "Expecting a branch name but found `\n`."},
      {"gitGraph\ncommit id: x\n", "Expecting token of type 'STRING' but found `x`."},
      {"graph\n", "Expecting token of type 'gitGraph' but found `graph`."},
      {"gitGraph\nbranch feature.\n", "Lexical error on line 2. Unrecognized text."},
  };
  for (const Case& c : cases) {
    auto d = parse_git_graph(c.src);
    ASSERT_FALSE(d) << c.src;
    // Only the start is compared, because a lexical error comes back from expectation() with
    // whatever follows its first sentence.
    EXPECT_TRUE(expectation(d.error().message).starts_with(c.message)) << d.error().message;
    EXPECT_EQ(d.error().kind, "gitGraph");
  }
}

TEST(GitGraphModel, AutomaticIdsAndParents) {
  auto m = model_of("gitGraph\nbranch dev\ncommit\ncheckout main\ncommit\n");
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_EQ(m->commits.size(), 2u);
  EXPECT_EQ(m->commits[0].id, "0-9e3779b1");
  EXPECT_TRUE(m->commits[0].parents.empty());
  // Checking out main, which has no head, leaves HEAD absent.
  EXPECT_TRUE(m->commits[1].parents.empty());
  // The number before the dash counts commits over the whole graph, not per branch: this is the
  // first commit on main, but the second one made.
  EXPECT_EQ(m->commits[1].id.substr(0, 2), "1-");
  // A colliding automatic id takes the next multiple.
  auto second = model_of("gitGraph\ncommit\ncommit\n");
  ASSERT_TRUE(second);
  // The hex part is a multiple cut to 32 bits: the first commit has 9e3779b1, and twice that is
  // 13c6ef362, whose low 32 bits are 3c6ef362.
  EXPECT_EQ(second->commits[1].id, "1-3c6ef362");
  auto taken = model_of("gitGraph\ncommit id: \"1-3c6ef362\"\ncommit\n");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->commits[1].id, "1-3c55bfc3");
}

TEST(GitGraphModel, BranchOrderAndConfig) {
  auto m = model_of("gitGraph\nbranch b\nbranch c\n");
  ASSERT_TRUE(m);
  // With no order given, main comes first and the others follow in the order they were created.
  EXPECT_EQ(m->sorted_branches, (std::vector<std::string>{"main", "b", "c"}));
  auto cfg = util::ConfigValue::make_object();
  auto sec = util::ConfigValue::make_object();
  sec.object.push_back({"mainBranchOrder", util::ConfigValue::make_number(2)});
  sec.object.push_back({"mainBranchName", util::ConfigValue::make_number(5)});
  cfg.object.push_back({"gitGraph", sec});
  // main now weighs 2 and b weighs 1, so b sorts ahead although main exists first. The configured
  // name is the number 5, not a string, so the branch is still called main.
  auto o = model_of("gitGraph\nbranch b order: 1\n", cfg);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->sorted_branches, (std::vector<std::string>{"b", "main"}));
}

TEST(GitGraphModel, ConsistencyMessages) {
  struct Case {
    const char* src;
    const char* message;
  };
  // The "<compiled>" row is the counterpart of the "same head" row. There main has gained a commit
  // since b was created, so the two heads differ and the merge is accepted even though b has no
  // commit of its own.
  const Case cases[] = {
      {"gitGraph\nbranch main\n",
       "Trying to create an existing branch. (Help: Either use a new name if you want create a new branch or "
       "try "
       "using \"checkout main\")"},
      {"gitGraph\ncheckout nope\n",
       "Trying to checkout branch which is not yet created. (Help try using \"branch nope\")"},
      {"gitGraph\ncommit\nbranch b\nmerge main\n", "Cannot merge branch 'main' into itself."},
      {"gitGraph\ncommit\nbranch b\nmerge b\n",
       "Incorrect usage of \"merge\". Cannot merge a branch to itself"},
      {"gitGraph\ncommit\nbranch b\ncheckout main\nmerge b\n",
       "Incorrect usage of \"merge\". Both branches have same head"},
      {"gitGraph\nbranch b\ncommit\ncheckout main\nmerge b\n",
       "Incorrect usage of \"merge\". Current branch (main)has no commits"},
      {"gitGraph\ncommit\nmerge nope\n",
       "Incorrect usage of \"merge\". Branch to be merged (nope) does not exist"},
      {"gitGraph\ncommit\nbranch b\ncheckout main\nbranch c\ncheckout main\ncommit\nmerge b id: \"x\"\n",
       "<compiled>"},
      {"gitGraph\ncommit id: \"x\"\nbranch b\ncommit\ncheckout main\nmerge b id: \"x\"\n",
       "Incorrect usage of \"merge\". Commit with id:x already exists, use different custom id"},
      {"gitGraph\ncommit\ncherry-pick id: \"zz\"\n",
       "Incorrect usage of \"cherryPick\". Source commit id should exist and provided"},
      {"gitGraph\ncommit id: \"a\"\ncherry-pick id: \"a\"\n",
       "Incorrect usage of \"cherryPick\". Source commit is already on current branch"},
      {"gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"c\"\ncheckout main\ncherry-pick id: \"c\" parent: "
       "\"q\"\n",
       "Invalid operation: The specified parent commit is not an immediate parent of the cherry-picked "
       "commit."},
      {"gitGraph\ncommit id: \"a\"\nbranch b\ncommit\ncheckout main\nmerge b id: \"m\"\ncheckout "
       "b\ncherry-pick "
       "id: \"m\"\n",
       "Incorrect usage of cherry-pick: If the source commit is a merge commit, an immediate parent commit "
       "must "
       "be specified."},
      {"gitGraph\nbranch b\ncommit id: \"c\"\ncheckout main\ncherry-pick id: \"c\"\n",
       "Incorrect usage of \"cherry-pick\". Current branch (main)has no commits"},
  };
  for (const Case& c : cases) {
    // The whole message must match here, unlike in the grammar table, so these rows pin the exact
    // wording, including its missing spaces.
    EXPECT_EQ(error_of(c.src), c.message) << c.src;
    if (auto r = compile(c.src); !r) {
      EXPECT_EQ(r.error().code, 1);
      EXPECT_EQ(r.error().line, 0u);
    }
  }
}

TEST(GitGraphModel, MergeAndCherryPickCommits) {
  auto m = model_of(
      "gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"c\" tag: \"t\"\ncheckout main\ncommit id: \"d\"\n"
      "merge b id: \"m\" type: HIGHLIGHT\nbranch r\ncherry-pick id: \"m\" parent: \"c\"\n"
      "cherry-pick id: \"c\" tag: \"\" tag: \"keep\"\ncommit id: \"d\" msg: \"again\"\n");
  ASSERT_TRUE(m) << m.error().message;
  // Commits sit in the order they were first made: a, c, d, the merge m, then the two
  // cherry-picks, so the merge is at index 3.
  const GitCommit& merge = m->commits[3];
  EXPECT_EQ(merge.commit_type, CommitType::MergeCommit);
  // The type written in the source goes into custom_type, while commit_type goes on saying that
  // this is a merge.
  EXPECT_EQ(merge.custom_type, CommitType::Highlight);
  EXPECT_EQ(merge.custom_id, true);
  // The order of parents matters: the head of the branch merged into comes first, then the head of
  // the branch merged in.
  EXPECT_EQ(merge.parents, (std::vector<std::string>{"d", "c"}));
  EXPECT_EQ(merge.message, "merged branch b into main");
  const GitCommit& pick = m->commits[4];
  EXPECT_EQ(pick.commit_type, CommitType::CherryPickCommit);
  // Picking a merge records the chosen parent in the automatic tag, after the source id.
  EXPECT_EQ(pick.tags, (std::vector<std::string>{"cherry-pick:m|parent:c"}));
  EXPECT_EQ(pick.message, "cherry-picked merged branch b into main into r");
  // The empty tag is dropped, and since the statement gives a tag, no automatic cherry-pick tag is
  // added.
  EXPECT_EQ(m->commits[5].tags, (std::vector<std::string>{"keep"}));
  // A reused commit id replaces the earlier commit in its place.
  ASSERT_EQ(m->commits.size(), 6u);
  EXPECT_EQ(m->commits[2].id, "d");
  EXPECT_EQ(m->commits[2].message, "again");
  EXPECT_EQ(m->commits[2].branch, "r");
  // Seven statements make commits, numbered 0 to 6. The second "d" takes over slot 2 of the first
  // one but keeps its own number, so seq and position no longer agree after a reuse.
  EXPECT_EQ(m->commits[2].seq, 6u);
}

// Runs each TEST_P below once for every direction in the suite's value list, all from the same
// chart file.
class GitFlow : public ::testing::TestWithParam<const char*> {
 protected:
  // The flow, drawn in the direction under test.
  static std::string flow_source() {
    std::string src = chart_data_file("gitgraph", "gitflow.txt");
    const std::string dir = GetParam();
    // The chart must hold a bare `gitGraph` line: without it find returns npos and replace throws.
    // The 9 is the length of that line with its newline. An empty source is passed through so that
    // the test's own ASSERT reports it, and LR uses the file as it stands.
    if (dir != "LR" && !src.empty()) src.replace(src.find("gitGraph\n"), 9, "gitGraph " + dir + ":\n");
    return src;
  }
};

TEST_P(GitFlow, CompilesWithLabels) {
  const std::string src = flow_source();
  ASSERT_FALSE(src.empty());
  const std::string dir = GetParam();
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Release flow", "develop", "feature/login", "release/1.0", "login api",
                            "merge-login", "v1.0", "feature-done", "cherry-pick:bump version"})
    EXPECT_NE(text.find(label), std::string::npos) << label << " in " << dir;
  EXPECT_EQ(count_of(r->svg, "orvane-edge-merge"), 2u);
  EXPECT_EQ(count_of(r->svg, "orvane-edge-cherry-pick"), 1u);
  // The closing quote belongs to the search text; without it the `orvane-branches` group would be
  // counted too.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-branch\""), 4u);
  // Labels lean the other way when the graph grows upwards, so BT expects the opposite sign.
  EXPECT_NE(r->svg.find(dir == "BT" ? "rotate(45 " : "rotate(-45 "), std::string::npos);
  EXPECT_EQ(r->svg.find("<title>merged"), std::string::npos);  // merges carry no message title
  EXPECT_NE(r->svg.find("<title>next work</title>"), std::string::npos);
}

// A commit id turned beside its commit lies across no line of another
// branch (the merge into develop and the release merge in the flow both
// ran under their ids).
TEST_P(GitFlow, TurnedIdsCrossNoOtherBranchLine) {
  using orvane::testing::path_polylines;
  using orvane::testing::Pt;
  const std::string src = flow_source();
  ASSERT_FALSE(src.empty());
  const std::string dir = GetParam();
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  const std::string& svg = r->svg;
  // Lines and commits are matched by the series name in their colours, which is how a label's own
  // branch is told from the others.
  static const std::regex series("series-[0-9]+");
  std::vector<std::pair<std::string, std::vector<Pt>>> lines;
  // Takes edges and lanes alike: group 1 is the path data, group 2 the stroke.
  static const std::regex line(
      "<path class=\"orvane-(?:edge|lane)[^\"]*\" d=\"([^\"]*)\" stroke=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
    std::smatch m;
    const std::string stroke = (*it)[2];
    ASSERT_TRUE(std::regex_search(stroke, m, series));
    // One path can give several polylines, and each is stored separately so that no segment is
    // imagined across the gap between two of them.
    for (const auto& part : path_polylines((*it)[1].str())) lines.push_back({m[0], part});
  }
  // Guards the pattern: if the markup changed and nothing matched, the checks below would pass
  // without testing anything.
  ASSERT_GE(lines.size(), 10u);
  // Twice the signed area of the triangle o, a, b. With y pointing down, it is positive when b
  // lies clockwise of a as seen from o.
  auto cross = [](Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  // Groups are the id, the commit's own markup, the angle, the pivot x and y, then the label box.
  // The `(?!</g>)` guard stops a match from running past the end of one commit into the label of
  // the next.
  static const std::regex label(
      "<g class=\"orvane-commit [^\"]*\" data-id=\"([^\"]*)\">((?:(?!</g>).)*?)<g "
      "class=\"orvane-commit-label\" "
      "transform=\"rotate\\((-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)\\)\"><rect x=\"(-?[0-9.]+)\" "
      "y=\"(-?[0-9.]+)\" "
      "width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
  int seen = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    ++seen;
    const std::string id = (*it)[1], mark = (*it)[2];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(mark, m, series)) << id;
    const std::string own = m[0];
    const double a = std::stod((*it)[3]) * M_PI / 180, px = std::stod((*it)[4]), py = std::stod((*it)[5]);
    const double x = std::stod((*it)[6]), y = std::stod((*it)[7]), w = std::stod((*it)[8]),
                 h = std::stod((*it)[9]);
    Pt q[4];
    const double xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    // Turns each corner about the pivot as SVG does. At -45 degrees a corner 10 to the right of
    // the pivot lands about 7.07 right and 7.07 up. The corners keep their clockwise order, which
    // inside() relies on.
    for (int k = 0; k < 4; ++k)
      q[k] = {px + (xs[k] - px) * std::cos(a) - (ys[k] - py) * std::sin(a),
              py + (xs[k] - px) * std::sin(a) + (ys[k] - py) * std::cos(a)};
    // A point is inside when it lies on the clockwise side of all four edges; a point exactly on
    // an edge counts as inside.
    auto inside = [&](Pt p) {
      for (int k = 0; k < 4; ++k)
        if (cross(q[k], q[(k + 1) % 4], p) < 0) return false;
      return true;
    };
    for (const auto& [colour, pts] : lines) {
      if (colour == own) continue;
      bool meets = false;
      // Two tests are needed: an end point may lie in the box, or a segment may pass right through
      // with both ends outside. The second holds when each segment has the other's ends on
      // opposite sides, so both products are negative.
      for (std::size_t j = 0; j + 1 < pts.size() && !meets; ++j) {
        meets = inside(pts[j]) || inside(pts[j + 1]);
        for (int k = 0; k < 4 && !meets; ++k)
          meets = cross(pts[j], pts[j + 1], q[k]) * cross(pts[j], pts[j + 1], q[(k + 1) % 4]) < 0 &&
                  cross(q[k], q[(k + 1) % 4], pts[j]) * cross(q[k], q[(k + 1) % 4], pts[j + 1]) < 0;
      }
      EXPECT_FALSE(meets) << dir << ": " << id << " lies across a line of " << colour;
    }
  }
  // As with the lines, too few labels found means the pattern no longer fits the SVG.
  EXPECT_GE(seen, 6) << dir;
}

INSTANTIATE_TEST_SUITE_P(Directions, GitFlow, ::testing::Values("LR", "TB", "BT"));

TEST(GitGraphRender, MarksAndClasses) {
  auto r =
      compile("gitGraph\ncommit\nbranch b\ncommit type: REVERSE\ncheckout main\nmerge b type: HIGHLIGHT\n");
  ASSERT_TRUE(r);
  // Both classes stand in one attribute: being highlighted does not hide that the commit is a
  // merge.
  EXPECT_NE(r->svg.find("orvane-commit orvane-commit-highlight orvane-commit-merge"), std::string::npos);
  EXPECT_NE(r->svg.find("l6,6M"), std::string::npos);  // the reverse cross
  EXPECT_EQ(count_of(r->svg, "width=\"16\" height=\"16\" rx=\"2\""), 1u);
  // A merge without its own id shows no label: two commit labels only.
  EXPECT_EQ(count_of(r->svg, "orvane-commit-label"), 2u);
}

TEST(GitGraphRender, EmptyGraphAndSettings) {
  auto empty = compile("gitGraph\n");
  ASSERT_TRUE(empty);
  // Without commits the main lane is still drawn as a stub 40 long, while the groups for edges and
  // commits are left out entirely.
  EXPECT_NE(empty->svg.find("d=\"M-20,0L20,0\""), std::string::npos);
  EXPECT_EQ(empty->svg.find("orvane-edges"), std::string::npos);
  EXPECT_EQ(empty->svg.find("orvane-commits"), std::string::npos);
  // Nothing drawn: the drawing is the padding alone.
  auto hidden = compile("---\nconfig:\n  gitGraph:\n    showBranches: false\n---\ngitGraph\n");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->width, 16);
  EXPECT_EQ(hidden->height, 16);
  auto off = compile(
      "---\nconfig:\n  gitGraph:\n    showCommitLabel: false\n    showBranches: 3\n    rotateCommitLabel: "
      "false\n"
      "---\ngitGraph\ncommit\ncommit\n");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->svg.find("orvane-commit-label"), std::string::npos);
  EXPECT_NE(off->svg.find("orvane-branches"), std::string::npos);  // a non-boolean keeps the default
  auto flat =
      compile("---\nconfig:\n  gitGraph:\n    rotateCommitLabel: false\n---\ngitGraph\ncommit id: \"a\"\n");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->svg.find("rotate("), std::string::npos);
  // The rect follows the group tag directly, so an unturned label carries no transform at all.
  EXPECT_NE(flat->svg.find("<g class=\"orvane-commit-label\"><rect"), std::string::npos);
}

TEST(GitGraphRender, ParallelCommitsShareACoordinate) {
  const std::string body =
      "gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"b1\"\ncheckout main\nbranch c\ncommit id: \"c1\"\n";
  auto par = compile("---\nconfig:\n  gitGraph:\n    parallelCommits: true\n---\n" + body);
  ASSERT_TRUE(par);
  // One step along the lane is 44. In parallel mode b1 and c1 are each one step after their shared
  // parent, so both land on 44; in sequence c1 waits for b1 and moves to 88.
  EXPECT_EQ(count_of(par->svg, "<circle cx=\"44\""), 2u);
  auto seq = compile(body);
  ASSERT_TRUE(seq);
  EXPECT_EQ(count_of(seq->svg, "<circle cx=\"44\""), 1u);
  EXPECT_EQ(count_of(seq->svg, "<circle cx=\"88\""), 1u);
}

TEST(GitGraphRender, EdgeShapes) {
  // The cherry-pick source lies behind two main commits: the edge detours
  // beside the main lane (two curves), and it is dashed.
  auto pick = compile(
      "gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"b1\"\ncheckout main\ncommit id: \"m1\"\n"
      "commit id: \"m2\"\ncherry-pick id: \"b1\"\n");
  ASSERT_TRUE(pick);
  const std::size_t at = pick->svg.find("orvane-edge orvane-edge-cherry-pick");
  ASSERT_NE(at, std::string::npos);
  // Cuts out this one path element, so curves of other edges are not counted. The class names are
  // lower case and add no "C" of their own.
  const std::string edge = pick->svg.substr(at, pick->svg.find("/>", at) - at);
  EXPECT_EQ(count_of(edge, "C"), 2u) << edge;
  EXPECT_NE(edge.find("stroke-dasharray=\"4 3\""), std::string::npos);
  // A tagged first commit below its parent's lane keeps room for the tag.
  auto tagged = compile("gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"b1\" tag: \"a-long-tag\"\n");
  auto plain = compile("gitGraph\ncommit id: \"a\"\nbranch b\ncommit id: \"b1\"\n");
  ASSERT_TRUE(tagged);
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->svg.find("<circle cx=\"44\""), std::string::npos);
  EXPECT_EQ(tagged->svg.find("<circle cx=\"44\""), std::string::npos);
}

TEST(GitGraphRender, TopToBottomRetryOnlyFromLeftToRight) {
  std::string src = "gitGraph\n";
  // At a step of 44, twelve commits span 11 × 44 = 484 from left to right, well over the 300
  // allowed below.
  for (int i = 0; i < 12; ++i) src += "commit\n";
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  auto narrow = compile(src, R"({"maxWidth": 300})");
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_EQ(compile(src, R"({"maxWidth": 300, "autoDirection": false})")->width, wide->width);
  // Not below the breakpoint.
  EXPECT_EQ(compile(src, R"({"maxWidth": 500, "directionBreakpoint": 400})")->width, wide->width);
  // A bottom-to-top graph is drawn once, whatever its width.
  std::string bt = src;
  // Swaps the first nine characters, the header with its newline, for one that names a direction.
  bt.replace(0, 9, "gitGraph BT:\n");
  auto once = compile(bt);
  ASSERT_TRUE(once);
  EXPECT_EQ(compile(bt, R"({"maxWidth": 100})")->width, once->width);
}

TEST(GitGraphRender, LargeHistoryHitsTheOutputLimit) {
  std::string src = "gitGraph\n";
  for (int i = 0; i < 12000; ++i) src += "commit tag: \"release candidate\"\n";
  // The source is 12,000 lines of 32 characters, about 384,000 in all, so the raised `limit` lets
  // it in. The error then names 4,000,000, which shows that the output cap is separate and does
  // not follow this option. It is passed once a commit takes over some 333 characters of SVG.
  auto r = compile(src, R"({"limit": 10000000})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 0);
  EXPECT_EQ(r.error().message, "Diagram output is longer than the limit of 4000000 characters.");
  EXPECT_EQ(r.error().kind, "gitGraph");
}

}  // namespace
}  // namespace orvane::diagrams::gitgraph
