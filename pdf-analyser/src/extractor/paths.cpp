/*
 * Collects the geometry of a page's drawing operations in two recorders that share no state.
 * PathState holds the path being built in its own coordinates; stroke() and fill() take a matrix,
 * turn the path into page-space segments and rectangles, then reset it for the next one. clip()
 * has to run before the painting call or end_path(), because those empty the lists it reads.
 * FillRegions takes points already in device space, keeps painted shapes in paint order and
 * searches them from the newest back.
 */
#include "extractor/paths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/numeric.h"

namespace pagesift::extractor {

// Returns degrees in [0, 360), snapped to a whole degree when within 0.01 of one. The snap can
// land on 360, hence the second norm: -0.005 becomes 359.995, rounds to 360 and ends as 0.
float glyph_run_angle(float dx, float dy) {
  if (dx == 0 && dy == 0) return 0;
  const auto norm = [](float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360 in float, which has to read as
    // 0; NaN and infinity also give 0.
    if (a == 0 || a >= 360.0f || !std::isfinite(a)) return 0.0f;
    return a;
  };
  float a = norm(std::atan2(dy, dx) * 57.29578f);
  const float r = std::round(a);
  if (std::fabs(a - r) <= 0.01f) a = norm(r);
  return a;
}

namespace {
bool differs(float ax, float ay, float bx, float by) {
  return std::fabs(ax - bx) > 0.01f || std::fabs(ay - by) > 0.01f;
}
}  // namespace

// Leaves the pending lists to the caller. With has_current_ false, line_to() is ignored until the
// next move_to().
void PathState::reset() {
  has_box_ = curved_ = closed_path_ = false;
  lines_ = 0;
  longest_line_ = 0;
  has_start_ = false;
  sx_ = cx_;
  sy_ = cy_;
  has_current_ = false;
}

void PathState::widen(float x, float y) {
  // A NaN taken as the first point would survive each later min and max and spoil the box.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!has_box_) {
    bx0_ = bx1_ = x;
    by0_ = by1_ = y;
    has_box_ = true;
    return;
  }
  bx0_ = std::min(bx0_, x);
  bx1_ = std::max(bx1_, x);
  by0_ = std::min(by0_, y);
  by1_ = std::max(by1_, y);
}

// count is the number of floats, not of points: 6 means three x, y pairs. An odd last value is
// ignored.
void PathState::curve_points(const float* xy, std::size_t count) {
  if (has_current_) widen(cx_, cy_);
  for (std::size_t i = 0; i + 1 < count; i += 2) widen(xy[i], xy[i + 1]);
  curved_ = true;
}

std::optional<PathState::Outline> PathState::outline(const Matrix& m) const {
  if (!has_box_) return std::nullopt;
  // All four corners are mapped because under rotation or skew any of them can become an extreme.
  const float xs[4] = {m.x(bx0_, by0_), m.x(bx1_, by0_), m.x(bx0_, by1_), m.x(bx1_, by1_)};
  const float ys[4] = {m.y(bx0_, by0_), m.y(bx1_, by0_), m.y(bx0_, by1_), m.y(bx1_, by1_)};
  // The straight-side test is made in path units: a curved path with a 100 by 20 box needs four
  // counted lines, the longest at least 8. Sides added by close() are not counted.
  const Outline o{*std::min_element(xs, xs + 4),
                  *std::min_element(ys, ys + 4),
                  *std::max_element(xs, xs + 4),
                  *std::max_element(ys, ys + 4),
                  curved_,
                  closed_path_,
                  curved_ && lines_ >= 4 && longest_line_ >= 0.4f * std::min(bx1_ - bx0_, by1_ - by0_)};
  if (!std::isfinite(o.x0) || !std::isfinite(o.y0) || !std::isfinite(o.x1) || !std::isfinite(o.y1))
    return std::nullopt;
  return o;
}

void PathState::move_to(float x, float y) {
  widen(x, y);
  sx_ = cx_ = x;
  sy_ = cy_ = y;
  has_current_ = has_start_ = true;
}

void PathState::line_to(float x, float y) {
  if (!has_current_) return;
  widen(x, y);
  const float len = std::hypot(x - cx_, y - cy_);
  if (len > 0.01f) {
    ++lines_;
    longest_line_ = std::max(longest_line_, len);
  }
  pending_.push_back({cx_, cy_, x, y});
  cx_ = x;
  cy_ = y;
}

void PathState::close() {
  closed_path_ = closed_path_ || has_box_;
  if (has_current_ && has_start_) {
    // The closing side is added only when the pen is not back at the start, so a box drawn with
    // three lines and a close, or with four lines and a close, has four segments either way.
    if (differs(cx_, cy_, sx_, sy_)) pending_.push_back({cx_, cy_, sx_, sy_});
    cx_ = sx_;
    cy_ = sy_;
  }
  if (!pending_.empty()) {
    closed_.push_back(std::move(pending_));
    pending_.clear();
  }
}

