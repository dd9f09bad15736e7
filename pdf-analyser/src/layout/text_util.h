#pragma once
// Small text and number helpers that layout and the Markdown writer share:
// Unicode classes, trimming, words, keys of floats and the total order.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numeric.h"
#include "extractor/text_item.h"

namespace pagesift::text {

std::vector<char32_t> chars_of(std::string_view text);
// The character at `pos` and its length in *len (0 at the end), as chars_of
// reads them.
char32_t char_at(std::string_view text, std::size_t pos, std::size_t* len);

// The characters of a text one at a time, as chars_of gives them but without
// a decoded copy (one text may hold a whole page of one shown string). It
// views the text: range-for over it needs a text that outlives the loop.
class CodePoints {
 public:
  class iterator {
   public:
    iterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) { read(); }
    char32_t operator*() const { return c_; }
    iterator& operator++() {
      pos_ += len_;
      read();
      return *this;
    }
    bool operator==(const iterator& other) const { return pos_ == other.pos_; }
    bool operator!=(const iterator& other) const { return pos_ != other.pos_; }

   private:
    void read() {
      if (pos_ < text_.size()) c_ = char_at(text_, pos_, &len_);
      if (pos_ >= text_.size() || len_ == 0) {
        pos_ = text_.size();
        len_ = 0;
      }
    }
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    char32_t c_ = 0;
  };
  explicit CodePoints(std::string_view text) : text_(text) {}
  iterator begin() const { return {text_, 0}; }
  iterator end() const { return {text_, text_.size()}; }

 private:
  std::string_view text_;
};
inline CodePoints code_points(std::string_view text) { return CodePoints(text); }
std::size_t char_count(std::string_view text);
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::vector<std::string_view> words(std::string_view text);
std::size_t word_count(std::string_view text);
bool is_space(char32_t c);
bool is_alpha(char32_t c);       // ASCII letters, from U+00AA the Alphabetic property
bool is_lower(char32_t c);       // a-z, from U+00AA the Lowercase property
bool is_upper(char32_t c);       // A-Z, from U+00C0 the Uppercase property
bool is_pictograph(char32_t c);  // an emoji or an emoji's modifier or joiner (never ASCII)
bool is_numeric(char32_t c);     // ASCII digits and the Nd, Nl, No categories
bool is_alnum(char32_t c);       // alphabetic, ASCII digits, from U+00B2 numeric
bool has_alpha(std::string_view text);
char32_t first_char(std::string_view text);   // 0 for an empty text
std::string to_lower(std::string_view text);  // full Unicode lower-casing
std::string ascii_lower(std::string_view text);
bool all_ascii_digits(std::string_view text);

// Float to integer keys, saturating, NaN as 0.
inline std::int32_t round_key(float v) { return ostrel::base::saturating_cast<std::int32_t>(std::round(v)); }
inline std::int32_t trunc_key(float v) { return ostrel::base::saturating_cast<std::int32_t>(std::trunc(v)); }

// IEEE total order of 32-bit floats (negative NaN first, positive NaN last).
inline std::int32_t total_key(float v) {
  std::int32_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  __builtin_memcpy(&bits, &v, sizeof v);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}
inline bool total_lt(float a, float b) { return total_key(a) < total_key(b); }
inline bool total_gt(float a, float b) { return total_key(a) > total_key(b); }

// Minimum and maximum that skip NaN.
inline float fmin_nan(float a, float b) { return std::isnan(b) ? a : (std::isnan(a) ? b : std::fmin(a, b)); }
inline float fmax_nan(float a, float b) { return std::isnan(b) ? a : (std::isnan(a) ? b : std::fmax(a, b)); }

// Fields that content extraction may not fill yet read as their empty value.
template <class Item>
float item_rotation(const Item& item) {
  if constexpr (requires { item.rotation; }) {
    return static_cast<float>(item.rotation);
  } else {
    return 0.0f;
  }
}
template <class Item>
std::optional<std::int64_t> item_mcid(const Item& item) {
  if constexpr (requires { item.mcid; }) {
    if (item.mcid) return static_cast<std::int64_t>(*item.mcid);
    return std::nullopt;
  } else {
    return std::nullopt;
  }
}

// Item measures used by every grouping into lines.
bool is_text_item(const TextItem& item);
float effective_width(const TextItem& item);
inline float right_edge(const TextItem& item) { return item.x + effective_width(item); }
inline float centre(const TextItem& item) { return item.x + effective_width(item) * 0.5f; }
float baseline_key(const TextItem& item);
float line_size(const TextItem& item);
// The upper median of the values (0 for none).
float median(std::vector<float> values);
// The median type size of the items against ten-point text, in [0.3, 1),
// for type under seven points, else 1: layout widths shrink with the type
// of pages printed smaller (two pages to a sheet), never grow.
float type_scale(const std::vector<const TextItem*>& items);
// The median font size of the items (0 when none has a size).
float median_font_size(const std::vector<const TextItem*>& items);
float type_scale_of(float median_size);

// Appends s[i] as Markdown paragraph text must show it: inline markup and
// HTML openers are escaped, everything else is copied.
void append_inline_escaped(std::string& out, std::string_view s, std::size_t i);

}  // namespace pagesift::text
