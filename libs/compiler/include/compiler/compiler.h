#pragma once
// The diagram compiler: one diagram source (text diagram syntax) and an
// options text in JSON form become one SVG document or one CompileError.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Categories of CompileError::code.
enum : std::uint8_t {
  kErrorRefused = 0,    // input refused as a whole (limits, unreadable options)
  kErrorContent = 1,    // content a kind refuses after parsing
  kErrorParse = 2,      // parse and lexical errors
  kErrorNoDiagram = 3,  // no diagram kind detected (or not supported yet)
};

struct CompileError {
  std::string message;
  std::string excerpt;                   // source line, "\n", dashes and "^"; empty without a position
  std::optional<std::string_view> kind;  // static text
  std::uint32_t line = 0;                // 1-based; 0 without a position
  std::uint32_t column = 0;              // 1-based, UTF-16 units; 0 without a position
  std::uint8_t code = 0;

  static CompileError make(std::uint8_t code, std::string message);
};

struct DiagramIssue {
  std::string first;
  std::string second;  // character references decoded by the compile entry
  std::uint8_t flag = 0;
};

struct DiagramOutput {
  std::vector<DiagramIssue> issues;
  std::string svg;
  std::string_view kind;  // canonical kind name, static text
  double width = 0;
  double height = 0;
};

// Options of one compile; absent means missing, of the wrong type or (for
// numbers) not finite.
struct DiagramOptions {
  std::optional<bool> images;
  std::optional<bool> links;
  std::optional<std::vector<std::string>> image_schemes;
  std::optional<std::vector<std::string>> link_schemes;
  std::optional<std::string> link_rel;
  std::optional<double> max_edges;
  std::optional<double> limit;
  std::optional<double> output_limit;
  std::optional<bool> responsive;
  std::optional<double> padding;
  std::optional<double> font_size;
  std::optional<std::string> id_prefix;
  std::optional<double> max_width;
  std::optional<bool> auto_direction;
  std::optional<double> direction_breakpoint;
  std::optional<double> now;
};

// Both texts are borrowed UTF-8; nothing is retained after the call. `now`
// is the caller's current time (used only when the options give none).
std::expected<DiagramOutput, CompileError> compile_diagram(std::string_view source, std::string_view options,
                                                           double now);

// The source with every character reference that labels decode (HTML ones
// and the "#name;" form) replaced by its character: the text whose
// characters a diagram of it may draw.
std::string decode_character_references(std::string_view source);

// The characters that the writers of the source's kind may draw of their own
// (a railroad terminal's visible space, repeat counts, guillemets...), which
// the source itself need not hold; empty when no kind is detected.
std::string_view writer_characters(std::string_view source);

}  // namespace orvane
