#pragma once
// Small pieces the hand-written chart grammars and renderers share: the
// finishing of accessibility texts, the title choice, settings lookup and
// the plain label layout.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/label.h"
#include "util/config_value.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::chart {

inline double round_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

// Every line feed stays; the white space right after it goes.
inline std::string finish_acc_descr(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    out.push_back(c);
    ++i;
    if (c != '\n') continue;
    while (i < text.size()) {
      const auto d = util::decode_utf8(text, i);
      if (!util::is_js_whitespace(d.cp)) break;
      i += d.len;
    }
  }
  return out;
}

inline std::optional<std::string> finish_acc_title(const std::optional<std::string>& t) {
  if (!t || t->empty()) return std::nullopt;
  return std::string(util::js_trim_start(*t));
}

// The token-table rows of a grammar's title, accTitle and accDescr statements.
struct HeadingRows {
  std::uint16_t title, acc_title, acc_descr;
};

// The texts of those statements; a later statement replaces an earlier one
// of its kind. Each grammar finishes them by its own rules.
struct HeadingTexts {
  std::optional<std::string> title, acc_title, acc_descr;

  // Keeps the token's text when its row is one of the three.
  bool take(std::uint16_t row, std::string_view token, HeadingRows rows) {
    if (row == rows.title)
      title = util::parse_title_statement(token);
    else if (row == rows.acc_title)
      acc_title = util::parse_acc_title(token);
    else if (row == rows.acc_descr)
      acc_descr = util::parse_acc_descr(token);
    else
      return false;
    return true;
  }
};

inline std::optional<std::string> choose_title(const std::optional<std::string>& statement,
                                               const std::optional<std::string>& front_matter) {
  if (statement && !statement->empty()) return statement;
  return front_matter;
}

// The kind's section of the configuration when it is an object.
inline const util::ConfigValue* section(const util::ConfigValue& config, std::string_view name) {
  const util::ConfigValue* s = config.find(name);
  return s && s->is_object() ? s : nullptr;
}

inline std::optional<double> number_key(const util::ConfigValue* sec, std::string_view key) {
  if (!sec) return std::nullopt;
  const util::ConfigValue* v = sec->find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->number;
}

inline text::TextMetrics layout(std::optional<std::string_view> t, double font_size, double max_width,
                                bool bold = false) {
  if (!t || t->empty()) {
    text::TextMetrics m;
    m.font_size = font_size;
    return m;
  }
  return text::layout_label_lines(*t, false, bold ? text::kBold : 0, nullptr, font_size, max_width);
}

}  // namespace orvane::diagrams::chart
