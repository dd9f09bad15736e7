/*
 * Draws node outlines as SVG strings, picks the outline size for a label, and moves edge ends from
 * a node's layout box onto its outline. Names are first reduced to one canonical form by
 * default_shape_name or node_kind_for_shape; write_node_shape, shape_size_for_label and
 * shape_boundary_point then compare against that form and do not look up aliases. These three
 * repeat the same proportions, so a change to a shape's geometry usually has to be made in each of
 * them. Outlines are centred on the origin with y pointing down; only write_title_text works from
 * a top-left corner.
 */
#include "svg/shapes.h"

#include <array>
#include <cmath>
#include <numbers>

#include "svg/output.h"
#include "text/label.h"

namespace orvane::svg {
namespace {

// Starts with a space, as every attribute string here must, because it is appended directly after
// a closing quote.
constexpr std::string_view kRadius = " rx=\"var(--orvane-radius,0)\"";

// Appends pieces: text verbatim, numbers through write_number.
struct Out {
  std::string s;
  // Returns the object itself so that pieces can be chained. A chain on a temporary may be passed
  // on as a string_view through .s, because the temporary lives until the full expression ends; a
  // view kept longer would dangle.
  Out& t(std::string_view text) {
    s += text;
    return *this;
  }
  Out& n(double v) {
    write_number(s, v);
    return *this;
  }
  Out& xy(double x, double y) { return n(x).t(",").n(y); }
};

// Names accepted unchanged, with no aliases. Among them only collapsedGroup has its own branch in
// write_node_shape; the others would end at its plain rectangle. Keep the array size equal to the
// list: spare slots would be empty views, and an empty name would then match them.
constexpr std::array<std::string_view, 27> kNodeKinds = {"state",
                                                         "choice",
                                                         "note",
                                                         "composite",
                                                         "rectWithTitle",
                                                         "labelRect",
                                                         "block_arrow",
                                                         "collapsedGroup",
                                                         "iconSquare",
                                                         "iconCircle",
                                                         "icon",
                                                         "iconRounded",
                                                         "imageSquare",
                                                         "anchor",
                                                         "kanbanItem",
                                                         "mindmapCircle",
                                                         "defaultMindmapNode",
                                                         "classBox",
                                                         "erBox",
                                                         "requirementBox",
                                                         "usecaseActor",
                                                         "usecaseActorHollow",
                                                         "usecaseActorAwesome",
                                                         "usecaseActorIcon",
                                                         "usecaseBusiness",
                                                         "usecaseEllipse",
                                                         "usecaseJsonTable"};

struct AliasGroup {
  std::string_view canonical;
  // Unused slots are empty views, which the lookup has to skip so that an empty name does not
  // match the first group with a free slot.
  std::array<std::string_view, 4> others;
};

// The first name in each group is the one that the drawing and sizing code tests for, so
// "database" is drawn as "cyl". A name should stand in one group only, since the search stops at
// the first match. "ellipse" is not listed and is handled in default_shape_name.
constexpr std::array<AliasGroup, 53> kAliases = {{
    {"rect", {"proc", "process", "rectangle", "squareRect"}},
    {"rounded", {"event", "roundedRect"}},
    {"stadium", {"terminal", "pill"}},
    {"fr-rect", {"subprocess", "subproc", "framed-rectangle", "subroutine"}},
    {"cyl", {"db", "database", "cylinder"}},
    {"datastore", {"data-store"}},
    {"folder", {"directory"}},
    {"bucket", {}},
    {"console", {}},
    {"browser", {}},
    {"person", {}},
    {"circle", {"circ"}},
    {"bang", {}},
    {"cloud", {}},
    {"diam", {"decision", "diamond", "question"}},
    {"hex", {"hexagon", "prepare"}},
    {"lean-r", {"lean-right", "in-out", "lean_right"}},
    {"lean-l", {"lean-left", "out-in", "lean_left"}},
    {"trap-b", {"priority", "trapezoid-bottom", "trapezoid"}},
    {"trap-t", {"manual", "trapezoid-top", "inv-trapezoid", "inv_trapezoid"}},
    {"dbl-circ", {"double-circle", "doublecircle"}},
    {"text", {}},
    {"notch-rect", {"card", "notched-rectangle"}},
    {"lin-rect", {"lined-rectangle", "lined-process", "lin-proc", "shaded-process"}},
    {"sm-circ", {"start", "small-circle", "stateStart"}},
    {"fr-circ", {"stop", "framed-circle", "stateEnd"}},
    {"fork", {"join", "forkJoin"}},
    {"hourglass", {"collate"}},
    {"brace", {"comment", "brace-l"}},
    {"brace-r", {}},
    {"braces", {}},
    {"bolt", {"com-link", "lightning-bolt"}},
    {"doc", {"document"}},
    {"delay", {"half-rounded-rectangle"}},
    {"h-cyl", {"das", "horizontal-cylinder"}},
    {"lin-cyl", {"disk", "lined-cylinder"}},
    {"curv-trap", {"curved-trapezoid", "display"}},
    {"div-rect", {"div-proc", "divided-rectangle", "divided-process"}},
    {"tri", {"extract", "triangle"}},
    {"win-pane", {"internal-storage", "window-pane"}},
    {"f-circ", {"junction", "filled-circle"}},
    {"notch-pent", {"loop-limit", "notched-pentagon"}},
    {"flip-tri", {"manual-file", "flipped-triangle"}},
    {"sl-rect", {"manual-input", "sloped-rectangle"}},
    {"docs", {"documents", "st-doc", "stacked-document"}},
    {"st-rect", {"procs", "processes", "stacked-rectangle"}},
    {"bow-rect", {"stored-data", "bow-tie-rectangle"}},
    {"cross-circ", {"summary", "crossed-circle"}},
    {"tag-doc", {"tagged-document"}},
    {"tag-rect", {"tagged-rectangle", "tag-proc", "tagged-process"}},
    {"flag", {"paper-tape"}},
    {"odd", {"rect_left_inv_arrow"}},
    {"lin-doc", {"lined-document"}},
}};

// Vertical radius of a cylinder's lid, a fourteenth of the width kept between 6 and 12: a width of
// 56 gives 6, 140 gives 10 and 200 gives 12. Drawing, sizing and edge anchoring all call it, so
// they agree on the curve.
double cyl_ry(double w) { return std::min(std::max(w / 14, 6.0), 12.0); }

// max(a, bound) where a NaN operand yields the bound.
double at_least(double a, double bound) { return std::isnan(a) ? bound : std::max(a, bound); }

std::string polygon(std::initializer_list<double> pts, std::string_view attrs) {
  return write_polygon(std::vector<double>(pts), attrs);
}

// Writes the filled body first and the detail line over it. The second path needs fill="none",
// because SVG fills even an open path with black by default; for the same reason the attributes in
// l must not contain a fill of their own.
std::string two_paths(std::string_view body, std::string_view stroke, std::string_view f,
                      std::string_view l) {
  Out o;
  o.t("<path d=\"").t(body).t("\"").t(f).t("/><path d=\"").t(stroke).t("\" fill=\"none\"").t(l).t("/>");
  return o.s;
}

std::string circle_plus(std::string_view f, double r) { return write_circle_element(f, r); }

}  // namespace

// Centres the rectangle on the origin. The extra text goes before attrs and usually carries the
// corner radius; neither may repeat an attribute that the other one sets.
std::string write_rect_element(std::string_view attrs, std::string_view extra, double w, double h) {
  Out o;
  o.t("<rect x=\"").n(-w / 2).t("\" y=\"").n(-h / 2).t("\" width=\"").n(w).t("\" height=\"").n(h).t("\"");
  o.t(extra).t(attrs).t("/>");
  return o.s;
}

std::string write_rect_with_path(std::string_view fill_attrs, std::string_view path,
                                 std::string_view line_attrs, double w, double h) {
  std::string s = write_rect_element(fill_attrs, kRadius, w, h);
  s += "<path d=\"";
  s += path;
  s += "\" fill=\"none\"";
  s += line_attrs;
  s += "/>";
  return s;
}

std::string write_path_element(std::string_view path, std::string_view attrs) {
  std::string s = "<path d=\"";
  s += path;
  s += "\"";
  s += attrs;
  s += "/>";
  return s;
}

std::string write_polygon(const std::vector<double>& points, std::string_view attrs) {
  Out o;
  o.t("<polygon points=\"");
  // Takes the numbers in pairs and ignores an odd one at the end. Writing the test as i + 1 < size
  // keeps it correct for an empty list, where size - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    if (i > 0) o.t(" ");
    o.xy(points[i], points[i + 1]);
  }
  o.t("\"").t(attrs).t("/>");
  return o.s;
}

