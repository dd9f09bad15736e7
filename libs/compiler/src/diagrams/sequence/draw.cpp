/*
 * Builds the SVG text for the pieces of a sequence diagram: participant shapes, activation bars,
 * destroy crosses, arrowheads, number badges and label backdrops. Each function turns coordinates
 * into markup that it returns or appends to the caller's string or layer, so call order is paint
 * order and later pieces cover earlier ones. No state is kept here between calls. What must
 * persist sits in the caller's ParticipantLayout and Extent, which close_activation and
 * write_destroy_cross update while drawing.
 */
#include "diagrams/sequence/draw.h"

#include <algorithm>
#include <cmath>

#include "svg/attributes.h"
#include "svg/output.h"
#include "svg/style.h"
#include "util/js_number.h"

namespace orvane::diagrams::sequence {
namespace {

void num(std::string& out, double x) { svg::write_number(out, x); }

// "x,y" with write_number.
void point(std::string& out, double x, double y) {
  num(out, x);
  out.push_back(',');
  num(out, y);
}

}  // namespace

// In the pairs listed in the switch the lower code is solid and the higher one dotted. Codes 33
// and 34 are the ones that put a head on both ends. A code outside the switch and the two ranges
// below yields no style.
std::optional<ArrowStyle> arrow_style(std::uint8_t t) {
  switch (t) {
    case 0:
    case 1:
      return ArrowStyle{false, true, 0, t == 1, HeadKind::filled};
    case 3:
    case 4:
      return ArrowStyle{false, true, 0, t == 4, HeadKind::cross};
    case 5:
    case 6:
      return ArrowStyle{false, true, 0, t == 6, HeadKind::none};
    case 24:
    case 25:
      return ArrowStyle{false, true, 0, t == 25, HeadKind::open};
    case 33:
    case 34:
      return ArrowStyle{true, true, 0, t == 34, HeadKind::filled};
    default:
      break;
  }
  if ((t >= 41 && t <= 48) || (t >= 51 && t <= 58)) {
    const bool dotted = t >= 51;
    // Both ranges share one layout of eight offsets: 4 to 7 repeat 0 to 3 with the head moved to
    // the start, and within four the first two are solid halves, the last two sticks. For 56:
    // dotted, k = 5, reversed, m = 1, so a half_solid head with half_side 1 at the start of the
    // line.
    const std::uint8_t k = static_cast<std::uint8_t>((dotted ? t - 51 : t - 41));
    const bool reverse = k >= 4;
    const std::uint8_t m = k % 4;
    return ArrowStyle{reverse, !reverse, static_cast<std::uint8_t>(m % 2), dotted,
                      m < 2 ? HeadKind::half_solid : HeadKind::half_stick};
  }
  return std::nullopt;
}

// These kinds carry their name below an icon instead of inside a box. write_participant_shape
// relies on this test for the label position, so a new icon kind has to be added here as well as
// in its branch chain.
bool is_figure_kind(std::string_view k) {
  return k == "actor" || k == "control" || k == "boundary" || k == "database" || k == "entity";
}

// Ends the innermost open activation and returns the bottom of its bar. With none open it draws
// nothing and hands y back.
double close_activation(ParticipantLayout& p, Extent& extent, std::vector<std::string>& layer, double y) {
  if (p.activations.empty()) return y;
  const double s = p.activations.back();
  p.activations.pop_back();
  // Measured after the pop, so the outermost bar has depth 0 and nested bars step 4 to the right.
  // With p.x = 100 and two open, the inner bar spans 99 to 109.
  const double depth = static_cast<double>(p.activations.size());
  const double sum = s + 14;
  // A bar is at least 14 high, so the result can lie below y: a start of 50 closed at 55 ends at
  // 64. Callers need the returned value to know how far down the bar reaches. A NaN start falls
  // back to y.
  const double bottom = std::isnan(sum) ? y : std::max(y, sum);
  const double x = p.x - 5 + 4 * depth;
  extent.min_x = std::min(extent.min_x, x);
  extent.max_x = std::max(extent.max_x, x + 10);
  std::string r = "<rect class=\"orvane-activation\" data-id=\"";
  r += svg::write_label_text(p.name);
  r += "\" x=\"";
  num(r, x);
  r += "\" y=\"";
  num(r, s);
  r += "\" width=\"10\" height=\"";
  num(r, bottom - s);
  r += "\" rx=\"2\"/>";
  layer.push_back(std::move(r));
  return bottom;
}

// Centres a 12 by 12 cross 16 below line_y, ends the lifeline at that centre and returns the lower
// edge of the cross. For line_y = 100 the centre is 116, the strokes run from 110 to 122 and the
// result is 122.
double write_destroy_cross(ParticipantLayout& p, std::string& layer, double line_y) {
  const double c = line_y + 16;
  const double x = p.x;
  p.lifeline_end = c;
  layer += "<path class=\"orvane-destroy\" data-id=\"";
  layer += svg::write_label_text(p.name);
  layer += "\" d=\"M";
  point(layer, x - 6, c - 6);
  layer += 'L';
  point(layer, x + 6, c + 6);
  layer += 'M';
  point(layer, x + 6, c - 6);
  layer += 'L';
  point(layer, x - 6, c + 6);
  layer += "\"/>";
  return c + 6;
}

std::string write_number_badge(double fs, const std::vector<double>& numbers, std::size_t event, double cx,
                               double cy, double w) {
  // An event without an entry becomes NaN instead of reading past the end of the vector.
  const double n = event < numbers.size() ? numbers[event] : std::nan("");
  std::string out = "<g class=\"orvane-sequence-number\"><rect x=\"";
  num(out, cx - w / 2);
  out += "\" y=\"";
  num(out, cy - 8);
  out += "\" width=\"";
  num(out, w);
  out += "\" height=\"16\" rx=\"8\" fill=\"var(--_l)\" stroke=\"none\"/><text x=\"";
  num(out, cx);
  out += "\" y=\"";
  // SVG places text by its baseline, so it is lowered by about a third of the font size to look
  // centred in the badge.
  num(out, cy + 0.35 * fs);
  out += "\" text-anchor=\"middle\" font-size=\"";
  util::js_number_to_string(out, fs);
  out += "\" fill=\"var(--_bg)\" stroke=\"none\">";
  out += svg::escape_xml_text(util::js_number_string(n));
  out += "</text></g>";
  return out;
}

void write_central_dot(std::string& out, double x, double y) {
  out += "<circle class=\"orvane-central\" cx=\"";
  num(out, x);
  out += "\" cy=\"";
  num(out, y);
  out += "\" r=\"4\" fill=\"var(--_l)\" stroke=\"none\"/>";
}

std::string write_label_backdrop(const std::vector<double>& centres, const TextMetrics& label,
                                 std::string_view attrs, double cx, double cy, bool always) {
  std::string out;
  const double w = label.width, h = label.height;
  if (w == 0) return out;
  const double left = cx - w / 2;
  // centres must be sorted ascending for this search. It finds the first centre right of the
  // label's left edge, and the backdrop is drawn if that centre also lies before the right edge.
  // With centres 100 and 300 and cx = 200, a width of 80 covers 160 to 240 and needs none, while a
  // width of 220 starts at 90 and crosses 100. A centre exactly on an edge does not count.
  const auto it = std::upper_bound(centres.begin(), centres.end(), left);
  if (always || (it != centres.end() && *it < left + w)) {
    out += "<rect x=\"";
    num(out, left - 3);
    out += "\" y=\"";
    num(out, cy - h / 2 + 2);
    out += "\" width=\"";
    num(out, w + 6);
    out += "\" height=\"";
    num(out, h - 4);
    out += "\" rx=\"3\" fill=\"var(--_bg)\" stroke=\"none\"/>";
  }
  out += svg::write_text_block(label, attrs, nullptr, cx, cy);
  return out;
}

std::string write_marker(std::string_view name, std::string_view fill, double x, double y, double ux,
                         double uy) {
  std::string out;
  if (name == "arrow_point") {
    // (ux, uy) should have length 1, since it also scales the marker. The base lies 8 behind the
    // tip and its corners 3.36 to either side, along the perpendicular (-uy, ux). A tip at (100,
    // 50) with direction (1, 0) gives corners (92, 53.36) and (92, 46.64).
    const double bx = x - 8 * ux, by = y - 8 * uy;
    out += "<path class=\"orvane-marker\" d=\"M";
    point(out, x, y);
    out += 'L';
    point(out, bx - 3.36 * uy, by + 3.36 * ux);
    out += 'L';
    point(out, bx + 3.36 * uy, by - 3.36 * ux);
    out += "Z\" fill=\"";
    out += fill;
    out += "\" stroke=\"none\"/>";
  } else if (name == "arrow_circle") {
    out += "<circle class=\"orvane-marker\" cx=\"";
    num(out, x - 4 * ux);
    out += "\" cy=\"";
    num(out, y - 4 * uy);
    out += "\" r=\"3.5\" fill=\"";
    out += fill;
    out += "\" stroke=\"none\"/>";
  } else if (name == "arrow_cross") {
    const double cx = x - 4 * ux, cy = y - 4 * uy;
    // (a, b) is the direction plus its perpendicular and (b, e) the direction minus it, so both
    // strokes stand at 45 degrees to the edge whatever its angle. The fill argument is not used
    // for this marker.
    const double a = 3.5 * (ux - uy), b = 3.5 * (ux + uy), e = 3.5 * (uy - ux);
    out += "<path class=\"orvane-marker\" d=\"M";
    point(out, cx - a, cy - b);
    out += 'L';
    point(out, cx + a, cy + b);
    out += 'M';
    point(out, cx - b, cy - e);
    out += 'L';
    point(out, cx + b, cy + e);
    out += "\"/>";
  }
  return out;
}

// Heads sit on horizontal lines: d is 1 for a head pointing right and -1 for left. s picks the
// side of a half head, 1 being below the line because y grows downwards.
void write_arrowhead(std::string& out, HeadKind head, double x, double y, double d, double s) {
  switch (head) {
    case HeadKind::none:
      return;
    case HeadKind::filled:
      out += write_marker("arrow_point", "var(--_l)", x, y, d, 0);
      return;
    case HeadKind::cross:
      out += write_marker("arrow_cross", "var(--_l)", x, y, d, 0);
      return;
    case HeadKind::open:
      out += "<path class=\"orvane-marker\" d=\"M";
      point(out, x - 8 * d, y - 4.5);
      out += 'L';
      point(out, x, y);
      out += 'L';
      point(out, x - 8 * d, y + 4.5);
      out += "\" stroke-linejoin=\"round\"/>";
      return;
    case HeadKind::half_solid:
      out += "<path class=\"orvane-marker\" d=\"M";
      point(out, x, y);
      out += 'L';
      // One edge of the triangle lies on the message line: the path goes out to the corner, then
      // straight back to y. At (100, 40) with d = 1 and s = -1 the corners are (92, 35.5) and (92,
      // 40).
      point(out, x - 8 * d, y + 4.5 * s);
      out += 'V';
      num(out, y);
      out += "Z\" fill=\"var(--_l)\" stroke=\"none\"/>";
      return;
    case HeadKind::half_stick:
      out += "<path class=\"orvane-marker\" d=\"M";
      point(out, x, y);
      out += 'L';
      point(out, x - 8 * d, y + 5 * s);
      out += "\"/>";
      return;
  }
}

void write_box_rect(std::string& out, double x, double y, double width, double height) {
  out += "<rect";
  svg::write_number_attr(out, "x", x);
  svg::write_number_attr(out, "y", y);
  svg::write_number_attr(out, "width", width);
  svg::write_number_attr(out, "height", height);
  out += " rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
}

void write_shape_circle(std::string& out, double cx, double cy, double r) {
  out += "<circle";
  svg::write_number_attr(out, "cx", cx);
  svg::write_number_attr(out, "cy", cy);
  svg::write_number_attr(out, "r", r);
  out += " fill=\"var(--_s)\" stroke=\"var(--_m)\"/>";
}

// Continues an open path from its current point. The flag is the SVG sweep flag, which decides to
// which side the arc bulges.
void write_queue_arc(std::string& out, double ry, char flag, double x, double y) {
  out += "A6,";
  num(out, ry);
  out += " 0 0 ";
  out.push_back(flag);
  out.push_back(' ');
  point(out, x, y);
}

std::string write_participant_shape(const ParticipantLayout& p, bool footer, double T,
                                    std::string_view on_box) {
  const double X = p.x, W = p.box_width, H = p.box_height, h = p.label.height;
  std::string out = "<g class=\"orvane-node orvane-actor orvane-actor-";
  out += p.kind;
  if (footer) out += " orvane-actor-footer";
  if (p.participant)
    if (const util::ConfigValue* c = p.participant->properties.find("class"); c && c->is_string())
      out += svg::class_tokens(c->string);
  out += "\" data-id=\"";
  out += svg::write_label_text(p.name);
  out += "\">";
  const std::string_view k = p.kind;
  // Icons are drawn in the muted colour, which reads on the background: the
  // border colour of boxes would leave a stick figure at 1.4:1.
  const std::string_view line_attrs = "\" fill=\"none\" stroke=\"var(--_m)\"/>";
  if (k == "actor") {
    write_shape_circle(out, X, T + 7, 6);
    out += "<path d=\"M";
    point(out, X, T + 13);
    out += 'V';
    num(out, T + 24);
    out += 'M';
    point(out, X - 10, T + 17);
    out += 'H';
    num(out, X + 10);
    out += 'M';
    point(out, X - 8, T + 34);
    out += 'L';
    point(out, X, T + 24);
    out += 'L';
    point(out, X + 8, T + 34);
    // line_attrs begins with the quote that closes the d attribute, so it has to follow the path
    // data directly.
    out += line_attrs;
  } else if (k == "control") {
    write_shape_circle(out, X, T + 21, 11);
    out += "<path d=\"M";
    point(out, X + 5, T + 5);
    out += 'L';
    point(out, X - 1, T + 10);
    out += 'L';
    point(out, X + 5, T + 15);
    out += line_attrs;
  } else if (k == "boundary") {
    out += "<path d=\"M";
    point(out, X - 19, T + 6);
    out += 'V';
    num(out, T + 28);
    out += 'M';
    point(out, X - 19, T + 17);
    out += 'H';
    num(out, X - 8);
    out += line_attrs;
    // The circle's left edge is at X - 8, exactly where the horizontal stroke ends.
    write_shape_circle(out, X + 3, T + 17, 11);
  } else if (k == "entity") {
    write_shape_circle(out, X, T + 15, 11);
    out += "<path d=\"M";
    point(out, X - 11, T + 30);
    out += 'H';
    num(out, X + 11);
    out += line_attrs;
  } else if (k == "database") {
    out += "<path d=\"M";
    point(out, X - 14, T + 7);
    out += 'V';
    num(out, T + 27);
    out += "A14,5 0 0 0 ";
    point(out, X + 14, T + 27);
    out += 'V';
    num(out, T + 7);
    out += "A14,5 0 0 0 ";
    point(out, X - 14, T + 7);
    // The closed outline includes the far rim of the lid. The second path adds the near rim,
    // unfilled, so that it shows on top of the body.
    out += "Z\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/><path d=\"M";
    point(out, X - 14, T + 7);
    out += "A14,5 0 0 0 ";
    point(out, X + 14, T + 7);
    out += line_attrs;
  } else if (k == "collections") {
    // The rear sheet comes first so that the front one covers it. Both are 5 smaller than the box,
    // which leaves room for the offset.
    write_box_rect(out, X - W / 2 + 5, T, W - 5, H - 5);
    write_box_rect(out, X - W / 2, T + 5, W - 5, H - 5);
  } else if (k == "queue") {
    const double L = X - W / 2, ry = H / 2;
    out += "<path d=\"M";
    point(out, L + 6, T);
    out += 'H';
    num(out, L + W - 6);
    write_queue_arc(out, ry, '1', L + W - 6, T + H);
    out += 'H';
    num(out, L + 6);
    write_queue_arc(out, ry, '1', L + 6, T);
    out += "Z\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/><path d=\"M";
    point(out, L + W - 6, T);
    // With sweep 0 this arc bulges inwards, drawing the near rim of the right end.
    write_queue_arc(out, ry, '0', L + W - 6, T + H);
    out += line_attrs;
  } else {
    write_box_rect(out, X - W / 2, T, W, H);
  }
  double cx = X, cy = T + H / 2;
  if (is_figure_kind(k)) {
    // The name starts 38 below the top, clear of the icons, which reach down to T + 34 at most.
    // box_height plays no part for these kinds.
    cy = T + 38 + h / 2;
  } else if (k == "collections") {
    // Centres the name on the front sheet, not the whole box: for W = 100 and H = 50 that is X -
    // 2.5 and T + 27.5.
    cx = X - W / 2 + (W - 5) / 2;
    cy = T + 5 + (H - 5) / 2;
  } else if (k == "queue") {
    cx = X - 3;
  }
  std::string label_attrs = " class=\"orvane-label\"";
  if (is_figure_kind(k)) label_attrs += on_box;
  out += svg::write_text_block(p.label, label_attrs, nullptr, cx, cy);
  out += "</g>";
  return out;
}

}  // namespace orvane::diagrams::sequence
