#pragma once
// Syntax highlighting over tree-sitter queries: a configuration compiles a
// grammar's highlights (and locals) query once; a highlighter parses a source
// text and yields properly nested highlight start/end events with the source
// ranges between them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

extern "C" {
struct TSLanguage;
}

namespace ostrel::platform::highlight {

enum class ConfigurationErrorKind {
  invalid_language,  // grammar ABI this runtime cannot load
  query_syntax,
  query_node_type,
  query_field,
  query_capture,
  query_structure,
  query_language,
  predicate,  // a known predicate with wrong arguments
  regex,      // a match predicate whose pattern does not compile
};

struct ConfigurationError {
  ConfigurationErrorKind kind;
  std::uint32_t offset = 0;  // byte offset in the combined query text
  std::string message;
};

enum class HighlightError {
  invalid_language,  // the parser refused the grammar
  parse_failed,      // the parser gave no tree
  too_complex,       // the parse or the query ran out of proportion to the source
};

// CPU time that several highlights share, say every block of one page: each
// highlight takes what it spends from it, on whatever thread it runs, and
// stops once it is gone.
class SharedBudget {
 public:
  explicit SharedBudget(std::int64_t nanos) : left_(nanos) {}
  SharedBudget(const SharedBudget&) = delete;
  SharedBudget& operator=(const SharedBudget&) = delete;

  bool spent() const { return left_.load(std::memory_order_relaxed) <= 0; }
  // Takes this much; answers whether some is left.
  bool charge(std::int64_t nanos) { return left_.fetch_sub(nanos, std::memory_order_relaxed) - nanos > 0; }

 private:
  std::atomic<std::int64_t> left_;
};

struct HighlightStart {
  std::size_t highlight;  // index into the recognised names
  friend bool operator==(const HighlightStart&, const HighlightStart&) = default;
};
struct Source {
  std::size_t start;
  std::size_t end;
  friend bool operator==(const Source&, const Source&) = default;
};
struct HighlightEnd {
  friend bool operator==(const HighlightEnd&, const HighlightEnd&) = default;
};
using HighlightEvent = std::variant<HighlightStart, Source, HighlightEnd>;

class HighlightConfiguration {
 public:
  // Compiles locals_query followed by highlights_query into one query. Every
  // capture resolves to no highlight until configure() runs.
  static std::expected<HighlightConfiguration, ConfigurationError> create(const TSLanguage* language,
                                                                          std::string_view name,
                                                                          std::string_view highlights_query,
                                                                          std::string_view locals_query = {});

  // Resolves each capture name against the recognised names: a name matches
  // when all its dot-separated parts occur in the capture name; the match with
  // the most parts wins, the earlier one on a tie.
  void configure(std::span<const std::string_view> recognized_names);

  // Bytes besides ASCII letters, digits and "_" that words of the language
  // hold ("-" in CSS names). A token the parser split off inside a word is
  // not highlighted: a span never cuts a word.
  void set_word_bytes(std::string_view bytes);

  std::string_view name() const;
  std::span<const std::string> capture_names() const;
  std::optional<std::size_t> highlight_for_capture(std::uint32_t capture_index) const;

  HighlightConfiguration(HighlightConfiguration&&) noexcept;
  HighlightConfiguration& operator=(HighlightConfiguration&&) noexcept;
  ~HighlightConfiguration();

  struct Impl;

 private:
  friend class Highlighter;
  explicit HighlightConfiguration(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The events of one highlighted source. Borrows the configuration and the
// source text, which must outlive it. The parse and the query share one budget
// of the thread's CPU time, so the events are read on the thread that made
// them.
class HighlightEvents {
 public:
  // The next event, or none once the whole source has been covered or the
  // budget ran out.
  std::optional<HighlightEvent> next();

  // too_complex once the events stopped short because the budget ran out:
  // what came before covers only part of the source.
  std::optional<HighlightError> error() const;

  HighlightEvents(HighlightEvents&&) noexcept;
  HighlightEvents& operator=(HighlightEvents&&) noexcept;
  ~HighlightEvents();

  struct State;

 private:
  friend class Highlighter;
  explicit HighlightEvents(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class Highlighter {
 public:
  Highlighter();
  ~Highlighter();
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // Parses the source with the configuration's grammar. With a shared
  // budget, the parse and the query also stop once that is spent.
  std::expected<HighlightEvents, HighlightError> highlight(const HighlightConfiguration& config,
                                                           std::string_view source,
                                                           SharedBudget* shared = nullptr);

 private:
  struct ParserDeleter {
    void operator()(void* parser) const;
  };
  std::unique_ptr<void, ParserDeleter> parser_;
};

// Collects every event of a source; for tests and small inputs.
std::expected<std::vector<HighlightEvent>, HighlightError> collect_events(
    const HighlightConfiguration& config, std::string_view source);

}  // namespace ostrel::platform::highlight
