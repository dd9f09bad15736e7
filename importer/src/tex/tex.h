// TeX output for formulas: a writer that spaces control words only where
// needed, math- and text-mode escaping, font runs for styled letters, and the
// character tables the formula converters share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "package/xml.h"

namespace folivex::tex {

// A finished piece of TeX and whether it ends with a control word.
struct TexFragment {
  std::string text;
  bool ends_with_control_word = false;
  bool empty() const { return text.empty(); }
};

struct TexWriter {
  std::string text;
  bool ends_with_control_word = false;

  TexFragment finish() && { return TexFragment{std::move(text), ends_with_control_word}; }
};

// ------------------------------------------------------------ tables

std::optional<std::string_view> symbol_command(char32_t c);
std::optional<std::string_view> accent_command(char32_t c);
// "." for a missing character or one without an entry.
std::string_view delimiter_command(std::optional<char32_t> c);
std::optional<std::string> function_name_tex(std::string_view name);
bool ends_with_control_word(std::string_view text);

// ------------------------------------------------------------ writer

void append_tex(TexWriter& w, std::string_view tex);
void push_tex_char(TexWriter& w, char32_t c);
void push_raw_tex(TexWriter& w, std::string_view tex);
// Appends a finished piece and takes over its flag.
void append_fragment(TexWriter& w, const TexFragment& f);
void write_tex_group(TexWriter& w, const TexFragment& f);
void write_tex_command(TexWriter& w, std::string_view command, const TexFragment& f);
void write_script_arg(TexWriter& w, const TexFragment& f);
void write_math_char(TexWriter& w, char32_t c);
void write_text_command(TexWriter& w, std::string_view text);
void math_text_to_tex(TexWriter& w, std::string_view text);
// Font indices: 0 italic (plain), 1 bold, 2 bold symbol, 3 calligraphic,
// 4 fraktur, 5 double-struck, 6 sans-serif, 7 monospace.
void write_font_run(TexWriter& w, std::uint8_t font, std::string_view text);
std::string tidy_tex(std::string tex);

// ------------------------------------------------------------ Office Math properties

inline constexpr std::string_view kOfficeMathNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";

std::optional<std::string> math_run_property(package::xml::XmlNode element, std::string_view name);
std::optional<char32_t> first_char(std::string_view value);
bool is_top_value(std::string_view value);
bool is_zero_length(std::string_view value);

}  // namespace folivex::tex
