/*
 * Declares the data and entry points for turning Venn diagram source into rendered output.
 * VennModel links the two stages: parse_venn returns it or a CompileError, and render_venn reads
 * it unchanged and returns a DiagramOutput or a CompileError.
 */
#pragma once
// The Venn diagram kind: hand-written lexer and parser, the model, the
// circle layout and the renderer.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::venn {

enum class VennTokenKind : std::uint8_t {
  end = 0,
  invalid,
  eof,
  newline,
  venn,
  title,
  set,
  union_kw,
  text,
  indent_text,
  style,
  bracket_label,
  numeric,
  hexcolor,
  rgbcolor,
  rgbacolor,
  identifier,
  string,
  comma,
  colon,
};

std::string_view venn_token_name(VennTokenKind kind);

// A missing label stays distinct from an empty one, and size is 10 unless whoever fills the struct
// sets it.
struct VennSubset {
  std::vector<std::string> sets;
  std::optional<std::string> label;
  double size = 10;
};

struct VennText {
  std::string id;
  std::vector<std::string> sets;
  std::optional<std::string> label;
};

struct VennStyleDeclaration {
  std::string property;
  std::string value;
};

struct VennStyle {
  std::vector<VennStyleDeclaration> declarations;
  std::vector<std::string> targets;
};

struct VennModel {
  std::vector<VennStyle> styles;
  std::vector<VennSubset> subsets;
  std::vector<VennText> texts;
  // Absent and present-but-empty are two different states here, so test the optional before
  // reading the list.
  std::optional<std::vector<std::string>> current_sets;
  std::optional<std::string> title;
  // Iteration order is unspecified, so output that must be stable should follow the subsets or
  // texts vectors instead.
  std::unordered_set<std::string> declared_sets;
  bool indent_text_allowed = false;
};

// Work units a layout may spend before it ends with a limit error.
inline constexpr double kVennWorkLimit = 1.2e7;

CompileResult compile_venn(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&);

std::expected<VennModel, CompileError> parse_venn(std::string_view source,
                                                  const std::optional<std::string>& front_title);

std::string normalize_venn_identifier(std::string_view text);
std::vector<std::string> normalized_venn_set_list(const std::vector<std::string>& ids);

std::expected<DiagramOutput, CompileError> render_venn(const VennModel& model, const DiagramOptions& options);

}  // namespace orvane::diagrams::venn
