#include "platform_highlight/highlight.h"

#include <re2/re2.h>
#include <tree_sitter/api.h>

#include <time.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace ostrel::platform::highlight {

namespace {

struct QueryDeleter {
  void operator()(TSQuery* query) const { ts_query_delete(query); }
};

enum class TextOp { eq_string, eq_capture, match, any_of };

struct TextPredicate {
  TextOp op = TextOp::eq_string;
  bool positive = true;
  bool match_all = true;
  std::uint32_t capture = 0;
  std::uint32_t other_capture = 0;
  std::string value;
  std::vector<std::string> values;
  std::unique_ptr<RE2> regex;
};

struct PatternInfo {
  std::vector<TextPredicate> text_predicates;
  // `#is-not? local`: the pattern does not apply to local variables.
  bool non_local_variable = false;
  bool scope_inherits = true;
};

constexpr std::uint32_t kNoCapture = std::numeric_limits<std::uint32_t>::max();

}  // namespace

struct HighlightConfiguration::Impl {
  std::string name;
  const TSLanguage* language = nullptr;
  std::unique_ptr<TSQuery, QueryDeleter> query;
  std::uint32_t highlights_pattern_index = 0;
  std::vector<PatternInfo> patterns;
  std::vector<std::string> capture_names;
  std::vector<std::optional<std::size_t>> highlight_indices;
  std::uint32_t local_scope = kNoCapture;
  std::uint32_t local_definition = kNoCapture;
  std::uint32_t local_definition_value = kNoCapture;
  std::uint32_t local_reference = kNoCapture;
  std::string word_bytes;
};

namespace {

using Impl = HighlightConfiguration::Impl;

std::string_view string_value(const TSQuery* query, std::uint32_t id) {
  std::uint32_t length = 0;
  const char* text = ts_query_string_value_for_id(query, id, &length);
  return {text, length};
}

ConfigurationError predicate_error(std::uint32_t offset, std::string message) {
  return {ConfigurationErrorKind::predicate, offset, std::move(message)};
}

// Reads one pattern's predicates; text predicates are kept for matching, the
// property predicates and settings the highlighter understands are noted, and
// any other predicate is ignored.
std::expected<PatternInfo, ConfigurationError> read_predicates(const TSQuery* query, std::uint32_t pattern) {
  PatternInfo info;
  std::uint32_t step_count = 0;
  const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &step_count);
  const std::uint32_t offset = ts_query_start_byte_for_pattern(query, pattern);
  std::uint32_t i = 0;
  while (i < step_count) {
    std::uint32_t end = i;
    while (end < step_count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
    std::span<const TSQueryPredicateStep> predicate(steps + i, end - i);
    i = end + 1;
    if (predicate.empty() || predicate[0].type != TSQueryPredicateStepTypeString) {
      return std::unexpected(predicate_error(offset, "predicate without an operator name"));
    }
    const std::string_view op = string_value(query, predicate[0].value_id);
    const auto args = predicate.subspan(1);
    auto first_is_capture = [&] { return !args.empty() && args[0].type == TSQueryPredicateStepTypeCapture; };

    if (op == "eq?" || op == "not-eq?" || op == "any-eq?" || op == "any-not-eq?") {
      if (args.size() != 2 || !first_is_capture()) {
        return std::unexpected(
            predicate_error(offset, "#" + std::string(op) + " takes a capture and a value"));
      }
      TextPredicate p;
      p.positive = op == "eq?" || op == "any-eq?";
      p.match_all = op == "eq?" || op == "not-eq?";
      p.capture = args[0].value_id;
      if (args[1].type == TSQueryPredicateStepTypeCapture) {
        p.op = TextOp::eq_capture;
        p.other_capture = args[1].value_id;
      } else {
        p.op = TextOp::eq_string;
        p.value = std::string(string_value(query, args[1].value_id));
      }
      info.text_predicates.push_back(std::move(p));
    } else if (op == "match?" || op == "not-match?" || op == "any-match?" || op == "any-not-match?") {
      if (args.size() != 2 || !first_is_capture() || args[1].type != TSQueryPredicateStepTypeString) {
        return std::unexpected(
            predicate_error(offset, "#" + std::string(op) + " takes a capture and a pattern"));
      }
      TextPredicate p;
      p.op = TextOp::match;
      p.positive = op == "match?" || op == "any-match?";
      p.match_all = op == "match?" || op == "not-match?";
      p.capture = args[0].value_id;
      RE2::Options options;
      options.set_log_errors(false);
      const std::string_view pattern_text = string_value(query, args[1].value_id);
      p.regex = std::make_unique<RE2>(re2::StringPiece(pattern_text.data(), pattern_text.size()), options);
      if (!p.regex->ok()) {
        return std::unexpected(ConfigurationError{ConfigurationErrorKind::regex, offset, p.regex->error()});
      }
      info.text_predicates.push_back(std::move(p));
    } else if (op == "any-of?" || op == "not-any-of?") {
      if (args.size() < 2 || !first_is_capture()) {
        return std::unexpected(
            predicate_error(offset, "#" + std::string(op) + " takes a capture and values"));
      }
      TextPredicate p;
      p.op = TextOp::any_of;
      p.positive = op == "any-of?";
      p.capture = args[0].value_id;
      for (const auto& arg : args.subspan(1)) {
        if (arg.type != TSQueryPredicateStepTypeString) {
          return std::unexpected(predicate_error(offset, "#" + std::string(op) + " values must be strings"));
        }
        p.values.emplace_back(string_value(query, arg.value_id));
      }
      info.text_predicates.push_back(std::move(p));
    } else if (op == "is-not?" || op == "is?") {
      if (args.empty() || args[0].type != TSQueryPredicateStepTypeString) {
        return std::unexpected(predicate_error(offset, "#" + std::string(op) + " takes a property name"));
      }
      if (op == "is-not?" && string_value(query, args[0].value_id) == "local") {
        info.non_local_variable = true;
      }
    } else if (op == "set!") {
      if (args.empty() || args[0].type != TSQueryPredicateStepTypeString) {
        return std::unexpected(predicate_error(offset, "#set! takes a property name"));
      }
      if (string_value(query, args[0].value_id) == "local.scope-inherits") {
        info.scope_inherits = args.size() < 2 || args[1].type != TSQueryPredicateStepTypeString ||
                              string_value(query, args[1].value_id) == "true";
      }
    }
  }
  return info;
}

ConfigurationErrorKind query_error_kind(TSQueryError error) {
  switch (error) {
    case TSQueryErrorNodeType:
      return ConfigurationErrorKind::query_node_type;
    case TSQueryErrorField:
      return ConfigurationErrorKind::query_field;
    case TSQueryErrorCapture:
      return ConfigurationErrorKind::query_capture;
    case TSQueryErrorStructure:
      return ConfigurationErrorKind::query_structure;
    case TSQueryErrorLanguage:
      return ConfigurationErrorKind::query_language;
    default:
      return ConfigurationErrorKind::query_syntax;
  }
}

}  // namespace