std::string write_circle_element(std::string_view attrs, double r) {
  Out o;
  o.t("<circle r=\"").n(r).t("\"").t(attrs).t("/>");
  return o.s;
}

// The bottom edge is a wave around y = H - 10, drawn from right to left. The first quadratic rises
// and "t" mirrors its control point, so the second half dips by the same amount. A curve reaches
// half the height of its control point, so the 12 gives a swing of 6, from H - 16 to H - 4.
std::string write_document_shape(std::string_view attrs, double w, double h) {
  const double W = w / 2, H = h / 2;
  Out o;
  o.t("<path d=\"M").xy(-W, -H).t("H").n(W).t("V").n(H - 10).t("q").n(-0.25 * w).t(",-12 ").n(-W).t(",0t");
  o.n(-W).t(",0Z\"").t(attrs).t("/>");
  return o.s;
}

// Draws one brace from top to bottom. Its ends lie at x, its straight parts at x + 6d and its tip
// at x + 12d on the centre line, so d = 1 points right and d = -1 points left. Below a height of
// 24 the straight parts would run backwards; the sizing code adds 24 to the label height, which
// avoids that.
std::string write_brace_path(std::string_view line_attrs, double x, double h, double d) {
  const double H = h / 2;
  Out o;
  o.t("<path d=\"M").xy(x, -H).t("q").n(6 * d).t(",0 ").n(6 * d).t(",6V-6q0,6 ").n(6 * d).t(",6q");
  o.n(-6 * d).t(",0 ").n(-6 * d).t(",6V").n(H - 6).t("q0,6 ").n(-6 * d).t(",6\" fill=\"none\"").t(line_attrs);
  o.t("/>");
  return o.s;
}

// Draws the lower half of an ellipse centred at (0, y), from left to right. Sweep flag 0 selects
// the lower half because y points down.
std::string ellipse_arc_fragment(double a, double b, double y) {
  Out o;
  o.t("M").xy(-a, y).t("A").xy(a, b).t(" 0 0 0 ").xy(a, y);
  return o.s;
}

