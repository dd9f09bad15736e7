#pragma once
// Layout records of the sequence renderer and the small drawing operations
// that its vertical pass calls at several places.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagrams/sequence/model.h"
#include "text/label.h"

namespace orvane::diagrams::sequence {

using text::TextMetrics;

struct ParticipantLayout {
  bool created = false;
  std::size_t create_index = 0;
  bool destroyed = false;
  std::size_t destroy_index = 0;
  std::optional<double> lifeline_end;
  std::vector<double> activations;
  TextMetrics label;
  const SequenceParticipant* participant = nullptr;
  std::string name;
  std::string_view kind;
  double head_bottom = 0;
  double box_height = 0;
  double box_width = 0;
  double box_top = 0;
  double x = 0;
};

enum class HeadKind : std::uint8_t {
  none = 0,
  filled = 1,
  cross = 2,
  open = 3,
  half_solid = 4,
  half_stick = 5
};

struct ArrowStyle {
  bool start_head = false;
  bool end_head = false;
  std::uint8_t half_side = 0;
  bool dotted = false;
  HeadKind head = HeadKind::none;
};

// Nothing for a line type that is not a message.
std::optional<ArrowStyle> arrow_style(std::uint8_t line_type);

bool is_figure_kind(std::string_view kind);

struct Extent {
  double min_x;
  double max_x;
};

double close_activation(ParticipantLayout& p, Extent& extent, std::vector<std::string>& layer, double y);
double write_destroy_cross(ParticipantLayout& p, std::string& layer, double line_y);
std::string write_number_badge(double font_size, const std::vector<double>& numbers, std::size_t event,
                               double cx, double cy, double width);
void write_central_dot(std::string& out, double x, double y);
std::string write_label_backdrop(const std::vector<double>& centres, const TextMetrics& label,
                                 std::string_view attrs, double cx, double cy, bool always = false);
void write_arrowhead(std::string& out, HeadKind head, double x, double y, double dir, double side);

// End marker of an edge whose tip is at (x, y), arriving along (ux, uy):
// "arrow_point", "arrow_circle" and "arrow_cross"; other names draw nothing.
std::string write_marker(std::string_view name, std::string_view fill, double x, double y, double ux,
                         double uy);

// `on_box` is the text style of a name that stands on a box of the user's
// colour rather than on a shape of its own (the figure kinds).
std::string write_participant_shape(const ParticipantLayout& p, bool footer, double top,
                                    std::string_view on_box = {});
void write_box_rect(std::string& out, double x, double y, double width, double height);
void write_shape_circle(std::string& out, double cx, double cy, double r);
void write_queue_arc(std::string& out, double ry, char flag, double x, double y);

}  // namespace orvane::diagrams::sequence
