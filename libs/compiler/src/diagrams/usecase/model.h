/*
 * Holds the data of a finished use-case diagram and declares the calls that produce it. Each kind
 * of element has its own vector in UseCaseModel, and the elements are linked by string ids instead
 * of pointers. parse_usecase starts from the source text, while build_usecase_model starts from
 * statements that are already parsed. Both return either a whole model or a CompileError, so a
 * caller has to test the result before reading it.
 */
#pragma once
// The use-case model: the parse result resolved, checked and assembled.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagrams/kinds.h"
#include "diagrams/usecase/usecase.h"

namespace orvane::diagrams::usecase {

struct ActorElement {
  std::vector<std::string> classes;
  std::string id, label;
  std::vector<std::string> styles;
  std::optional<std::string> icon, boundary, stereotype;
  bool business = false, label_markdown = false;
  std::uint8_t geometry = 3;  // 0 awesome, 1 hollow, 2 icon, 3 normal
};

struct UseCaseElement {
  std::vector<std::string> classes;
  std::string id, label;
  std::vector<std::string> styles;
  std::optional<std::string> boundary, stereotype;
  bool business = false, label_markdown = false;
  std::uint8_t shape = 0;  // 0 ellipse, 1 rectangle
};

struct BoundaryElement {
  std::vector<std::string> classes;
  std::string id, title;
  std::vector<std::string> members, styles;
  bool title_markdown = false, package = false;
};

struct JsonElement {
  std::vector<std::string> classes;
  std::string id;
  std::vector<std::string> styles;
  std::vector<JsonNode> entries;
};

struct NoteElement {
  std::string id, text, target;
  bool text_markdown = false;
};

struct RelationshipElement {
  std::vector<std::string> classes;
  std::string id, source;
  std::vector<std::string> styles;
  std::string target;
  std::optional<std::string> label;
  bool label_markdown = false;
  std::optional<std::string> animation;
  // Defaults to 1, which is also the smallest length the statement parser computes for an arrow.
  std::uint32_t length = 1;
  bool animate = false, explicit_id = false;
  std::uint8_t kind = 0, arrow = 0;
};

struct ClassDefinition {
  std::string name;
  std::vector<std::string> declarations;
};

struct UseCaseModel {
  std::string acc_description, acc_description_source, acc_title;
  std::vector<ActorElement> actors;
  std::vector<ClassDefinition> class_defs;
  std::vector<JsonElement> json_objects;
  std::vector<NoteElement> notes;
  std::vector<RelationshipElement> relationships;
  std::vector<BoundaryElement> boundaries;
  std::vector<UseCaseElement> use_cases;
  std::optional<std::string> title;
  // The statement parser stores TB, BT, LR or RL, with TD folded into TB; LR stands until
  // something else is assigned.
  std::string direction = "LR";
};

// "line L, column C [A,B)" with UTF-16 columns and offsets.
std::string format_source_span(std::string_view source, std::size_t start, std::size_t end);

// The parse result carries byte offsets into the text it was read from, so source has to be that
// same text. parsed is taken by value, which lets a caller move it in.
std::expected<UseCaseModel, CompileError> build_usecase_model(std::string_view source,
                                                              UseCaseParseResult parsed,
                                                              std::optional<std::string> title);

std::expected<UseCaseModel, CompileError> parse_usecase(std::string_view source,
                                                        std::optional<std::string> title);

}  // namespace orvane::diagrams::usecase