// Matches exactly and with case, own kinds before aliases, and gives nullopt for an unknown name.
// The returned view points into the constant tables and not into the argument, so it stays valid
// after the caller's string is gone.
std::optional<std::string_view> node_kind_for_shape(std::string_view name) {
  for (auto k : kNodeKinds)
    if (k == name) return k;
  for (const auto& g : kAliases) {
    if (g.canonical == name) return g.canonical;
    for (auto o : g.others)
      if (!o.empty() && o == name) return g.canonical;
  }
  return std::nullopt;
}

// Always yields a name, with "rect" for unknown ones. "square", "round" and "ellipse" need their
// lines here because the tables do not contain them; "hexagon" and "diamond" would get the same
// result from the alias table.
std::string_view default_shape_name(std::string_view name) {
  if (name == "square") return "rect";
  if (name == "round") return "rounded";
  if (name == "ellipse") return "ellipse";
  if (name == "hexagon") return "hex";
  if (name == "diamond") return "diam";
  return node_kind_for_shape(name).value_or("rect");
}

// Expects a canonical name: an alias such as "database" matches no branch and becomes the plain
// rectangle at the end. F holds the attributes for filled parts and L those for bare lines, which
// are written next to an explicit fill and so must not contain one. W and H are half the width and
// half the height.
std::string write_node_shape(std::string_view name, std::string_view F, std::string_view L, double w,
                             double h) {
  const double W = w / 2, H = h / 2;
  // An unpainted rectangle still counts towards the element's bounding box, so text and brace
  // nodes keep their full extent.
  const std::string_view none = " fill=\"none\" stroke=\"none\"";
  // Rectangles.
  if (name == "rounded")
    return write_rect_element(F, Out().t(" rx=\"").n(std::min(0.5 * h, 12.0)).t("\"").s, w, h);
  // Setting rx alone makes ry follow it, so half the height gives semicircular ends.
  // shape_boundary_point uses the same radius.
  if (name == "stadium") return write_rect_element(F, Out().t(" rx=\"").n(0.5 * h).t("\"").s, w, h);
  if (name == "text") return write_rect_element(none, "", w, h);
  if (name == "fork")
    return write_rect_element(std::string(" fill=\"var(--_l)\"") + std::string(L), " rx=\"2\"", w, h);
  // Rectangles with decoration lines.
  if (name == "fr-rect")
    return write_rect_with_path(F, Out().t("M").xy(8 - W, -H).t("V").n(H).t("M").xy(W - 8, -H).t("V").n(H).s,
                                L, w, h);
  // The strip cut off by the line is 8 wide, and shape_size_for_label adds the same 8 to the
  // width. The framed, divided and window-pane variants follow the same rule for each strip.
  if (name == "lin-rect") return write_rect_with_path(F, Out().t("M").xy(8 - W, -H).t("V").n(H).s, L, w, h);
  if (name == "div-rect") return write_rect_with_path(F, Out().t("M").xy(-W, 8 - H).t("H").n(W).s, L, w, h);
  if (name == "win-pane")
    return write_rect_with_path(F, Out().t("M").xy(8 - W, -H).t("V").n(H).t("M").xy(-W, 8 - H).t("H").n(W).s,
                                L, w, h);
  if (name == "tag-rect")
    return write_rect_with_path(F, Out().t("M").xy(W - 12, H).t("L").xy(W, H - 12).s, L, w, h);
  // A 12-high header strip holding a small chevron and a 4-long dash. The sizing code adds 12 to
  // the height and moves the label down by 6, to the middle of what is left.
  if (name == "console")
    return write_rect_with_path(F,
                                Out()
                                    .t("M")
                                    .xy(-W, 12 - H)
                                    .t("H")
                                    .n(W)
                                    .t("M")
                                    .xy(7 - W, 4 - H)
                                    .t("l3,2.5l-3,2.5M")
                                    .xy(13 - W, 9 - H)
                                    .t("h4")
                                    .s,
                                L, w, h);
  if (name == "browser") {
    std::string s = write_rect_with_path(F, Out().t("M").xy(-W, 12 - H).t("H").n(W).s, L, w, h);
    for (double X : {8 - W, 15 - W, 22 - W})
      s +=
          Out().t("<circle cx=\"").n(X).t("\" cy=\"").n(6 - H).t("\" r=\"1.5\" fill=\"none\"").t(L).t("/>").s;
    return s;
  }
  // Other rectangle compositions.
  if (name == "person") {
    // The body starts 26 below the top and the head reaches from 1 to 27, so they overlap by 1.
    // The head comes second and covers the body's top edge there.
    Out o;
    o.t("<rect x=\"").n(-W).t("\" y=\"").n(26 - H).t("\" width=\"").n(w).t("\" height=\"").n(h - 26);
    o.t("\" rx=\"12\"").t(F).t("/><circle cy=\"").n(14 - H).t("\" r=\"13\"").t(F).t("/>");
    return o.s;
  }
  if (name == "collapsedGroup") {
    // The back rectangle is written first and ends at H, while the front one ends at H - 4, so a
    // 4-high edge shows below it. The front's centre is therefore 2 above the origin, which is the
    // label offset of -2 in the sizing code.
    Out o;
    o.t("<rect x=\"").n(6 - W).t("\" y=\"").n(8 - H).t("\" width=\"").n(w - 12).t("\" height=\"").n(h - 8);
    o.t("\"").t(kRadius).t(F).t("/>");
    o.t("<rect x=\"").n(-W).t("\" y=\"").n(-H).t("\" width=\"").n(w).t("\" height=\"").n(h - 4);
    o.t("\"").t(kRadius).t(F).t("/>");
    return o.s;
  }
  if (name == "st-rect") {
    Out o;
    // Written from back to front, top right to bottom left. Each sheet is 8 smaller than the box,
    // so the shifted sheets together fill it exactly.
    for (auto [dx, dy] : {std::pair{8.0, 0.0}, {4.0, 4.0}, {0.0, 8.0}}) {
      o.t("<rect x=\"").n(dx - W).t("\" y=\"").n(dy - H).t("\" width=\"").n(w - 8).t("\" height=\"").n(h - 8);
      o.t("\"").t(kRadius).t(F).t("/>");
    }
    return o.s;
  }
  if (name == "datastore") {
    std::string f(F);
    constexpr std::string_view stroke = "stroke=\"var(--_b)\"";
    // Turns off the outline so that only the top and bottom lines added below are visible. This
    // depends on the exact stroke text: if F spells its stroke differently, nothing is replaced
    // and the sides stay drawn.
    if (auto p = f.find(stroke); p != std::string::npos) f.replace(p, stroke.size(), "stroke=\"none\"");
    std::string s = write_rect_element(f, "", w, h);
    s += Out()
             .t("<path d=\"M")
             .xy(-W, -H)
             .t("H")
             .n(W)
             .t("M")
             .xy(-W, H)
             .t("H")
             .n(W)
             .t("\" fill=\"none\"")
             .t(L)
             .t("/>")
             .s;
    return s;
  }
  // Polygons.
  const double q = 0.25 * h;
  if (name == "diam") return polygon({0, -H, W, 0, 0, H, -W, 0}, F);
  // The slant q is a quarter of the height. For a 100 by 40 box q is 10, so the top edge runs from
  // -40 to 40. The sizing code adds half the height to the width, one q for each side.
  if (name == "hex") return polygon({q - W, -H, W - q, -H, W, 0, W - q, H, q - W, H, -W, 0}, F);
  if (name == "lean-r") return polygon({q - W, -H, W, -H, W - q, H, -W, H}, F);
  if (name == "lean-l") return polygon({-W, -H, W - q, -H, W, H, q - W, H}, F);
  if (name == "trap-b") return polygon({q - W, -H, W - q, -H, W, H, -W, H}, F);
  if (name == "trap-t") return polygon({-W, -H, W, -H, W - q, H, q - W, H}, F);
  if (name == "tri") return polygon({0, -H, W, H, -W, H}, F);
  if (name == "flip-tri") return polygon({-W, -H, W, -H, 0, H}, F);
  if (name == "odd") return polygon({-W, -H, W, -H, W, H, -W, H, q - W, 0}, F);
  if (name == "sl-rect") return polygon({-W, 10 - H, W, -H, W, H, -W, H}, F);
  if (name == "notch-rect") return polygon({10 - W, -H, W, -H, W, H, -W, H, -W, 10 - H}, F);
  if (name == "notch-pent") return polygon({10 - W, -H, W - 10, -H, W, 10 - H, W, H, -W, H, -W, 10 - H}, F);
  // The corners are listed in crossing order, so the outline cuts itself at the centre and makes
  // two triangles. Listing them around the box would give a plain rectangle.
  if (name == "hourglass") return polygon({-W, -H, W, -H, -W, H, W, H}, F);
  // The last three points are the first three negated, which makes the bolt symmetric about its
  // centre. Change them in pairs.
  if (name == "bolt")
    return polygon(
        {0.15 * w, -H, -W, 0.08 * h, -0.05 * w, 0.08 * h, -0.15 * w, H, W, -0.08 * h, 0.05 * w, -0.08 * h},
        F);
  if (name == "bang") {
    std::vector<double> pts;
    // 28 points at steps of pi/14 make one full turn, alternating between full radius and 0.82 of
    // it, which gives 14 spikes. The first points straight up. The count must stay even, or two
    // outer points would meet where the outline closes.
    for (int k = 0; k < 28; ++k) {
      const double r = k % 2 == 0 ? 1 : 0.82;
      const double a = k * std::numbers::pi / 14;
      pts.push_back(r * W * std::sin(a));
      pts.push_back(-r * H * std::cos(a));
    }
    return write_polygon(pts, F);
  }
  // Single paths.
  if (name == "delay")
    return write_path_element(Out()
                                  .t("M")
                                  .xy(-W, -H)
                                  .t("H")
                                  .n(W - H)
                                  .t("A")
                                  .xy(H, H)
                                  .t(" 0 0 1 ")
                                  .xy(W - H, H)
                                  .t("H")
                                  .n(-W)
                                  .t("Z")
                                  .s,
                              F);
  if (name == "curv-trap") {
    // The right side is half an ellipse with radii r and H that just touches x = W, and the left
    // side narrows to a point at (-W, 0). The sizing code adds 0.6 of the height to the width,
    // which is 2r.
    const double r = 0.3 * h;
    return write_path_element(Out()
                                  .t("M")
                                  .xy(r - W, -H)
                                  .t("H")
                                  .n(W - r)
                                  .t("A")
                                  .xy(r, H)
                                  .t(" 0 0 1 ")
                                  .xy(W - r, H)
                                  .t("H")
                                  .n(r - W)
                                  .t("L")
                                  .n(-W)
                                  .t(",0Z")
                                  .s,
                              F);
  }
  if (name == "bow-rect") {
    // Both sides curve to the left: the left arc bulges out to -W, while the right one, with the
    // opposite sweep flag, cuts in to W - r. That is why shape_boundary_point reports a depth of
    // 0.2 * h for the right side only.
    const double r = 0.2 * h;
    return write_path_element(Out()
                                  .t("M")
                                  .xy(r - W, -H)
                                  .t("H")
                                  .n(W)
                                  .t("A")
                                  .xy(r, H)
                                  .t(" 0 0 0 ")
                                  .xy(W, H)
                                  .t("H")
                                  .n(r - W)
                                  .t("A")
                                  .xy(r, H)
                                  .t(" 0 0 1 ")
                                  .xy(r - W, -H)
                                  .t("Z")
                                  .s,
                              F);
  }
  if (name == "folder") {
    // The tab takes 40% of the width but no more than 48: a width of 100 gives 40, and 200 gives
    // 48. It then slopes down 8 over a distance of 8.
    const double t = std::min(0.4 * w, 48.0);
    return write_path_element(Out()
                                  .t("M")
                                  .xy(-W, -H)
                                  .t("H")
                                  .n(t - W)
                                  .t("L")
                                  .xy(t - W + 8, 8 - H)
                                  .t("H")
                                  .n(W)
                                  .t("V")
                                  .n(H)
                                  .t("H")
                                  .n(-W)
                                  .t("Z")
                                  .s,
                              F);
  }
  // The bottom wave is drawn from right to left with the opposite sign, which makes it run
  // parallel to the top one, so the band is h - 16 high all along.
  if (name == "flag")
    return write_path_element(Out()
                                  .t("M")
                                  .xy(-W, 8 - H)
                                  .t("q")
                                  .n(0.25 * w)
                                  .t(",-10 ")
                                  .n(W)
                                  .t(",0t")
                                  .n(W)
                                  .t(",0V")
                                  .n(H - 8)
                                  .t("q")
                                  .n(-0.25 * w)
                                  .t(",10 ")
                                  .n(-W)
                                  .t(",0t")
                                  .n(-W)
                                  .t(",0Z")
                                  .s,
                              F);
  if (name == "cloud") {
    // Four clockwise arcs lead from the bottom left to the bottom right, and closing the path
    // draws the flat base. SVG enlarges radii that are too small to span their end points, so the
    // arcs stay joined in boxes of other proportions.
    const double r = 0.55 * H;
    return write_path_element(Out()
                                  .t("M")
                                  .xy(r - W, H)
                                  .t("A")
                                  .xy(r, r)
                                  .t(" 0 0 1 ")
                                  .xy(0.6 * r - W, -0.1 * H)
                                  .t("A")
                                  .xy(0.42 * W, 0.7 * H)
                                  .t(" 0 0 1 ")
                                  .xy(-0.1 * W, -0.72 * H)
                                  .t("A")
                                  .xy(0.4 * W, 0.62 * H)
                                  .t(" 0 0 1 ")
                                  .xy(0.62 * W, -0.42 * H)
                                  .t("A")
                                  .xy(1.05 * r, 1.05 * r)
                                  .t(" 0 0 1 ")
                                  .xy(W - r, H)
                                  .t("Z")
                                  .s,
                              F);
  }
  // Cylinders and bucket.
  if (name == "cyl" || name == "lin-cyl") {
    // The lid's ellipse is centred ry below the top, so the upper arc touches -H and the lower one
    // touches H, and the outline stays inside the box.
    const double ry = cyl_ry(w);
    const std::string body = Out()
                                 .t("M")
                                 .xy(-W, ry - H)
                                 .t("A")
                                 .xy(W, ry)
                                 .t(" 0 0 1 ")
                                 .xy(W, ry - H)
                                 .t("V")
                                 .n(H - ry)
                                 .t("A")
                                 .xy(W, ry)
                                 .t(" 0 0 1 ")
                                 .xy(-W, H - ry)
                                 .t("Z")
                                 .s;
    // The body already has the back rim of the lid; this adds the front rim by taking the other
    // half of the same ellipse. The lined variant repeats that arc 8 lower.
    const std::string stroke =
        name == "cyl" ? Out().t("M").xy(-W, ry - H).t("A").xy(W, ry).t(" 0 0 0 ").xy(W, ry - H).s
                      : ellipse_arc_fragment(W, ry, ry - H) + ellipse_arc_fragment(W, ry, ry - H + 8);
    return two_paths(body, stroke, F, L);
  }
  if (name == "h-cyl") {
    const double r = std::min(0.25 * h, 12.0);
    const std::string body = Out()
                                 .t("M")
                                 .xy(r - W, -H)
                                 .t("H")
                                 .n(W - r)
                                 .t("A")
                                 .xy(r, H)
                                 .t(" 0 0 1 ")
                                 .xy(W - r, H)
                                 .t("H")
                                 .n(r - W)
                                 .t("A")
                                 .xy(r, H)
                                 .t(" 0 0 1 ")
                                 .xy(r - W, -H)
                                 .t("Z")
                                 .s;
    // The same end points and radii as the body's right cap but with the other sweep flag, which
    // completes the ellipse of the end face.
    const std::string stroke = Out().t("M").xy(W - r, -H).t("A").xy(r, H).t(" 0 0 0 ").xy(W - r, H).s;
    return two_paths(body, stroke, F, L);
  }
  if (name == "bucket") {
    // Each side moves in by a sixth of the height on its way to the bottom. The boundary code uses
    // half of that, h / 12, the inset at mid height.
    const double b = h / 6;
    const std::string body = Out()
                                 .t("M")
                                 .xy(-W, 5 - H)
                                 .t("A")
                                 .n(W)
                                 .t(",5 0 0 1 ")
                                 .xy(W, 5 - H)
                                 .t("L")
                                 .xy(W - b, H - 5)
                                 .t("A")
                                 .n(W - b)
                                 .t(",5 0 0 1 ")
                                 .xy(b - W, H - 5)
                                 .t("Z")
                                 .s;
    const std::string stroke = Out().t("M").xy(-W, 5 - H).t("A").n(W).t(",5 0 0 0 ").xy(W, 5 - H).s;
    return two_paths(body, stroke, F, L);
  }
  // Documents.
  if (name == "doc") return write_document_shape(F, w, h);
  if (name == "lin-doc")
    return write_document_shape(F, w, h) +
           Out().t("<path d=\"M").xy(8 - W, -H).t("V").n(H - 6).t("\" fill=\"none\"").t(L).t("/>").s;
  if (name == "tag-doc")
    return write_document_shape(F, w, h) + Out()
                                               .t("<path d=\"M")
                                               .xy(W - 12, H - 14)
                                               .t("L")
                                               .xy(W, H - 26)
                                               .t("\" fill=\"none\"")
                                               .t(L)
                                               .t("/>")
                                               .s;
  if (name == "docs") {
    std::string s;
    // Written from back to front, with the last sheet at the bottom left on top. Sheets are 8
    // smaller than the box to leave room for the offsets of 4 each way.
    for (std::string_view off : {"4,-4", "0,0", "-4,4"}) {
      s += "<g transform=\"translate(";
      s += off;
      s += ")\">";
      s += write_document_shape(F, w - 8, h - 8);
      s += "</g>";
    }
    return s;
  }
  // Circles.
  if (name == "circle" || name == "sm-circ") return circle_plus(F, W);
  if (name == "f-circ") return Out().t("<circle r=\"").n(W).t("\" fill=\"var(--_l)\"").t(L).t("/>").s;
  if (name == "fr-circ")
    return circle_plus(F, W) + Out().t("<circle r=\"").n(W - 4).t("\" fill=\"var(--_l)\"").t(L).t("/>").s;
  if (name == "dbl-circ")
    return circle_plus(F, W) + Out().t("<circle r=\"").n(W - 5).t("\" fill=\"none\"").t(L).t("/>").s;
  if (name == "cross-circ") {
    // This is the cosine of 45 degrees times the radius, so the diagonals end on the rim: a radius
    // of 22 gives 15.56.
    const double k = 0.7071067811865476 * W;
    return circle_plus(F, W) + Out()
                                   .t("<path d=\"M")
                                   .xy(-k, -k)
                                   .t("L")
                                   .xy(k, k)
                                   .t("M")
                                   .xy(k, -k)
                                   .t("L")
                                   .xy(-k, k)
                                   .t("\" fill=\"none\"")
                                   .t(L)
                                   .t("/>")
                                   .s;
  }
  if (name == "ellipse") return Out().t("<ellipse rx=\"").n(W).t("\" ry=\"").n(H).t("\"").t(F).t("/>").s;
  // Braces.
  if (name == "brace") return write_rect_element(none, "", w, h) + write_brace_path(L, 12 - W, h, -1);
  // With x 12 inside the edge and a reach of 12, the brace's tip lands exactly on the side of the
  // box.
  if (name == "brace-r") return write_rect_element(none, "", w, h) + write_brace_path(L, W - 12, h, 1);
  if (name == "braces")
    return write_rect_element(none, "", w, h) + write_brace_path(L, 12 - W, h, -1) +
           write_brace_path(L, W - 12, h, 1);
  return write_rect_element(F, kRadius, w, h);
}

