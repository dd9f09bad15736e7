#pragma once
// Room for the turned commit labels of a git graph: the lines of other
// branches, tags and other labels that a label keeps clear of.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::diagrams::gitgraph {

struct Pt {
  double x = 0, y = 0;
};

// A label's rectangle turned about its pivot: corners in drawing order.
using Quad = std::array<Pt, 4>;

Quad turned_box(Pt pivot, double angle, double u0, double u1, double v0, double v1);
bool quads_meet(const Quad& a, const Quad& b);
bool segment_meets(const Quad& q, Pt a, Pt b);
// The bounds of a quad: lowest and highest x and y.
std::pair<Pt, Pt> bounds(const Quad& q);

// A drawn line in the colour of a lane: its points in a shared list.
struct LaneLine {
  std::size_t lane, begin, end;
};

// Items by the stretch of one axis they cover, in buckets of fixed size,
// so a label is tested only against what lies near it.
class AxisIndex {
 public:
  explicit AxisIndex(std::size_t items) : seen_(items, 0) {}
  void add(double lo, double hi, std::size_t id);
  template <typename F>
  bool any(double lo, double hi, F&& f) {
    ++stamp_;
    for (long long b = cell(lo); b <= cell(hi); ++b) {
      auto it = buckets_.find(b);
      if (it == buckets_.end()) continue;
      for (std::size_t id : it->second) {
        if (seen_[id] == stamp_) continue;
        seen_[id] = stamp_;
        if (f(id)) return true;
      }
    }
    return false;
  }

 private:
  static long long cell(double v) {
    return static_cast<long long>(std::floor(std::clamp(v, -1e9, 1e9) / 100));
  }
  std::unordered_map<long long, std::vector<std::size_t>> buckets_;
  std::vector<std::size_t> seen_;
  std::size_t stamp_ = 0;
};

class LabelRoom {
 public:
  // The first `lane_count` lines are the lanes, running the whole graph;
  // `labels` holds each commit's label box where it has one.
  LabelRoom(const std::vector<LaneLine>& lines, const std::vector<Pt>& points, std::size_t lane_count,
            bool horizontal, std::vector<Quad> tags, std::vector<std::optional<Quad>> labels);

  // Whether the box meets a line drawn for a lane other than `own_lane`.
  bool crosses_other_lines(const Quad& q, std::size_t own_lane);
  // Whether the box meets no other lane's line, no tag and no label but
  // commit `label`'s own.
  bool free(const Quad& q, std::size_t own_lane, std::size_t label);
  // Commit `label`'s label moves to the box.
  void move_label(std::size_t label, const Quad& q);
  const std::optional<Quad>& label(std::size_t i) const { return labels_[i]; }

 private:
  double main_of(Pt p) const { return horizontal_ ? p.x : p.y; }

  const std::vector<LaneLine>& lines_;
  const std::vector<Pt>& points_;
  bool horizontal_;
  std::vector<std::pair<Pt, Pt>> line_bounds_;
  std::vector<std::size_t> long_lines_;
  AxisIndex near_lines_;
  std::vector<Quad> tags_;
  std::vector<std::optional<Quad>> labels_;
  AxisIndex near_tags_, near_labels_;
};

}  // namespace orvane::diagrams::gitgraph
