/*
 * Draws a parsed tree as a fishbone or as an indented outline, in both cases measuring the text
 * first and writing SVG afterwards. For the fishbone each category is laid out relative to its own
 * bone, then the bones are spaced along the spine, the extent is taken and one translate shifts
 * everything into the page. The outline lists the tree in source order and stacks its rows
 * downwards. Both forms read node 0 as the effect, so render_ishikawa supplies a blank one for a
 * model without nodes.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/ishikawa/ishikawa.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/text_lines.h"
#include "text/label.h"
#include "util/js_number.h"

namespace orvane::diagrams::ishikawa {
namespace {

using chart::round_half_up;
using svg::write_number;
using text::TextMetrics;

// A bone moves 1 sideways for every 2 away from the spine, so its unit direction is 1 and 2
// divided by this root.
const double kRoot5 = std::sqrt(5.0);

std::string num(double x) { return svg::format_number(x); }

TextMetrics lines(std::string_view text, text::LabelStyle style, double size, double width) {
  return text::layout_label_lines(text, false, style, nullptr, size, width);
}

// One cause, placed relative to its bone: y is the unsigned distance from the spine, and x is the
// offset from the bone line at that distance, where the line itself has moved left by y / 2. Text
// ends at right and grows leftwards. Even depths are drawn as horizontal lines, odd depths as
// lines parallel to the bone.
struct CauseBox {
  std::ptrdiff_t parent = -1;  // index into the bone's boxes
  TextMetrics layout;
  std::size_t depth = 0;
  std::size_t children = 0;
  std::size_t pos = 0;
  double y = 0, x = 0, right = 0;
};

// length is the bone's extent perpendicular to the spine, not the length of its stroke. reach is
// how far its label or cause texts extend to the left of the bone line; fishbone uses it to space
// neighbours.
struct Bone {
  std::vector<CauseBox> boxes;  // visiting order
  TextMetrics label;
  std::string text;
  double label_w = 0, label_h = 0, reach = 0, length = 0;
};

struct Settings {
  double fs, fs_small, pad, line_min;
};

Bone build_bone(const IshikawaModel& m, std::size_t category, std::size_t i, const Settings& st) {
  Bone b;
  b.text = m.nodes[category].text;
  b.label = lines(b.text, 0, st.fs, 180);
  b.label_w = b.label.width + 20;
  b.label_h = b.label.height + 10;
  // Bones with an even index lie above the spine, where a larger y is higher on the page. Visiting
  // their children backwards puts the first child on top on both sides.
  const bool reverse = i % 2 == 0;
  std::vector<std::size_t> stacking;
  // Explicit walk: pre-order visits, with odd-depth boxes stacked after
  // their descendants.
  struct Frame {
    std::size_t node;
    std::ptrdiff_t box;  // -1 for the category itself
    std::size_t next = 0;
  };
  std::vector<Frame> stack{{category, -1, 0}};
  while (!stack.empty()) {
    // This reference is void after the push that ends the pass, since the stack may reallocate.
    Frame& f = stack.back();
    const std::vector<std::size_t>& kids = m.nodes[f.node].children;
    if (f.next == kids.size()) {
      // A slanted line carries its children along its length, so it has to end farther from the
      // spine than all its descendants; pushing it when its frame closes gives it the larger y.
      if (f.box >= 0 && b.boxes[static_cast<std::size_t>(f.box)].depth % 2 == 1)
        stacking.push_back(static_cast<std::size_t>(f.box));
      stack.pop_back();
      continue;
    }
    const std::size_t k = f.next++;
    const std::size_t child = kids[reverse ? kids.size() - 1 - k : k];
    CauseBox box;
    box.parent = f.box;
    box.depth = f.box < 0 ? 2 : b.boxes[static_cast<std::size_t>(f.box)].depth + 1;
    box.children = m.nodes[child].children.size();
    box.pos = k;
    box.layout = lines(m.nodes[child].text, 0, st.fs_small, 200);
    if (box.parent < 0) {
      box.x = 0;
    } else {
      const CauseBox& parent = b.boxes[static_cast<std::size_t>(box.parent)];
      // An even box starts on its parent's line and shares that offset. Odd boxes stand 22 apart
      // along their parent: with three children they sit at -66, -44 and -22 from it, so a later
      // line, which reaches farther out, passes to the right of the earlier texts.
      box.x = box.depth % 2 == 0
                  ? parent.x
                  : parent.x - 22 * (static_cast<double>(parent.children) - static_cast<double>(k));
    }
    // A horizontal line runs one step past its farthest child: three children make it 88 long,
    // none 18. The text ends 5 beyond it.
    if (box.depth % 2 == 0)
      box.right = box.x - (box.children == 0 ? 18 : 22 * (static_cast<double>(box.children) + 1)) - 5;
    else
      box.right = box.x - 5;
    const std::ptrdiff_t id = static_cast<std::ptrdiff_t>(b.boxes.size());
    b.boxes.push_back(std::move(box));
    if (b.boxes.back().depth % 2 == 0) stacking.push_back(static_cast<std::size_t>(id));
    stack.push_back({child, id, 0});
  }
  double offset = 14;
  for (std::size_t id : stacking) {
    CauseBox& box = b.boxes[id];
    // Each text gets a slot of at least line_min + 6 with y in its middle. At font size 16
    // line_min is 21, so a single cause no taller than that sits at 14 + 13.5 = 27.5, and the
    // bone's length becomes 41 + 8 = 49.
    const double slot = std::max(box.layout.height, st.line_min) + 6;
    box.y = offset + slot / 2;
    offset += slot;
  }
  b.length = b.boxes.empty() ? 22 : offset + 8;
  b.reach = b.label_w / 2;
  for (const CauseBox& box : b.boxes) b.reach = std::max(b.reach, box.layout.width - box.right);
  return b;
}

IshikawaDrawing fishbone(const IshikawaModel& m, const DiagramOptions& options, const Settings& st) {
  const TextMetrics title = lines(m.title.value_or(std::string()), text::kBold, st.fs, 4000);
  const double title_offset = title.height > 0 ? title.height + 12 : 0;
  const TextMetrics head = lines(m.nodes[0].text, text::kBold, st.fs, 200);
  const double head_w = head.width + 24;
  const double r = std::max(head.height + 24, 48.0) / 2;

  const std::vector<std::size_t>& categories = m.nodes[0].children;
  std::vector<Bone> bones;
  bones.reserve(categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) bones.push_back(build_bone(m, categories[i], i, st));
  // Labels begin at the end of the bone, so this minimum keeps them at least 14 beyond the head's
  // half height r.
  for (Bone& b : bones) b.length = std::max(b.length, r + 14);

  std::vector<double> attach(bones.size(), -34);
  double tail = -34;
  // Bones k and k + 1 share one point on the spine, above and below it. Each side needs room for
  // half the new label plus the reach of the bone to its right, and the wider side decides. With a
  // label_w of 60 and a reach of 100 on that side, the step is 26 + 130 = 156, so the second pair
  // attaches at -190.
  for (std::size_t k = 2; k < bones.size(); k += 2) {
    const double a = bones[k].label_w / 2 + bones[k - 2].reach;
    const double b = (k + 1 < bones.size() ? bones[k + 1].label_w / 2 : 0) + bones[k - 1].reach;
    const double x = attach[k - 2] - (26 + std::max({0.0, a, b}));
    attach[k] = x;
    if (k + 1 < bones.size()) attach[k + 1] = x;
  }
  if (!bones.empty()) tail = attach.back() - 28;

  // The spine lies at y 0 and the head's flat left edge at x 0. Causes can widen only the left
  // side: their texts end left of the bone, and length already exceeds their distance from the
  // spine.
  double left = tail, right = head_w + r, top = -r, bottom = r;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    const double s = i % 2 == 0 ? -1 : 1;
    const double lx = attach[i] - b.length / 2, ly = s * (b.length + b.label_h / 2);
    left = std::min(left, lx - b.label_w / 2);
    right = std::max(right, lx + b.label_w / 2);
    top = std::min(top, ly - b.label_h / 2);
    bottom = std::max(bottom, ly + b.label_h / 2);
    for (const CauseBox& box : b.boxes)
      left = std::min(left, attach[i] - box.y / 2 + box.right - box.layout.width);
  }
  const double content_width = std::max(right - left, title.width);
  IshikawaDrawing d;
  d.width = std::ceil(content_width + 2 * st.pad);
  d.height = std::ceil(2 * st.pad + title_offset + (bottom - top));

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, d.width / 2, title.height / 2 + st.pad);
  // Centres the fishbone under a wider title. With left -200, right 100, title width 340 and
  // padding 8, the shift is 20 + 8 + 200 = 228, which puts the leftmost point at 28.
  body += "<g transform=\"translate(" + num((content_width - (right - left)) / 2 + st.pad - left) + "," +
          num(st.pad + title_offset - top) + ")\">";
  body += "<path class=\"orvane-ishikawa-spine\" d=\"M" + num(tail) +
          ",0H-7\" fill=\"none\" stroke=\"var(--_l)\"/>";
  body += svg::write_marker("arrow_point", "var(--_l)", 0, 0, 1, 0);
  const std::string fs_small = util::js_number_string(st.fs_small);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    const double s = i % 2 == 0 ? -1 : 1;
    const double xi = attach[i];
    body += "<g class=\"orvane-ishikawa-category\" data-id=\"" + svg::write_label_text(b.text) + "\">";
    // The stroke starts 7 units along the bone, leaving that stretch to the arrow marker at the
    // spine.
    std::string p = "M" + num(xi - 7 / kRoot5) + "," + num(s * 14 / kRoot5) + "L" + num(xi - b.length / 2) +
                    "," + num(s * b.length);
    for (const CauseBox& box : b.boxes) {
      const double bx = xi - box.y / 2;
      if (box.depth % 2 == 0) {
        p += "M" + num(bx + box.x) + "," + num(s * box.y) + "H" + num(bx + box.right + 5);
      } else {
        // Both ends use the same offset box.x, one at the parent's distance and one at its own,
        // which makes the line parallel to the bone.
        const double yp = b.boxes[static_cast<std::size_t>(box.parent)].y;
        p +=
            "M" + num(xi - yp / 2 + box.x) + "," + num(s * yp) + "L" + num(bx + box.x) + "," + num(s * box.y);
      }
    }
    body += "<path class=\"orvane-ishikawa-bones\" d=\"" + p + "\" fill=\"none\" stroke=\"var(--_l)\"/>";
    body += svg::write_marker("arrow_point", "var(--_l)", xi, 0, 1 / kRoot5, -s * 2 / kRoot5);
    const double lx = xi - b.length / 2, ly = s * (b.length + b.label_h / 2);
    body += "<rect x=\"" + num(lx - b.label_w / 2) + "\" y=\"" + num(ly - b.label_h / 2) + "\" width=\"" +
            num(b.label_w) + "\" height=\"" + num(b.label_h) +
            "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
    body += svg::write_text_block(b.label, " class=\"orvane-label\"", nullptr, lx, ly);
    if (!b.boxes.empty()) {
      body += "<g class=\"orvane-ishikawa-causes\" font-size=\"" + fs_small + "\">";
      for (const CauseBox& box : b.boxes)
        body += svg::write_text_block(box.layout, box.depth > 2 ? " fill=\"var(--_m)\"" : "", nullptr,
                                      xi - box.y / 2 + box.right - box.layout.width / 2, s * box.y);
      body += "</g>";
    }
    body += "</g>";
  }
  body += "<g class=\"orvane-ishikawa-head\" data-id=\"" + svg::write_label_text(m.nodes[0].text) + "\">";
  body += "<path d=\"M0,-" + num(r) + "H" + num(head_w) + "A" + num(r) + "," + num(r) + " 0 0 1 " +
          num(head_w) + "," + num(r) +
          "H0Z\" fill=\"var(--_s)\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"/>";
  body += svg::write_text_block(head, " class=\"orvane-label\" font-weight=\"var(--_hw)\"", nullptr,
                                head.width / 2 + 12, 0);
  body += "</g></g>";
  d.svg = svg::write_svg_document("ishikawa", options, std::nullopt, std::nullopt, body, d.width, d.height,
                                  st.fs);
  return d;
}

IshikawaDrawing outline(const IshikawaModel& m, const DiagramOptions& options, const Settings& st) {
  const double max_width = options.max_width.value_or(0);
  const double aw = std::max(max_width - 2 * st.pad, 140.0);
  const TextMetrics title =
      lines(m.title.value_or(std::string()), text::kBold, st.fs, std::max(max_width - 2 * st.pad, 80.0));
  struct Visit {
    std::size_t node, depth;
    std::ptrdiff_t parent;  // index into `order`
  };
  std::vector<Visit> order;
  std::size_t deepest = 0;
  {
    std::vector<Visit> stack{{0, 0, -1}};
    while (!stack.empty()) {
      const Visit v = stack.back();
      stack.pop_back();
      const std::ptrdiff_t id = static_cast<std::ptrdiff_t>(order.size());
      order.push_back(v);
      deepest = std::max(deepest, v.depth);
      const std::vector<std::size_t>& kids = m.nodes[v.node].children;
      // Pushed backwards so that they pop in source order. A parent enters order before its
      // children, so its index is already valid for them.
      for (std::size_t k = kids.size(); k-- > 0;) stack.push_back({kids[k], v.depth + 1, id});
    }
  }
  // Deep trees get a smaller indent so that text keeps its room: with aw 140 and four levels the
  // step is 20 / 4 = 5, and the deepest text may still be 140 - 20 - 20 = 100 wide. Once the step
  // is held at its minimum of 2, that width shrinks, down to 60.
  const double step = std::clamp((aw - 120) / std::max<double>(1, static_cast<double>(deepest)), 2.0, 20.0);
  struct Placed {
    TextMetrics text;
    double x, y, w, h;
  };
  std::vector<Placed> placed;
  placed.reserve(order.size());
  double y = st.pad + (title.height > 0 ? title.height + 12 : 0);
  double content_right = title.width;
  for (const Visit& v : order) {
    const double depth = static_cast<double>(v.depth);
    const double width = std::max(aw - depth * step - 20, 60.0);
    const bool boxed = v.depth <= 1;
    TextMetrics t = svg::rewrap_text_metrics(
        lines(m.nodes[v.node].text, boxed ? text::kBold : 0, boxed ? st.fs : st.fs_small, width), width);
    Placed p{std::move(t), st.pad + depth * step, y, 0, 0};
    p.w = p.text.width + 20;
    p.h = p.text.height + 12;
    y += p.h + 12;
    content_right = std::max(content_right, depth * step + p.w);
    placed.push_back(std::move(p));
  }
  IshikawaDrawing d;
  d.width = std::ceil(2 * st.pad + content_right);
  // y still includes the gap of 12 after the last row, which is taken off here.
  d.height = std::ceil(st.pad + std::max(st.pad + title.height, y - 12));
  std::string connectors, nodes;
  const std::string fs_small = util::js_number_string(st.fs_small);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Visit& v = order[i];
    const Placed& p = placed[i];
    if (v.parent >= 0) {
      // The vertical part runs half a step inside the parent's left edge, so it stays left of all
      // the parent's descendants, and siblings share it.
      const Placed& q = placed[static_cast<std::size_t>(v.parent)];
      connectors += "<path class=\"orvane-edge\" d=\"M" + num(q.x + step / 2) + "," + num(q.y + q.h) + "V" +
                    num(p.y + p.h / 2) + "H" + num(p.x) + "\" fill=\"none\" stroke=\"var(--_b)\"/>";
    }
    const char* cls = v.depth == 0   ? "orvane-ishikawa-head"
                      : v.depth == 1 ? "orvane-ishikawa-category"
                                     : "orvane-ishikawa-cause";
    nodes += std::string("<g class=\"orvane-node ") + cls + "\" data-id=\"" +
             svg::write_label_text(m.nodes[v.node].text) + "\">";
    if (v.depth <= 1)
      nodes += "<rect x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\" width=\"" + num(p.w) + "\" height=\"" +
               num(p.h) + "\" rx=\"" + (v.depth == 0 ? "12" : "4") +
               "\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
    nodes += svg::write_text_block(p.text,
                                   v.depth <= 1 ? " class=\"orvane-label\" font-weight=\"var(--_hw)\""
                                                : " class=\"orvane-label\" font-size=\"" + fs_small + "\"",
                                   nullptr, p.x + p.w / 2, p.y + p.h / 2);
    nodes += "</g>";
  }
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, d.width / 2, title.height / 2 + st.pad);
  body += connectors;
  body += nodes;
  d.svg = svg::write_svg_document("ishikawa", options, std::nullopt, std::nullopt, body, d.width, d.height,
                                  st.fs);
  return d;
}

}  // namespace

IshikawaDrawing render_ishikawa(const IshikawaModel& model, const DiagramOptions& options, bool compact) {
  Settings st;
  st.fs = options.font_size.value_or(16);
  st.fs_small = round_half_up(0.875 * st.fs);
  st.pad = options.padding.value_or(8);
  st.line_min = round_half_up(1.5 * st.fs_small);
  // A body of comment lines only has no effect line: draw an empty head.
  IshikawaModel empty;
  // m may point at empty, which therefore has to outlive the drawing call below.
  const IshikawaModel* m = &model;
  if (model.nodes.empty()) {
    empty.nodes.push_back({});
    empty.title = model.title;
    m = &empty;
  }
  return compact ? outline(*m, options, st) : fishbone(*m, options, st);
}

}  // namespace orvane::diagrams::ishikawa