// Gives the smallest outline that leaves the label its padding, plus dy, the offset of the label's
// centre from the shape's centre, positive downwards. Some small symbols have a fixed size and
// ignore the label. The extra amounts mirror the strips, slants and radii in write_node_shape.
ShapeSize shape_size_for_label(std::string_view name, double lw, double lh) {
  // The base padding is 18 at each side and 12 above and below, so a 60 by 20 label starts from 96
  // by 44.
  const double W0 = lw + 36, H0 = lh + 24;
  // Takes width first, while the struct is filled in the order dy, height, width.
  auto s = [](double w, double h, double dy = 0) { return ShapeSize{dy, h, w}; };
  if (name == "hex" || name == "lean-r" || name == "lean-l" || name == "trap-b" || name == "trap-t")
    return s(W0 + 0.5 * H0, H0);
  if (name == "odd" || name == "delay") return s(W0 + 0.25 * H0, H0);
  if (name == "bow-rect") return s(W0 + 0.4 * H0, H0);
  if (name == "curv-trap") return s(W0 + 0.6 * H0, H0);
  // Room for both end caps, with the same radius formula as the drawing code, applied to the same
  // height.
  if (name == "h-cyl") return s(W0 + 2 * std::min(0.25 * H0, 12.0), H0);
  if (name == "stadium") return s(lw + 0.5 * H0 + 28, H0);
  if (name == "ellipse") return s(1.3 * lw + 36, 1.2 * lh + 24);
  if (name == "notch-pent") return s(W0, H0);
  if (name == "cyl" || name == "lin-cyl") {
    const double w = at_least(W0, 56);
    // The width has to be final before this, since the radius depends on it. A 60 by 20 label
    // gives width 96, radius 6.86, height 57.71 and a label offset of 3.43.
    const double ry = cyl_ry(w);
    if (name == "cyl") return s(w, H0 + 2 * ry, ry / 2);
    return s(w, H0 + 2 * ry + 8, ry / 2 + 4);
  }
  if (name == "tri" || name == "flip-tri") {
    const double w = at_least(1.6 * lw + 40, 80);
    // The triangle is lw + 8 wide at a fraction (lw + 8) / w of its height, so the rest must hold
    // the label plus 10 below it. A 50 by 20 label gives width 120, height 58.06 and an offset of
    // 9.03. The divisor stays positive because w is at least 1.6 * lw + 40.
    const double h = (lh + 10) / (1 - (lw + 8) / w);
    const double dy = h / 2 - 10 - lh / 2;
    // The inverted triangle has its wide side on top, so the same offset moves the label up.
    return s(w, h, name == "tri" ? dy : -dy);
  }
  // The extra 10 is the distance of the wave's middle line from the bottom; lifting the label by 5
  // centres it above that line.
  if (name == "doc" || name == "tag-doc") return s(W0, H0 + 10, -5);
  if (name == "lin-doc") return s(W0 + 8, H0 + 10, -5);
  if (name == "docs") return s(W0 + 8, H0 + 18, -1);
  if (name == "cloud") return s(W0 + 32, H0 + 24);
  if (name == "brace" || name == "brace-r") return s(W0 + 12, H0);
  if (name == "braces") return s(W0 + 24, H0);
  if (name == "circle") {
    // The label's diagonal is the smallest diameter that holds its corners. A 30 by 40 label gives
    // 50 + 16 = 66.
    const double d = at_least(std::sqrt(lw * lw + lh * lh) + 16, 44);
    return s(d, d);
  }
  if (name == "dbl-circ") {
    // The extra 10 over the plain circle makes up for the inner ring, which is drawn with a radius
    // 5 smaller.
    const double d = at_least(std::sqrt(lw * lw + lh * lh) + 26, 54);
    return s(d, d);
  }
  if (name == "cross-circ") return s(44, 44);
  if (name == "f-circ" || name == "sm-circ") return s(14, 14);
  if (name == "fr-circ") return s(18, 18);
  if (name == "lin-rect") return s(W0 + 8, H0);
  if (name == "fr-rect") return s(W0 + 16, H0);
  if (name == "div-rect") return s(W0, H0 + 8, 4);
  if (name == "win-pane" || name == "st-rect") return s(W0 + 8, H0 + 8, 4);
  if (name == "diam") {
    // Fits a box of a by b exactly into a diamond with sides in the ratio 1.6, because a / w + b /
    // h is 1. A 64 by 22 label gives a = 80 and b = 30, hence 128 by 80.
    const double a = lw + 16, b = lh + 8;
    return s(1.6 * b + a, b + a / 1.6);
  }
  if (name == "text") return s(lw + 8, lh + 8);
  if (name == "fork") return s(72, 8);
  if (name == "flag") return s(W0, H0 + 16);
  if (name == "bang") return s(W0 + 28, H0 + 24);
  if (name == "bolt") return s(36, 56);
  if (name == "hourglass") return s(32, 40);
  if (name == "folder") return s(at_least(W0, 64), H0 + 8, 4);
  if (name == "bucket") return s(W0 + 20, H0 + 10, 3);
  if (name == "person") return s(at_least(W0, 56), H0 + 26, 13);
  if (name == "sl-rect") return s(W0, H0 + 10, 5);
  if (name == "console" || name == "browser") return s(at_least(W0, 72), H0 + 12, 6);
  if (name == "collapsedGroup") return s(W0 + 8, H0 + 8, -2);
  return s(at_least(W0, 48), H0);
}