void PathState::rect(float x, float y, float w, float h, const Matrix& m) {
  // Width and height keep the sign of the matrix: with d = -1 a height of 20 becomes -20, measured
  // from the corner given.
  const PageRect r{m.x(x, y), m.y(x, y), w * m.a, h * m.d, page_};
  widen(x, y);
  widen(x + w, y + h);
  closed_path_ = true;
  pending_rects_.push_back(r);
  // Recorded as soon as it is constructed, painted or not; end_path() does not take it back, and
  // rectangles() prefers this list.
  all_re_.push_back(r);
}

void PathState::stroke(bool close_first, float line_width, const Matrix& m) {
  if (close_first && has_current_ && has_start_ && differs(cx_, cy_, sx_, sy_)) {
    pending_.push_back({cx_, cy_, sx_, sy_});
  }
  const float w = std::fabs(line_width);
  for (const Seg& s : pending_) {
    const Segment seg{m.x(s.x0, s.y0), m.y(s.x0, s.y0), m.x(s.x1, s.y1), m.y(s.x1, s.y1), page_};
    segments_.push_back(seg);
    const float dx = s.x1 - s.x0;
    const float dy = s.y1 - s.y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    float width = w;
    // The pen width is scaled along the line's unit normal, since an uneven matrix thickens lines
    // by direction. With a = 2, d = 3 and width 1, a horizontal line comes out 3 wide and a
    // vertical one 2. A line of no length has no normal and keeps the plain width.
    if (len > std::numeric_limits<float>::epsilon()) {
      const float nx = -dy / len;
      const float ny = dx / len;
      const float mx = m.a * nx + m.c * ny;
      const float my = m.b * nx + m.d * ny;
      width = w * std::sqrt(mx * mx + my * my);
    }
    stroked_.push_back({seg.x0, seg.y0, seg.x1, seg.y1, width, page_});
  }
  pending_.clear();
  stroked_re_.insert(stroked_re_.end(), pending_rects_.begin(), pending_rects_.end());
  // Stroked rectangles count as painted too, so filled_rectangles() returns them as well.
  painted_re_.insert(painted_re_.end(), pending_rects_.begin(), pending_rects_.end());
  pending_rects_.clear();
  closed_.clear();
  reset();
}

