/*
 * Reduces CSS to a few three-state flags and computes their values for one element. Stylesheet
 * text becomes rules with a numeric priority, CssRuleSet indexes those rules by element or class,
 * and cascade merges the matching ones with the inline style. Normal and important declarations
 * are kept apart throughout, because they apply at different stages. Rules must be added in
 * stylesheet order, since position decides between equal priorities.
 */
#include "formats/epub/css.h"

#include <algorithm>

#include "text/unicode.h"

namespace folivex::formats::epub {

using model::kOff;
using model::kOn;
using model::kUnset;

namespace {

std::string_view trim_ws(std::string_view s) { return text::trim(s); }

// Numeric weights count as bold from 600 up, so "+700" is bold and "500" is not. Other words and
// malformed numbers are not bold.
bool weight_is_bold(std::string_view v) {
  if (v == "bold" || v == "bolder") return true;
  std::string_view d = v;
  if (!d.empty() && d.front() == '+') d.remove_prefix(1);
  if (d.empty()) return false;
  std::uint64_t n = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so n stays far below the 64-bit limit however long the input is.
    if (n > 4294967295ULL) return false;
  }
  return n >= 600;
}

// Slots are 0 bold, 1 italic, 2 strike and 4 hidden; other properties leave the style untouched. A
// recognised property with another value usually means off, so a later "display: block" undoes an
// earlier "none".
void apply_declaration(CssStyle& s, std::string_view prop, std::string_view value) {
  if (prop == "display") {
    s.values[4] = value == "none" ? kOn : kOff;
  } else if (prop == "font-weight") {
    s.values[0] = weight_is_bold(value) ? kOn : kOff;
  } else if (prop == "font-style") {
    s.values[1] = (value == "italic" || value == "oblique") ? kOn : kOff;
  } else if (prop == "text-decoration" || prop == "text-decoration-line") {
    // Searched as a substring because the value may list several lines, as in "underline
    // line-through". A value such as "underline" alone leaves the flag unset.
    if (value.find("line-through") != std::string_view::npos) {
      s.values[2] = kOn;
    } else if (value == "none") {
      s.values[2] = kOff;
    }
  }
}

void merge_into(CssStyle& out, const CssStyle& over) {
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    if (over.values[i] != kUnset) out.values[i] = over.values[i];
  }
}

}  // namespace

bool CssStyle::any_set() const {
  return std::any_of(values.begin(), values.end(), [](model::TriState t) { return t != kUnset; });
}

// Declarations apply in text order, so the last setting of a flag wins within each group. Pieces
// without a colon are skipped.
CssDeclarations parse_css_declarations(std::string_view text) {
  CssDeclarations out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string prop = text::ascii_lower(trim_ws(piece.substr(0, colon)));
    std::string value = text::ascii_lower(trim_ws(piece.substr(colon + 1)));
    bool important = false;
    // "bold !important" splits into the value "bold" and the important group. Any other word after
    // "!" is cut off and the declaration stays normal.
    if (const std::size_t bang = value.find('!'); bang != std::string::npos) {
      important = trim_ws(std::string_view(value).substr(bang + 1)) == "important";
      value = std::string(text::trim_end(std::string_view(value).substr(0, bang)));
    }
    apply_declaration(important ? out.important : out.normal, prop, value);
  }
  return out;
}

// Appends to `rules`. Comments are removed first so that braces inside them cannot split a block;
// an unclosed comment drops the rest of the text.
void parse_css_stylesheet(std::vector<CssRule>& rules, std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 2;
      continue;
    }
    clean += text[i++];
  }
  std::string_view rest = clean;
  while (!rest.empty()) {
    std::size_t close = rest.find('}');
    // Without a closing brace the piece runs to the end, so an unfinished last block is still
    // read.
    const std::string_view piece = rest.substr(0, close);
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    const std::size_t open = piece.find('{');
    if (open == std::string_view::npos) continue;
    const CssDeclarations decl = parse_css_declarations(piece.substr(open + 1));
    if (!decl.normal.any_set() && !decl.important.any_set()) continue;
    std::string_view selectors = piece.substr(0, open);
    while (true) {
      const std::size_t comma = selectors.find(',');
      const std::string_view sel = trim_ws(selectors.substr(0, comma));
      // Selectors containing a space, colon or bracket are skipped one by one; the others in the
      // same comma list still produce rules.
      if (!sel.empty() && sel.find_first_of(" :[") == std::string_view::npos) {
        CssRule rule;
        if (const std::size_t dot = sel.find('.'); dot != std::string_view::npos) {
          if (dot > 0) rule.element = text::ascii_lower(sel.substr(0, dot));
          // Class names keep their case, while element names are lowered.
          rule.class_name = std::string(sel.substr(dot + 1));
        } else {
          rule.element = text::ascii_lower(sel);
        }
        // "p" scores 1, ".note" 10 and "p.note" 11. Important declarations add 1000000, so a block
        // with both kinds yields two rules.
        const std::uint32_t p = (rule.element ? 1u : 0u) + (rule.class_name ? 10u : 0u);
        if (decl.normal.any_set()) {
          rule.priority = p;
          rule.style = decl.normal;
          rules.push_back(rule);
        }
        if (decl.important.any_set()) {
          rule.priority = p + 1000000;
          rule.style = decl.important;
          rules.push_back(rule);
        }
      }
      if (comma == std::string_view::npos) break;
      selectors.remove_prefix(comma + 1);
    }
  }
}

