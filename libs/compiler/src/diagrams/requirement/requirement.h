/*
 * Holds the data model and entry points for one diagram kind. The lexer turns source text into
 * tokens, the parser fills a RequirementDiagram passed by reference, and the renderer reads that
 * diagram as const and returns SVG with its size. Records sit in vectors with a string-keyed map
 * beside them, so a change to a vector has to be matched in its map.
 */
#pragma once
// The requirement kind: requirements, elements and their seven
// relationships; a moded lexer, a hand-written parser and the renderer over
// the compound layout.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "text/label.h"

namespace orvane::diagrams::requirement {

struct Requirement {
  std::string name;
  std::string type_label;
  std::string id;
  std::string text;
  std::string risk;
  std::string verify_method;
  // A new record starts with this one entry; pushing adds after it, while assigning a new list
  // drops it.
  std::vector<std::string> classes{"default"};
  std::vector<std::string> css_styles;
};

struct RequirementElement {
  std::string name;
  std::string element_type;
  std::string doc_ref;
  std::vector<std::string> classes{"default"};
  std::vector<std::string> css_styles;
};

struct RequirementRelationship {
  std::string kind;
  std::string source;
  std::string target;
};

struct RequirementClassDef {
  std::string name;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};

inline constexpr std::uint64_t kStyleBudget = 1000000;

struct RequirementDiagram {
  std::vector<Requirement> requirements;
  std::map<std::string, std::size_t> requirement_index;
  std::vector<RequirementElement> elements;
  std::map<std::string, std::size_t> element_index;
  std::vector<RequirementRelationship> relationships;
  std::vector<RequirementClassDef> class_defs;
  std::map<std::string, std::size_t> class_def_index;
  // An empty optional means never set, which differs from set to an empty string.
  std::optional<std::string> acc_title;
  std::optional<std::string> acc_descr;
  std::optional<std::string> title;
  std::string direction = "TB";
  std::uint64_t style_count = 0;
  // These belong to the diagram, not to one record, so a value stays until it is overwritten or
  // cleared.
  std::string pending_id, pending_text, pending_risk, pending_verify_method;
  std::string pending_element_type, pending_doc_ref;
};

struct RequirementToken {
  // The view owns no characters: the lexed buffer must outlive the token unchanged.
  std::string_view text;
  std::uint32_t offset = 0;
  std::uint8_t kind = 0;
};

// The numbering has gaps: 8 is followed by 11, and 37 by 43. A kind is a plain uint8_t and can
// hold the values between, so a switch over these names does not cover them.
enum RequirementTokenKind : std::uint8_t {
  kEnd = 0,
  kInvalid = 1,
  kTitle = 2,
  kAccTitle = 3,
  kAccTitleValue = 4,
  kAccDescr = 5,
  kAccDescrValue = 6,
  kAccDescrMultiline = 7,
  kDirectionTb = 8,
  kDirectionLr = 11,
  kNewline = 12,
  kEof = 13,
  kRd = 14,
  kStructStart = 15,
  kStructStop = 16,
  kStyleSeparator = 17,
  kColonSep = 18,
  kId = 19,
  kText = 20,
  kRisk = 21,
  kVerifyMethod = 22,
  kRequirement = 23,
  kDesignConstraint = 28,
  kLowRisk = 29,
  kHighRisk = 31,
  kVerifyAnalysis = 32,
  kVerifyTest = 35,
  kElement = 36,
  kContains = 37,
  kTraces = 43,
  kType = 44,
  kDocRef = 45,
  kStyle = 46,
  kClassDef = 47,
  kClass = 48,
  kAlpha = 49,
  kColon = 50,
  kSemicolon = 51,
  kPercent = 52,
  kMinus = 53,
  kBrkt = 54,
  kEndArrowL = 55,
  kEndArrowR = 56,
  kLine = 57,
  kQString = 58,
  kUnqString = 59,
  kComma = 60,
};

std::string_view requirement_token_name(std::uint8_t kind);
std::vector<RequirementToken> lex_requirement_diagram(std::string_view source);
// Success carries no value, since the parsed data goes into d, which the caller owns.
std::expected<void, CompileError> parse_requirement_diagram(std::string_view source, RequirementDiagram& d);

struct RequirementDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
RequirementDrawing render_requirement_svg(const RequirementDiagram& d, const DiagramOptions& options,
                                          bool force_vertical);
text::TextMetrics apply_run_style(text::TextMetrics label, text::LabelStyle flags);
std::string write_start_text_block(double x, double y, const text::TextMetrics& label,
                                   std::string_view attrs);

CompileResult compile_requirement(const CompileContext& ctx, const DiagramOptions& options,
                                  const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::requirement
