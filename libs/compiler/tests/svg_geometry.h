/*
 * Turns the text of a drawn SVG back into geometry that tests can measure. Start tags are cut out
 * as strings and their attributes read with regular expressions; path data becomes lists of
 * points. Each piece between two points is then checked against a box with the layout library's
 * own test. The functions work on text alone and keep no state, and they expect the plain markup
 * that the writers produce rather than any XML.
 */
#pragma once
// Geometry read back from a compiled SVG: path data as sampled polylines,
// boxes, and whether a drawn line enters a box.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "layout/clearance.h"

namespace orvane::testing {

struct Pt {
  double x = 0, y = 0;
};
// Sides are in SVG coordinates, so top is the smaller y.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  // A box narrower than 2 * m ends up with crossed sides and then contains no point.
  Box shrunk(double m) const { return {left + m, top + m, right - m, bottom - m}; }
  // Strict comparisons: a point on the border is outside.
  bool contains(Pt p) const { return p.x > left && p.x < right && p.y > top && p.y < bottom; }
  // Boxes that only touch do not meet: with one ending at 10 and the next starting at 10, the test
  // 10 < 10 fails.
  bool meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// The subpaths of path data, curves sampled in 16 steps each. Arcs are
// taken as straight lines to their end.
inline std::vector<std::vector<Pt>> path_polylines(std::string_view d) {
  std::vector<std::vector<Pt>> out;
  std::size_t i = 0;
  char cmd = 0;
  Pt pen, start;
  auto skip = [&] {
    while (i < d.size() && (d[i] == ' ' || d[i] == ',' || d[i] == '\n')) ++i;
  };
  // strtod needs a terminated string, which a string_view does not promise, so up to 40 characters
  // are copied first. Where no number stands, the result is 0 and the position stays put.
  auto number = [&]() {
    skip();
    const std::string rest(d.substr(i, 40));
    char* end = nullptr;
    const double v = std::strtod(rest.c_str(), &end);
    i += static_cast<std::size_t>(end - rest.c_str());
    return v;
  };
  auto more = [&] {
    skip();
    return i < d.size() &&
           (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '-' || d[i] == '.' || d[i] == '+');
  };
  // Drawing before any M starts a subpath at the origin, where the pen begins.
  auto to = [&](Pt p) {
    if (out.empty()) out.push_back({pen});
    out.back().push_back(p);
    pen = p;
  };
  while (true) {
    skip();
    if (i >= d.size()) break;
    if (std::isalpha(static_cast<unsigned char>(d[i]))) cmd = d[i++];
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    // The offset is fixed once per command, so all control points of a relative curve count from
    // the point where the curve starts.
    const double ox = rel ? pen.x : 0, oy = rel ? pen.y : 0;
    switch (std::toupper(static_cast<unsigned char>(cmd))) {
      case 'M': {
        // Declarators are evaluated left to right, so x is read before y. As two arguments of a
        // call, their order would not be guaranteed.
        const double x = number(), y = number();
        pen = start = {x + ox, y + oy};
        out.push_back({pen});
        // Further pairs after a move are lines. "M0,0 10,0 10,5" gives one subpath of three
        // points, the last two added by the loop at the bottom.
        cmd = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        const double x = number(), y = number();
        to({x + ox, y + oy});
        break;
      }
      case 'H':
        to({number() + ox, pen.y});
        break;
      case 'V':
        to({pen.x, number() + oy});
        break;
      case 'C': {
        // A copy is needed because to() moves the pen with each sample, while the formula needs
        // the curve's true start.
        const Pt a = pen;
        const double x1 = number() + ox, y1 = number() + oy, x2 = number() + ox, y2 = number() + oy;
        const double x = number() + ox, y = number() + oy;
        // Starts at 1 because the start point is already in the list; k = 16 gives t = 1, which
        // lands exactly on the end point.
        for (int k = 1; k <= 16; ++k) {
          const double t = k / 16.0, u = 1 - t;
          to({u * u * u * a.x + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x,
              u * u * u * a.y + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y});
        }
        break;
      }
      case 'Q': {
        const Pt a = pen;
        const double x1 = number() + ox, y1 = number() + oy, x = number() + ox, y = number() + oy;
        // For a curve from (0,0) over (8,16) to (16,0), k = 8 gives t = 0.5 and the point (8,8).
        for (int k = 1; k <= 16; ++k) {
          const double t = k / 16.0, u = 1 - t;
          to({u * u * a.x + 2 * u * t * x1 + t * t * x, u * u * a.y + 2 * u * t * y1 + t * t * y});
        }
        break;
      }
      case 'A': {
        // Skips the two radii, the rotation and the two flags. Each is read as an ordinary number,
        // so the flags need a separator between them.
        for (int k = 0; k < 5; ++k) number();
        const double x = number() + ox, y = number() + oy;
        to({x, y});
        break;
      }
      case 'Z':
        // This also puts the pen back at the start, from where a relative command after Z counts.
        to(start);
        break;
      // Any other command ends the reading, and the points gathered so far are returned.
      default:
        return out;
    }
    while (more() && std::toupper(static_cast<unsigned char>(cmd)) != 'Z') {
      // Repeated coordinates continue the command.
      const double ox2 = rel ? pen.x : 0, oy2 = rel ? pen.y : 0;
      switch (std::toupper(static_cast<unsigned char>(cmd))) {
        case 'L': {
          const double x = number(), y = number();
          to({x + ox2, y + oy2});
          break;
        }
        default:
          i = d.size();
      }
    }
  }
  return out;
}

// Does the straight segment a-b pass through the open box? The layout's
// own test, so drawings are judged as the router judges them.
inline bool segment_enters(Pt a, Pt b, const Box& box) {
  const double from[3] = {a.x, a.y, 0}, to[3] = {b.x, b.y, 0};
  return layout::piece_enters(from, to, {box.left, box.top, box.right, box.bottom},
                              layout::PieceShape::Straight);
}

// Subpaths are tested one by one, so the jump of a move command never counts as a drawn line. A
// subpath of a single point has no piece to test.
inline bool path_enters(std::string_view d, const Box& box) {
  for (const auto& line : path_polylines(d))
    for (std::size_t k = 0; k + 1 < line.size(); ++k)
      if (segment_enters(line[k], line[k + 1], box)) return true;
  return false;
}

inline double attr_number(const std::string& element, const std::string& name, double fallback = NAN) {
  // The blank before the name keeps "x" from matching inside "rx". The name goes into the pattern
  // as it is, so it must hold no regex characters. A value with a unit, such as "100%", does not
  // match and gives the fallback.
  const std::regex re("\\s" + name + "=\"(-?[0-9.e+-]+)\"");
  std::smatch m;
  return std::regex_search(element, m, re) ? std::stod(m[1]) : fallback;
}

// A missing attribute and an empty one both give an empty string.
inline std::string attr_text(const std::string& element, const std::string& name) {
  const std::regex re("\\s" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(element, m, re) ? std::string(m[1]) : std::string();
}

// Every start tag of the element name (with its attributes), in order.
inline std::vector<std::string> tags(const std::string& svg, const std::string& name) {
  std::vector<std::string> out;
  // The blank after the name keeps "rect" from matching "<rectangle"; it also means that a tag
  // without attributes is not listed.
  const std::string open = "<" + name + " ";
  for (std::size_t p = svg.find(open); p != std::string::npos; p = svg.find(open, p + 1)) {
    // The tag ends at the first ">", so attribute values must have theirs escaped.
    const std::size_t e = svg.find('>', p);
    if (e == std::string::npos) break;
    out.push_back(svg.substr(p, e - p + 1));
  }
  return out;
}

// dx and dy carry the offset of an enclosing group, which the rect's own attributes do not
// include.
inline Box rect_box(const std::string& rect, double dx = 0, double dy = 0) {
  const double x = attr_number(rect, "x", 0) + dx, y = attr_number(rect, "y", 0) + dy;
  return {x, y, x + attr_number(rect, "width", 0), y + attr_number(rect, "height", 0)};
}

}  // namespace orvane::testing
