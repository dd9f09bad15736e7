// Spreadsheet number formats: compiling format codes ("#,##0.00", "0%",
// "# ?/?", "d-mmm-yy", "@") and rendering cell values through them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folivex::formats::sheets {

enum class DigitPart : std::uint8_t { Integer, Decimal, Exponent, Numerator, Denominator };

struct FormatToken {
  enum class Kind : std::uint8_t {
    Digit,            // placeholder '0', '#' or '?'
    Point,            // '.'
    Percent,          // '%'
    Literal,          // text
    DigitRun,         // ASCII digits (only kept as a fixed denominator literal)
    Comma,            // ','
    Exponent,         // E+ / E-
    Slash,            // fraction '/'
    TextPlaceholder,  // '@'
    Space,            // '_' and a character
  };
  Kind kind = Kind::Literal;
  char placeholder = '0';
  DigitPart part = DigitPart::Integer;
  bool plus = false;  // exponent written with '+'
  std::string text;   // literal and digit-run text
};

enum class ConditionOp : std::uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

struct FormatCondition {
  ConditionOp op = ConditionOp::Eq;
  double operand = 0;
  bool holds(double v) const;
};

enum class SectionKind : std::uint8_t { General, DateTime, Number, Text };
enum class Denominator : std::uint8_t { None, Placeholder, Fixed };

struct FormatSection {
  std::optional<FormatCondition> condition;
  SectionKind kind = SectionKind::Number;
  // General
  std::string prefix;
  std::string suffix;
  // DateTime
  bool has_date = false;
  bool has_time = false;
  bool elapsed = false;
  // Number and Text
  std::vector<FormatToken> tokens;
  Denominator denominator = Denominator::None;
  std::uint64_t fixed_denominator = 0;
  std::uint32_t integer_count = 0;
  std::uint32_t decimal_count = 0;
  std::uint32_t exponent_count = 0;
  std::uint32_t numerator_count = 0;
  std::uint32_t denominator_count = 0;
  std::uint32_t scale_count = 0;
  std::uint32_t percent_count = 0;
  bool grouping = false;
  bool scientific = false;
  // The placeholder characters of each part, in token order.
  std::string integer_placeholders;
  std::string decimal_placeholders;
  std::string exponent_placeholders;
  std::string numerator_placeholders;
  std::string denominator_placeholders;
};

// One to four sections; shared by the cell styles of a workbook, never changed.
struct NumberFormat {
  std::vector<FormatSection> sections;
};
using SharedFormat = std::shared_ptr<const NumberFormat>;

// None when the code is unsupported.
std::optional<NumberFormat> parse_number_format(std::string_view code);
std::optional<FormatSection> parse_format_section(std::u32string_view section);
void push_literal_char(std::vector<FormatToken>& tokens, char32_t c);

// Longest text one cell renders to; longer renderings are cut at a character
// boundary so that a format cannot multiply a cell without bound.
inline constexpr std::size_t kMaxCellTextBytes = 131072;

// Rendering. A null format means General. Never fails.
std::string format_cell_number(const NumberFormat* format, double value, bool date1904);
std::string format_cell_text(const NumberFormat* format, std::string_view text);
std::string format_float_shortest(double v);

struct FixedDigits {
  std::string integer;
  std::string decimals;
};
std::optional<FixedDigits> fixed_point_digits(double x, std::uint32_t d);
std::vector<std::string> place_integer_digits(std::string_view digits, const std::vector<char>& placeholders);
std::vector<char> placeholders_of_part(const std::vector<FormatToken>& tokens, DigitPart part);
std::string layout_number(const FormatSection& section, std::string_view integer_digits,
                          std::string_view decimal_digits, std::string_view exponent_digits,
                          bool exponent_negative);

// Civil date of a day count since 1970-01-01.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(std::int64_t days);

// Format ids to compiled formats, once per id and workbook.
class FormatResolver {
 public:
  explicit FormatResolver(const std::map<std::uint32_t, std::string>* custom) : custom_(custom) {}
  SharedFormat resolve(std::uint32_t id);

 private:
  const std::map<std::uint32_t, std::string>* custom_;
  std::unordered_map<std::uint32_t, SharedFormat> cache_;
};

// Uncached resolution of one id against the built-in table and the custom codes.
SharedFormat resolve_number_format(std::uint32_t id, const std::map<std::uint32_t, std::string>& custom);
std::optional<std::string_view> builtin_format_code(std::uint32_t id);

}  // namespace folivex::formats::sheets
