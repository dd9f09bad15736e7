#pragma once
// Numbers by the ECMAScript rules: reading decimal texts with correct
// rounding, printing doubles as Number#toString does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::util {

// Decimal text (optional sign, digits with at most one point, optional
// exponent) or inf / infinity / nan in any case. No white space; the whole
// text must match.
std::optional<double> parse_js_number(std::string_view text);

// ECMAScript StringToNumber (Number(text)): white space trimmed, empty text
// 0, decimal literals with exponent, "Infinity" with sign, 0x / 0o / 0b
// integers; anything else NaN.
double js_string_to_number(std::string_view text);
// ECMAScript parseFloat: the longest decimal prefix after leading white
// space (or a signed "Infinity"), else NaN.
double js_parse_float(std::string_view text);

void js_number_to_string(std::string& out, double x);
std::string js_number_string(double x);

// Unsigned decimal, no grouping or padding.
void format_u64(std::string& out, std::uint64_t n);

// ECMAScript parseInt(text, 16) over the given text (used by escapes).
double parse_int_radix16(std::u16string_view text);

}  // namespace orvane::util
