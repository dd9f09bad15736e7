#include "highlight/code_block.h"

#include <algorithm>
#include <vector>

#include "base/html.h"
#include "base/log.h"
#include "base/utf8.h"
#include "highlight/languages.h"

namespace ostrel::markdown {

namespace {

namespace hl = platform::highlight;

// Spans close and reopen at every line feed, so nested highlights spanning
// many lines multiply the output; past this budget the block is written plain.
// Ordinary code stays far below it (a block of nothing but punctuation
// reaches some 40 bytes per code byte).
struct HighlightLimits {
  std::size_t max_output_bytes_per_code_byte = 64;
  std::size_t max_output_extra_bytes = std::size_t{1} << 20;
};
constexpr HighlightLimits kHighlightLimits;

constexpr std::string_view kBlockOpen = "<pre><code class=\"ov-code-block\">";
constexpr std::string_view kBlockClose = "</code></pre>\n";

// Indices into HIGHLIGHT_NAMES of the classes diff lines get.
constexpr std::size_t kAddedLine = 21;    // "string"
constexpr std::size_t kRemovedLine = 11;  // "keyword"
static_assert(HIGHLIGHT_NAMES[kAddedLine] == "string" && HIGHLIGHT_NAMES[kRemovedLine] == "keyword");

void append_escaped(std::string& out, std::string_view text) {
  base::append_html_escaped(out, text, base::EscapeMode::HtmlApostrophe);
}

std::string wrap(std::string_view content) {
  std::string out;
  out.reserve(kBlockOpen.size() + content.size() + kBlockClose.size());
  out += kBlockOpen;
  out += content;
  out += kBlockClose;
  return out;
}

std::string plain_form(std::string_view code) {
  std::string content;
  content.reserve(code.size());
  append_escaped(content, code);
  if (!content.empty() && content.back() == '\n') content.pop_back();
  return wrap(content);
}

// Writes highlight events as spans; every line's markup is complete in itself.
class SpanWriter {
 public:
  explicit SpanWriter(std::string_view code)
      : code_(code),
        budget_(code.size() * kHighlightLimits.max_output_bytes_per_code_byte +
                kHighlightLimits.max_output_extra_bytes) {
    out_.reserve(code.size() + code.size() / 2);
  }

  void start(std::size_t highlight) {
    open_.push_back(highlight);
    write_open(highlight);
  }

  void end() {
    if (open_.empty()) return;
    open_.pop_back();
    out_ += "</span>";
  }

  void source(std::size_t start, std::size_t end) {
    end = std::min(end, code_.size());
    // Runs between line ends are escaped whole; the budget is checked at
    // each line end.
    std::size_t run = start;
    for (std::size_t i = start; i < end && !over_budget_; ++i) {
      const char c = code_[i];
      if (c != '\r' && c != '\n') continue;
      append_escaped(out_, code_.substr(run, i - run));
      run = i + 1;
      if (c == '\r') continue;
      for (std::size_t k = 0; k < open_.size(); ++k) out_ += "</span>";
      out_.push_back('\n');
      for (std::size_t h : open_) write_open(h);
      if (out_.size() > budget_) over_budget_ = true;
    }
    if (!over_budget_ && run < end) append_escaped(out_, code_.substr(run, end - run));
  }

  bool over_budget() const { return over_budget_; }

  // The finished block, or none when the markup went over its budget or is
  // not valid UTF-8.
  std::optional<std::string> finish() {
    if (over_budget_) {
      base::log(base::LogLevel::Warn, "ostrel::markdown::highlight",
                "max_output_bytes_per_code_byte exceeded; code block written plain");
      return std::nullopt;
    }
    drop_empty_last_line();
    if (out_.empty() || out_.back() != '\n') out_.push_back('\n');
    if (!ostrel::base::is_valid_utf8(out_)) return std::nullopt;
    out_.pop_back();
    return wrap(out_);
  }

 private:
  // A token that runs over the code's last line end (a YAML block scalar)
  // leaves its spans reopened on a line of their own, which shows as an
  // extra empty line.
  void drop_empty_last_line() {
    const std::size_t lf = out_.rfind('\n');
    if (lf == std::string::npos) return;
    // Escaped text holds no '<', so the tail is empty when it is tags only.
    for (std::size_t i = lf + 1; i < out_.size();) {
      if (out_[i] != '<') return;
      const std::size_t close = out_.find('>', i);
      if (close == std::string::npos) return;
      i = close + 1;
    }
    out_.resize(lf + 1);
  }

  void write_open(std::size_t highlight) {
    out_ += "<span class=\"";
    out_ += css_class_name(highlight_class_for(highlight));
    out_ += "\">";
  }

  std::string_view code_;
  std::size_t budget_;
  bool over_budget_ = false;
  std::string out_;
  std::vector<std::size_t> open_;
};

// Diff has no grammar among ours: added lines are highlighted as strings and
// removed lines as keywords, everything else stays plain.
std::string diff_form(std::string_view code) {
  SpanWriter writer(code);
  std::size_t pos = 0;
  while (pos < code.size()) {
    std::size_t lf = code.find('\n', pos);
    const std::size_t line_end = lf == std::string_view::npos ? code.size() : lf;
    const char first = code[pos];
    if (line_end > pos && (first == '+' || first == '-')) {
      writer.start(first == '+' ? kAddedLine : kRemovedLine);
      writer.source(pos, line_end);
      writer.end();
    } else {
      writer.source(pos, line_end);
    }
    if (lf == std::string_view::npos) break;
    writer.source(lf, lf + 1);
    pos = lf + 1;
  }
  auto out = writer.finish();
  return out ? std::move(*out) : plain_form(code);
}

}  // namespace

std::string highlight_code_block(std::string_view info, std::string_view code, hl::SharedBudget* budget) {
  const auto language = language_from_info(info);
  if (!language) return plain_form(code);
  if (*language == HighlightLanguage::Diff) return diff_form(code);
  // Once the page's highlighting time is spent, its blocks are written plain.
  if (budget != nullptr && budget->spent()) return plain_form(code);
  const hl::HighlightConfiguration* config = highlight_config_for(*language);
  if (config == nullptr) return plain_form(code);

  hl::Highlighter highlighter;
  auto events = highlighter.highlight(*config, code, budget);
  if (!events) return plain_form(code);
  SpanWriter writer(code);
  while (auto event = events->next()) {
    if (writer.over_budget()) break;
    if (const auto* start = std::get_if<hl::HighlightStart>(&*event)) {
      writer.start(start->highlight);
    } else if (const auto* source = std::get_if<hl::Source>(&*event)) {
      writer.source(source->start, source->end);
    } else {
      writer.end();
    }
  }
  if (events->error()) return plain_form(code);
  auto out = writer.finish();
  return out ? std::move(*out) : plain_form(code);
}

}  // namespace ostrel::markdown
