#pragma once
// Straight lines and rectangles of a page's paths: evidence for tables and
// underlines. Curves are not modelled, except in the box of the path under
// construction.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "extractor/geometry.h"

namespace pagesift::extractor {

class PathState {
 public:
  explicit PathState(std::uint32_t page) : page_(page) {}

  void move_to(float x, float y);
  void line_to(float x, float y);
  // A curve's end and control points, which only widen the path's box.
  void curve_points(const float* xy, std::size_t count);
  void close();
  void rect(float x, float y, float w, float h, const Matrix& ctm);
  void stroke(bool close_first, float line_width, const Matrix& ctm);
  void fill(const Matrix& ctm);
  void clip(const Matrix& ctm);
  void end_path();

  // The page's rectangle list by the selection rule.
  std::vector<PageRect> rectangles() const;
  std::vector<PageRect> filled_rectangles() const;
  const std::vector<Segment>& segments() const { return segments_; }
  const std::vector<StrokedSegment>& stroked() const { return stroked_; }
  // Rectangles drawn by a stroke (cell borders), in the path's own corners.
  const std::vector<PageRect>& stroked_rectangles() const { return stroked_re_; }

  // The page-space box of the path under construction (control points
  // included), whether it holds a curve and whether a subpath was closed.
  // A curved path with straight sides is a rounded box, not a disc.
  struct Outline {
    float x0, y0, x1, y1;
    bool curved, closed;
    bool sided = false;
  };
  std::optional<Outline> outline(const Matrix& ctm) const;

 private:
  struct Seg {
    float x0, y0, x1, y1;
  };
  void reset();
  void widen(float x, float y);
  bool rectangle_test(const std::vector<Seg>& s, const Matrix& m, PageRect& out) const;

  std::uint32_t page_;
  float cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0;
  bool has_current_ = false, has_start_ = false;
  float bx0_ = 0, by0_ = 0, bx1_ = 0, by1_ = 0;
  bool has_box_ = false, curved_ = false, closed_path_ = false;
  int lines_ = 0;  // straight segments of the path, and the longest
  float longest_line_ = 0;
  std::vector<Seg> pending_;
  std::vector<std::vector<Seg>> closed_;
  std::vector<PageRect> pending_rects_;
  std::vector<Segment> segments_;
  std::vector<StrokedSegment> stroked_;
  std::vector<PageRect> all_re_, painted_re_, stroked_re_, filled_poly_, clip_;
};

// The areas a page's paints cover (fills, images, shadings), in the order
// they were painted, with whether each was painted in a colour: what lies
// under a point of text is the last paint that covers it, by its own fill
// rule and within the clip it was painted in. Points are taken in device
// space; curves are followed as short lines.
class FillRegions {
 public:
  struct Box {
    float x0, y0, x1, y1;
  };
  void move_to(float x, float y);
  void line_to(float x, float y);
  // A cubic from the current point through two control points to an end.
  void curve_to(float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  std::pair<float, float> current() const { return {cx_, cy_}; }
  void rect(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
  // Paints the path under construction (fill or fill-and-stroke) and starts
  // a new one; only the part inside `clip` counts.
  void fill(bool even_odd, bool coloured, const std::optional<Box>& clip = std::nullopt);
  // The box of the path under construction, none when it has no points.
  std::optional<Box> path_box() const;
  // Drops the path under construction (a stroke, a clip's `n`).
  void discard();

  // Whether the last fill that covers (x, y) was painted in a colour; none
  // when no fill covers it.
  std::optional<bool> coloured_at(float x, float y) const;
  // False once a paint went unrecorded (the record is full) or the lookups
  // ran past their budget: what lies under a point is then unknown.
  bool complete() const { return !dropped_ && tests_ <= kMaxFillTests; }
  static constexpr std::uint64_t kMaxFillTests = 50'000'000;

 private:
  struct Point {
    float x, y;
  };
  struct Region {
    std::size_t begin, end;  // into points_; subpaths split at `starts_`
    std::size_t first_start, last_start;
    float x0, y0, x1, y1;
    bool even_odd, coloured;
  };
  bool contains(const Region& r, float x, float y) const;

  std::vector<Point> points_;        // every recorded path's points, subpath after subpath
  std::vector<std::size_t> starts_;  // where each subpath begins in points_
  std::vector<Region> regions_;
  std::size_t path_begin_ = 0, path_first_start_ = 0;
  bool open_ = false;          // a subpath has begun
  bool dropped_ = false;       // a paint or a point of one went unrecorded
  bool path_dropped_ = false;  // a point of the path under construction went unrecorded
  float cx_ = 0, cy_ = 0;
  mutable std::uint64_t tests_ = 0;  // work of the lookups so far
};

}  // namespace pagesift::extractor
