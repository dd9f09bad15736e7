/*
 * Lays out the git graph and writes it as SVG. Layout works in two coordinates, m along the
 * direction of time and q across the lanes, and they are turned into x and y only when something
 * is written or tested. Texts are measured first, since they set the lane distances and the steps
 * between commits; edges need both to be final. The edge lines and the default boxes of tags and
 * labels must then be complete before a label can look for a free place. A shared box grows with
 * what is drawn and gives the size at the end.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "diagrams/chart_text.h"
#include "diagrams/gitgraph/gitgraph.h"
#include "diagrams/gitgraph/label_room.h"
#include "svg/attributes.h"
#include "svg/document.h"
#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::diagrams::gitgraph {
namespace {

constexpr double kSqrtHalf = 0.7071067811865476;

// A value of another type, such as the text "false", counts as not set.
bool bool_key(const util::ConfigValue* sec, std::string_view key, bool fallback) {
  if (!sec) return fallback;
  const util::ConfigValue* v = sec->find(key);
  return v && v->is_bool() ? v->boolean : fallback;
}

// q is the lane's centre; a and b are the room it needs towards lower and higher q. They start at
// 7, the radius of a plain commit mark. coords holds the main coordinates of its commits in
// ascending order, which the search in between() needs.
struct Lane {
  double q = 0;
  double a = 7;
  double b = 7;
  std::vector<double> coords;
  std::string color;
};

struct Record {
  const GitCommit* commit = nullptr;
  std::size_t lane = 0;
  double main = 0;
  std::optional<text::TextMetrics> label;
  std::vector<text::TextMetrics> tags;
  double t = 0;  // half the largest tag along the main axis
  double e = 7;  // half extent along the main axis
  // Length of the straight run that an edge from an earlier lane keeps before this commit, so that
  // its curve ends ahead of the tags; 0 if none is needed.
  double gap = 0;
};

struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
  // Takes the two corners in either order, which matters when time runs upwards and y is negated.
  void add(double x0, double y0, double x1, double y1) {
    min_x = std::min({min_x, x0, x1});
    max_x = std::max({max_x, x0, x1});
    min_y = std::min({min_y, y0, y1});
    max_y = std::max({max_y, y0, y1});
  }
  // The limits start at opposite infinities, so the box is empty until something valid is added.
  bool empty() const { return !(min_x <= max_x); }
};

// Appends the points of path data written here (M, L and C only), curves
// sampled; `nums` is scratch space.
void path_points(std::string_view d, std::vector<Pt>& out, std::vector<double>& nums) {
  nums.clear();
  const std::size_t first = out.size();
  char cmd = 0;
  std::size_t i = 0;
  auto flush = [&] {
    if (cmd == 'C') {
      // The curve starts at the last point of this same path. Points that earlier lines left in
      // the shared list must not be used, hence the check against first.
      const Pt p0 = out.size() > first ? out.back() : Pt{};
      for (std::size_t k = 0; k + 5 < nums.size(); k += 6)
        for (int step = 1; step <= 8; ++step) {
          // Eight steps along the cubic curve, without its start, which is already in the list.
          // For "M0,0C10,0 10,44 20,44", step 4 has t = 0.5 and weights 1/8, 3/8, 3/8, 1/8, which
          // gives the point 10,22.
          const double t = step / 8.0, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
          out.push_back({a * p0.x + b * nums[k] + c * nums[k + 2] + e * nums[k + 4],
                         a * p0.y + b * nums[k + 1] + c * nums[k + 3] + e * nums[k + 5]});
        }
    } else {
      for (std::size_t k = 0; k + 1 < nums.size(); k += 2) out.push_back({nums[k], nums[k + 1]});
    }
    nums.clear();
  };
  while (i < d.size()) {
    const char ch = d[i];
    if (ch == 'M' || ch == 'L' || ch == 'C') {
      flush();
      cmd = ch;
      ++i;
    } else if (ch == ' ' || ch == ',') {
      ++i;
    } else {
      double v = 0;
      const auto [end, ec] = std::from_chars(d.data() + i, d.data() + d.size(), v);
      if (ec == std::errc()) nums.push_back(v);
      // Skips one character if no number can be read, so the loop moves on in every case.
      i = ec == std::errc() ? static_cast<std::size_t>(end - d.data()) : i + 1;
    }
  }
  flush();
}

std::string_view type_name(CommitType t) {
  switch (t) {
    case CommitType::Normal:
      return "normal";
    case CommitType::Reverse:
      return "reverse";
    case CommitType::Highlight:
      return "highlight";
    case CommitType::MergeCommit:
      return "merge";
    case CommitType::CherryPickCommit:
      return "cherry-pick";
  }
  return "normal";
}

void pair(std::string& out, double x, double y) {
  svg::write_number(out, x);
  out += ',';
  svg::write_number(out, y);
}

}  // namespace

// Highlight and merge have their own shapes and return early. The other types share the filled
// circle, and reverse and cherry-pick draw their sign over it in the background colour, so the
// circle has to come first.
void gitgraph_commit_mark(std::string& out, CommitType type, std::string_view colour, double cx, double cy) {
  if (type == CommitType::Highlight) {
    out += "<rect";
    svg::write_number_attr(out, "x", cx - 8);
    svg::write_number_attr(out, "y", cy - 8);
    out += " width=\"16\" height=\"16\" rx=\"2\" fill=\"";
    out += colour;
    out += "\"/>";
    return;
  }
  if (type == CommitType::MergeCommit) {
    out += "<circle";
    svg::write_number_attr(out, "cx", cx);
    svg::write_number_attr(out, "cy", cy);
    out += " r=\"6\" fill=\"var(--_bg)\" stroke=\"";
    out += colour;
    out += "\" stroke-width=\"2\"/><circle";
    svg::write_number_attr(out, "cx", cx);
    svg::write_number_attr(out, "cy", cy);
    out += " r=\"2.5\" fill=\"";
    out += colour;
    out += "\"/>";
    return;
  }
  out += "<circle";
  svg::write_number_attr(out, "cx", cx);
  svg::write_number_attr(out, "cy", cy);
  out += " r=\"7\" fill=\"";
  out += colour;
  out += "\"/>";
  if (type == CommitType::Reverse) {
    out += "<path d=\"M";
    pair(out, cx - 3, cy - 3);
    out += "l6,6M";
    pair(out, cx - 3, cy + 3);
    out += "l6,-6\" fill=\"none\" stroke=\"var(--_bg)\" stroke-width=\"1.5\" stroke-linecap=\"round\"/>";
  } else if (type == CommitType::CherryPickCommit) {
    out += "<path d=\"M";
    pair(out, cx - 2.6, cy + 1);
    out += 'L';
    pair(out, cx + 0.8, cy - 4.2);
    out += 'L';
    pair(out, cx + 2.6, cy + 1);
    out += "\" fill=\"none\" stroke=\"var(--_bg)\" stroke-linejoin=\"round\"/>";
    for (double dx : {-2.6, 2.6}) {
      out += "<circle";
      svg::write_number_attr(out, "cx", cx + dx);
      svg::write_number_attr(out, "cy", cy + 2.2);
      out += " r=\"1.8\" fill=\"var(--_bg)\"/>";
    }
  }
}

GitDrawing render_git_graph(const GitModel& model, const util::ConfigValue& config,
                            const DiagramOptions& options, std::string_view direction) {
  const double font = options.font_size.value_or(16);
  const double label_fs = chart::round_half_up(font * 0.75);
  const double branch_fs = chart::round_half_up(font * 0.875);
  const double padding = options.padding.value_or(8);
  const util::ConfigValue* sec = chart::section(config, "gitGraph");
  const bool show_branches = bool_key(sec, "showBranches", true);
  const bool show_labels = bool_key(sec, "showCommitLabel", true);
  const bool rotate = bool_key(sec, "rotateCommitLabel", true);
  const bool parallel = bool_key(sec, "parallelCommits", false);
  const bool horizontal = direction == "LR";
  // Bottom to top is the same layout with the main coordinate negated on output.
  const bool bt = direction == "BT";

  // Writes a layout point as text; xy does the same mapping for numbers. Both must agree, or boxes
  // and paths drift apart.
  auto point = [&](std::string& out, double m, double q) {
    if (horizontal)
      pair(out, m, q);
    else if (bt)
      pair(out, q, -m);
    else
      pair(out, q, m);
  };
  auto xy = [&](double m, double q) -> std::pair<double, double> {
    if (horizontal) return {m, q};
    if (bt) return {q, -m};
    return {q, m};
  };
  auto measure = [](std::string_view t, double fs) { return chart::layout(t, fs, 4000); };

  // Lanes and their branch labels.
  std::vector<Lane> lanes(model.sorted_branches.size());
  std::vector<text::TextMetrics> branch_labels;
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    lanes[k].color = svg::series_color(k);
    // With branches hidden the text is empty, but the entry is still made so that branch_labels
    // and lanes share their indices.
    branch_labels.push_back(
        measure(show_branches ? std::string_view(model.sorted_branches[k]) : "", branch_fs));
  }
  std::map<std::string_view, std::size_t> lane_index;
  for (std::size_t k = 0; k < model.sorted_branches.size(); ++k)
    lane_index.emplace(model.sorted_branches[k], k);
  auto lane_of = [&](const std::string& branch) -> std::size_t {
    auto it = lane_index.find(branch);
    return it == lane_index.end() ? 0 : it->second;
  };

  // Commits in drawing order.
  std::vector<Record> recs(model.commits.size());
  {
    std::vector<const GitCommit*> order;
    order.reserve(model.commits.size());
    for (const auto& c : model.commits) order.push_back(&c);
    // The model's order is not enough: a commit that replaced an earlier one with the same id sits
    // in the old slot with a newer seq.
    std::stable_sort(order.begin(), order.end(),
                     [](const GitCommit* a, const GitCommit* b) { return a->seq < b->seq; });
    for (std::size_t i = 0; i < order.size(); ++i) recs[i].commit = order[i];
  }
  // Holds positions in recs, so it is filled after the sort.
  std::map<std::string_view, std::size_t> by_id;
  for (std::size_t i = 0; i < recs.size(); ++i) by_id.emplace(recs[i].commit->id, i);

  for (Record& r : recs) {
    const GitCommit& c = *r.commit;
    r.lane = lanes.empty() ? 0 : lane_of(c.branch);
    // Cherry-picks show no id, and merges show one only if the source gave it.
    const bool shown = show_labels && c.commit_type != CommitType::CherryPickCommit &&
                       (c.commit_type != CommitType::MergeCommit || c.custom_id.value_or(false));
    if (shown) {
      text::TextMetrics l = measure(c.id, label_fs);
      if (!l.lines.empty()) r.label = std::move(l);
    }
    for (const auto& t : c.tags) r.tags.push_back(measure(t, label_fs));
    // The 17 is what the tag's outline adds to its text width. Left to right, a tag 43 wide gives
    // t = 30.
    for (const auto& t : r.tags) r.t = std::max(r.t, horizontal ? (t.width + 17) / 2 : t.height / 2);
    r.e = std::max(7.0, r.t);
    // A turned label does not count along the main axis; labels of close neighbours run side by
    // side at the same slant.
    if (r.label && !rotate) r.e = std::max(r.e, horizontal ? r.label->width / 2 : r.label->height / 2);
  }

  // Lane extents across the main axis.
  for (const Record& r : recs) {
    if (lanes.empty()) break;
    double label_ext = 7;
    if (r.label) {
      const double w = r.label->width, h = r.label->height;
      // A box of w by h turned by 45 degrees reaches (w + h) times 0.707 across the lane: 60 by 16
      // gives 53.7, and 63.7 with the distance from the commit.
      label_ext = rotate ? (w + h) * kSqrtHalf + 3 + 7 : (horizontal ? h : w) + 6 + 7;
    }
    double tag_ext = 7;
    if (!r.tags.empty()) {
      tag_ext = 6 + 7;
      // Left to right, tags are stacked and their heights add up. Otherwise they stand in a row,
      // and the 21 added to each width equals the step in tag_spots.
      for (const auto& t : r.tags) tag_ext += horizontal ? t.height + 3 : t.width + 11 + 6 + 4;
    }
    Lane& lane = lanes[r.lane];
    // Left to right, tags lie above the lane, at lower q, and labels below it. In the vertical
    // directions labels are on the left and tags on the right, so the two sides swap.
    const double near = horizontal ? tag_ext : label_ext, far = horizontal ? label_ext : tag_ext;
    if (!std::isnan(near)) lane.a = std::max(lane.a, near);
    if (!std::isnan(far)) lane.b = std::max(lane.b, far);
  }
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const text::TextMetrics& bl = branch_labels[k];
    if (bl.lines.empty()) continue;
    // Half the label's drawn box, which is 16 wider and 4 higher than its text.
    const double min = horizontal ? bl.height / 2 + 2 : bl.width / 2 + 8;
    lanes[k].a = std::max(lanes[k].a, min);
    lanes[k].b = std::max(lanes[k].b, min);
  }
  for (std::size_t k = 1; k < lanes.size(); ++k)
    lanes[k].q = lanes[k - 1].q + std::max(44.0, lanes[k - 1].b + lanes[k].a + 8);

  // Tag gaps, then the main coordinates.
  if (horizontal) {
    for (Record& r : recs) {
      if (r.t == 0) continue;
      for (const auto& p : r.commit->parents) {
        auto it = by_id.find(p);
        // Left to right, the tags stand above the commit, just where an edge from an earlier lane
        // comes down. The gap makes that edge finish its curve 4 before the tag begins.
        if (it != by_id.end() && recs[it->second].lane < r.lane) {
          r.gap = r.t + 4;
          break;
        }
      }
    }
  }
  auto step = [&](const Record& j, const Record& i) {
    double s = std::max(44.0, j.e + i.e + 8);
    // Leaves room for a full curve of 36 plus the gap. With j.e = 7 and t = 30 the gap is 34 and
    // the step 7 + 36 + 34 = 77, where the extents alone would give 45.
    if (i.gap > 0) s = std::max(s, j.e + 36 + i.gap);
    return s;
  };
  for (std::size_t i = 0; i < recs.size(); ++i) {
    // Without parallel commits each one follows its predecessor in the sequence, whatever their
    // lanes.
    if (!parallel) {
      recs[i].main = i == 0 ? 0 : recs[i - 1].main + step(recs[i - 1], recs[i]);
      continue;
    }
    // In parallel mode a commit stands one step after the furthest of its parents, so commits on
    // different lanes may share a coordinate. A commit without a usable parent starts at 0.
    double m = 0;
    bool any = false;
    for (const auto& p : recs[i].commit->parents) {
      auto it = by_id.find(p);
      // Parents at or after this commit have no coordinate yet. A reused id can lead to one.
      if (it == by_id.end() || it->second >= i) continue;
      const double v = recs[it->second].main + step(recs[it->second], recs[i]);
      if (std::isnan(v)) continue;
      m = any ? std::max(m, v) : v;
      any = true;
    }
    recs[i].main = m;
  }
  double length = 0;
  for (const Record& r : recs) length = std::max(length, r.main);
  length += 20;
  for (const Record& r : recs)
    if (!lanes.empty()) lanes[r.lane].coords.push_back(r.main);
  // Records are in sequence order, which in parallel mode need not be ascending along the axis.
  if (parallel)
    for (Lane& l : lanes) std::sort(l.coords.begin(), l.coords.end());
  // Whether a commit of the lane lies strictly between the two coordinates. For commits at 0, 44
  // and 88, the range 0 to 88 holds 44, while 44 to 88 holds none.
  auto between = [&](std::size_t lane, double pp, double pc) {
    if (lanes.empty()) return false;
    const auto& c = lanes[lane].coords;
    auto it = std::upper_bound(c.begin(), c.end(), pp);
    return it != c.end() && *it < pc;
  };
  auto lane_q = [&](std::size_t k) { return lanes.empty() ? 0.0 : lanes[k].q; };
  auto lane_color = [&](std::size_t k) { return lanes.empty() ? svg::series_color(0) : lanes[k].color; };

  // Every drawn line by the lane whose colour it has: labels keep off
  // other branches' lines.
  const bool place_labels = show_labels && rotate;
  std::vector<LaneLine> lines;
  std::vector<Pt> line_points;
  std::vector<double> scratch;
  // Stores positions and not pointers, since the point list still grows.
  auto add_line = [&](std::size_t lane, std::initializer_list<Pt> pts) {
    const std::size_t begin = line_points.size();
    line_points.insert(line_points.end(), pts);
    lines.push_back({lane, begin, line_points.size()});
  };
  auto screen = [&](double m, double q) {
    auto [x, y] = xy(m, q);
    return Pt{x, y};
  };
  // The lanes must be the first lines added, because LabelRoom takes the first lanes.size() lines
  // as lanes.
  if (place_labels)
    for (std::size_t k = 0; k < lanes.size(); ++k)
      add_line(k, {screen(-20, lanes[k].q), screen(length, lanes[k].q)});

  // Edges.
  std::string curved, straight;
  for (const Record& child : recs) {
    const auto& parents = child.commit->parents;
    const double pc = child.main, qc = lane_q(child.lane);
    for (std::size_t pi = 0; pi < parents.size(); ++pi) {
      auto it = by_id.find(parents[pi]);
      if (it == by_id.end()) continue;
      const Record& parent = recs[it->second];
      // A commit that reuses the id of its own parent would be linked to itself.
      if (&parent == &child) continue;
      const double pp = parent.main, qp = lane_q(parent.lane);
      if (parent.lane == child.lane) {
        straight += "<path class=\"orvane-edge\" d=\"M";
        point(straight, pp, qp);
        straight += 'L';
        point(straight, pc, qc);
        straight += "\" stroke=\"";
        straight += lane_color(child.lane);
        straight += "\"/>";
        if (place_labels) add_line(child.lane, {screen(pp, qp), screen(pc, qc)});
        continue;
      }
      // Any parent after the first is a second line into the commit: a merge line for merge
      // commits, otherwise a cherry-pick line.
      const bool merge = pi > 0 && child.commit->commit_type == CommitType::MergeCommit;
      const bool cherry = pi > 0 && !merge;
      std::string d = "M";
      point(d, pp, qp);
      // Where the curve has to reach the child's lane. With pp = 0, pc = 77 and a gap of 34 it is
      // 43, and tail() draws the remaining 34 straight into the commit.
      const double b = (pp < pc - child.gap && parent.lane < child.lane) ? pc - child.gap : pc;
      auto tail = [&] {
        if (pc > b) {
          d += 'L';
          point(d, pc, qc);
        }
      };
      // The parent is not before the child, as can happen with parallel commits or reused ids. One
      // S-curve through the middle works for either order.
      if (pp >= pc) {
        const double mid = (pp + pc) / 2;
        d += 'C';
        point(d, mid, qp);
        d += ' ';
        point(d, mid, qc);
        d += ' ';
        point(d, pc, qc);
      } else if (!merge && !between(child.lane, pp, pc)) {
        const double r = std::min(pc - pp, 36.0);
        d += 'C';
        point(d, pp + r / 2, qp);
        d += ' ';
        point(d, pp + r / 2, qc);
        d += ' ';
        point(d, pp + r, qc);
        d += 'L';
        point(d, pc, qc);
      } else if (merge && !between(parent.lane, pp, pc)) {
        const double r = std::min(b - pp, 36.0);
        d += 'L';
        point(d, b - r, qp);
        d += 'C';
        point(d, b - r / 2, qp);
        d += ' ';
        point(d, b - r / 2, qc);
        d += ' ';
        point(d, b, qc);
        tail();
      } else {
        // The lane is occupied, so the edge runs beside the child's lane, 4 outside its extent on
        // the parent's side: qp = 0, qc = 100 and a = 13 give 83. The index is valid here, since
        // between() is false when there are no lanes.
        const double det = qp > qc ? qc + lanes[child.lane].b + 4 : qc - lanes[child.lane].a - 4;
        // Two curves have to fit, so each gets at most half the way: 50 in all gives 25 each, with
        // no straight part between them.
        const double r = std::min((b - pp) / 2, 36.0);
        d += 'C';
        point(d, pp + r / 2, qp);
        d += ' ';
        point(d, pp + r / 2, det);
        d += ' ';
        point(d, pp + r, det);
        d += 'L';
        point(d, b - r, det);
        d += 'C';
        point(d, b - r / 2, det);
        d += ' ';
        point(d, b - r / 2, qc);
        d += ' ';
        point(d, b, qc);
        tail();
      }
      curved += "<path class=\"orvane-edge";
      if (merge) curved += " orvane-edge-merge";
      if (cherry) curved += " orvane-edge-cherry-pick";
      curved += "\" d=\"";
      curved += d;
      if (place_labels) {
        const std::size_t begin = line_points.size();
        path_points(d, line_points, scratch);
        // A merge line has the parent's colour and so belongs to the parent's lane; labels of that
        // lane may touch it.
        lines.push_back({merge ? parent.lane : child.lane, begin, line_points.size()});
      }
      curved += "\" stroke=\"";
      curved += merge ? lane_color(parent.lane) : lane_color(child.lane);
      curved += '"';
      if (cherry) curved += " stroke-dasharray=\"4 3\"";
      curved += "/>";
    }
  }

  Box box;
  // Branch lanes.
  std::string branches;
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const Lane& lane = lanes[k];
    branches += "<g class=\"orvane-branch\" data-id=\"";
    branches += svg::write_label_text(model.sorted_branches[k]);
    branches += "\"><path class=\"orvane-lane\" d=\"M";
    point(branches, -20, lane.q);
    branches += 'L';
    point(branches, length, lane.q);
    branches += "\" stroke=\"";
    branches += lane.color;
    branches += "\" stroke-dasharray=\"2 4\"/>";
    // Lanes count towards the size only where they are drawn.
    if (show_branches) {
      auto [x0, y0] = xy(-20, lane.q);
      auto [x1, y1] = xy(length, lane.q);
      box.add(x0, y0, x1, y1);
    }
    const text::TextMetrics& bl = branch_labels[k];
    if (!bl.lines.empty()) {
      const double w = bl.width + 16, h = bl.height + 4;
      const double s = horizontal ? w : h;
      // The label's box ends where the lane starts, at -20, so its centre is half its size further
      // back.
      auto [cx, cy] = xy(-20 - s / 2, lane.q);
      branches += "<rect";
      svg::write_number_attr(branches, "x", cx - w / 2);
      svg::write_number_attr(branches, "y", cy - h / 2);
      svg::write_number_attr(branches, "width", w);
      svg::write_number_attr(branches, "height", h);
      branches += " rx=\"var(--orvane-radius,0)\" fill=\"";
      branches += lane.color;
      branches += "\"/>";
      branches += svg::write_text_block(bl, " class=\"orvane-label\" fill=\"var(--_bg)\"", nullptr, cx, cy);
      box.add(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
    }
    branches += "</g>";
  }

  // Each tag of a commit in drawing order, with the left end and middle
  // of its outline.
  auto tag_spots = [&](const Record& r, double cx, double cy) {
    std::vector<std::tuple<const text::TextMetrics*, double, double>> out;
    double s = 13;
    const std::size_t n = r.tags.size();
    for (std::size_t k = 0; k < n; ++k) {
      const text::TextMetrics& t = horizontal ? r.tags[n - 1 - k] : r.tags[k];
      if (horizontal) {
        out.emplace_back(&t, cx - (t.width + 17) / 2, cy - s - t.height / 2);
        s += t.height + 3;
      } else {
        out.emplace_back(&t, cx + s, cy);
        s += t.width + 17 + 4;
      }
    }
    return out;
  };
  // Where a turned label sits by default: its pivot beside the commit, the
  // text running away from it.
  const double angle = (bt ? 45 : -45) * 3.14159265358979323846 / 180;
  auto default_pivot = [&](const Record& r, double cx, double cy) {
    const double h = r.label->height;
    // Half the text height reaches h * 0.707 / 2 past the pivot once turned. Adding it keeps the
    // near corner 10 from the commit's centre: h = 16 gives an offset of 15.7.
    return horizontal ? Pt{cx + 3, cy + 10 + h * kSqrtHalf / 2} : Pt{cx - 10 - h * kSqrtHalf / 2, cy};
  };
  std::vector<Quad> tag_boxes;
  // One entry for each record, empty where there is no label, so the commit loop can use its own
  // index.
  std::vector<std::optional<Quad>> label_boxes(recs.size());
  if (place_labels)
    for (std::size_t i = 0; i < recs.size(); ++i) {
      const Record& r = recs[i];
      auto [cx, cy] = xy(r.main, lane_q(r.lane));
      for (const auto& [t, x0, y] : tag_spots(r, cx, cy)) {
        const double x1 = x0 + t->width + 17, y0 = y - t->height / 2, y1 = y + t->height / 2;
        tag_boxes.push_back({Pt{x0, y0}, Pt{x1, y0}, Pt{x1, y1}, Pt{x0, y1}});
      }
      if (r.label) {
        const double w = r.label->width, h = r.label->height;
        // The same rectangle that background() fills: the text widened by 2 at each end and cut by
        // 2 above and below.
        label_boxes[i] = turned_box(default_pivot(r, cx, cy), angle, -w - 2, 2, -h / 2 + 2, h / 2 - 2);
      }
    }
  // From here on lines and line_points must not change, as the room refers to them.
  LabelRoom room(lines, line_points, lanes.size(), horizontal, std::move(tag_boxes), std::move(label_boxes));

  // Commits.
  std::string commits;
  for (std::size_t ri = 0; ri < recs.size(); ++ri) {
    const Record& r = recs[ri];
    const GitCommit& c = *r.commit;
    // A merge with a type of its own is drawn as that type, but keeps the merge class below.
    const CommitType shown =
        c.commit_type == CommitType::MergeCommit && c.custom_type ? *c.custom_type : c.commit_type;
    const std::string colour = lane_color(r.lane);
    auto [cx, cy] = xy(r.main, lane_q(r.lane));
    commits += "<g class=\"orvane-commit orvane-commit-";
    commits += type_name(shown);
    if (c.commit_type == CommitType::MergeCommit && shown != CommitType::MergeCommit)
      commits += " orvane-commit-merge";
    commits += "\" data-id=\"";
    commits += svg::write_label_text(c.id);
    commits += "\">";
    if ((c.commit_type == CommitType::Normal || c.commit_type == CommitType::Reverse ||
         c.commit_type == CommitType::Highlight) &&
        !c.message.empty()) {
      commits += "<title>";
      commits += svg::write_label_text(c.message);
      commits += "</title>";
    }
    gitgraph_commit_mark(commits, shown, colour, cx, cy);
    box.add(cx - 8, cy - 8, cx + 8, cy + 8);
    if (r.label) {
      const double w = r.label->width, h = r.label->height;
      // The filled rectangle hides edges under the label, so it is written before the text.
      auto background = [&](double lx, double ly) {
        commits += "<rect";
        svg::write_number_attr(commits, "x", lx - w / 2 - 2);
        svg::write_number_attr(commits, "y", ly - h / 2 + 2);
        svg::write_number_attr(commits, "width", w + 4);
        svg::write_number_attr(commits, "height", h - 4);
        commits += " rx=\"3\" fill=\"var(--_bg)\"/>";
        commits += svg::write_text_block(*r.label, "", nullptr, lx, ly);
      };
      if (!rotate) {
        const double lx = horizontal ? cx : cx - 13 - w / 2;
        const double ly = horizontal ? cy + 13 + h / 2 : cy;
        commits += "<g class=\"orvane-commit-label\">";
        background(lx, ly);
        commits += "</g>";
        box.add(lx - w / 2, ly - h / 2, lx + w / 2, ly + h / 2);
      } else {
        const Pt fixed = default_pivot(r, cx, cy);
        double tx = fixed.x, ty = fixed.y;
        // A label that another branch's line runs across goes, turned the
        // same way, to the other side of the commit or further out along
        // its own direction, wherever it meets no line, tag or label.
        bool flipped = false, moved = false;
        // Only a foreign line makes a label move; one that merely touches a tag or another label
        // stays. The label has a box here, because this branch runs only for shown, turned labels.
        if (place_labels && room.crosses_other_lines(*room.label(ri), r.lane)) {
          const Pt along{std::cos(angle), std::sin(angle)};
          // The pivot reflected through the commit's centre, so the text there starts at the pivot
          // instead of ending at it.
          const Pt mirror{2 * cx - fixed.x, 2 * cy - fixed.y};
          // Tries places from near to far in steps of 6, up to 54, the own side before the other
          // one. Step 0 on the own side is the default place, already known to be crossed. If
          // nothing is free, the label stays where it was.
          for (int step = 0; step <= 9 && !moved; ++step)
            for (const bool other : {false, true}) {
              if (step == 0 && !other) continue;
              const double d = 6.0 * step;
              const Pt p = other ? Pt{mirror.x + along.x * d, mirror.y + along.y * d}
                                 : Pt{fixed.x - along.x * d, fixed.y - along.y * d};
              const Quad q = other ? turned_box(p, angle, -2, w + 2, -h / 2 + 2, h / 2 - 2)
                                   : turned_box(p, angle, -w - 2, 2, -h / 2 + 2, h / 2 - 2);
              if (!room.free(q, r.lane, ri)) continue;
              tx = p.x;
              ty = p.y;
              flipped = other;
              moved = true;
              // Recorded at once, so labels of later commits keep clear of the new place.
              room.move_label(ri, q);
              break;
            }
        }
        commits += "<g class=\"orvane-commit-label\" transform=\"rotate(";
        commits += bt ? "45" : "-45";
        commits += ' ';
        svg::write_number(commits, tx);
        commits += ' ';
        svg::write_number(commits, ty);
        commits += ")\">";
        background(flipped ? tx + w / 2 : tx - w / 2, ty);
        commits += "</g>";
        if (moved) {
          const Quad q = flipped ? turned_box({tx, ty}, angle, 0, w, -h / 2, h / 2)
                                 : turned_box({tx, ty}, angle, -w, 0, -h / 2, h / 2);
          for (const Pt& p : q) box.add(p.x, p.y, p.x, p.y);
        } else {
          // The reach of a label at its default place, which hangs down and to the left of its
          // pivot: 60 by 16 goes 48.1 left and down and 5.7 right and up. Bottom to top turns the
          // other way, so up and down swap.
          double up = h * kSqrtHalf / 2, down = (w + h / 2) * kSqrtHalf;
          if (bt) std::swap(up, down);
          box.add(tx - (w + h / 2) * kSqrtHalf, ty - up, tx + h * kSqrtHalf / 2, ty + down);
        }
      }
    }
    for (const auto& [t, x0, y] : tag_spots(r, cx, cy)) {
      const double tw = t->width, th = t->height;
      // A tag with its tip at x0, a slope of 7 and a small hole. The text starts 11 in and leaves
      // 6 at the right, which makes the 17 used wherever tag widths are counted.
      commits += "<g class=\"orvane-tag\"><path d=\"M";
      pair(commits, x0, y);
      commits += 'L';
      pair(commits, x0 + 7, y - th / 2);
      commits += 'H';
      svg::write_number(commits, x0 + tw + 17);
      commits += 'V';
      svg::write_number(commits, y + th / 2);
      commits += 'H';
      svg::write_number(commits, x0 + 7);
      commits += "Z\" fill=\"var(--_s)\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"/><circle";
      svg::write_number_attr(commits, "cx", x0 + 7);
      svg::write_number_attr(commits, "cy", y);
      commits += " r=\"1.5\" fill=\"var(--_b)\"/>";
      commits += svg::write_text_block(*t, " fill=\"var(--_fg)\"", nullptr, x0 + 11 + tw / 2, y);
      commits += "</g>";
      box.add(x0, y - th / 2, x0 + tw + 17, y + th / 2);
    }
    commits += "</g>";
  }
  // Without anything drawn the limits are still infinite and would spoil the size.
  if (box.empty()) box.add(0, 0, 0, 0);
  const double graph_w = box.max_x - box.min_x, graph_h = box.max_y - box.min_y;

  const text::TextMetrics title = chart::layout(model.title, font, 4000);
  double content_w = graph_w;
  if (!std::isnan(title.width)) content_w = std::max(content_w, title.width);
  const double title_off = title.height > 0 ? title.height + 16 : 0;
  const double width = std::ceil(2 * padding + content_w);
  const double height = std::ceil(padding + title_off + graph_h + padding);

  std::string body;
  body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                width / 2, padding + title.height / 2);
  body += "<g transform=\"translate(";
  // Moves the lowest coordinates, which are often negative, to the padding, and centres the graph
  // if the title is wider.
  svg::write_number(body, (content_w - graph_w) / 2 + padding - box.min_x);
  body += ',';
  svg::write_number(body, padding + title_off - box.min_y);
  body += ")\">";
  if (show_branches) {
    body += "<g class=\"orvane-branches\" fill=\"none\" font-size=\"";
    util::js_number_to_string(body, branch_fs);
    body += "\">";
    body += branches;
    body += "</g>";
  }
  if (!curved.empty() || !straight.empty()) {
    // Later groups cover earlier ones: commits and label backgrounds lie over the edges, and
    // straight edges over curved ones.
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke-width=\"2\" stroke-linecap=\"round\">";
    body += curved;
    body += straight;
    body += "</g>";
  }
  if (!recs.empty()) {
    body += "<g class=\"orvane-commits\" font-size=\"";
    util::js_number_to_string(body, label_fs);
    body += "\" fill=\"var(--_m)\">";
    body += commits;
    body += "</g>";
  }
  body += "</g>";

  GitDrawing out;
  out.svg = svg::write_svg_document("gitGraph", options, model.acc_title, model.acc_descr, body, width,
                                    height, font);
  out.width = width;
  out.height = height;
  return out;
}

}  // namespace orvane::diagrams::gitgraph
