#pragma once
// Edge routes between blocks on the grid, and where edge labels go on them.
#include <cstddef>
#include <utility>
#include <vector>

#include "layout/clearance.h"

namespace orvane::diagrams::block {

struct Pt {
  double x, y;
};
using Route = std::vector<Pt>;

// A block's cell: its centre and size.
struct Cell {
  double cx = 0, cy = 0, width = 0, height = 0;
  layout::ClearBox box(double grow = 0) const {
    return {cx - width / 2 - grow, cy - height / 2 - grow, cx + width / 2 + grow, cy + height / 2 + grow};
  }
};

// Something routes keep clear of: a block (by its index among the
// diagram's blocks, so the ends of an edge can be told from the rest) or a
// group's title (no index).
struct Obstacle {
  std::size_t id;
  Cell cell;
};
inline constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
// The gap between blocks unless the configuration sets another.
inline constexpr double kUsualGap = 12;

// Picks routes among square candidates: the fewest blocks met, then the
// fewest other edges' heads and lanes run along. A route meets a block it
// passes closer than half the gap, less one (so one along the middle of a
// gap meets neither side, and one along a border meets that block).
class RoutePlanner {
 public:
  RoutePlanner(std::vector<Obstacle> obstacles, double gap, bool count_crossings);

  // The routes tried from `a` to `b`, in order of preference; the last is
  // the slanted one, from `slant_from` to `slant_to`.
  std::vector<Route> candidates(const Cell& a, const Cell& b, Pt slant_from, Pt slant_to) const;
  // How many obstacles other than blocks `from` and `to` the route meets.
  int crossings(const Route& route, std::size_t from, std::size_t to) const;
  // The first candidate before the slanted one that meets the fewest
  // obstacles, and how many it meets.
  std::pair<std::size_t, int> first_choice(const std::vector<Route>& cands, std::size_t from,
                                           std::size_t to) const;
  // The obstacles a detour goes round for an edge between `from` and `to`,
  // and how far from them.
  std::vector<layout::ClearBox> detour_boxes(std::size_t from, std::size_t to) const;
  double detour_margin() const { return gap_ / 2; }

  // Other edges' heads and drawn lanes, for in_the_way.
  void add_head(std::size_t edge, Pt tip, Pt from, double inset);
  void add_lane(Route route) {
    lane_pieces_ += route.size();
    lanes_.push_back(std::move(route));
  }
  // How often a route of `edge` runs under another edge's head or along a
  // middle piece of a lane already drawn.
  int in_the_way(const Route& route, std::size_t edge) const;
  // How many pieces of a route run along a piece of a lane already drawn
  // (in line with it, sharing more than a point).
  int shared_pieces(const Route& route) const;
  // Moves the pieces of a square route that run along drawn lanes aside,
  // `step` or twice that either way, where that shares fewer pieces, comes
  // no nearer blocks or heads, keeps the ends on their blocks' sides and
  // turns no piece back. `edge` runs from block `from` (cell `a`) to `to`.
  void keep_apart(Route& route, const Cell& a, const Cell& b, std::size_t from, std::size_t to,
                  std::size_t edge, double step) const;

  bool counts_crossings() const { return count_crossings_; }
  std::size_t obstacle_count() const { return obstacles_.size(); }

 private:
  struct Head {
    std::size_t edge;
    layout::ClearBox box;
  };
  // How many obstacles other than `from` and `to` the route meets, blocks
  // grown by `block_grow`.
  int meets_within(const Route& route, std::size_t from, std::size_t to, double block_grow) const;

  std::vector<Obstacle> obstacles_;
  double gap_;
  bool count_crossings_;
  std::vector<Head> heads_;
  std::vector<Route> lanes_;
  std::size_t lane_pieces_ = 0;
  // Piece comparisons of keep_apart, bounded so that a large diagram stays
  // cheap: past the bound, edges are left where they are.
  static constexpr double kApartWorkBound = 20000000;
  mutable double apart_work_ = 0;
};

// Places edge labels on their routes one after another, each clear of the
// obstacles and of the labels placed before it where a spot allows.
class LabelPlacer {
 public:
  // With `beside`, a label with no clear spot on its route may stand just
  // beside one of its pieces.
  explicit LabelPlacer(std::vector<layout::ClearBox> obstacles, bool beside = false)
      : obstacles_(std::move(obstacles)), beside_(beside) {}

  // The centre of a `width` × `height` label on the route: the first clear
  // spot, from the middle piece outwards, else the one that covers least.
  Pt place(const Route& route, double width, double height);
  // Whether every label so far found a clear spot.
  bool all_clear() const { return all_clear_; }
  // How much of the obstacles and other labels the placed labels cover.
  double covered() const { return covered_; }
  // Whether the work bound was reached: later labels took their middle
  // spot unchecked.
  bool out_of_work() const { return work_ > kWorkBound; }

 private:
  // Box tests in all, so many labels on a large diagram stay cheap.
  static constexpr double kWorkBound = 4000000;
  double work_ = 0;
  std::vector<layout::ClearBox> obstacles_;
  std::vector<layout::ClearBox> placed_;
  bool beside_ = false;
  bool all_clear_ = true;
  double covered_ = 0;
};

}  // namespace orvane::diagrams::block
