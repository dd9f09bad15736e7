#pragma once
// The event-modeling kind: a time line of frames in swimlanes, with flows,
// data values, notes and given / when / then specifications.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::eventmodeling {

enum class EntityKind : std::uint8_t { Command, Event, Processor, ReadModel, Ui };
enum class LaneGroup : std::uint8_t { CommandReadModel, Events, UiAutomation };

struct EmFrame {
  std::string full_name;
  std::string frame_id;
  std::string label;
  std::optional<std::string> data;
  std::optional<std::string> data_type;
  std::optional<std::string> context;
  std::size_t lane = 0;
  bool reset = false;
  EntityKind kind = EntityKind::Command;
};

struct EmLane {
  std::string label;
  std::optional<std::string> context;
  std::uint32_t order_key = 0;
  LaneGroup group = LaneGroup::CommandReadModel;
};

struct EmFlow {
  std::size_t source;
  std::size_t target;
};

struct EmNote {
  std::string frame_id;
  std::string text;
  std::optional<std::string> data_type;
};

struct EmSpec {
  std::string frame_id;
  std::vector<std::string> given, when, then;
};

struct EventModel {
  std::vector<EmFrame> frames;
  std::vector<std::string> entity_names;
  std::vector<EmLane> lanes;
  std::vector<EmNote> notes;
  std::vector<EmFlow> flows;
  std::vector<EmSpec> specs;
  std::optional<std::string> acc_descr, acc_title, title;
};

std::expected<EventModel, CompileError> parse_eventmodeling(std::string_view source,
                                                            const std::optional<std::string>& front_title);

// The text inside the braces (or quotes) of a data value, dedented.
std::string dedent_data_text(std::string_view text);
// Lines cut every n UTF-16 units, references decoded first.
std::vector<std::string> hard_wrap_lines(std::string_view text, std::size_t n);

struct RenderedEventModel {
  std::string svg;
  double width = 0;
  double height = 0;
};
RenderedEventModel render_eventmodeling(const EventModel& model, const DiagramOptions& options);
// The single-column drawing for narrow frames.
RenderedEventModel render_eventmodeling_narrow(const EventModel& model, const DiagramOptions& options);

CompileResult compile_eventmodeling(const CompileContext& ctx, const DiagramOptions& options,
                                    const text::UrlPolicy&);

}  // namespace orvane::diagrams::eventmodeling