// Returns how far the outline lies inside the given side of its box, at distance t from the middle
// of that side. 0 means that the outline is treated as lying on the side, which is also the answer
// for shapes not named here.
double shape_boundary_point(std::string_view name, BoxSide side, double w, double h, double t) {
  const bool even = side == BoxSide::Top || side == BoxSide::Bottom;
  // Capped at 1 so that a point beyond the end of the side cannot make the square root below
  // negative.
  auto u_of = [&](double half) { return std::min(std::fabs(t) / half, 1.0); };
  // Depth of an ellipse below the tangent at its top. For a circle 40 wide and t = 12, u is 0.6
  // and the depth 20 * (1 - 0.8) = 4.
  auto round_inset = [&](double depth, double half) {
    const double u = u_of(half);
    return depth * (1 - std::sqrt(1 - u * u));
  };
  if (name == "ellipse" || name == "circle" || name == "sm-circ" || name == "f-circ" || name == "fr-circ" ||
      name == "dbl-circ" || name == "cross-circ")
    return even ? round_inset(h / 2, w / 2) : round_inset(w / 2, h / 2);
  if (name == "cyl" || name == "lin-cyl") return even ? round_inset(cyl_ry(w), w / 2) : 0;
  if (name == "stadium") return even ? 0 : round_inset(h / 2, h / 2);
  // The depth grows linearly from 0 at the tip to half the box at the corner: for 128 by 80 and t
  // = 32 on the top side it is 20.
  if (name == "diam") return even ? h * std::fabs(t) / w : w * std::fabs(t) / h;
  if (name == "hex") return even ? 0 : std::fabs(t) / 2;
  // From here on t is ignored. For slanted and notched sides the value is the depth at the middle
  // of the side: a triangle's edge at half height is w / 4 inside the box.
  if (name == "tri" || name == "flip-tri" || name == "bolt") return even ? 0 : w / 4;
  if (name == "lean-r" || name == "lean-l" || name == "trap-b" || name == "trap-t") return even ? 0 : h / 8;
  if (name == "bucket") return even ? 0 : h / 12;
  if (name == "hourglass") return even ? 0 : w / 2;
  if (name == "odd") return side == BoxSide::Left ? h / 4 : 0;
  if (name == "bow-rect") return side == BoxSide::Right ? 0.2 * h : 0;
  if (name == "doc" || name == "docs" || name == "tag-doc" || name == "lin-doc")
    return side == BoxSide::Bottom ? 10 : 0;
  if (name == "flag") return even ? 8 : 0;
  if (name == "sl-rect") return side == BoxSide::Top ? 5 : 0;
  if (name == "cloud") return even ? 1 : 2;
  if (name == "bang") return 3;
  return 0;
}

