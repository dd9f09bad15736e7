/*
 * Turns a parsed tree into an SVG listing with one row per node. compile_tree_view parses the
 * source, draws it once at natural width and, when that exceeds the requested maximum, draws it
 * again in compact form. render_tree_view first flattens the tree into rows, measuring as it goes,
 * because the guides, the description column and the overall size all depend on finished rows. Row
 * coordinates stay relative to the tree's own origin; padding, title height and highlight margin
 * are added only while the SVG is written.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/treeview/treeview.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "svg/text_lines.h"
#include "text/entities.h"
#include "text/label.h"
#include "util/unicode.h"

namespace orvane::diagrams::treeview {
namespace {

using chart::round_half_up;
using text::TextMetrics;

constexpr std::string_view kFileOutline =
    "M6.5 3h7L19 8.5v11a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 5 19.5v-15A1.5 1.5 0 0 1 6.5 3zM13.5 "
    "3v5.5H19";
constexpr std::string_view kFolderOutline =
    "M3 6.5A1.5 1.5 0 0 1 4.5 5h4.6l2.4 2.5h8A1.5 1.5 0 0 1 21 9v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 "
    "18z";

std::string num(double x) { return svg::format_number(x); }

std::string decoded(std::string_view s) {
  auto d = text::decode_html_entities(s);
  return d ? *d : std::string(s);
}

// Follows JavaScript truthiness: null, 0, NaN and the empty string are false, and the remaining
// tags are true whatever they hold. The string "false" therefore counts as true.
bool truthy(const util::ConfigValue& v) {
  switch (v.tag) {
    case util::ConfigValue::Tag::boolean:
      return v.boolean;
    case util::ConfigValue::Tag::null:
      return false;
    case util::ConfigValue::Tag::number:
      return v.number != 0 && !std::isnan(v.number);
    case util::ConfigValue::Tag::string:
      return !v.string.empty();
    default:
      return true;
  }
}

// Accepts a null object, so an icon map that was never configured can be looked up directly. An
// entry that is not a string is treated as absent.
std::optional<std::string> text_entry(const util::ConfigValue* object, std::string_view key) {
  if (!object) return std::nullopt;
  const util::ConfigValue* v = object->find(key);
  if (!v || v->tag != util::ConfigValue::Tag::string) return std::nullopt;
  return v->string;
}

// One drawn line of the listing. x is the left edge of the icon column and text_x that of the
// name; cy is the height on which the icon and the guide's branch are centred, which in compact
// mode is the middle of the name block and not of the whole row. desc_layout is filled only in
// compact mode.
struct Row {
  std::string name;
  TextMetrics name_layout, desc_layout;
  bool has_desc = false;
  std::optional<std::string> icon;
  double cy = 0, h = 0, text_x = 0, y = 0, x = 0;
  std::size_t node = 0;
  bool highlight = false;
};

}  // namespace

// A name that already holds a colon passes through unchanged. "folder" and "file" stay with the
// built-in pack even when another pack is configured: with pack "abc", "file" gives
// "mermaid-treeview:file" but "disk" gives "abc:disk".
std::string qualify_icon_name(std::string_view name, std::string_view pack) {
  if (name.find(':') != std::string_view::npos) return std::string(name);
  if (name == "folder" || name == "file") return "mermaid-treeview:" + std::string(name);
  return std::string(pack.empty() ? std::string_view("mermaid-treeview") : pack) + ":" + std::string(name);
}

// The first match wins: the node's own icon, then the show_icons switch, the folder icon for
// directories, the file name map, the extension map and last the plain file icon. The node's own
// icon is tested before the switch, so it appears even when icons are off. "none" at either the
// node or the map stage removes the icon.
std::optional<std::string> resolve_node_icon(const TreeViewNode& node, const IconSettings& s) {
  if (node.icon) {
    if (*node.icon == "none") return std::nullopt;
    return qualify_icon_name(*node.icon, s.default_icon_pack);
  }
  if (!s.show_icons) return std::nullopt;
  if (!node.is_file) return "mermaid-treeview:folder";
  std::optional<std::string> used;
  if (auto v = text_entry(s.filename_icons, node.name); v && !v->empty()) used = v;
  if (!used) {
    const std::size_t dot = node.name.rfind('.');
    // A dot at position 0 starts no extension, so ".profile" goes straight to the plain file icon,
    // while "a.tar.GZ" is looked up as ".gz".
    if (dot != std::string::npos && dot > 0) {
      std::string ext = node.name.substr(dot);
      for (char& c : ext) c = util::ascii_lower(c);
      std::optional<std::string> v = text_entry(s.extension_icons, ext);
      // The key without its dot is tried only if the dotted key has no string entry. An empty
      // string under the dotted key still blocks this second lookup and leads to the plain file
      // icon.
      if (!v) v = text_entry(s.extension_icons, std::string_view(ext).substr(1));
      if (v && !v->empty()) used = v;
    }
  }
  if (used) {
    if (*used == "none") return std::nullopt;
    return qualify_icon_name(*used, s.default_icon_pack);
  }
  return "mermaid-treeview:file";
}

TreeViewDrawing render_tree_view(const TreeViewModel& m, const util::ConfigValue& config,
                                 const DiagramOptions& options, bool compact) {
  const double fs = options.font_size.value_or(16);
  const double pad = options.padding.value_or(8);
  const double max_width = options.max_width.value_or(320);
  const util::ConfigValue* sec = chart::section(config, "treeView");
  // Out-of-range settings fall back to the default instead of being clamped: a rowIndent of 500
  // gives 15, not 400. NaN fails both comparisons and also yields the default.
  auto ranged = [&](std::string_view key, double lo, double hi, double def) {
    auto v = chart::number_key(sec, key);
    return v && *v >= lo && *v <= hi ? *v : def;
  };
  const double row_indent = ranged("rowIndent", 0, 400, 15);
  const double padding_x = ranged("paddingX", 0, 100, 5);
  const double padding_y = ranged("paddingY", 0, 100, 2);
  const double thickness = ranged("lineThickness", 0.25, 12, 1);
  IconSettings icons;
  if (sec) {
    if (const util::ConfigValue* v = sec->find("showIcons")) icons.show_icons = truthy(*v);
    if (auto v = text_entry(sec, "defaultIconPack")) icons.default_icon_pack = *v;
    if (const util::ConfigValue* v = sec->find("extensionIcons"); v && v->is_object())
      icons.extension_icons = v;
    if (const util::ConfigValue* v = sec->find("filenameIcons"); v && v->is_object())
      icons.filename_icons = v;
  }
  // With a font size of 16 and the default padding_y of 2, lh is 24 and the minimum row height is
  // 28.
  const double lh = round_half_up(1.5 * fs);
  const double row_h0 = lh + 2 * padding_y;
  std::int64_t deepest = 0;
  {
    // Starting the root at -1 puts its children at depth 0, matching the rows, since the root
    // itself is not drawn.
    std::vector<std::pair<std::size_t, std::int64_t>> walk{{0, -1}};
    while (!walk.empty()) {
      auto [n, d] = walk.back();
      walk.pop_back();
      deepest = std::max(deepest, d);
      for (std::size_t c : m.nodes[n].children) walk.emplace_back(c, d + 1);
    }
  }
  double step = row_indent + padding_x;
  // Deep trees get a smaller indent so that names keep some room. With max_width 320 and deepest
  // 20, (320 - 120) / 20 = 10 replaces the default step of 20; with deepest 5 the quotient is 40
  // and the step stays 20. The step never falls below 2 here.
  if (compact)
    step =
        std::min(step, std::max(2.0, (max_width - 120) / (deepest == 0 ? 1 : static_cast<double>(deepest))));
  const double wrap = max_width - 2 * pad - 8;

  std::vector<Row> rows;
  // Maps a node index to its row index. The guides need it because children are stored as node
  // indexes while positions live in rows; an entry is meaningful only once its node has been
  // visited.
  std::vector<std::size_t> row_of(m.nodes.size(), 0);
  struct Item {
    std::size_t node;
    std::int64_t depth;
    bool icon_column;
    double x;
  };
  std::vector<Item> stack;
  // Children start one step right of their parent's name: a parent whose
  // siblings reserve the icon column moves its children along with its name,
  // so an icon-less child never stands left of its parent.
  auto push_children = [&](std::size_t parent, std::int64_t depth, double x, double parent_text_x) {
    const std::vector<std::size_t>& kids = m.nodes[parent].children;
    bool any = false;
    for (std::size_t c : kids) any = any || resolve_node_icon(m.nodes[c], icons).has_value();
    // With font size 16 the icon column is 22 wide. A parent at x 0 with that column has its name
    // at 22, so with step 20 this receives x 20 and parent_text_x 42. Children with icons start at
    // max(20, 42 - 22) = 20, those without at 42.
    const double kid_x = std::max(x, parent_text_x - (any ? fs + 6 : 0));
    // Pushed in reverse so that the first child is popped first, which keeps rows in source order
    // with each subtree directly below its parent.
    for (std::size_t k = kids.size(); k-- > 0;) stack.push_back({kids[k], depth, any, kid_x});
  };
  push_children(0, 0, 0, 0);
  double y = 0, name_right = 0;
  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    const TreeViewNode& node = m.nodes[it.node];
    Row r;
    r.node = it.node;
    r.name = decoded(node.name);
    r.x = it.x;
    r.text_x = r.x + (it.icon_column ? fs + 6 : 0);
    if (compact) {
      // The floor of 40 keeps text from wrapping to nothing in deep rows, at the price that such
      // rows may run past the wrap limit.
      const double width = std::max(wrap - r.text_x, 40.0);
      r.name_layout = svg::layout_text_lines(r.name, node.is_file ? 0 : text::kBold, fs, width);
      if (node.description) {
        r.desc_layout = svg::layout_text_lines(decoded(*node.description), text::kItalic, fs, width);
        r.has_desc = true;
      }
    }
    if (node.class_name) {
      std::string_view c = *node.class_name;
      for (std::size_t p = 0; p < c.size();) {
        while (p < c.size() && util::is_js_whitespace(static_cast<unsigned char>(c[p]))) ++p;
        std::size_t e = p;
        while (e < c.size() && !util::is_js_whitespace(static_cast<unsigned char>(c[e]))) ++e;
        // Whole tokens are compared, so a class such as "highlighted" does not switch the
        // highlight on.
        if (c.substr(p, e - p) == "highlight") r.highlight = true;
        p = e;
      }
    }
    if (compact) {
      const double sum = r.name_layout.height + (r.has_desc ? r.desc_layout.height : 0) + 2 * padding_y;
      // A NaN sum would spread into y and so into each later row, hence the fallback to the
      // minimum height.
      r.h = std::isnan(sum) ? row_h0 : std::max(row_h0, sum);
      r.cy = y + padding_y + std::max(fs, r.name_layout.height) / 2;
    } else {
      r.h = row_h0;
      r.cy = y + r.h / 2;
    }
    r.y = y;
    r.icon = resolve_node_icon(node, icons);
    // Has to come before the push, while rows.size() is still the index this row will get.
    row_of[it.node] = rows.size();
    y += r.h;
    const double right =
        r.text_x + (compact ? r.name_layout.width : text::measure_text_width(r.name, fs).width);
    name_right = std::max(name_right, right);
    const double row_x = r.x, row_text_x = r.text_x;
    rows.push_back(std::move(r));
    push_children(it.node, it.depth + 1, row_x + step, row_text_x + step);
  }
  const double total_height = y;
  // In the wide form descriptions share one column, 16 to the right of the widest name, so it can
  // be placed only after all rows are measured.
  const double desc_x = name_right + 16;
  double content_right = name_right;
  for (const Row& r : rows) {
    const TreeViewNode& node = m.nodes[r.node];
    if (!node.description) continue;
    const double end = compact ? r.text_x + r.desc_layout.width
                               : desc_x + text::measure_text_width(decoded(*node.description), fs).width;
    if (!std::isnan(end)) content_right = std::max(content_right, end);
  }
  TextMetrics title;
  if (m.title) {
    // Only a compact drawing with a positive maximum wraps the title to the inner width: 320 with
    // padding 8 gives 304.
    const double w = compact && options.max_width && *options.max_width > 0
                         ? std::max(*options.max_width - 2 * pad, 80.0)
                         : 4000;
    title = text::layout_label_lines(*m.title, false, text::kBold, nullptr, fs, w);
  }
  const double title_block = title.height > 0 ? title.height + 12 : 0;
  const bool any_highlight = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.highlight; });
  // The highlight rectangle reaches 4 beyond the content on both sides; the extra margin keeps it
  // out of the outer padding.
  const double x0 = pad + (any_highlight ? 4 : 0);
  const double y0 = pad + title_block;
  TreeViewDrawing d;
  d.width = std::ceil(2 * x0 + std::max(content_right, title.width));
  d.height = std::ceil(y0 + total_height + pad);

  std::string paths;
  for (const Row& r : rows) {
    const std::vector<std::size_t>& kids = m.nodes[r.node].children;
    if (kids.empty()) continue;
    // The guide hangs from where the children's indent is measured: the
    // parent's left edge, or its name when the children moved with it.
    const double kid_x = rows[row_of[kids.front()]].x;
    // Continuing the example with step 20: children at 20 put the guide at the parent's left edge,
    // 0, while children moved to 42 put it at 22, under the parent's name.
    const double x1 = std::max(r.x, kid_x - step) + x0;
    const double top = r.y + y0 + r.h - 2;
    // A branch is at least 7 long. The default step of 20 and padding_x of 5 give 15, but a
    // compact step of 2 would give -3 without the minimum.
    const double gx = std::max(x1 + 7, x1 + step - padding_x);
    const double rr = std::min(gx - x1, 4.0);
    const double last_y = rows[row_of[kids.back()]].cy + y0;
    // The trunk runs to the last direct child, passing the rows of any grandchildren in between,
    // and bends into that child's branch. The other children get straight branches below.
    std::string dd = "M" + num(x1) + "," + num(top) + "V" + num(last_y - rr);
    if (rr > 0) dd += "Q" + num(x1) + "," + num(last_y) + " " + num(x1 + rr) + "," + num(last_y);
    dd += "H" + num(gx);
    if (gx > x1 && kids.size() >= 2)
      for (std::size_t k = 0; k + 1 < kids.size(); ++k)
        dd += "M" + num(x1) + "," + num(rows[row_of[kids[k]]].cy + y0) + "H" + num(gx);
    paths += "<path d=\"" + dd + "\"/>";
  }

  std::string body;
  if (!title.lines.empty())
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  d.width / 2, pad + title.height / 2);
  // SVG paints in document order, so the guides are written before the rows to lie beneath their
  // icons and text.
  if (!paths.empty())
    body += "<g class=\"orvane-tree-guides\" fill=\"none\" stroke=\"var(--_b)\" stroke-width=\"" +
            num(thickness) + "\">" + paths + "</g>";
  for (const Row& r : rows) {
    const TreeViewNode& node = m.nodes[r.node];
    const std::string weight = node.is_file ? "" : " font-weight=\"var(--_hw)\"";
    body += std::string("<g class=\"orvane-node orvane-tree-") + (node.is_file ? "file" : "dir") +
            (node.class_name ? svg::class_tokens(*node.class_name) : "") + "\" data-id=\"" +
            svg::write_label_text(node.name) + "\">";
    if (r.highlight) {
      // The right edge lands at d.width - x0 + 4 for each highlighted row, whatever its indent.
      const double hx = r.x + x0 - 4;
      body += "<rect class=\"orvane-tree-highlight\" x=\"" + num(hx) + "\" y=\"" + num(r.y + y0 + 1) +
              "\" width=\"" + num(d.width - x0 + 4 - hx) + "\" height=\"" + num(r.h - 2) +
              "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_c)\" fill-opacity=\"0.14\"/>";
    }
    if (r.icon) {
      // Only the two built-in icons have outlines here. Any other name is kept in data-icon and
      // drawn with the file or folder shape that fits the node.
      const std::string_view outline = *r.icon == "mermaid-treeview:file"     ? kFileOutline
                                       : *r.icon == "mermaid-treeview:folder" ? kFolderOutline
                                       : node.is_file                         ? kFileOutline
                                                                              : kFolderOutline;
      body += "<svg class=\"orvane-icon\" data-icon=\"" + svg::write_label_text(*r.icon) + "\" x=\"" +
              num(r.x + x0) + "\" y=\"" + num(r.cy + y0 - fs / 2) + "\" width=\"" + num(fs) + "\" height=\"" +
              num(fs) +
              "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"" +
              std::string(outline) + "\" stroke=\"var(--_m)\" stroke-width=\"1.5\"/></svg>";
    }
    // The text's y is its baseline, so it sits 0.35 of the font size below the centre line, 5.6 at
    // size 16, to look vertically centred.
    const double ty = r.cy + y0 + 0.35 * fs;
    if (!compact) {
      if (!r.name.empty())
        body += "<text class=\"orvane-label\" x=\"" + num(r.text_x + x0) + "\" y=\"" + num(ty) + "\"" +
                weight + " xml:space=\"preserve\">" + svg::escape_xml_text(r.name) + "</text>";
      if (node.description)
        body += "<text class=\"orvane-tree-description\" x=\"" + num(desc_x + x0) + "\" y=\"" + num(ty) +
                "\" font-style=\"italic\" fill=\"var(--_m)\" xml:space=\"preserve\">" +
                svg::escape_xml_text(decoded(*node.description)) + "</text>";
    } else {
      body += svg::write_styled_text(r.name_layout, " class=\"orvane-label\"" + weight, r.text_x + x0,
                                     r.y + y0 + padding_y);
      if (r.has_desc)
        body += svg::write_styled_text(
            r.desc_layout, " class=\"orvane-tree-description\" font-style=\"italic\" fill=\"var(--_m)\"",
            r.text_x + x0, r.y + y0 + padding_y + r.name_layout.height);
    }
    body += "</g>";
  }
  d.svg = svg::write_svg_document("treeView", options, m.acc_title, m.acc_descr, body, d.width, d.height, fs);
  return d;
}

CompileResult compile_tree_view(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy&) {
  auto m = parse_tree_view(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  TreeViewDrawing d = render_tree_view(*m, ctx.config, options, false);
  // Compact is a second attempt, not a guarantee: minimum text widths can leave it wider than the
  // maximum. It replaces the wide drawing whenever it is narrower, so 340 beats 500 even with a
  // maximum of 320.
  if (options.max_width && *options.max_width > 0 && d.width > *options.max_width) {
    TreeViewDrawing c = render_tree_view(*m, ctx.config, options, true);
    if (c.width < d.width) d = std::move(c);
  }
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "treeView";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::treeview
