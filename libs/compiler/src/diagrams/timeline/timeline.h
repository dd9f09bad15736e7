/*
 * Declares the route from timeline source to SVG. lex_timeline cuts the text into tokens,
 * parse_timeline gives a TimelineModel or a CompileError, and render_timeline turns a model into
 * SVG text with its size. compile_timeline offers the whole job as one call.
 */
#pragma once
// The timeline kind: time periods with their events, optionally grouped in
// sections, drawn along a horizontal or a vertical axis.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/journey_lexer.h"

namespace orvane::diagrams::timeline {

// Kinds count up from 0 in this order, so inserting one renumbers those after it.
enum TimelineTokenKind : std::uint16_t {
  kEnd = 0,
  kEof,
  kInvalid,
  kNewline,
  kTimeline,
  kTimelineLr,
  kTimelineTd,
  kTitle,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultiline,
  kSection,
  kPeriod,
  kEvent,
};

std::string_view timeline_token_name(std::uint16_t kind);

// The largest std::size_t, which no real list position reaches.
inline constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

struct TimelinePeriod {
  std::vector<std::string> events;
  std::string section;
  std::string text;
  // Holds kNoSection until a section is assigned, so compare before using it as an index.
  std::size_t section_index = kNoSection;
};

struct TimelineModel {
  std::optional<std::string> title;
  std::optional<std::string> acc_title;
  std::optional<std::string> acc_descr;
  std::vector<std::string> sections;
  std::vector<TimelinePeriod> periods;
  // A model that is given no direction reads LR.
  std::string direction = "LR";
};

util::TokenList lex_timeline(std::string_view source);
std::expected<TimelineModel, CompileError> parse_timeline(std::string_view source,
                                                          const std::optional<std::string>& front_title);

struct RenderedTimeline {
  std::string svg;
  double width = 0;
  double height = 0;
};
RenderedTimeline render_timeline(const TimelineModel& model, const util::ConfigValue& config,
                                 const DiagramOptions& options, bool vertical);

CompileResult compile_timeline(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&);

}  // namespace orvane::diagrams::timeline