// Moves the route point at i (x) and i + 1 (y) inwards until it meets the outline. The layout box
// may be larger than the drawn shape, whose size is sw by sh, so the shift is the gap between them
// plus the outline's own depth. Points that are not on a side of the box, and boxes marked as
// clusters, are left alone.
void shape_anchor_point(std::vector<double>& points, std::size_t i, std::string_view name, const NodeBox& box,
                        double sw, double sh) {
  if (box.is_cluster == 1) return;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bool in_range = i < points.size() && i + 1 < points.size();
  // A missing coordinate becomes NaN, which fails the distance tests below. If only y is missing,
  // x can still match a side, and in_range then prevents the write.
  const double px = i < points.size() ? points[i] : nan;
  const double py = i + 1 < points.size() ? points[i + 1] : nan;
  const double dy = py - box.y;
  // Top and bottom are tested first, so a corner point counts as lying on one of them and moves
  // only vertically.
  if (std::fabs(std::fabs(dy) - box.height / 2) < 0.5) {
    if (!in_range) return;
    const BoxSide side = dy >= 0 ? BoxSide::Bottom : BoxSide::Top;
    const double inset = shape_boundary_point(name, side, sw, sh, px - box.x);
    // With a box 60 high, a circle of 40 and a point 12 off centre on the top side, this is 10 + 4
    // = 14, which takes y from -30 to -16 relative to the centre.
    const double v = (box.height - sh) / 2 + inset;
    points[i + 1] += side == BoxSide::Top ? v : -v;
    return;
  }
  const double dx = px - box.x;
  if (std::fabs(std::fabs(dx) - box.width / 2) < 0.5) {
    if (!in_range) return;
    const BoxSide side = dx < 0 ? BoxSide::Left : BoxSide::Right;
    const double inset = shape_boundary_point(name, side, sw, sh, py - box.y);
    const double v = (box.width - sw) / 2 + inset;
    points[i] += side == BoxSide::Left ? v : -v;
  }
}

