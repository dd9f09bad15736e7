// The small CSS subset that chapters of a book may use: bold, italic,
// strike-through and display none, for element, class and element.class
// selectors, with !important and inline styles ordered as the cascade does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.h"

namespace folivex::formats::epub {

// Bold, italic, strike, code, hidden; each model::kUnset, kOff or kOn.
struct CssStyle {
  std::array<model::TriState, 5> values{model::kUnset, model::kUnset, model::kUnset, model::kUnset,
                                        model::kUnset};
  bool any_set() const;
  bool hidden() const { return values[4] == model::kOn; }
};

struct CssDeclarations {
  CssStyle normal;
  CssStyle important;
};

struct CssRule {
  std::optional<std::string> element;
  std::optional<std::string> class_name;
  std::uint32_t priority = 0;
  CssStyle style;
};

CssDeclarations parse_css_declarations(std::string_view text);
void parse_css_stylesheet(std::vector<CssRule>& rules, std::string_view text);

// The rules of one chapter, indexed by element and by class so that the
// cascade looks only at rules that can match.
class CssRuleSet {
 public:
  void add(const std::vector<CssRule>& rules);
  bool empty() const { return rules_.empty(); }
  CssStyle cascade(std::string_view element, std::optional<std::string_view> class_attr,
                   std::optional<std::string_view> style_attr) const;

 private:
  std::vector<CssRule> rules_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_element_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_class_;  // rules without element
};

}  // namespace folivex::formats::epub