HighlightConfiguration::HighlightConfiguration(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HighlightConfiguration::HighlightConfiguration(HighlightConfiguration&&) noexcept = default;
HighlightConfiguration& HighlightConfiguration::operator=(HighlightConfiguration&&) noexcept = default;
HighlightConfiguration::~HighlightConfiguration() = default;

std::expected<HighlightConfiguration, ConfigurationError> HighlightConfiguration::create(
    const TSLanguage* language, std::string_view name, std::string_view highlights_query,
    std::string_view locals_query) {
  if (language == nullptr) {
    return std::unexpected(ConfigurationError{ConfigurationErrorKind::invalid_language, 0, "no grammar"});
  }
  const std::uint32_t abi = ts_language_abi_version(language);
  if (abi < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || abi > TREE_SITTER_LANGUAGE_VERSION) {
    return std::unexpected(ConfigurationError{ConfigurationErrorKind::invalid_language, 0,
                                              "grammar ABI " + std::to_string(abi) + " is not supported"});
  }
  // Locals come first so that their patterns precede every highlight pattern;
  // the line feed keeps the two texts from running together.
  std::string source;
  source.reserve(locals_query.size() + 1 + highlights_query.size());
  source.append(locals_query);
  source.push_back('\n');
  const std::size_t highlights_start = source.size();
  source.append(highlights_query);
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(ConfigurationError{ConfigurationErrorKind::query_syntax, 0, "query too long"});
  }

  std::uint32_t error_offset = 0;
  TSQueryError error_type = TSQueryErrorNone;
  TSQuery* raw = ts_query_new(language, source.data(), static_cast<std::uint32_t>(source.size()),
                              &error_offset, &error_type);
  if (raw == nullptr) {
    return std::unexpected(
        ConfigurationError{query_error_kind(error_type), error_offset, "query does not compile"});
  }
  auto impl = std::make_unique<Impl>();
  impl->name = std::string(name);
  impl->language = language;
  impl->query.reset(raw);

  const std::uint32_t pattern_count = ts_query_pattern_count(raw);
  impl->highlights_pattern_index = pattern_count;
  for (std::uint32_t i = 0; i < pattern_count; ++i) {
    if (ts_query_start_byte_for_pattern(raw, i) >= highlights_start) {
      impl->highlights_pattern_index = i;
      break;
    }
  }
  impl->patterns.reserve(pattern_count);
  for (std::uint32_t i = 0; i < pattern_count; ++i) {
    auto info = read_predicates(raw, i);
    if (!info) return std::unexpected(std::move(info.error()));
    impl->patterns.push_back(std::move(*info));
  }

  const std::uint32_t capture_count = ts_query_capture_count(raw);
  impl->capture_names.reserve(capture_count);
  for (std::uint32_t i = 0; i < capture_count; ++i) {
    std::uint32_t length = 0;
    const char* text = ts_query_capture_name_for_id(raw, i, &length);
    std::string capture_name(text, length);
    if (capture_name == "local.scope")
      impl->local_scope = i;
    else if (capture_name == "local.definition")
      impl->local_definition = i;
    else if (capture_name == "local.definition-value")
      impl->local_definition_value = i;
    else if (capture_name == "local.reference")
      impl->local_reference = i;
    impl->capture_names.push_back(std::move(capture_name));
  }
  impl->highlight_indices.assign(capture_count, std::nullopt);
  return HighlightConfiguration(std::move(impl));
}