// A rule naming both element and class is filed under the element alone, so cascade has to check
// its class there. The stored index is also the tie-breaker for equal priorities.
void CssRuleSet::add(const std::vector<CssRule>& rules) {
  for (const CssRule& r : rules) {
    const std::size_t i = rules_.size();
    rules_.push_back(r);
    if (r.element) {
      by_element_[*r.element].push_back(i);
    } else if (r.class_name) {
      by_class_[*r.class_name].push_back(i);
    }
  }
}

// Later merges override earlier ones, so hits are sorted by ascending priority. `element` is
// looked up as given, against lowered rule names.
CssStyle CssRuleSet::cascade(std::string_view element, std::optional<std::string_view> class_attr,
                             std::optional<std::string_view> style_attr) const {
  std::vector<std::string_view> tokens;
  if (class_attr) {
    std::string_view s = *class_attr;
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t start = pos;
      char32_t c = text::next_char(s, pos);
      if (text::is_white_space(c)) continue;
      std::size_t end = pos;
      while (pos < s.size()) {
        std::size_t before = pos;
        c = text::next_char(s, pos);
        if (text::is_white_space(c)) {
          // Steps back so the outer loop consumes the white space and starts the next token
          // cleanly.
          pos = before;
          break;
        }
        end = pos;
      }
      tokens.push_back(s.substr(start, end - start));
    }
  }
  auto has_token = [&](const std::string& cls) {
    return std::find(tokens.begin(), tokens.end(), cls) != tokens.end();
  };
  // (priority, rule index): equal priorities keep rule-list order.
  std::vector<std::pair<std::uint32_t, std::size_t>> hits;
  if (!rules_.empty()) {
    if (auto it = by_element_.find(std::string(element)); it != by_element_.end()) {
      for (std::size_t i : it->second) {
        if (!rules_[i].class_name || has_token(*rules_[i].class_name))
          hits.emplace_back(rules_[i].priority, i);
      }
    }
    for (std::string_view t : tokens) {
      if (auto it = by_class_.find(std::string(t)); it != by_class_.end()) {
        for (std::size_t i : it->second) hits.emplace_back(rules_[i].priority, i);
      }
    }
    std::sort(hits.begin(), hits.end());
    // A class attribute that repeats a token finds the same rule twice; sorting has made the equal
    // pairs adjacent.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  }
  CssStyle out;
  // `k` is shared between calls, so each one resumes where the previous stopped and no rule is
  // applied twice.
  auto apply_up_to = [&](std::uint32_t limit, std::size_t& k) {
    for (; k < hits.size() && hits[k].first < limit; ++k) merge_into(out, rules_[hits[k].second].style);
  };
  std::size_t k = 0;
  if (style_attr) {
    const CssDeclarations d = parse_css_declarations(*style_attr);
    // The limits separate the priority bands: normal rules reach 11 at most, important ones run
    // from 1000001 to 1000011. The order is therefore normal rules, normal inline, important
    // rules, important inline, so an important "p" rule beats a plain inline value.
    apply_up_to(100000, k);
    merge_into(out, d.normal);
    apply_up_to(1100000, k);
    merge_into(out, d.important);
  }
  // Without a style attribute this applies all hits in order.
  apply_up_to(UINT32_MAX, k);
  return out;
}

}  // namespace folivex::formats::epub
