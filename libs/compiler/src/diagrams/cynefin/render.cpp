/*
 * Draws the model as SVG: a two-by-two grid of domains with an ellipse for confusion over its
 * centre. Text is measured first, since block sizes decide the ellipse and the cell size; only
 * then are boundaries, block centres and arrows placed. All five domains are drawn even if the
 * source names none. The waviness comes from a pure function of the seed, so equal input gives an
 * equal drawing. Later parts paint over earlier ones, which fixes the order in which the body is
 * built.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "diagrams/chart_text.h"
#include "diagrams/cynefin/cynefin.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "text/label.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::cynefin {
namespace {

using chart::round_half_up;
using svg::write_number;
using text::TextMetrics;

struct DomainText {
  std::string_view name;
  std::string_view title;
  std::string_view sequence;  // empty: none
  std::string_view practice;
};

// The order matters: the first four entries pair by index with kQuadrants and with the region
// paths, and confusion must stay last because the renderer takes it as blocks[4].
constexpr std::array<DomainText, 5> kDomains{{
    {"complex", "Complex", "Probe \u2192 Sense \u2192 Respond", "Emergent Practices"},
    {"complicated", "Complicated", "Sense \u2192 Analyse \u2192 Respond", "Good Practices"},
    {"chaotic", "Chaotic", "Act \u2192 Sense \u2192 Respond", "Novel Practices"},
    {"clear", "Clear", "Sense \u2192 Categorise \u2192 Respond", "Best Practices"},
    {"confusion", "Confusion", "", "Disorder"},
}};

struct Quadrant {
  int column, row, series;
};
// Column, row and colour series for the first four domains: complex top left, complicated top
// right, chaotic bottom left, clear bottom right. Chaotic takes series 3 and clear series 2.
constexpr std::array<Quadrant, 4> kQuadrants{{{0, 0, 0}, {1, 0, 1}, {0, 1, 3}, {1, 1, 2}}};

// half_width and half_height are the smallest size of one cell, half of the configured size; long
// text can make cells larger.
struct Settings {
  double fs, s1, s2, lh, padding;
  bool descriptions = true;
  double amplitude = 8, seed = 0, half_width = 320, half_height = 220;
};

struct BlockItem {
  TextMetrics layout;
  std::string text;
  double box_height = 0, box_width = 0;
  bool overflow = false;
};

// x and y are the centre of the block, not a corner. They stay zero until the renderer knows the
// cell size.
struct DomainBlockLayout {
  std::string_view name;
  TextMetrics title;
  std::vector<TextMetrics> descriptions;
  std::vector<BlockItem> items;
  double x = 0, y = 0, height = 0, width = 0;
};

struct Point {
  double x = 0, y = 0;
};

// The box of a transition label, tested against what it must not cover.
struct LabelArea {
  double x0, y0, x1, y1;
  // Boxes that only touch at an edge do not count as meeting.
  bool meets_box(double l, double t, double r, double b) const {
    return x0 < r && l < x1 && y0 < b && t < y1;
  }
  bool meets_ellipse(double cx, double cy, double rx, double ry) const {
    if (!(rx > 0) || !(ry > 0)) return false;
    // Takes the point of the box nearest to the centre and scales both axes so that the ellipse
    // becomes a unit circle. Clamping works per axis, so the point is still the nearest after
    // scaling. A centre inside the box gives 0 and counts as a hit.
    const double nx = std::clamp(cx, x0, x1), ny = std::clamp(cy, y0, y1);
    const double qx = (nx - cx) / rx, qy = (ny - cy) / ry;
    return qx * qx + qy * qy < 1;
  }
  // Points as x, y pairs; `margin` widens the box.
  bool meets_polyline(const std::vector<double>& p, double margin) const {
    // The boundary lists passed in also hold curve control points, so this follows the lines
    // between those points, which only approximate the drawn curve.
    const double l = x0 - margin, t = y0 - margin, r = x1 + margin, b = y1 + margin;
    for (std::size_t i = 0; i + 3 < p.size(); i += 2) {
      // Sampled finely enough for label-sized boxes.
      for (int k = 0; k <= 8; ++k) {
        const double u = k / 8.0;
        const double x = p[i] + (p[i + 2] - p[i]) * u, y = p[i + 1] + (p[i + 3] - p[i + 1]) * u;
        if (x > l && x < r && y > t && y < b) return true;
      }
    }
    return false;
  }
};

TextMetrics lines(std::string_view text, text::LabelStyle style, double size, double width) {
  return text::layout_label_lines(text, false, style, nullptr, size, width);
}

// Hashes UTF-16 units with factor 31, so "ab" gives 97 * 31 + 98 = 3105. The sum is unsigned
// because it may wrap; the signed result can be negative.
std::int32_t prefix_hash(std::string_view prefix) {
  std::uint32_t h = 0;
  for (char16_t u : util::to_utf16(prefix)) h = h * 31u + u;
  return static_cast<std::int32_t>(h);
}

Settings read_settings(const util::ConfigValue& config, const DiagramOptions& options) {
  Settings s;
  s.fs = options.font_size.value_or(16);
  // With font size 16 this gives 13 for descriptions and arrow labels, 14 for items and a line
  // height of 21.
  s.s1 = round_half_up(s.fs * 0.8125);
  s.s2 = round_half_up(s.fs * 0.875);
  s.lh = round_half_up(s.s2 * 1.5);
  s.padding = options.padding.value_or(8);
  const util::ConfigValue* sec = config.is_object() ? chart::section(config, "cynefin") : nullptr;
  auto number = [&](std::string_view key) -> std::optional<double> {
    if (!sec) return std::nullopt;
    const util::ConfigValue* v = sec->find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->number;
  };
  if (sec) {
    const util::ConfigValue* v = sec->find("showDomainDescriptions");
    if (v && v->is_bool()) s.descriptions = v->boolean;
  }
  // Values out of range are ignored, not clamped: 60 leaves the amplitude at 8. Width and height
  // below work the same way.
  if (auto a = number("boundaryAmplitude"); a && *a >= 0 && *a <= 50) s.amplitude = *a;
  if (auto v = number("seed")) s.seed = std::abs(*v) <= 1e15 ? *v : 0;  // NaN fails the test too
  // Zero means that no seed was chosen, so a configured 0 also takes the hash of the id prefix.
  // Diagrams with different prefixes thus usually get different waves.
  if (s.seed == 0) s.seed = prefix_hash(options.id_prefix ? std::string_view(*options.id_prefix) : "pele");
  if (auto w = number("width"); w && *w >= 100 && *w <= 10000) s.half_width = *w / 2;
  if (auto h = number("height"); h && *h >= 100 && *h <= 10000) s.half_height = *h / 2;
  return s;
}

// Measures one domain and adds up its size. A domain that the model lacks still gets its title
// and, if enabled, its descriptions.
DomainBlockLayout build_domain_block(const DomainText& d, const Settings& s, const CynefinDiagram& m) {
  DomainBlockLayout b;
  b.name = d.name;
  b.title = lines(d.title, text::kBold, s.fs, 4000);
  if (s.descriptions) {
    if (!d.sequence.empty()) b.descriptions.push_back(lines(d.sequence, text::kItalic, s.s1, 4000));
    b.descriptions.push_back(lines(d.practice, text::kItalic, s.s1, 4000));
  }
  const std::vector<std::string>* items = nullptr;
  for (const DomainBlock& block : m.domains)
    if (block.name == d.name) items = &block.items;
  if (items) {
    // Keeps the central ellipse small: four items become three boxes and "+1 more", while three
    // items are all shown.
    const bool cut = d.name == "confusion" && items->size() >= 4;
    const std::size_t shown = cut ? 3 : items->size();
    auto add = [&](std::string text, bool overflow) {
      BlockItem it;
      it.layout = lines(text, 0, s.s2, 200);
      it.text = std::move(text);
      // A box is at least one line high plus 8, so 29 at font size 16.
      it.box_height = std::max(it.layout.height, s.lh) + 8;
      it.box_width = it.layout.width + 20;
      it.overflow = overflow;
      b.items.push_back(std::move(it));
    };
    for (std::size_t i = 0; i < shown; ++i) add((*items)[i], false);
    if (cut) add("+" + util::js_number_string(static_cast<double>(items->size() - 3)) + " more", true);
  }
  // This sum must match the steps in write_domain_block: title, descriptions, a gap of 4, then 6
  // above each box. Two boxes of height 29 add 4 + 35 + 35 = 74. If the two differ, the text is no
  // longer centred on the block.
  b.height = b.title.height;
  b.width = b.title.width;
  for (const TextMetrics& t : b.descriptions) {
    b.height += t.height;
    b.width = std::max(b.width, t.width);
  }
  if (!b.items.empty()) {
    b.height += 4;
    for (const BlockItem& it : b.items) {
      b.height += it.box_height + 6;
      b.width = std::max(b.width, it.box_width);
    }
  }
  return b;
}

// ECMAScript ToUint32.
std::uint32_t to_uint32(double v) {
  if (!std::isfinite(v)) return 0;
  // fmod keeps the sign of its first argument, so negative values are moved up by 2^32: -1 becomes
  // 4294967295. The cast needs this, since converting a negative value of that size to unsigned is
  // undefined.
  double r = std::fmod(std::trunc(v), 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<std::uint32_t>(r);
}

// The steps spread the random inputs of successive points along the line. A pinned end gets no
// offset, so that lines can meet exactly.
struct Line {
  double w, step_a, step_h;
  bool pin_start, pin_end, vertical;
};

// Builds a wavy line from a to b around the cross position c. The result is a start point and four
// cubic segments, 2 + 4 * 6 = 26 numbers, in the layout that the curve writers below expect.
std::vector<double> cynefin_jitter_positions(const Line& ln, double a, double b, double c, double seed,
                                             double amp) {
  constexpr int n = 4;
  std::array<double, n + 1> p{}, m{};
  for (int k = 0; k <= n; ++k) {
    p[k] = a + k * (b - a) / n;
    // Offsets lie from -amp up to amp: with c = 300 and amp = 8, the points fall between 292 and
    // 308.
    m[k] = cynefin_rand(k * ln.step_h + seed) * amp * 2 + c - amp;
  }
  if (ln.pin_start) m[0] = c;
  if (ln.pin_end) m[n] = c;
  std::vector<double> out;
  auto put = [&](double along, double across) {
    if (ln.vertical) {
      out.push_back(across);
      out.push_back(along);
    } else {
      out.push_back(along);
      out.push_back(across);
    }
  };
  put(p[0], m[0]);
  for (int k = 0; k < n; ++k) {
    // Both control points sit halfway along the segment and move in opposite directions, which
    // bends it into an S. The sign flips on every second segment.
    double wig = cynefin_rand(k * ln.step_a + seed + ln.w) * 1.5 * amp;
    if (k % 2 == 1) wig = -wig;
    const double mid = (p[k] + p[k + 1]) / 2;
    put(mid, m[k] + wig);
    put(mid, m[k + 1] - wig);
    put(p[k + 1], m[k + 1]);
  }
  return out;
}

void pair(std::string& out, double x, double y) {
  write_number(out, x);
  out += ',';
  write_number(out, y);
}

// Starts at index 2 because the first point is not written: the path must already stand there.
void append_curve_segments(std::string& out, const std::vector<double>& l) {
  for (std::size_t i = 2; i + 6 <= l.size(); i += 6) {
    out += 'C';
    pair(out, l[i], l[i + 1]);
    out += ' ';
    pair(out, l[i + 2], l[i + 3]);
    out += ' ';
    pair(out, l[i + 4], l[i + 5]);
  }
}

// Walks the same curve from its end to its start; the path must already stand on the last point.
// Each segment swaps its two control points and ends where the previous segment ended.
void append_curve_segments_reversed(std::string& out, const std::vector<double>& l) {
  if (l.size() < 8) return;
  const std::size_t segments = (l.size() - 2) / 6;
  for (std::size_t k = segments; k-- > 0;) {
    const std::size_t i = 2 + 6 * k;
    out += 'C';
    pair(out, l[i + 2], l[i + 3]);
    out += ' ';
    pair(out, l[i], l[i + 1]);
    out += ' ';
    pair(out, l[i - 2], l[i - 1]);
  }
}

std::string curve_path_data(const std::vector<double>& l) {
  std::string out = "M";
  pair(out, l[0], l[1]);
  append_curve_segments(out, l);
  return out;
}

// The outline at which arrows start and end. It is larger than what is drawn, by 4 around the
// ellipse and 8 around a text block, so arrows keep a gap.
struct Shape {
  const DomainBlockLayout* block;
  bool confusion;
  double rx, ry, cx, cy;
  bool inside(Point q) const {
    if (confusion) {
      const double a = (q.x - cx) / (rx + 4), b = (q.y - cy) / (ry + 4);
      return a * a + b * b <= 1;
    }
    return std::abs(q.x - block->x) <= block->width / 2 + 8 &&
           std::abs(q.y - block->y) <= block->height / 2 + 8;
  }
};

// Bisection between two samples; `inside_low` tells which end lies inside.
template <class Curve>
double curve_exit_parameter(double t_a, double t_b, const Shape& shape, bool inside_low, const Curve& curve) {
  // The two ends must lie on different sides of the outline. Sixteen halvings narrow a step of
  // 1/48 to about 3e-7.
  double lo = t_a, hi = t_b;
  for (int i = 0; i < 16; ++i) {
    const double mid = (lo + hi) / 2;
    const bool in = shape.inside(curve(mid));
    if (in == inside_low)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

// `under` is the colour the block's region lays over the background: the
// muted descriptions take it into account.
void write_domain_block(std::string& out, const DomainBlockLayout& b, const Settings& s,
                        std::string_view under) {
  out += "<g class=\"orvane-cynefin-domain\" data-id=\"";
  out += b.name;
  out += "\">";
  const double top = b.y - b.height / 2;
  out += svg::write_text_block(b.title, " class=\"orvane-label\" font-weight=\"var(--_hw)\"", nullptr, b.x,
                               top + b.title.height / 2);
  // y is the lower edge of what has been written so far; blocks, descriptions and boxes are all
  // placed from it.
  double y = top + b.title.height;
  const std::string s1 = util::js_number_string(s.s1), s2 = util::js_number_string(s.s2);
  for (const TextMetrics& d : b.descriptions) {
    out += svg::write_text_block(d,
                                 " class=\"orvane-cynefin-subtitle\" font-size=\"" + s1 +
                                     "\" font-style=\"italic\" fill=\"color-contrast(" + std::string(under) +
                                     " vs var(--_m), var(--_bg))\"",
                                 nullptr, b.x, y + d.height / 2);
    y += d.height;
  }
  if (!b.items.empty()) y += 4;
  for (const BlockItem& it : b.items) {
    y += 6;
    // The overflow box stands for several items, so it gets no data-id.
    if (it.overflow) {
      out += "<g class=\"orvane-node orvane-cynefin-overflow\"";
    } else {
      out += "<g class=\"orvane-node\" data-id=\"";
      out += svg::write_label_text(it.text);
      out += '"';
    }
    out += "><rect x=\"";
    write_number(out, b.x - it.box_width / 2);
    out += "\" y=\"";
    write_number(out, y);
    out += "\" width=\"";
    write_number(out, it.box_width);
    out += "\" height=\"";
    write_number(out, it.box_height);
    out += "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"";
    if (it.overflow) out += " stroke-dasharray=\"3 2\"";
    out += "/>";
    out += svg::write_text_block(
        it.layout,
        " class=\"orvane-label\" font-size=\"" + s2 + "\"" + (it.overflow ? " fill=\"var(--_m)\"" : ""),
        nullptr, b.x, y + it.box_height / 2);
    out += "</g>";
    y += it.box_height;
  }
  out += "</g>";
}

}  // namespace

double cynefin_rand(double s) {
  // The products below wrap modulo 2^32, which is why the state is unsigned. Dividing by 2^32 at
  // the end keeps the result below 1.
  const std::uint32_t a = to_uint32(s + 1831565813.0);
  std::uint32_t t = (a ^ (a >> 15)) * (a | 1u);
  t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

CynefinDrawing render_cynefin(const CynefinDiagram& m, const util::ConfigValue& config,
                              const DiagramOptions& options) {
  const Settings s = read_settings(config, options);
  std::array<DomainBlockLayout, 5> blocks;
  for (std::size_t i = 0; i < kDomains.size(); ++i) blocks[i] = build_domain_block(kDomains[i], s, m);
  DomainBlockLayout& confusion = blocks[4];

  // An ellipse around a box needs half axes of at least 0.7071 times its sides; 0.71 plus a margin
  // encloses the text. A block 200 wide gives 150, and one 100 wide gives 79, so the minimum of 88
  // applies.
  const double rx = std::max(0.71 * confusion.width + 8, 88.0);
  const double ry = std::max(0.71 * confusion.height + 6, 64.0);
  // All four cells share one size, so the largest block decides: a width of 300 raises 320 to 340.
  double cell_w = s.half_width, cell_h = s.half_height;
  for (std::size_t i = 0; i < 4; ++i) {
    if (blocks[i].width + 40 > cell_w) cell_w = blocks[i].width + 40;
    if (blocks[i].height + 40 > cell_h) cell_h = blocks[i].height + 40;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const DomainBlockLayout& b = blocks[i];
    // dx and dy are the distances from the diagram centre to the nearest corner of the block. If
    // that corner falls inside the ellipse widened by 10, the cells must grow.
    const double dx = (cell_w - b.width) / 2, dy = (cell_h - b.height) / 2;
    const double qx = dx / (rx + 10), qy = dy / (ry + 10);
    if (qx * qx + qy * qy < 1) {
      const double need_w = 2 * (rx + 10) + b.width, need_h = 2 * (ry + 10) + b.height;
      // Growing one direction is enough, so the one with the smaller relative growth is taken.
      // With cells of 320 by 220, rx 88, ry 64 and a block of 200 by 150, the needs are 396 wide
      // or 298 high; 396/320 is less than 298/220, so the width grows. Cells never shrink here, so
      // blocks handled earlier stay clear.
      if (cell_w * need_h < cell_h * need_w)
        cell_h = std::max(cell_h, need_h);
      else
        cell_w = std::max(cell_w, need_w);
    }
  }
  const TextMetrics title = lines(m.title.value_or(std::string()), text::kBold, s.fs, 4000);
  const double title_h = title.height > 0 ? title.height + 12 : 0;
  const double pad = s.padding;
  const double top = pad + title_h, cx = pad + cell_w, cy = top + cell_h;
  const double right = pad + 2 * cell_w, bottom = top + 2 * cell_h;

  // The upper line and the left line are pinned at their end and the right line at its start, so
  // all three meet at (cx, cy), where the cliff begins too.
  const Line lv{7, 31, 17, false, true, true}, lh{11, 37, 23, false, true, false},
      rh{11, 37, 23, true, false, false};
  const std::vector<double> V = cynefin_jitter_positions(lv, top, cy, cx, s.seed, s.amplitude);
  // Left and right use the same steps; without different seeds they would get the same random
  // offsets.
  const std::vector<double> L = cynefin_jitter_positions(lh, pad, cx, cy, s.seed + 100, s.amplitude);
  const std::vector<double> R = cynefin_jitter_positions(rh, cx, right, cy, s.seed + 200, s.amplitude);
  // The cliff has a fixed shape of two cubic segments, not affected by the seed. Its swing is 3
  // percent of the full width per unit of e, 19.2 for cells 320 wide.
  const double e = 0.03 * 2 * cell_w, D = bottom - cy;
  const std::vector<double> cliff{cx,           cy,
                                  cx + e,       cy + 0.2 * D,
                                  cx - 1.5 * e, cy + 0.55 * D,
                                  cx + 0.5 * e, cy + 0.75 * D,
                                  cx - e,       cy + 0.85 * D,
                                  cx + 0.3 * e, cy + 0.95 * D,
                                  cx,           bottom};

  auto move = [](std::string& d, double x, double y) {
    d += 'M';
    pair(d, x, y);
  };
  auto line_to = [](std::string& d, double x, double y) {
    d += 'L';
    pair(d, x, y);
  };
  std::array<std::string, 4> regions;
  // Neighbouring regions trace the same point lists, one forwards and one backwards, so they share
  // an edge without gap or overlap. Before each list the path must stand on its first point, or on
  // its last point for the reversed form; the extra moves and lines see to that.
  move(regions[0], pad, top);
  line_to(regions[0], V[0], V[1]);
  append_curve_segments(regions[0], V);
  append_curve_segments_reversed(regions[0], L);
  move(regions[1], V[0], V[1]);
  line_to(regions[1], right, top);
  line_to(regions[1], R[R.size() - 2], R.back());
  append_curve_segments_reversed(regions[1], R);
  append_curve_segments_reversed(regions[1], V);
  move(regions[2], L[0], L[1]);
  append_curve_segments(regions[2], L);
  append_curve_segments(regions[2], cliff);
  line_to(regions[2], pad, bottom);
  move(regions[3], R[0], R[1]);
  append_curve_segments(regions[3], R);
  line_to(regions[3], right, bottom);
  line_to(regions[3], cliff[cliff.size() - 2], cliff.back());
  append_curve_segments_reversed(regions[3], cliff);

  // Must run before the blocks and arrows are written, as both read these centres.
  for (std::size_t i = 0; i < 4; ++i) {
    blocks[i].x = (kQuadrants[i].column + 0.5) * cell_w + pad;
    blocks[i].y = (kQuadrants[i].row + 0.5) * cell_h + top;
  }
  confusion.x = cx;
  confusion.y = cy;

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, cx, pad + title.height / 2);
  body += "<g class=\"orvane-cynefin-regions\">";
  for (std::size_t i = 0; i < 4; ++i) {
    body += "<path class=\"orvane-cynefin-region\" data-id=\"";
    body += kDomains[i].name;
    body += "\" d=\"" + regions[i] + "Z\" fill=\"" +
            svg::series_color(static_cast<std::uint64_t>(kQuadrants[i].series)) +
            "\" fill-opacity=\"0.14\"/>";
  }
  body +=
      "</g><g class=\"orvane-cynefin-boundaries\" fill=\"none\" stroke=\"var(--_b)\" stroke-dasharray=\"6 "
      "3\">";
  for (const auto* l : {&V, &L, &R}) body += "<path d=\"" + curve_path_data(*l) + "\"/>";
  body +=
      "<path class=\"orvane-cynefin-cliff\" d=\"" + curve_path_data(cliff) +
      "\" stroke=\"var(--_l)\" stroke-width=\"2\" stroke-dasharray=\"none\" stroke-linecap=\"round\"/></g>";
  // Two half arcs, because SVG draws nothing for an arc whose start and end are the same point.
  std::string ellipse = "M";
  pair(ellipse, cx - rx, cy);
  ellipse += 'A';
  pair(ellipse, rx, ry);
  ellipse += " 0 1,1 ";
  pair(ellipse, cx + rx, cy);
  ellipse += 'A';
  pair(ellipse, rx, ry);
  ellipse += " 0 1,1 ";
  pair(ellipse, cx - rx, cy);
  ellipse += 'Z';
  // The opaque ellipse hides the boundaries that meet in the centre; the tinted one then goes on
  // top.
  body += "<path d=\"" + ellipse + "\" fill=\"var(--_bg)\"/>";
  body += "<path class=\"orvane-cynefin-region\" data-id=\"confusion\" d=\"" + ellipse + "\" fill=\"" +
          svg::series_color(4) + "\" fill-opacity=\"0.18\" stroke=\"var(--_b)\" stroke-dasharray=\"4 2\"/>";
  // The percentages repeat the fill opacities of the regions, 0.14 and 0.18, and must change with
  // them.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    write_domain_block(body, blocks[i], s,
                       i < 4 ? "color-mix(in srgb," +
                                   svg::series_color(static_cast<std::uint64_t>(kQuadrants[i].series)) +
                                   " 14%,var(--_bg))"
                             : "color-mix(in srgb," + svg::series_color(4) + " 18%,var(--_bg))");

  auto block_of = [&](std::string_view name) -> const DomainBlockLayout* {
    for (const DomainBlockLayout& b : blocks)
      if (b.name == name) return &b;
    return nullptr;
  };
  std::string edges;
  std::vector<LabelArea> placed_labels;
  std::map<std::pair<std::string_view, std::string_view>, int> pair_counts;
  const std::string s1 = util::js_number_string(s.s1);
  for (const DomainTransition& t : m.transitions) {
    const DomainBlockLayout* F = block_of(t.from);
    const DomainBlockLayout* T = block_of(t.to);
    if (!F || !T || F == T) continue;
    // Both directions between two domains share one count, so repeated arrows are spread out: the
    // first gets offset 0, the second 56, the third 112.
    const auto key = t.from < t.to ? std::pair(t.from, t.to) : std::pair(t.to, t.from);
    const int k = ++pair_counts[key];
    const double offset = 56.0 * (k - 1);
    const Point p0{F->x, F->y}, p2{T->x, T->y};
    const Point d{p2.x - p0.x, p2.y - p0.y};
    double len = std::hypot(d.x, d.y);
    if (len == 0) len = 1;
    const Point mid{(p0.x + p2.x) / 2, (p0.y + p2.y) / 2};
    // Picks the sign that makes the normal N point away from the diagram centre when the straight
    // line between the blocks misses it.
    const double side = (mid.y - cy) * d.x - (mid.x - cx) * d.y < 0 ? -1 : 1;
    const Point N{side * -d.y / len, side * d.x / len};
    const bool touches_confusion = F == &confusion || T == &confusion;
    double bend;
    if (touches_confusion || std::abs(d.x) <= 1 || std::abs(d.y) <= 1) {
      bend = 0.15 * len;
    } else {
      // root is how far the ellipse reaches in direction N. The middle of a quadratic curve lies
      // halfway to its control point, hence the factor 2: a reach of 80 gives a bend of 192 and a
      // curve 96 out, 16 beyond the ellipse.
      const double root = std::sqrt((rx * N.x) * (rx * N.x) + (ry * N.y) * (ry * N.y));
      bend = root == 0 ? 32 : 2 * (root + 16);
    }
    const Point C{mid.x + (offset + bend) * N.x, mid.y + (offset + bend) * N.y};
    // The full curve runs from block centre to block centre; the part between the two outlines is
    // cut out of it below.
    auto curve = [&](double u) {
      const double a = (1 - u) * (1 - u), b = 2 * (1 - u) * u, c = u * u;
      return Point{a * p0.x + b * C.x + c * p2.x, a * p0.y + b * C.y + c * p2.y};
    };
    const Shape from_shape{F, F == &confusion, rx, ry, cx, cy};
    const Shape to_shape{T, T == &confusion, rx, ry, cx, cy};
    int i = 1;
    while (i <= 48 && from_shape.inside(curve(i / 48.0))) ++i;
    // The curve never leaves the source block, so there is nothing to draw.
    if (i > 48) continue;
    const double t0 = curve_exit_parameter((i - 1) / 48.0, i / 48.0, from_shape, true, curve);
    int j = i;
    while (j <= 48 && !to_shape.inside(curve(j / 48.0))) ++j;
    const double t1 = j > 48 ? 1.0 : curve_exit_parameter((j - 1) / 48.0, j / 48.0, to_shape, false, curve);
    const Point S = curve(t0), E = curve(t1);
    // Control point for the part from t0 to t1, which keeps the cut curve exactly on the full one.
    // The weights add up to 1; for t0 = 0 and t1 = 1 they are 0, 1 and 0, which gives C again.
    const double kp0 = (1 - t0) * (1 - t1), kc = (1 - t1) * t0 + (1 - t0) * t1, kp2 = t0 * t1;
    const Point K{kp0 * p0.x + kc * C.x + kp2 * p2.x, kp0 * p0.y + kc * C.y + kp2 * p2.y};
    double ulen = std::hypot(E.x - K.x, E.y - K.y);
    if (ulen == 0) ulen = 1;
    // A quadratic curve arrives along the line from its control point to its end, so u is the
    // direction of the arrow head. The stroke ends 7 before E to leave room for the marker.
    const Point u{(E.x - K.x) / ulen, (E.y - K.y) / ulen};
    edges += "<g class=\"orvane-edge\" data-id=\"";
    edges += t.from;
    edges += '-';
    edges += t.to;
    edges += "\"><path d=\"M";
    pair(edges, S.x, S.y);
    edges += 'Q';
    pair(edges, K.x, K.y);
    edges += ' ';
    pair(edges, E.x - 7 * u.x, E.y - 7 * u.y);
    edges += "\" fill=\"none\" stroke=\"var(--_l)\"/>";
    edges += svg::write_marker("arrow_point", "var(--_l)", E.x, E.y, u.x, u.y);
    if (t.label) {
      const TextMetrics label = lines(*t.label, 0, s.s1, 200);
      // Half the extent of the label box in direction N, plus a gap of 6: for a vertical N and a
      // height of 20 this is 16.
      const double dist = std::abs(N.x) * label.width / 2 + std::abs(N.y) * label.height / 2 + 6;
      const double lo = pad + label.width / 2 + 4, hi = right - label.width / 2 - 4;
      // The label takes the first place along the arrow, on either side,
      // where it covers no domain text, boundary, cliff, the confusion area
      // or another label; failing that, the place that meets fewest.
      Point best{};
      // A negative count means that no place was tried yet, so the first one is always taken and
      // best is set even if every place collides.
      int best_hits = -1;
      for (const double along : {0.5, 0.35, 0.65, 0.2, 0.8, 0.1, 0.9})
        for (const double sense : {1.0, -1.0})
          for (const double extra : {0.0, 14.0, 28.0}) {
            const Point Q = curve(t0 + (t1 - t0) * along);
            // Keeps the label 4 inside the left and right edges; if it is too wide for both, the
            // left limit wins.
            const Point at{std::max(lo, std::min(Q.x + sense * N.x * (dist + extra), hi)),
                           Q.y + sense * N.y * (dist + extra)};
            const LabelArea area{at.x - label.width / 2, at.y - label.height / 2, at.x + label.width / 2,
                                 at.y + label.height / 2};
            int hits = 0;
            for (const DomainBlockLayout& b : blocks)
              hits += area.meets_box(b.x - b.width / 2, b.y - b.height / 2, b.x + b.width / 2,
                                     b.y + b.height / 2);
            hits += area.meets_ellipse(cx, cy, rx, ry);
            for (const auto* l : {&V, &L, &R, &cliff}) hits += area.meets_polyline(*l, 3);
            // Only labels already placed count, so the order of transitions affects where labels
            // go.
            for (const LabelArea& o : placed_labels) hits += area.meets_box(o.x0, o.y0, o.x1, o.y1);
            if (best_hits < 0 || hits < best_hits) {
              best_hits = hits;
              best = at;
            }
            // Leaves all three loops at once. Their order is the order of preference: middle of
            // the arrow first, and close to it before further away.
            if (hits == 0) goto placed;
          }
    placed:
      placed_labels.push_back({best.x - label.width / 2, best.y - label.height / 2, best.x + label.width / 2,
                               best.y + label.height / 2});
      edges += svg::write_text_block(label, " class=\"orvane-edge-label\" font-size=\"" + s1 + "\"", nullptr,
                                     best.x, best.y);
    }
    edges += "</g>";
  }
  if (!edges.empty()) body += "<g class=\"orvane-edges\">" + edges + "</g>";

  CynefinDrawing r;
  // A title wider than the grid widens the image. With cells of 320 by 220, padding 8 and no
  // title, the size is 656 by 456.
  r.width = std::ceil(std::max(2 * cell_w, title.width) + 2 * pad);
  r.height = std::ceil(2 * cell_h + title_h + 2 * pad);
  r.svg =
      svg::write_svg_document("cynefin", options, m.acc_title, m.acc_descr, body, r.width, r.height, s.fs);
  return r;
}

}  // namespace orvane::diagrams::cynefin