void HighlightConfiguration::configure(std::span<const std::string_view> recognized_names) {
  std::vector<std::string_view> parts;
  for (std::size_t c = 0; c < impl_->capture_names.size(); ++c) {
    parts.clear();
    std::string_view capture = impl_->capture_names[c];
    for (std::size_t pos = 0;;) {
      const std::size_t dot = capture.find('.', pos);
      parts.push_back(capture.substr(pos, dot == std::string_view::npos ? dot : dot - pos));
      if (dot == std::string_view::npos) break;
      pos = dot + 1;
    }
    std::optional<std::size_t> best;
    std::size_t best_len = 0;
    for (std::size_t r = 0; r < recognized_names.size(); ++r) {
      std::string_view recognized = recognized_names[r];
      std::size_t len = 0;
      bool matches = true;
      for (std::size_t pos = 0;;) {
        const std::size_t dot = recognized.find('.', pos);
        const std::string_view part = recognized.substr(pos, dot == std::string_view::npos ? dot : dot - pos);
        ++len;
        if (std::find(parts.begin(), parts.end(), part) == parts.end()) {
          matches = false;
          break;
        }
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
      }
      if (matches && len > best_len) {
        best = r;
        best_len = len;
      }
    }
    impl_->highlight_indices[c] = best;
  }
}

std::string_view HighlightConfiguration::name() const { return impl_->name; }

void HighlightConfiguration::set_word_bytes(std::string_view bytes) { impl_->word_bytes = bytes; }

std::span<const std::string> HighlightConfiguration::capture_names() const { return impl_->capture_names; }

std::optional<std::size_t> HighlightConfiguration::highlight_for_capture(std::uint32_t capture_index) const {
  if (capture_index >= impl_->highlight_indices.size()) return std::nullopt;
  return impl_->highlight_indices[capture_index];
}

// ---------------------------------------------------------------------------

namespace {

struct CaptureItem {
  std::uint32_t match_id = 0;
  std::uint32_t pattern = 0;
  std::uint32_t capture = 0;  // query capture id
  TSNode node{};
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t value_end = 0;  // end of the local.definition-value capture, if any
  bool dead = false;
};

struct LocalDef {
  std::string_view name;
  std::uint32_t value_end;
  std::optional<std::size_t> highlight;
  std::size_t scope;
};

// Local scopes and their definitions, indexed by name so that resolving a
// reference costs the same however many definitions and scopes are open.
// Definitions always go into the innermost scope, so each name's list is
// ordered from outer to inner scopes, newest last.
class Locals {
 public:
  Locals() {
    scopes_.push_back(Scope{false, std::numeric_limits<std::uint32_t>::max(), 0});
    blocking_.push_back(0);
  }

  void pop_ended(std::uint32_t start) {
    while (scopes_.size() > 1 && start > scopes_.back().end) pop();
  }

  void push_scope(bool inherits, std::uint32_t end) {
    scopes_.push_back(Scope{inherits, end, defs_.size()});
    if (!inherits) blocking_.push_back(scopes_.size() - 1);
  }

