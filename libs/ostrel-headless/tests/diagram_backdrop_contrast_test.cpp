// The contrast of text and marks the diagram renderer colours itself,
// measured against what lies under them once a theme's colours are in: the
// shapes painted before them at that point, blended by their opacity.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "colour_blend.h"
#include "compiler/compiler.h"
#include "diagram/diagram_images.h"

namespace ostrel::headless {
namespace {

struct Pt {
  double x, y;
};

// A filled area in paint order: its outline as a polygon (curves sampled),
// its fill and opacity.
struct Area {
  // The last point joins the first implicitly; no closing point is needed.
  std::vector<Pt> outline;
  theme::Colour fill;
  double opacity;
  // Even-odd test: counts the edges that a ray from p towards larger x crosses. For a square from
  // (0,0) to (10,10), the point (5,5) crosses the right side alone and is inside, while (-5,5)
  // crosses both sides and is outside.
  bool inside(Pt p) const {
    bool in = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
      const Pt a = outline[i], b = outline[j];
      // Comparing with > on both ends counts a vertex shared by two edges consistently, and it
      // skips horizontal edges, so the division never sees b.y equal to a.y.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  }
};

// Something whose contrast is measured: a run of text, checked at its probes, or the outline of a
// finished gantt bar, checked at the bar's centre.
struct Mark {
  std::string text;  // empty for a bar's outline
  theme::Colour colour;
  std::vector<Pt> probes;
  // The length of Drawing::areas when the mark was met. Areas added later are painted over it and
  // must not count as its backdrop.
  std::size_t painted_before;  // areas under it
  bool is_done_outline = false;
  // Set for bar outlines alone; texts leave it at the origin and use `probes`.
  Pt bar_centre{0, 0};
  std::optional<theme::Colour> halo{};  // an outline drawn under the glyphs
};

// Reads the form #RRGGBB and nothing else. An absent attribute, `none` or a short form such as
// #fff gives no value, and the caller then keeps what it had.
std::optional<theme::Colour> hex(std::string_view v) {
  if (v.size() != 7 || v[0] != '#') return std::nullopt;
  return static_cast<theme::Colour>(std::stoul(std::string(v.substr(1)), nullptr, 16));
}

using ostrel::testing::over;

// Path data of M, L, H, V, C, A and Z commands (absolute), curves sampled.
std::vector<Pt> flatten(std::string_view d, Pt at) {
  std::vector<Pt> out;
  std::size_t i = 0;
  char cmd = 0;
  // The pen stays in the path's own coordinates; `at` is added only to the points that are output.
  Pt pen{0, 0};
  // Reads one number after any spaces and commas and moves i past it. The copy gives strtod the
  // terminated string that a string_view does not promise. Numbers need no separator where a sign
  // starts the next one: 10-5 reads as 10, then -5.
  auto number = [&] {
    while (i < d.size() && (d[i] == ' ' || d[i] == ',')) ++i;
    const std::string rest(d.substr(i, 32));
    char* end = nullptr;
    const double v = std::strtod(rest.c_str(), &end);
    i += static_cast<std::size_t>(end - rest.c_str());
    return v;
  };
  while (i < d.size()) {
    // Without a new letter the previous command applies again, so M0,0 10,0 10,10 yields three
    // points. The polygon case in walk relies on this.
    if (std::isalpha(static_cast<unsigned char>(d[i]))) cmd = d[i++];
    if (cmd == 'Z' || cmd == 'z') {
      ++i;
      continue;
    }
    if (cmd == 'M' || cmd == 'L') {
      pen.x = number();
      pen.y = number();
    } else if (cmd == 'H') {
      // A horizontal line keeps the pen's y, as a vertical one keeps its x.
      pen.x = number();
    } else if (cmd == 'V') {
      pen.y = number();
    } else if (cmd == 'A') {
      // Elliptical arcs (unrotated), through their centre form.
      double rx = std::fabs(number()), ry = std::fabs(number());
      // The rotation is read only to step past it; the flags and the end point follow it.
      number();
      const bool large = number() != 0, sweep = number() != 0;
      // A braced list is evaluated left to right, so x is read before y. Function arguments would
      // not promise that order.
      const Pt e{number(), number()};
      const double hx = (pen.x - e.x) / 2, hy = (pen.y - e.y) / 2;
      if (rx > 0 && ry > 0) {
        const double grow = hx * hx / (rx * rx) + hy * hy / (ry * ry);
        // Radii too short to span the two end points are scaled up until they just do. From (0,0)
        // to (20,0) with radius 5, hx is -10 and grow is 4, so both radii become 10.
        if (grow > 1) {
          rx *= std::sqrt(grow);
          ry *= std::sqrt(grow);
        }
        const double num = rx * rx * ry * ry - rx * rx * hy * hy - ry * ry * hx * hx;
        const double den = rx * rx * hy * hy + ry * ry * hx * hx;
        // The max absorbs a slightly negative numerator left by rounding. When the end points
        // coincide, den is 0 and k stays 0.
        double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        // Two ellipses of this size pass through both points; the sign of k picks the centre that
        // fits the two flags.
        if (large == sweep) k = -k;
        const double cx = k * rx * hy / ry + (pen.x + e.x) / 2, cy = -k * ry * hx / rx + (pen.y + e.y) / 2;
        const double a0 = std::atan2((pen.y - cy) / ry, (pen.x - cx) / rx);
        double da = std::atan2((e.y - cy) / ry, (e.x - cx) / rx) - a0;
        // Brings the turn into the direction that the sweep flag asks for. For a half circle from
        // (0,0) to (20,0), the angles run from pi to 0 and da is -pi; with sweep set it becomes
        // +pi, and the arc passes through (10,-10).
        if (sweep && da < 0) da += 2 * M_PI;
        if (!sweep && da > 0) da -= 2 * M_PI;
        // Gives the 31 points strictly between the ends; the end point is added after the
        // branches, as for the other commands.
        for (int k2 = 1; k2 < 32; ++k2) {
          const double a = a0 + da * k2 / 32;
          out.push_back({at.x + cx + rx * std::cos(a), at.y + cy + ry * std::sin(a)});
        }
      }
      // Moves the pen even when a radius is zero, which leaves a straight line to the end point.
      pen = e;
    } else if (cmd == 'C') {
      // The start and end of the curve with its two control points between them. At t = 0.5 they
      // weigh 1/8, 3/8, 3/8 and 1/8.
      const Pt a = pen, b{number(), number()}, c{number(), number()}, e{number(), number()};
      for (int k = 1; k < 16; ++k) {
        const double t = k / 16.0, u = 1 - t;
        out.push_back({at.x + u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * e.x,
                       at.y + u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * e.y});
      }
      pen = e;
    } else {
      // A command not handled here, relative ones included, ends the reading, and the points found
      // so far are returned.
      break;
    }
    out.push_back({at.x + pen.x, at.y + pen.y});
    while (i < d.size() && d[i] == ' ') ++i;
  }
  return out;
}

// Text drawn with no fill and a stroke: an outline (a halo) laid under the
// text drawn next at the same place.
struct Outline {
  // Kept whole and together with the position, because both are compared with the later text to
  // find its halo.
  std::string text;
  Pt pos;
  theme::Colour colour;
};

// What walk gathers from one document. Areas and marks are appended in document order, which is
// paint order in SVG, so an index into `areas` also says what lies beneath.
struct Drawing {
  std::vector<Area> areas;
  std::vector<Mark> marks;
  std::vector<Outline> outlines;
};

std::string attr(xmlNode* n, const char* name) {
  // xmlGetProp returns an allocated string, so it is copied and then freed. A missing attribute
  // and an empty one both come back as an empty string.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// std::stod stops at the first character that is not part of the number, so a unit after it is
// ignored: 12px reads as 12. Text that starts with no number throws.
double number_or(const std::string& s, double fallback) { return s.empty() ? fallback : std::stod(s); }

// The drawing state handed down the tree. walk copies it for each element, so a change reaches the
// element's descendants but not its siblings.
struct Inherited {
  std::optional<theme::Colour> fill;
  bool no_fill = false;
  double fill_opacity = 1;
  std::optional<theme::Colour> stroke;
  bool paint_stroke_first = false;
  double font_size = 16;
  std::string anchor = "start";
  // `at` is the sum of the translations so far; `pos` is the current text position, which already
  // includes it.
  Pt at{0, 0}, pos{0, 0};
  bool in_done = false;
};

// Visits a node and its following siblings, then the children of each, and records areas and marks
// in that order. An element must be recorded before its children are entered, or the counts in
// painted_before would be wrong.
void walk(xmlNode* node, Inherited in, Drawing& d) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(n->name);
    // The content of these elements is not painted where it stands, so it must add neither areas
    // nor marks.
    if (name == "title" || name == "desc" || name == "defs" || name == "marker") continue;
    Inherited s = in;
    const std::string fill = attr(n, "fill"), style = attr(n, "style");
    if (fill == "none") s.no_fill = true;
    // A colour on an element ends a `none` inherited from its parent.
    if (auto c = hex(fill)) {
      s.fill = c;
      s.no_fill = false;
    }
    // Read after the attribute because a style declaration overrides it in CSS. The value runs to
    // the next semicolon or to the end: fill:#fff;stroke:red gives #fff.
    if (const auto at = style.find("fill:"); at != std::string::npos) {
      const std::size_t end = style.find(';', at);
      const std::string value = style.substr(at + 5, end == std::string::npos ? end : end - at - 5);
      if (auto c = diagram::parse_css_colour(value)) {
        s.fill = c;
        s.no_fill = false;
      }
    }
    if (auto c = hex(attr(n, "stroke"))) s.stroke = c;
    if (attr(n, "stroke") == "none") s.stroke.reset();
    if (attr(n, "paint-order") == "stroke") s.paint_stroke_first = true;
    // The nearest value replaces the inherited one; the two are not multiplied.
    s.fill_opacity = number_or(attr(n, "fill-opacity"), s.fill_opacity);
    s.font_size = number_or(attr(n, "font-size"), s.font_size);
    if (const std::string a = attr(n, "text-anchor"); !a.empty()) s.anchor = a;
    const std::string cls = attr(n, "class");
    if (cls.find("orvane-done") != std::string::npos) s.in_done = true;
    const std::string transform = attr(n, "transform");
    // Only a translation at the start of the attribute is followed. From translate(10,20) the
    // first stod reads 10 and stops at the comma, and the second reads 20; without a comma y moves
    // by 0. Nested groups add up.
    if (transform.starts_with("translate(")) {
      const std::size_t comma = transform.find(',');
      s.at.x += std::stod(transform.substr(10));
      s.at.y += comma == std::string::npos ? 0 : std::stod(transform.substr(comma + 1));
    }
    if (name == "rect" || name == "circle" || name == "path" || name == "polygon") {
      std::vector<Pt> outline;
      if (name == "rect") {
        const double x = number_or(attr(n, "x"), 0) + s.at.x, y = number_or(attr(n, "y"), 0) + s.at.y;
        const double w = number_or(attr(n, "width"), 0), h = number_or(attr(n, "height"), 0);
        outline = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        // The mark is taken before the bar's own area is added below, so its outline is measured
        // against the band behind the bar and not against the bar's fill.
        if (s.in_done && s.stroke && s.fill)
          d.marks.push_back({"", *s.stroke, {}, d.areas.size(), true, {x + w / 2, y + h / 2}});
      } else if (name == "circle") {
        const double cx = number_or(attr(n, "cx"), 0) + s.at.x, cy = number_or(attr(n, "cy"), 0) + s.at.y;
        const double r = number_or(attr(n, "r"), 0);
        // Approximates the circle by 64 points, pi / 32 apart.
        for (int k = 0; k < 64; ++k)
          outline.push_back({cx + r * std::cos(k * M_PI / 32), cy + r * std::sin(k * M_PI / 32)});
      } else if (name == "path") {
        outline = flatten(attr(n, "d"), s.at);
      } else {
        // A polygon's list of points reads as path data once an M is put before it.
        outline = flatten("M" + attr(n, "points"), s.at);
      }
      // An area needs a fill and at least three points; anything else covers nothing, and leaving
      // it out keeps painted_before to the areas that count.
      if (!s.no_fill && s.fill && outline.size() >= 3)
        d.areas.push_back({std::move(outline), *s.fill, s.fill_opacity});
      continue;
    }
    if (name == "text" || name == "tspan") {
      // x and y of a text and of its tspans are both taken from the
      // group's origin.
      if (const std::string x = attr(n, "x"); !x.empty()) s.pos.x = s.at.x + std::stod(x);
      if (const std::string y = attr(n, "y"); !y.empty()) s.pos.y = s.at.y + std::stod(y);
      // A text without x starts at its group's origin, while a tspan without x keeps the position
      // inherited from its text.
      if (name == "text" && attr(n, "x").empty()) s.pos.x = s.at.x;
      if (name == "text" && attr(n, "y").empty()) s.pos.y = s.at.y;
      // Takes the element's direct text alone. Each tspan inside is reached by the recursion below
      // with its own position and colour, so no characters are counted twice.
      std::string own;
      for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_TEXT_NODE) own += reinterpret_cast<const char*>(c->content);
      // Outlines are drawn before the text they belong to, so they are already listed when that
      // text looks for its halo.
      if (own.find_first_not_of(" \n") != std::string::npos && s.no_fill && s.stroke) {
        d.outlines.push_back({own, s.pos, *s.stroke});
      } else if (own.find_first_not_of(" \n") != std::string::npos && s.fill && !s.no_fill) {
        // Probes across the glyphs' middle band, by a monospace width.
        const double w = 0.6 * s.font_size * static_cast<double>(own.size());
        // The left edge of the text follows from its anchor. Ten characters at size 16 are taken
        // as 96 wide; centred at 100 they start at 52, and the probes fall at 61.6, 100 and 138.4.
        const double x0 = s.anchor == "middle" ? s.pos.x - w / 2 : s.anchor == "end" ? s.pos.x - w : s.pos.x;
        // The text is cut to 30 bytes for failure messages; the search for an outline below
        // compares the full string.
        Mark m{own.substr(0, 30), *s.fill, {}, d.areas.size(), false, {0, 0}};
        // With the stroke painted first, the element's own stroke lies under its glyphs and acts
        // as the halo. A separate outline that matches replaces it.
        if (s.paint_stroke_first) m.halo = s.stroke;
        for (const Outline& o : d.outlines)
          if (o.text == own && std::fabs(o.pos.x - s.pos.x) < 0.5 && std::fabs(o.pos.y - s.pos.y) < 0.5)
            m.halo = o.colour;
        // The baseline is at pos.y, so the probes sit 0.35 of the font size above it: 5.6 units at
        // size 16.
        for (double f : {0.1, 0.5, 0.9}) m.probes.push_back({x0 + w * f, s.pos.y - 0.35 * s.font_size});
        d.marks.push_back(std::move(m));
      }
    }
    walk(n->children, s, d);
  }
}

// Paints the first `count` areas that contain p over the page colour, in order, and returns the
// result. White at opacity 0.5 on a black page gives 127.5 per channel, rounded to #808080; an
// opaque area on top then replaces that entirely.
theme::Colour backdrop(const Drawing& d, std::size_t count, Pt p, theme::Colour page) {
  theme::Colour c = page;
  for (std::size_t k = 0; k < count; ++k)
    if (d.areas[k].inside(p)) c = over(d.areas[k].fill, d.areas[k].opacity, c);
  return c;
}

// Text the author coloured keeps the author's colour: such sources name
// their colours, and text of those colours is passed over.
TEST(DiagramBackdropContrast, RendererColouredTextAndDoneBarsReadInEveryTheme) {
  struct Case {
    const char* source;
    // Colours that the source itself gives to text. A text drawn in exactly one of them is not
    // measured.
    std::vector<theme::Colour> authors;
  };
  const Case cases[] = {
      {"gantt\n  dateFormat YYYY-MM-DD\n  section Build\n  Done inside the bar :done, a1, 2024-01-01, 40d\n"
       "  Next :a2, after a1, 5d\n  section Ship\n  Done too :done, b1, 2024-01-01, 40d\n"
       "  Short done task with a long label :done, b2, 2024-02-20, 1d\n  section Last\n"
       "  Critical done :crit, done, c1, 2024-01-01, 20d\n",
       {}},
      {"sankey-beta\nSolar,Grid,40\nWind,Grid,30\nHydro,Grid,12\nGrid,Homes,50\nGrid,Industry,22\n"
       "Grid,Losses,10\nHomes,Heating,30\nHomes,Light,20\n",
       {}},
      {"venn-beta\n  set A[\"Alpha\"]\n  set B[\"Beta\"]\n  set C[\"Gamma\"]\n  union A,B[\"AB\"]\n"
       "  union B,C[\"BC\"]\n  union A,C[\"AC\"]\n  union A,B,C[\"All\"]\n",
       {}},
      {"classDiagram\n  class Svc {\n    <<service>>\n    +run()\n  }\n  class Abs {\n    <<abstract>>\n  }\n"
       "  class Plain {\n    <<interface>>\n  }\n  style Svc fill:#fde2e2,color:#333333\n  style Abs "
       "fill:#e6f0ff\n",
       {0x333333}},
      {"treemap-beta\n\"Root\"\n  \"Section A\"\n    \"Inner\"\n      \"Leaf 1\": 10\n      \"Leaf 2\": 20\n"
       "  \"Section B\"\n    \"Leaf 3\": 15\n",
       {}},
      {"cynefin-beta\n  complex \"probe\"\n  clear \"best practice\"\n  complicated \"experts\"\n"
       "  chaotic \"act\"\n  confusion \"unsure\"\n",
       {}},
      {"block-beta\n  block:grp[\"Group title\"]\n    a b\n  end\n  block:dark[\"Dark group\"]\n    c\n  "
       "end\n"
       "  style grp fill:#fde2e2\n  style dark fill:#102030\n",
       {}},
      // Fills written as colour names, as in the hex form.
      {"flowchart LR\n  A[Powder] --> B[Pale] --> C[Shell] --> D[Crimson]\n  E[Slate] --> G[Yellow]\n"
       "  style A fill:PowderBlue\n  style B fill:PaleGreen\n  style C fill:SeaShell\n"
       "  style D fill:crimson\n  style E fill:DarkSlateGray\n  style G fill:yellow\n",
       {}},
      // The conditions of frames on a light band read wherever a lifeline
      // runs or not.
      {"sequenceDiagram\n  participant U as Operator\n  participant A as API server\n"
       "  participant S as Scheduler\n  rect rgb(220, 235, 255)\n  U->>A: apply manifest\n"
       "  alt valid\n  A->>S: schedule pod\n  else denied\n  A-->>U: error\n  end\n"
       "  alt manifest is valid and admitted by the webhook\n  A->>S: bind\n  end\n  end\n",
       {}},
      // Author colours on subgraphs, whose fills are drawn translucent: the
      // pair the author chose stays readable, and so does the title of a
      // plain subgraph inside an author's fill.
      {"flowchart TB\n  subgraph S[White group]\n    a[Alpha]\n  end\n  subgraph T[Blue group]\n    "
       "b[Beta]\n  end\n"
       "  subgraph O[Light outer]\n    subgraph I[Plain inner]\n      c[Gamma]\n    end\n  end\n"
       "  subgraph F[Fill only]\n    d[Delta]\n  end\n"
       "  classDef k fill:#fff, color:#326ce5\n  class S k\n  style T fill:#2962FF,color:#FFFFFF\n"
       "  style O fill:#fde2e2\n  style F fill:#2962FF\n",
       {}},
      {"stateDiagram-v2\n  state Busy {\n    Working --> Resting\n  }\n  state Idle {\n    Waiting\n  }\n"
       "  classDef k fill:#fff, color:#326ce5\n  classDef b fill:#2962FF,color:#FFFFFF\n  class Busy k\n"
       "  class Idle b\n",
       {}},
      {"block-beta\n  block:grp[\"White group\"]\n    a b\n  end\n  block:blue[\"Blue group\"]\n    c\n  "
       "end\n"
       "  style grp fill:#fff,color:#326ce5\n  style blue fill:#2962FF,color:#FFFFFF\n",
       {}},
      // A subgraph title an edge crosses, on an author's light fill: its
      // outline is the colour the title was chosen against, never the
      // page's dark background under dark text.
      {"flowchart TB\n    subgraph top [\"Language Bindings\"]\n        P[Python]\n        G[Golang]\n    "
       "end\n"
       "    subgraph sdk [\"Secrets Manager SDK\"]\n        py[bitwarden-py]\n        c[bitwarden-c]\n    "
       "end\n"
       "    P --> py\n    G --> c\n    style sdk fill:#e3f2fd\n",
       {}},
      // A plain composite inside an author-filled one.
      {"stateDiagram-v2\n  state Outer {\n    state Inner {\n      x --> y\n    }\n  }\n  classDef lite "
       "fill:#fff9c4\n  class Outer lite\n",
       {}},
      // Messages between participants of a box of the author's colour.
      {"sequenceDiagram\n  box DarkGreen Dark box\n    actor C as Carol\n    participant D as Dave\n  end\n"
       "  C->>D: on\n  D->>C: back again\n  D->>D: self\n",
       {}},
      // Mid-tone fills, where neither the theme's text nor its background may
      // reach 4.5 : 1 and black or white must.
      {"flowchart LR\n  A[Slate] --> B[Golden] --> C[Sea] --> D[Indian]\n  E[Gray] --> F[Cyan] --> G[Olive]\n"
       "  H[Violet] --> I[Grey]\n  style A fill:#6A5ACD\n  style B fill:#B8860B\n  style C fill:#2E8B57\n"
       "  style D fill:#CD5C5C\n  style E fill:#778899\n  style F fill:#008B8B\n  style G fill:#808000\n"
       "  style H fill:#C71585\n  style I fill:#808080\n",
       {}},
      // The same mid-tones written the other ways CSS allows.
      {"flowchart LR\n  A[Short] --> D[Teal] --> E[Grey] --> F[Alpha]\n"
       "  style A fill:#888\n  style D fill:teal\n  style E fill:grey\n  style F fill:#808080cc\n",
       {}},
      {"flowchart TB\n  subgraph S[Slate group]\n    a[Alpha]\n  end\n  subgraph T[Olive group]\n    "
       "b[Beta]\n  "
       "end\n  subgraph U[Grey group]\n    c[Gamma]\n  end\n  style S fill:#6A5ACD\n  style T fill:#808000\n"
       "  style U fill:#808080\n",
       {}},
      {"stateDiagram-v2\n  A --> B\n  state G {\n    C\n  }\n  classDef mid fill:#2E8B57\n  classDef grey "
       "fill:#808080\n  class A mid\n  class B grey\n  class G grey\n",
       {}},
      {"classDiagram\n  class Mid\n  class Grey\n  class Cyan\n  style Mid fill:#B8860B\n  style Grey "
       "fill:#778899\n  style Cyan fill:#008B8B\n",
       {}},
      {"block-beta\n  a b c\n  style a fill:#CD5C5C\n  style b fill:#008B8B\n  style c fill:#808080\n", {}},
      {"sequenceDiagram\n  box rgb(128,128,128) Grey box\n    participant A as Ann\n    participant B as "
       "Ben\n"
       "  end\n  rect rgb(112,128,144)\n  A->>B: over slate\n  end\n",
       {}},
      {"erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ ITEM : holds\n  style CUSTOMER "
       "fill:#6A5ACD\n"
       "  style ORDER fill:#808000\n  style ITEM fill:#808080\n",
       {}},
      {"requirementDiagram\n  requirement r {\n    id: 1\n    text: Mid\n  }\n  element e {\n    type: sim\n "
       " }\n"
       "  e - satisfies -> r\n  style r fill:#2E8B57\n  style e fill:#778899\n",
       {}},
      // Actors (stick figures) and participants in coloured boxes.
      {"sequenceDiagram\n  box DarkCyan Team\n    actor A as Alice\n    participant B as Bob\n  end\n"
       "  box rgb(220,240,255) Others\n    actor C as Carol\n  end\n  A->>B: hi\n  B->>C: there\n",
       {}},
  };
  // Each source is compiled and measured again for each theme, since the colours are filled in
  // from that theme's palette.
  for (const theme::Theme& t : theme::all_themes()) {
    const theme::Palette p = theme::derive_palette(t);
    for (const Case& c : cases) {
      const auto compiled = orvane::compile_diagram(c.source, diagram::kCompileOptions, 0.0);
      ASSERT_TRUE(compiled) << c.source;
      // The font list can stay empty because text width is estimated from the font size and
      // nothing is rasterised.
      const std::string svg = diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(p, ""));
      xmlDoc* doc =
          xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr, XML_PARSE_NONET);
      ASSERT_TRUE(doc);
      Drawing d;
      Inherited root;
      // Text with no colour on itself or an ancestor counts as drawn in the theme's text colour.
      root.fill = p.text;
      walk(xmlDocGetRootElement(doc), root, d);
      // The drawing holds copies of strings and numbers and no pointers into the document, so it
      // can be freed before the checks.
      xmlFreeDoc(doc);
      int texts = 0, bars = 0;
      for (const Mark& m : d.marks) {
        if (m.is_done_outline) {
          ++bars;
          const theme::Colour band = backdrop(d, m.painted_before, m.bar_centre, p.image_background);
          // 3 : 1 is the WCAG minimum for graphical marks, lower than the 4.5 : 1 asked of text
          // below.
          EXPECT_GE(theme::contrast_ratio(m.colour, band), 3.0)
              << t.slug << " done bar outline " << theme::format_css_colour(m.colour) << " on "
              << theme::format_css_colour(band);
          continue;
        }
        if (std::find(c.authors.begin(), c.authors.end(), m.colour) != c.authors.end()) continue;
        ++texts;
        // Each probe is tested by itself, so a label that runs from one area onto another has to
        // read on both.
        for (const Pt& q : m.probes) {
          // An outline under the glyphs must itself stand out from them (a
          // dark halo under dark text fills the letters in), and the text
          // must read on what lies around the outline too.
          if (m.halo) {
            EXPECT_GE(theme::contrast_ratio(m.colour, *m.halo), 4.5)
                << t.slug << " '" << m.text << "' " << theme::format_css_colour(m.colour) << " outlined in "
                << theme::format_css_colour(*m.halo) << " in " << c.source;
          }
          const theme::Colour under = backdrop(d, m.painted_before, q, p.image_background);
          EXPECT_GE(theme::contrast_ratio(m.colour, under), 4.5)
              << t.slug << " '" << m.text << "' " << theme::format_css_colour(m.colour) << " on "
              << theme::format_css_colour(under) << " in " << c.source;
        }
      }
      // Guards against an empty pass: if walk stopped recognising the renderer's text, the loop
      // above would have nothing to fail on.
      EXPECT_GT(texts, 2) << c.source;
      if (std::string_view(c.source).starts_with("gantt")) {
        // The gantt source has four tasks marked done, the critical one included, and each must
        // yield one outline.
        EXPECT_EQ(bars, 4) << t.slug;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::headless
