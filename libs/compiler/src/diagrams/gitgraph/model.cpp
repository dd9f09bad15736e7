/*
 * Replays the parsed statements as operations on a small repository and turns its final state into
 * the model that is drawn. The visitor in build_git_model picks the run overload for each
 * statement, and the first failure ends the build. All overloads share one RepoState, whose maps
 * hold positions in its vectors, so entries may be added or replaced there but not removed or
 * reordered. Every new commit goes through add_commit, which also moves the current branch's head.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "diagrams/chart_text.h"
#include "diagrams/gitgraph/gitgraph.h"

namespace orvane::diagrams::gitgraph {
namespace {

using Fail = std::unexpected<CompileError>;

CompileError content_error(std::string message) {
  CompileError e = CompileError::make(kErrorContent, std::move(message));
  e.kind = "gitGraph";
  return e;
}

struct RepoState {
  std::vector<GitBranchState> branches;
  std::map<std::string, std::size_t, std::less<>> branch_index;
  std::vector<GitCommit> commits;
  std::map<std::string, std::size_t, std::less<>> index;
  std::string current;
  std::vector<std::pair<std::string, double>> declarations;
  std::optional<std::string> head;
  std::uint32_t seq = 0;

  // The pointer leads into the vector and holds until the next add_branch.
  GitBranchState* branch(std::string_view name) {
    auto it = branch_index.find(name);
    return it == branch_index.end() ? nullptr : &branches[it->second];
  }
  // The position is taken before the push, and the name is copied into the map before it is moved.
  // A name already in the map would keep its old position, so callers check for it first.
  void add_branch(std::string name, std::optional<std::string> head) {
    branch_index.emplace(name, branches.size());
    branches.push_back(GitBranchState{std::move(name), std::move(head)});
  }
  const GitCommit* commit(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    auto it = index.find(*id);
    return it == index.end() ? nullptr : &commits[it->second];
  }
};

bool checkout_branch(RepoState& s, std::string_view name) {
  GitBranchState* b = s.branch(name);
  if (!b) return false;
  s.current = std::string(name);
  // The head becomes the first parent of the next commit; a branch without commits leaves it
  // empty.
  s.head = b->head && s.index.contains(*b->head) ? b->head : std::nullopt;
  return true;
}

void set_branch_head(RepoState& s, const std::string& name, const std::string& head) {
  if (GitBranchState* b = s.branch(name)) {
    b->head = head;
    return;
  }
  s.add_branch(name, head);
}

// A repeated id replaces the earlier commit in its old slot, so references to that id now lead to
// the new one. The slot then no longer matches the commit's seq, and the drawing has to sort by
// seq. The id is read for the head, branch and index before the commit is moved away.
void add_commit(RepoState& s, GitCommit c) {
  s.head = c.id;
  set_branch_head(s, s.current, c.id);
  if (auto it = s.index.find(c.id); it != s.index.end()) {
    s.commits[it->second] = std::move(c);
    return;
  }
  s.index.emplace(c.id, s.commits.size());
  s.commits.push_back(std::move(c));
}

// The multiplier is odd, so k runs through every 32-bit value before it
// repeats: at most one step more than there are commits finds a free id.
// The cap only guards that bound.
std::optional<std::string> auto_commit_id(const RepoState& s) {
  constexpr std::uint32_t kStep = 2654435761u;
  // With seq 0, k starts at 1 and the id is "0-9e3779b1". If that is taken, k moves on while the
  // number in front stays the same.
  std::uint32_t k = s.seq + 1;
  const std::size_t cap = s.commits.size() + 2;
  for (std::size_t attempt = 0; attempt < cap; ++attempt) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(k * kStep));
    std::string id = std::to_string(s.seq) + "-" + hex;
    if (!s.index.contains(id)) return id;
    k += kStep;
  }
  return std::nullopt;
}

std::expected<std::string, CompileError> next_id(const RepoState& s) {
  auto id = auto_commit_id(s);
  if (!id) return Fail(content_error("No free commit id is left."));
  return *id;
}

std::expected<void, CompileError> run(RepoState& s, const BranchStatement& b) {
  if (s.branch(b.name))
    return Fail(
        content_error("Trying to create an existing branch. (Help: Either use a new name if you want create "
                      "a new branch or "
                      "try using \"checkout " +
                      b.name + "\")"));
  // The new branch starts at the current head, so until its first own commit its head is a commit
  // that belongs to another branch, or nothing.
  s.add_branch(b.name, s.head);
  s.declarations.emplace_back(b.name, b.order.value_or(0));
  checkout_branch(s, b.name);
  return {};
}

std::expected<void, CompileError> run(RepoState& s, const CheckoutStatement& c) {
  if (!checkout_branch(s, c.name))
    return Fail(content_error(
        "Trying to checkout branch which is not yet created. (Help try using \"branch " + c.name + "\")"));
  return {};
}

std::expected<void, CompileError> run(RepoState& s, const CommitStatement& c) {
  GitCommit g;
  // An empty id counts as none and gets a generated one. A given id may repeat an earlier one;
  // add_commit then replaces that commit.
  if (c.id && !c.id->empty()) {
    g.id = *c.id;
  } else {
    auto id = next_id(s);
    if (!id) return Fail(std::move(id.error()));
    g.id = std::move(*id);
  }
  g.message = c.message.value_or("");
  if (s.head) g.parents.push_back(*s.head);
  g.branch = s.current;
  g.tags = c.tags;
  // The count goes up for commits with a given id too, so generated ids show the place in the
  // whole sequence.
  g.seq = s.seq++;
  g.commit_type = c.type.value_or(CommitType::Normal);
  add_commit(s, std::move(g));
  return {};
}

// The order of the checks decides which message appears. The pointers lead into the vectors of the
// state, so everything needed from them is read before add_commit, which may reallocate the
// commits.
std::expected<void, CompileError> run(RepoState& s, const MergeStatement& m) {
  const GitBranchState* cur = s.branch(s.current);
  const GitBranchState* other = s.branch(m.branch);
  const GitCommit* cur_head = cur ? s.commit(cur->head) : nullptr;
  const GitCommit* other_head = other ? s.commit(other->head) : nullptr;
  const std::string pre = "Incorrect usage of \"merge\". ";
  // This also catches a fresh branch: after "branch dev" from main, dev's head is still a commit
  // of main, so "merge main" ends here.
  if (cur_head && other_head && cur_head->branch == m.branch)
    return Fail(content_error("Cannot merge branch '" + m.branch + "' into itself."));
  if (s.current == m.branch) return Fail(content_error(pre + "Cannot merge a branch to itself"));
  if (!cur_head) return Fail(content_error(pre + "Current branch (" + s.current + ")has no commits"));
  if (!other) return Fail(content_error(pre + "Branch to be merged (" + m.branch + ") does not exist"));
  if (!other_head) return Fail(content_error(pre + "Branch to be merged (" + m.branch + ") has no commits"));
  // Both pointers lead into the same vector, so equal addresses mean the same commit. This happens
  // when main merges a branch that was created from its head and has no commit yet.
  if (cur_head == other_head) return Fail(content_error(pre + "Both branches have same head"));
  const bool custom = m.id && !m.id->empty();
  // Unlike a plain commit, a merge may not reuse an id.
  if (custom && s.index.contains(*m.id))
    return Fail(content_error(pre + "Commit with id:" + *m.id + " already exists, use different custom id"));
  GitCommit g;
  if (custom) {
    g.id = *m.id;
  } else {
    auto id = next_id(s);
    if (!id) return Fail(std::move(id.error()));
    g.id = std::move(*id);
  }
  g.message = "merged branch " + m.branch + " into " + s.current;
  if (s.head) {
    // The order of the parents matters: the drawing treats the first as the line of the own branch
    // and the second as the merged one.
    g.parents.push_back(*s.head);
    g.parents.push_back(other->head.value_or(""));
  }
  g.branch = s.current;
  g.tags = m.tags;
  g.seq = s.seq++;
  g.commit_type = CommitType::MergeCommit;
  g.custom_type = m.type;
  g.custom_id = custom;
  add_commit(s, std::move(g));
  return {};
}

std::expected<void, CompileError> run(RepoState& s, const CherryPickStatement& c) {
  const GitCommit* source = c.source_id && !c.source_id->empty() ? s.commit(c.source_id) : nullptr;
  if (!source)
    return Fail(
        content_error("Incorrect usage of \"cherryPick\". Source commit id should exist and provided"));
  const bool has_parent = c.parent_id && !c.parent_id->empty();
  // A merge has two parents, so the statement must name the one the pick is relative to; the next
  // check makes sure it really is a parent.
  if (!has_parent && source->commit_type == CommitType::MergeCommit)
    return Fail(
        content_error("Incorrect usage of cherry-pick: If the source commit is a merge commit, an immediate "
                      "parent commit must "
                      "be specified."));
  if (has_parent &&
      std::find(source->parents.begin(), source->parents.end(), *c.parent_id) == source->parents.end())
    return Fail(
        content_error("Invalid operation: The specified parent commit is not an immediate parent of the "
                      "cherry-picked commit."));
  if (source->branch == s.current)
    return Fail(
        content_error("Incorrect usage of \"cherryPick\". Source commit is already on current branch"));
  const GitBranchState* cur = s.branch(s.current);
  if (!cur || !s.commit(cur->head))
    return Fail(content_error("Incorrect usage of \"cherry-pick\". Current branch (" + s.current +
                              ")has no commits"));
  GitCommit g;
  auto id = next_id(s);
  if (!id) return Fail(std::move(id.error()));
  g.id = std::move(*id);
  g.message = "cherry-picked " + source->message + " into " + s.current;
  if (s.head) {
    g.parents.push_back(*s.head);
    g.parents.push_back(*c.source_id);
  }
  g.branch = s.current;
  g.seq = s.seq++;
  g.commit_type = CommitType::CherryPickCommit;
  // Without tags a default one is made, such as "cherry-pick:A", or "cherry-pick:M|parent:B" for a
  // merge M. Empty tags in the statement are dropped, so a single empty tag gives a commit without
  // any.
  if (c.tags.empty()) {
    std::string tag = "cherry-pick:" + *c.source_id;
    if (source->commit_type == CommitType::MergeCommit) tag += "|parent:" + c.parent_id.value_or("");
    g.tags.push_back(std::move(tag));
  } else {
    for (const auto& t : c.tags)
      if (!t.empty()) g.tags.push_back(t);
  }
  add_commit(s, std::move(g));
  return {};
}

}  // namespace

std::expected<GitModel, CompileError> build_git_model(const GitDocument& doc, const util::ConfigValue& config,
                                                      const std::optional<std::string>& front_matter_title) {
  std::string main_name = "main";
  double main_order = 0;
  if (const util::ConfigValue* sec = chart::section(config, "gitGraph")) {
    if (const util::ConfigValue* v = sec->find("mainBranchName"); v && v->is_string()) main_name = v->string;
    if (const util::ConfigValue* v = sec->find("mainBranchOrder"); v && v->is_number())
      main_order = v->number;
  }
  // The main branch exists before the first statement runs, so a statement that creates a branch
  // of that name fails.
  RepoState s;
  s.add_branch(main_name, std::nullopt);
  s.declarations.emplace_back(main_name, main_order);
  s.current = main_name;
  for (const GitStatement& st : doc.statements) {
    auto r = std::visit([&](const auto& x) { return run(s, x); }, st);
    if (!r) return Fail(std::move(r.error()));
  }
  GitModel m;
  // An order that could not be read arrives as NaN, which would break the ordering the sort needs,
  // so it counts as 0. The sort is stable: main 0, a 2 and b without an order give main, b, a.
  auto order_of = [](double v) { return std::isnan(v) ? 0.0 : v; };
  std::stable_sort(s.declarations.begin(), s.declarations.end(),
                   [&](const auto& a, const auto& b) { return order_of(a.second) < order_of(b.second); });
  for (auto& d : s.declarations) m.sorted_branches.push_back(std::move(d.first));
  if (doc.acc_descr && !doc.acc_descr->empty()) {
    std::string d = chart::finish_acc_descr(*doc.acc_descr);
    if (!d.empty()) m.acc_descr = std::move(d);
  }
  m.acc_title = chart::finish_acc_title(doc.acc_title);
  if (m.acc_title && m.acc_title->empty()) m.acc_title.reset();
  m.title = chart::choose_title(doc.title, front_matter_title);
  m.branches = std::move(s.branches);
  m.commits = std::move(s.commits);
  m.current_branch = std::move(s.current);
  m.head = std::move(s.head);
  m.direction = doc.direction.value_or("LR");
  return m;
}

}  // namespace orvane::diagrams::gitgraph