  std::size_t define(std::string_view name, std::uint32_t value_end) {
    const std::size_t id = defs_.size();
    defs_.push_back(LocalDef{name, value_end, std::nullopt, scopes_.size() - 1});
    by_name_[name].push_back(id);
    return id;
  }

  void set_highlight(std::size_t id, std::optional<std::size_t> highlight) {
    defs_[id].highlight = highlight;
  }

  // The innermost visible definition of the name made before `start`: the
  // search stops at the innermost scope that does not inherit.
  const LocalDef* resolve(std::string_view name, std::uint32_t start) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) return nullptr;
    const std::size_t floor = blocking_.back();
    for (auto id = it->second.rbegin(); id != it->second.rend(); ++id) {
      const LocalDef& def = defs_[*id];
      if (def.scope < floor) break;
      if (start >= def.value_end) return &def;
    }
    return nullptr;
  }

 private:
  struct Scope {
    bool inherits;
    std::uint32_t end;
    std::size_t first_def;
  };

  void pop() {
    const Scope& scope = scopes_.back();
    for (std::size_t i = defs_.size(); i > scope.first_def; --i) {
      const auto it = by_name_.find(defs_[i - 1].name);
      it->second.pop_back();
      if (it->second.empty()) by_name_.erase(it);
    }
    defs_.resize(scope.first_def);
    if (blocking_.back() == scopes_.size() - 1) blocking_.pop_back();
    scopes_.pop_back();
  }

  std::vector<Scope> scopes_;
  std::vector<std::size_t> blocking_;  // indices of the scopes that do not inherit
  std::vector<LocalDef> defs_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_name_;
};

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct CursorDeleter {
  void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
};

// For every node it visits, the query cursor looks along the node's later
// siblings for a named one, so a node with a long run of anonymous children
// (thousands of unclosed brackets under one error node) makes a query
// quadratic. This is that scan's cost, a run of L children costing
// L(L+1)/2, counted in one walk; it stops counting past the limit.
std::uint64_t sibling_scan_cost(TSNode root, std::uint64_t limit) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::uint64_t cost = 0;
  // Run lengths of the parents on the way down; a child's visit extends its
  // parent's run until a named child ends it.
  std::vector<std::uint64_t> runs{0};
  auto close_run = [&](std::uint64_t run) { cost += run * (run + 1) / 2; };
  bool descended = true;
  while (cost <= limit) {
    if (descended) {
      const TSNode node = ts_tree_cursor_current_node(&cursor);
      std::uint64_t& run = runs.back();
      ++run;
      if (ts_node_is_named(node)) {
        close_run(run - 1);
        run = 1;
      }
      if (ts_tree_cursor_goto_first_child(&cursor)) {
        runs.push_back(0);
        continue;
      }
    }
    if (ts_tree_cursor_goto_next_sibling(&cursor)) {
      descended = true;
      continue;
    }
    close_run(runs.back());
    runs.pop_back();
    if (runs.empty() || !ts_tree_cursor_goto_parent(&cursor)) break;
    descended = false;
  }
  ts_tree_cursor_delete(&cursor);
  return cost;
}

// Bytes of the tree that the parser skipped: error nodes within an error
// node, and error nodes of bare text. The outermost error node alone is no
// sign of garbage: text cut off in the middle of a construct (an unclosed
// bracket, a file's wrapping call) ends in one, around tokens and complete
// constructs that all fit the grammar.
std::uint32_t skipped_bytes(TSNode root) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::uint32_t bytes = 0;
  std::uint32_t depth = 0;
  constexpr std::uint32_t kOutside = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t error_depth = kOutside;  // of the outermost error node entered
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const bool error = ts_node_is_error(node);
    if (error && (error_depth != kOutside || ts_node_child_count(node) == 0)) {
      bytes += ts_node_end_byte(node) - ts_node_start_byte(node);
    } else if (ts_node_has_error(node) && ts_tree_cursor_goto_first_child(&cursor)) {
      if (error && error_depth == kOutside) error_depth = depth;
      ++depth;
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
      --depth;
      if (error_depth == depth) error_depth = kOutside;
    }
  }
  ts_tree_cursor_delete(&cursor);
  return bytes;
}

