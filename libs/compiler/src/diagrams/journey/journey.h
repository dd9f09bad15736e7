#pragma once
// The user journey kind: scored tasks with their actors, grouped in
// sections, drawn as a wide row or, on narrow pages, as a stack of steps.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/journey_lexer.h"

namespace orvane::diagrams::journey {

enum JourneyTokenKind : std::uint16_t {
  kEnd = 0,
  kEof,
  kInvalid,
  kNewline,
  kJourney,
  kTitle,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultiline,
  kSection,
  kTaskName,
  kTaskData,
  kColon,
};

std::string_view journey_token_name(std::uint16_t kind);

struct JourneyTask {
  std::vector<std::string> people;
  std::string section;
  std::string name;
  double score = 0;
};

struct JourneyModel {
  std::optional<std::string> title;
  std::optional<std::string> acc_title;
  std::optional<std::string> acc_descr;
  std::vector<std::string> sections;
  std::vector<JourneyTask> tasks;
};

util::TokenList lex_journey(std::string_view source);
std::expected<JourneyModel, CompileError> parse_journey(std::string_view source,
                                                        const std::optional<std::string>& front_title);

struct JourneyDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};

// Distinct actor names sorted by UTF-16 code units (the empty name kept).
std::vector<std::string> journey_actors(const std::vector<JourneyTask>& tasks);
void write_journey_face(std::string& out, double x, double y, double score);

JourneyDrawing render_journey(const JourneyModel& model, const DiagramOptions& options);
JourneyDrawing render_journey_stacked(const JourneyModel& model, const DiagramOptions& options);
JourneyDrawing choose_journey_drawing(JourneyDrawing wide, const JourneyModel& model,
                                      const DiagramOptions& options);

CompileResult compile_journey(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);

}  // namespace orvane::diagrams::journey