bool PathState::rectangle_test(const std::vector<Seg>& s, const Matrix& m, PageRect& out) const {
  float xs[8];
  float ys[8];
  for (std::size_t i = 0; i < 4; ++i) {
    xs[2 * i] = s[i].x0;
    xs[2 * i + 1] = s[i].x1;
    ys[2 * i] = s[i].y0;
    ys[2 * i + 1] = s[i].y1;
  }
  const auto bounds = [](const float* v, float& lo, float& hi) {
    lo = std::numeric_limits<float>::infinity();
    hi = -lo;
    for (int i = 0; i < 8; ++i) {
      if (std::isnan(v[i])) continue;
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  };
  float x0, x1, y0, y1;
  bounds(xs, x0, x1);
  bounds(ys, y0, y1);
  for (int i = 0; i < 8; ++i) {
    // Written as a negated "less than" so that a NaN coordinate, which bounds skips, fails here.
    if (!(std::fabs(xs[i] - x0) < 0.5f || std::fabs(xs[i] - x1) < 0.5f)) return false;
    if (!(std::fabs(ys[i] - y0) < 0.5f || std::fabs(ys[i] - y1) < 0.5f)) return false;
  }
  // Sides over 1 unit keep the two 0.5 tolerance bands apart, so no point matches both edges. A
  // 200 by 0.8 bar is refused.
  if (!(x1 - x0 > 1.0f) || !(y1 - y0 > 1.0f)) return false;
  out = PageRect{m.x(x0, y0), m.y(x0, y0), (x1 - x0) * m.a, (y1 - y0) * m.d, page_};
  return true;
}

void PathState::fill(const Matrix& m) {
  if (!pending_.empty()) {
    closed_.push_back(std::move(pending_));
    pending_.clear();
  }
  for (auto& sub : closed_) {
    // Filling closes a subpath implicitly, so three sides stand for four unless they already meet,
    // which makes a triangle.
    if (sub.size() == 3) {
      if (!differs(sub[2].x1, sub[2].y1, sub[0].x0, sub[0].y0)) continue;
      sub.push_back({sub[2].x1, sub[2].y1, sub[0].x0, sub[0].y0});
    }
    if (sub.size() != 4) continue;
    PageRect r;
    if (rectangle_test(sub, m, r)) filled_poly_.push_back(r);
  }
  painted_re_.insert(painted_re_.end(), pending_rects_.begin(), pending_rects_.end());
  pending_rects_.clear();
  pending_.clear();
  closed_.clear();
  reset();
}

void PathState::clip(const Matrix& m) {
  // Works on a copy, as the same path may still be painted afterwards. The open subpath is
  // preferred, then the one closed last.
  std::vector<Seg> copy;
  if (!pending_.empty()) {
    copy = pending_;
  } else if (!closed_.empty()) {
    copy = closed_.back();
  }
  if (copy.size() == 3 && has_start_) {
    if (!differs(copy[2].x1, copy[2].y1, sx_, sy_)) return;
    copy.push_back({copy[2].x1, copy[2].y1, sx_, sy_});
  }
  if (copy.size() != 4) return;
  PageRect r;
  if (rectangle_test(copy, m, r)) clip_.push_back(r);
}

// Drops the path unpainted; what rect() and clip() have already recorded for the page stays.
void PathState::end_path() {
  pending_rects_.clear();
  pending_.clear();
  closed_.clear();
  reset();
}

std::vector<PageRect> PathState::filled_rectangles() const {
  std::vector<PageRect> out = painted_re_;
  out.insert(out.end(), filled_poly_.begin(), filled_poly_.end());
  return out;
}

std::vector<PageRect> PathState::rectangles() const {
  if (!all_re_.empty()) return all_re_;
  std::vector<PageRect> clips = clip_;
  if (clips.size() >= 2) {
    // Integer keys in half units give the sort a consistent order and bring near-equal boxes
    // together.
    const auto t = [](float v) { return ostrel::base::saturating_cast<std::int32_t>(2.0f * v); };
    std::stable_sort(clips.begin(), clips.end(), [&](const PageRect& p, const PageRect& q) {
      return std::tuple(p.page, t(p.x), t(p.y), t(p.width), t(p.height)) <
             std::tuple(q.page, t(q.x), t(q.y), t(q.width), t(q.height));
    });
    std::vector<PageRect> kept;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const PageRect& r = clips[i];
      if (i > 0) {
        // Compares with the previous box in sorted order, not the last one kept, so a chain
        // collapses: x of 10.0, 10.4 and 10.8, all else equal, leaves only the first.
        const PageRect& p = clips[i - 1];
        if (p.page == r.page && std::fabs(p.x - r.x) < 0.5f && std::fabs(p.y - r.y) < 0.5f &&
            std::fabs(p.width - r.width) < 0.5f && std::fabs(p.height - r.height) < 0.5f) {
          continue;
        }
      }
      kept.push_back(r);
    }
    clips = std::move(kept);
  }
  // Counts are taken after duplicates are removed. With 4 clips, 12 fills win and 11 lose to the
  // clips; with 3 clips or fewer, any fill wins.
  const std::size_t c = clips.size();
  const std::size_t f = filled_poly_.size();
  if (f == 0) return clips;
  if (f >= 3 * c) return filled_poly_;
  if (c > 3) return clips;
  return filled_poly_;
}

namespace {
// Bounds of the record: pages of many fills keep what fits.
constexpr std::size_t kMaxFillPoints = 1'000'000;
constexpr std::size_t kMaxFillRegions = 65'536;
constexpr int kCurveSteps = 8;
}  // namespace

void FillRegions::move_to(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    // Later lines are ignored until a finite move_to() begins a new subpath.
    open_ = false;
    return;
  }
  // A point alone (a stray `m`) covers nothing: the next one replaces it.
  if (open_ && !starts_.empty() && starts_.back() + 1 == points_.size()) {
    points_.back() = {x, y};
  } else if (points_.size() < kMaxFillPoints) {
    starts_.push_back(points_.size());
    points_.push_back({x, y});
  } else {
    path_dropped_ = true;
  }
  open_ = true;
  cx_ = x;
  cy_ = y;
}

void FillRegions::line_to(float x, float y) {
  if (!open_) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (points_.size() < kMaxFillPoints) {
    points_.push_back({x, y});
  } else {
    // A lost point matters only if the path is painted: fill() turns this flag into the lasting
    // dropped_, while discard() clears it.
    path_dropped_ = true;
  }
  cx_ = x;
  cy_ = y;
}