// Error recovery in the parser can be quadratic in the length of a run of
// tokens that never resolves (thousands of unbalanced quotes), and so can the
// query over a tree as deep as one long expression (`a+a+…`, a call chain);
// nothing either reports grows with that cost but time. So the parse and the
// query together get a budget of thread CPU time: ordinary code highlights at
// about 0.4 µs a byte and deeply nested code parses at about 1.3 µs (some
// 7 µs under the sanitizers), far inside it.
constexpr std::int64_t kNanosAllowance = 1'000'000'000;
constexpr std::int64_t kNanosPerByte = 20'000;

std::int64_t thread_cpu_nanos() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A parse that has been recovering from errors over most of what it read
// is not code of its grammar: past this much text it is given up.
constexpr std::uint32_t kErrorCheckBytes = 16 * 1024;
// A long source is first parsed this far (to a line end): when error nodes
// cover most of that, the source is not code of its grammar, and error
// recovery over all of it could take seconds.
constexpr std::size_t kPrefixCheckBytes = 4 * 1024;

struct WorkBudget {
  std::int64_t deadline = 0;
  SharedBudget* shared = nullptr;
  std::int64_t charged_until = 0;  // thread CPU time already taken from `shared`
  std::uint32_t calls = 0;
  bool spent = false;
  // Bytes the parser read, and those it read while every version of its
  // stack was in error recovery.
  std::uint32_t read = 0;
  std::uint32_t read_in_error = 0;
  bool mostly_errors = false;
};

// The parser and the query cursor ask every hundred operations; reading the
// thread's CPU clock is a system call, so it is read on every 32nd question
// only. Once spent, the budget stays spent.
bool over_budget(WorkBudget& budget) {
  if (budget.spent) return true;
  if (++budget.calls % 32 != 0) return false;
  const std::int64_t now = thread_cpu_nanos();
  budget.spent = now > budget.deadline;
  if (budget.shared != nullptr) {
    if (!budget.shared->charge(now - budget.charged_until)) budget.spent = true;
    budget.charged_until = now;
  }
  return budget.spent;
}

bool parse_over_budget(TSParseState* state) {
  auto& budget = *static_cast<WorkBudget*>(state->payload);
  if (state->current_byte_offset > budget.read) {
    if (state->has_error) budget.read_in_error += state->current_byte_offset - budget.read;
    budget.read = state->current_byte_offset;
    if (budget.read >= kErrorCheckBytes && budget.read_in_error > budget.read / 2) {
      budget.mostly_errors = true;
      return true;
    }
  }
  return over_budget(budget);
}

bool query_over_budget(TSQueryCursorState* state) {
  return over_budget(*static_cast<WorkBudget*>(state->payload));
}

struct StringInput {
  std::string_view text;
};

const char* read_string_input(void* payload, std::uint32_t byte_index, TSPoint, std::uint32_t* bytes_read) {
  const std::string_view text = static_cast<const StringInput*>(payload)->text;
  if (byte_index >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<std::uint32_t>(text.size() - byte_index);
  return text.data() + byte_index;
}

// Work allowed per source byte beyond a fixed allowance; ordinary code stays
// far below it.
constexpr std::uint64_t kScanCostPerByte = 64;
constexpr std::uint64_t kScanCostAllowance = std::uint64_t{1} << 20;

}  // namespace

