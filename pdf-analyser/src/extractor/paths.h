#pragma once
// Straight lines and rectangles of a page's paths: evidence for tables and
// underlines. Curves are not modelled, except in the box of the path under
// construction.
#include <cstdint>
#include <optional>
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

  // The page-space box of the path under construction (control points
  // included), whether it holds a curve and whether a subpath was closed.
  struct Outline {
    float x0, y0, x1, y1;
    bool curved, closed;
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
  std::vector<Seg> pending_;
  std::vector<std::vector<Seg>> closed_;
  std::vector<PageRect> pending_rects_;
  std::vector<Segment> segments_;
  std::vector<StrokedSegment> stroked_;
  std::vector<PageRect> all_re_, painted_re_, filled_poly_, clip_;
};

}  // namespace pagesift::extractor