void FillRegions::curve_to(float x1, float y1, float x2, float y2, float x3, float y3) {
  if (!open_) return;
  // Copied first because each line_to() below moves the current point. At t = 0.5 the weights are
  // 0.125, 0.375, 0.375 and 0.125; the last step has u = 0 and lands on the end point.
  const float x0 = cx_, y0 = cy_;
  for (int i = 1; i <= kCurveSteps; ++i) {
    const float t = static_cast<float>(i) / kCurveSteps, u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    line_to(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
  }
}

void FillRegions::close() {
  // The fill closes every subpath itself; the next point begins a new one
  // from the start of this one.
  if (!open_ || starts_.empty()) return;
  const Point start = points_[starts_.back()];
  open_ = false;
  move_to(start.x, start.y);
}

void FillRegions::rect(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  move_to(x0, y0);
  line_to(x1, y1);
  line_to(x2, y2);
  line_to(x3, y3);
  close();
}

std::optional<FillRegions::Box> FillRegions::path_box() const {
  if (points_.size() <= path_begin_) return std::nullopt;
  Box b{points_[path_begin_].x, points_[path_begin_].y, points_[path_begin_].x, points_[path_begin_].y};
  for (std::size_t i = path_begin_; i < points_.size(); ++i) {
    b.x0 = std::min(b.x0, points_[i].x);
    b.x1 = std::max(b.x1, points_[i].x);
    b.y0 = std::min(b.y0, points_[i].y);
    b.y1 = std::max(b.y1, points_[i].y);
  }
  return b;
}

void FillRegions::fill(bool even_odd, bool coloured, const std::optional<Box>& clip) {
  const std::optional<Box> box = path_box();
  // A paint the record cannot hold, in whole or in part, leaves what lies
  // under later text unknown.
  if (path_dropped_ || (box && regions_.size() >= kMaxFillRegions)) dropped_ = true;
  if (box && regions_.size() < kMaxFillRegions) {
    Region r{path_begin_, points_.size(), path_first_start_, starts_.size(), box->x0,
             box->y0,     box->x1,        box->y1,           even_odd,       coloured};
    // The box bounds every lookup, so the clip cuts the shape through it.
    if (clip) {
      r.x0 = std::max(r.x0, clip->x0);
      r.y0 = std::max(r.y0, clip->y0);
      r.x1 = std::min(r.x1, clip->x1);
      r.y1 = std::min(r.y1, clip->y1);
    }
    if (r.x0 < r.x1 && r.y0 < r.y1) {
      regions_.push_back(r);
      // Moving both marks past the new points commits them, as discard() below cuts back to these
      // marks. With 100 points held and 4 added, a recorded path leaves 104, and one clipped to
      // nothing leaves 100.
      path_begin_ = points_.size();
      path_first_start_ = starts_.size();
    }
  }
  discard();
}

void FillRegions::discard() {
  points_.resize(path_begin_);
  starts_.resize(path_first_start_);
  open_ = false;
  path_dropped_ = false;
}

bool FillRegions::contains(const Region& r, float x, float y) const {
  int winding = 0, crossings = 0;
  for (std::size_t s = r.first_start; s < r.last_start; ++s) {
    const std::size_t b = starts_[s];
    // The last subpath ends at r.end, since the next entry in starts_ would belong to a later
    // path.
    const std::size_t e = s + 1 < r.last_start ? starts_[s + 1] : r.end;
    if (e - b < 3) continue;
    for (std::size_t i = b; i < e; ++i) {
      const Point& p = points_[i];
      const Point& q = points_[i + 1 < e ? i + 1 : b];  // each subpath is closed for filling
      // Counting only one end of the edge as touching height y makes a shared vertex count once
      // and skips horizontal edges.
      if ((p.y <= y) == (q.y <= y)) continue;
      const float cross = (q.x - p.x) * (y - p.y) - (x - p.x) * (q.y - p.y);
      // True when the edge passes to the right of the point. In a square from (0,0) to (4,4),
      // tested at (2,2), the edge rising at x = 4 gives 8 and counts; the one falling at x = 0
      // also gives 8 and does not.
      if (q.y > p.y ? cross > 0 : cross < 0) {
        ++crossings;
        winding += q.y > p.y ? 1 : -1;
      }
    }
  }
  // Two nested squares drawn the same way give winding 2 and two crossings at the centre: covered
  // by the winding rule, a hole by even-odd.
  return r.even_odd ? (crossings & 1) != 0 : winding != 0;
}

// None means either that no fill covers the point or that the budget, shared by all lookups, ran
// out; complete() tells them apart.
std::optional<bool> FillRegions::coloured_at(float x, float y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  for (std::size_t i = regions_.size(); i-- > 0;) {
    const Region& r = regions_[i];
    if (++tests_ > kMaxFillTests) return std::nullopt;
    if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) continue;
    // Charges the shape's point count up front, so large outlines use the budget in proportion to
    // their work.
    tests_ += r.end - r.begin;
    if (contains(r, x, y)) return r.coloured;
  }
  return std::nullopt;
}

}  // namespace pagesift::extractor