struct HighlightEvents::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // What the highlight spent since the budget last looked is taken too, so
  // that many small blocks add up.
  ~State() {
    if (budget.shared == nullptr) return;
    const std::int64_t spent = thread_cpu_nanos() - budget.charged_until;
    if (spent > 0) budget.shared->charge(spent);
  }

  const Impl* config = nullptr;
  std::string_view source;
  std::unique_ptr<TSTree, TreeDeleter> tree;
  std::unique_ptr<TSQueryCursor, CursorDeleter> cursor;
  // The cursor keeps a pointer to its options.
  WorkBudget budget;
  TSQueryCursorOptions query_options{};
  // The query stopped at the budget: the events end where they are.
  bool out_of_budget = false;

  // Captures that start at one byte, larger nodes first, so that a parent's
  // highlight opens before its child's whatever their pattern order.
  std::vector<CaptureItem> batch;
  std::size_t batch_pos = 0;
  std::optional<CaptureItem> carry;
  bool cursor_done = false;

  std::vector<std::uint32_t> end_stack;
  Locals locals;
  std::size_t byte_offset = 0;
  std::optional<HighlightEvent> pending;
  bool finished = false;

  std::string_view text(std::uint32_t start, std::uint32_t end) const {
    return source.substr(start, end - start);
  }

  std::string_view node_text(TSNode node) const {
    return text(ts_node_start_byte(node), ts_node_end_byte(node));
  }

  // Error recovery can split a word into tokens ("colors" into "col", "or",
  // "s"), and a query naming the keyword token would colour part of the word.
  // A token is taken for a keyword only where it is a whole word.
  bool cuts_word(TSNode node) const {
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (start >= end || end > source.size()) return false;
    if (ts_node_is_named(node)) {
      // Recovery also makes named leaves of pieces ("has" of "$hash"); only
      // there, and only between two letters, is a named node a cut word:
      // "px" after "10" is a unit of its own.
      const TSNode parent = ts_node_parent(node);
      if (ts_node_child_count(node) != 0 || !(ts_node_is_error(parent) || ts_node_has_error(parent)))
        return false;
      auto letter = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
      };
      return (start > 0 && letter(source[start]) && letter(source[start - 1])) ||
             (end < source.size() && letter(source[end - 1]) && letter(source[end]));
    }
    auto word_byte = [this](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ||
             config->word_bytes.find(c) != std::string::npos;
    };
    return (start > 0 && word_byte(source[start]) && word_byte(source[start - 1])) ||
           (end < source.size() && word_byte(source[end - 1]) && word_byte(source[end]));
  }

  bool satisfies(const TSQueryMatch& match) const {
    for (const auto& p : config->patterns[match.pattern_index].text_predicates) {
      auto nodes_of = [&](std::uint32_t capture, auto&& fn) {
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
          if (match.captures[i].index == capture && !fn(match.captures[i].node)) return false;
        }
        return true;
      };
      bool ok = true;
      switch (p.op) {
        case TextOp::eq_string:
        case TextOp::match: {
          auto test = [&](TSNode node) {
            const std::string_view t = node_text(node);
            return p.op == TextOp::eq_string
                       ? t == p.value
                       : RE2::PartialMatch(re2::StringPiece(t.data(), t.size()), *p.regex);
          };
          if (p.match_all) {
            ok = nodes_of(p.capture, [&](TSNode n) { return test(n) == p.positive; });
          } else {
            bool any = false;
            nodes_of(p.capture, [&](TSNode n) {
              if (test(n) == p.positive) any = true;
              return !any;
            });
            ok = any;
          }
          break;
        }
        case TextOp::any_of:
          ok = nodes_of(p.capture, [&](TSNode n) {
            const std::string_view t = node_text(n);
            const bool found = std::find(p.values.begin(), p.values.end(), t) != p.values.end();
            return found == p.positive;
          });
          break;
        case TextOp::eq_capture: {
          std::vector<TSNode> first, second;
          for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index == p.capture) first.push_back(match.captures[i].node);
            if (match.captures[i].index == p.other_capture) second.push_back(match.captures[i].node);
          }
          std::size_t k = 0;
          std::optional<bool> decided;
          for (; k < first.size() && k < second.size(); ++k) {
            const bool equal = node_text(first[k]) == node_text(second[k]);
            if (equal != p.positive && p.match_all) {
              decided = false;
              break;
            }
            if (equal == p.positive && !p.match_all) {
              decided = true;
              break;
            }
          }
          ok = decided ? *decided : (first.size() == second.size());
          break;
        }
      }
      if (!ok) return false;
    }
    return true;
  }

  bool fetch(CaptureItem& out) {
    if (cursor_done) return false;
    TSQueryMatch match;
    std::uint32_t capture_index = 0;
    for (;;) {
      const bool found = ts_query_cursor_next_capture(cursor.get(), &match, &capture_index);
      // A cursor that hit the budget only pauses; it may still hand out
      // what it found, so the budget is looked at here.
      if (budget.spent) {
        out_of_budget = true;
        cursor_done = true;
        return false;
      }
      if (!found) {
        cursor_done = true;
        return false;
      }
      if (!satisfies(match)) {
        ts_query_cursor_remove_match(cursor.get(), match.id);
        continue;
      }
      if (!cuts_word(match.captures[capture_index].node)) break;
    }
    const TSQueryCapture& capture = match.captures[capture_index];
    out = CaptureItem{};
    out.match_id = match.id;
    out.pattern = match.pattern_index;
    out.capture = capture.index;
    out.node = capture.node;
    out.start = ts_node_start_byte(capture.node);
    out.end = ts_node_end_byte(capture.node);
    if (config->local_definition_value != kNoCapture && out.pattern < config->highlights_pattern_index) {
      for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        if (match.captures[i].index == config->local_definition_value) {
          out.value_end = ts_node_end_byte(match.captures[i].node);
        }
      }
    }
    return true;
  }

  void refill() {
    batch.clear();
    batch_pos = 0;
    CaptureItem first;
    if (carry) {
      first = *carry;
      carry.reset();
    } else if (!fetch(first)) {
      return;
    }
    batch.push_back(first);
    CaptureItem next;
    while (fetch(next)) {
      if (next.start != first.start) {
        carry = next;
        break;
      }
      batch.push_back(next);
    }
    if (batch.size() > 1) {
      std::stable_sort(batch.begin(), batch.end(),
                       [](const CaptureItem& a, const CaptureItem& b) { return a.end > b.end; });
    }
  }

  const CaptureItem* peek() {
    for (;;) {
      while (batch_pos < batch.size() && batch[batch_pos].dead) ++batch_pos;
      if (batch_pos < batch.size()) return &batch[batch_pos];
      if (!carry && cursor_done) return nullptr;
      refill();
      if (batch.empty()) return nullptr;
    }
  }

  CaptureItem take() {
    const CaptureItem* item = peek();
    CaptureItem copy = *item;
    ++batch_pos;
    return copy;
  }

  void remove_match(std::uint32_t id) {
    ts_query_cursor_remove_match(cursor.get(), id);
    for (std::size_t i = batch_pos; i < batch.size(); ++i) {
      if (batch[i].match_id == id) batch[i].dead = true;
    }
    if (carry && carry->match_id == id) carry.reset();
  }

  std::optional<HighlightEvent> emit(std::size_t offset, std::optional<HighlightEvent> event) {
    if (byte_offset < offset) {
      Source source_event{byte_offset, offset};
      byte_offset = offset;
      pending = event;
      return source_event;
    }
    return event;
  }

  std::optional<HighlightEvent> next() {
    if (pending) {
      auto event = *pending;
      pending.reset();
      return event;
    }
    if (finished) return std::nullopt;
    for (;;) {
      const CaptureItem* peeked = peek();
      if (out_of_budget) {
        finished = true;
        return std::nullopt;
      }
      if (peeked == nullptr) {
        if (!end_stack.empty()) {
          const std::uint32_t end = end_stack.back();
          end_stack.pop_back();
          return emit(end, HighlightEnd{});
        }
        finished = true;
        return emit(source.size(), std::nullopt);
      }
      if (!end_stack.empty() && end_stack.back() <= peeked->start) {
        const std::uint32_t end = end_stack.back();
        end_stack.pop_back();
        return emit(end, HighlightEnd{});
      }

      CaptureItem capture = take();
      locals.pop_ended(capture.start);

      std::optional<std::size_t> reference_highlight;
      bool is_reference = false;
      // The definition this capture made, if any.
      constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
      std::size_t definition = kNone;
      bool locals_only = false;
      while (capture.pattern < config->highlights_pattern_index) {
        if (capture.capture == config->local_scope) {
          definition = kNone;
          locals.push_scope(config->patterns[capture.pattern].scope_inherits, capture.end);
        } else if (capture.capture == config->local_definition) {
          reference_highlight.reset();
          is_reference = false;
          definition = locals.define(text(capture.start, capture.end), capture.value_end);
        } else if (capture.capture == config->local_reference && definition == kNone) {
          if (const LocalDef* def = locals.resolve(text(capture.start, capture.end), capture.start)) {
            reference_highlight = def->highlight;
            is_reference = def->highlight.has_value();
          }
        }
        const CaptureItem* next_capture = peek();
        if (next_capture != nullptr && ts_node_eq(next_capture->node, capture.node)) {
          capture = take();
          continue;
        }
        locals_only = true;
        break;
      }
      if (locals_only) continue;

      // Later patterns that capture the same node replace earlier ones.
      for (;;) {
        const CaptureItem* next_capture = peek();
        if (next_capture == nullptr || !ts_node_eq(next_capture->node, capture.node)) break;
        CaptureItem following = take();
        if ((definition != kNone || is_reference) && config->patterns[following.pattern].non_local_variable) {
          continue;
        }
        remove_match(capture.match_id);
        capture = following;
      }

      const std::optional<std::size_t> current = config->highlight_indices[capture.capture];
      if (definition != kNone) locals.set_highlight(definition, current);
      const std::optional<std::size_t> highlight = reference_highlight ? reference_highlight : current;
      if (!highlight) continue;

      // Nodes nest, but keep the events nested even if a capture overhangs.
      std::uint32_t end = capture.end;
      if (!end_stack.empty() && end > end_stack.back()) end = end_stack.back();
      end_stack.push_back(end);
      return emit(capture.start, HighlightStart{*highlight});
    }
  }
};

