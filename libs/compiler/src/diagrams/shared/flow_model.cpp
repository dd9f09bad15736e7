/*
 * Turns raw statement text and metadata into the forms the diagram model stores: style
 * declarations, edge numbers and direction codes. A class definition passes through two steps,
 * first class_def_declarations to split the list, then append_class_declarations to spread the
 * result over shape and text styles. No state is kept between calls, and the append helpers write
 * only to the vectors passed in.
 */
#include "diagrams/shared/flow_model.h"

#include <cmath>

#include "util/unicode.h"

namespace orvane::diagrams::shared {

using util::ConfigValue;

bool truthy(const ConfigValue* v) {
  if (!v) return false;
  switch (v->tag) {
    case ConfigValue::Tag::boolean:
      return v->boolean;
    case ConfigValue::Tag::number:
      // NaN needs its own test because it compares unequal to zero.
      return v->number != 0 && !std::isnan(v->number);
    case ConfigValue::Tag::string:
      return !v->string.empty();
    case ConfigValue::Tag::array:
    case ConfigValue::Tag::object:
      return true;
    case ConfigValue::Tag::null:
      return false;
  }
  return false;
}

// `from` must not be empty, since the search position advances by its length. Inserted text is not
// scanned again.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t b = 0;
  for (std::size_t p = s.find(from); p != std::string_view::npos; p = s.find(from, b)) {
    out.append(s, b, p - b);
    out += to;
    b = p + from.size();
  }
  out.append(s, b);
  return out;
}

std::vector<std::string> class_def_declarations(const std::vector<std::string>& styles) {
  std::string joined;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (i) joined.push_back(',');
    joined += styles[i];
  }
  // Escaped commas hide behind a placeholder while the plain ones become semicolons: "fill:red"
  // and "a\,b" end as "fill:red" and "a,b". A semicolon already in the input splits too.
  joined = replace_all(joined, "\\,", "\xC2\xA7\xC2\xA7\xC2\xA7");
  joined = replace_all(joined, ",", ";");
  joined = replace_all(joined, "\xC2\xA7\xC2\xA7\xC2\xA7", ",");
  std::vector<std::string> decls;
  for (std::size_t b = 0;;) {
    const std::size_t c = joined.find(';', b);
    decls.push_back(joined.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return decls;
}

void append_class_declarations(const std::vector<std::string>& decls, std::vector<std::string>& styles,
                               std::vector<std::string>& text_styles) {
  for (const auto& d : decls) {
    if (d.find("color") != std::string::npos) {
      std::string t = d;
      // Only the copy is renamed; the shape styles keep "fill".
      if (const auto f = t.find("fill"); f != std::string::npos) t.replace(f, 4, "bgFill");
      text_styles.push_back(std::move(t));
    }
    styles.push_back(d);
  }
}

std::optional<std::uint64_t> link_style_index(std::string_view position) {
  std::string_view digits = position;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    // Tested before multiplying, so n * 10 + 9 still fits in 64 bits.
    if (!util::is_ascii_digit(static_cast<unsigned char>(c)) || n > (UINT64_MAX - 9) / 10)
      return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

void add_missing_fill(const std::vector<std::string>& positions, std::vector<std::string>& styles) {
  bool any_edge = false, has_fill = false;
  for (const auto& p : positions) any_edge = any_edge || p != "default";
  for (const auto& s : styles) has_fill = has_fill || s.starts_with("fill");
  if (any_edge && !styles.empty() && !has_fill) styles.emplace_back("fill:none");
}

std::string direction_code(std::string_view text) {
  std::string d(util::js_trim(text));
  // Order decides mixed input: "<v" becomes "RL" here, and the later tests then find nothing to
  // match.
  if (d.find('<') != std::string::npos) d = "RL";
  if (d.find('^') != std::string::npos) d = "BT";
  if (d.find('>') != std::string::npos) d = "LR";
  if (d.find('v') != std::string::npos) d = "TB";
  if (d == "TD") d = "TB";
  return d;
}

}  // namespace orvane::diagrams::shared
