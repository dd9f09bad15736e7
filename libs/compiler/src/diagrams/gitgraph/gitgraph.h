/*
 * Declares the stages that take a git graph from text to SVG. parse_git_graph turns the source
 * into a GitDocument, a list of typed statements plus optional titles and direction;
 * build_git_model turns that document, with the configuration and front matter title, into a
 * GitModel; render_git_graph turns the model into a GitDrawing. The first two return
 * std::expected, so a caller must check for a CompileError before going on, while rendering
 * returns its drawing directly.
 */
#pragma once
// The git graph kind: branches, commits, merges and cherry-picks run
// against a small repository state and drawn as lanes of commits.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::gitgraph {

enum class CommitType : std::uint8_t {
  Normal = 0,
  Reverse = 1,
  Highlight = 2,
  MergeCommit = 3,
  CherryPickCommit = 4
};

struct BranchStatement {
  std::string name;
  // Empty means no order was given, which stays distinct from an order of 0.
  std::optional<double> order;
};
struct CheckoutStatement {
  std::string name;
};
struct CherryPickStatement {
  std::optional<std::string> source_id;
  std::optional<std::string> parent_id;
  std::vector<std::string> tags;
};
struct CommitStatement {
  std::optional<CommitType> type;
  std::optional<std::string> id;
  std::optional<std::string> message;
  std::vector<std::string> tags;
};
struct MergeStatement {
  std::string branch;
  std::optional<CommitType> type;
  std::optional<std::string> id;
  std::vector<std::string> tags;
};
using GitStatement =
    std::variant<BranchStatement, CheckoutStatement, CherryPickStatement, CommitStatement, MergeStatement>;

// The statements own their strings, so a document can outlive the source text it was parsed from.
struct GitDocument {
  std::vector<GitStatement> statements;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  std::optional<std::string> direction;
};

struct GitCommit {
  std::string branch;
  std::string id;
  std::string message;
  std::vector<std::string> parents;
  std::vector<std::string> tags;
  std::uint32_t seq = 0;
  std::optional<CommitType> custom_type;
  // Has three states: unset, false and true. Testing the optional itself only tells whether it was
  // set, so read the contained value as well.
  std::optional<bool> custom_id;
  CommitType commit_type = CommitType::Normal;
};

struct GitBranchState {
  std::string name;
  // May be empty, so a branch can exist without a head.
  std::optional<std::string> head;
};

struct GitModel {
  std::vector<GitBranchState> branches;
  std::vector<GitCommit> commits;
  std::string current_branch;
  std::vector<std::string> sorted_branches;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> head;
  std::optional<std::string> title;
  // Unlike the document's optional direction, this one starts with a value, so "LR" holds until
  // something assigns another.
  std::string direction = "LR";
};

std::expected<GitDocument, CompileError> parse_git_graph(std::string_view source);
std::expected<GitModel, CompileError> build_git_model(const GitDocument& document,
                                                      const util::ConfigValue& config,
                                                      const std::optional<std::string>& front_matter_title);

struct GitDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
// The direction is a separate argument, so it can differ from the one stored in the model.
GitDrawing render_git_graph(const GitModel& model, const util::ConfigValue& config,
                            const DiagramOptions& options, std::string_view direction);

void gitgraph_commit_mark(std::string& out, CommitType type, std::string_view colour, double cx, double cy);

CompileResult compile_git_graph(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy&);

}  // namespace orvane::diagrams::gitgraph