HighlightEvents::HighlightEvents(std::unique_ptr<State> state) : state_(std::move(state)) {}
HighlightEvents::HighlightEvents(HighlightEvents&&) noexcept = default;
HighlightEvents& HighlightEvents::operator=(HighlightEvents&&) noexcept = default;
HighlightEvents::~HighlightEvents() = default;

std::optional<HighlightEvent> HighlightEvents::next() { return state_->next(); }

std::optional<HighlightError> HighlightEvents::error() const {
  if (state_->out_of_budget) return HighlightError::too_complex;
  return std::nullopt;
}

void Highlighter::ParserDeleter::operator()(void* parser) const {
  ts_parser_delete(static_cast<TSParser*>(parser));
}

Highlighter::Highlighter() : parser_(ts_parser_new()) {}
Highlighter::~Highlighter() = default;

std::expected<HighlightEvents, HighlightError> Highlighter::highlight(const HighlightConfiguration& config,
                                                                      std::string_view source,
                                                                      SharedBudget* shared) {
  auto* parser = static_cast<TSParser*>(parser_.get());
  const Impl& impl = *config.impl_;
  if (!ts_parser_set_language(parser, impl.language)) {
    return std::unexpected(HighlightError::invalid_language);
  }
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(HighlightError::parse_failed);
  }
  if (shared != nullptr && shared->spent()) return std::unexpected(HighlightError::too_complex);
  auto state = std::make_unique<HighlightEvents::State>();
  const std::int64_t start = thread_cpu_nanos();
  state->budget.deadline = start + kNanosAllowance + static_cast<std::int64_t>(source.size()) * kNanosPerByte;
  state->budget.shared = shared;
  state->budget.charged_until = start;
  if (source.size() >= kErrorCheckBytes) {
    const std::size_t line_end = source.rfind('\n', kPrefixCheckBytes);
    const std::string_view prefix =
        source.substr(0, line_end == std::string_view::npos ? kPrefixCheckBytes : line_end + 1);
    StringInput prefix_text{prefix};
    const TSInput prefix_input{&prefix_text, read_string_input, TSInputEncodingUTF8, nullptr};
    TSTree* tree = ts_parser_parse_with_options(parser, nullptr, prefix_input,
                                                TSParseOptions{&state->budget, parse_over_budget});
    if (tree == nullptr) {
      ts_parser_reset(parser);
      return std::unexpected(HighlightError::too_complex);
    }
    const std::uint32_t errors = skipped_bytes(ts_tree_root_node(tree));
    ts_tree_delete(tree);
    if (errors > prefix.size() / 2) return std::unexpected(HighlightError::too_complex);
    state->budget.read = state->budget.read_in_error = 0;
  }
  StringInput input_text{source};
  const TSInput input{&input_text, read_string_input, TSInputEncodingUTF8, nullptr};
  TSTree* tree =
      ts_parser_parse_with_options(parser, nullptr, input, TSParseOptions{&state->budget, parse_over_budget});
  if (tree == nullptr) {
    // A cancelled parse leaves state behind for resuming; this parser starts afresh next time.
    ts_parser_reset(parser);
    const bool stopped = state->budget.spent || state->budget.mostly_errors;
    return std::unexpected(stopped ? HighlightError::too_complex : HighlightError::parse_failed);
  }
  const std::uint64_t limit = source.size() * kScanCostPerByte + kScanCostAllowance;
  if (sibling_scan_cost(ts_tree_root_node(tree), limit) > limit) {
    ts_tree_delete(tree);
    return std::unexpected(HighlightError::too_complex);
  }

  state->config = &impl;
  state->source = source;
  state->tree.reset(tree);
  state->cursor.reset(ts_query_cursor_new());
  state->query_options = TSQueryCursorOptions{&state->budget, query_over_budget};
  ts_query_cursor_exec_with_options(state->cursor.get(), impl.query.get(), ts_tree_root_node(tree),
                                    &state->query_options);
  return HighlightEvents(std::move(state));
}

std::expected<std::vector<HighlightEvent>, HighlightError> collect_events(
    const HighlightConfiguration& config, std::string_view source) {
  Highlighter highlighter;
  auto events = highlighter.highlight(config, source);
  if (!events) return std::unexpected(events.error());
  std::vector<HighlightEvent> out;
  while (auto event = events->next()) out.push_back(*event);
  if (auto error = events->error()) return std::unexpected(*error);
  return out;
}

}  // namespace ostrel::platform::highlight