// Puts a bold title above an already drawn body and returns the combined drawing with its new
// size. Coordinates start at the top left here. The body's markup is not changed, only wrapped in
// a shifted group.
TitledBox write_title_text(std::string_view title, double font_size, double padding, std::string body,
                           double bw, double bh) {
  const text::TextMetrics m = text::layout_label_lines(title, false, text::kBold, nullptr, font_size, 4000);
  const double th = m.height, tw = m.width;
  // A title without height adds nothing, not even the gap, and the body keeps its size.
  if (th == 0) return {std::move(body), bh, bw};
  double nw = bw;
  const double need = std::ceil(2 * padding + tw);
  // The box only ever grows, and a title width that is NaN leaves it as it was.
  if (!std::isnan(need)) nw = std::max(bw, need);
  TitledBox r;
  // The font-weight given here stays in force, since write_font_attributes adds none when attrs
  // already has one.
  r.svg = write_text_block(m, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, nw / 2,
                           padding + th / 2);
  // Centres the body under a wider title and moves it down by the title's height plus 12. With a
  // body 100 by 50, padding 8 and a title 120 by 20, the width becomes 136, the shift is 18 across
  // and 32 down, and the height becomes 82.
  r.svg += Out().t("<g transform=\"translate(").n((nw - bw) / 2).t(",").n(th + 12).t(")\">").s;
  r.svg += body;
  r.svg += "</g>";
  r.height = std::ceil(bh + th + 12);
  r.width = nw;
  return r;
}

}  // namespace orvane::svg
