/*
 * Draws a parsed treemap as an SVG document. render_treemap settles sizes and fonts from options
 * and configuration, wraps the title, and has layout_treemap place the cells, giving it a callback
 * that measures section headers. It then goes through the placed cells in layout order and
 * collects sections and leaves in separate strings, so leaves are painted over the sections they
 * lie in. Cell coordinates are relative to the map, and X0 and Y0 shift them below the title and
 * inside the padding.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/treemap/treemap.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::treemap {

using svg::write_number;

// y is the middle of the line, and the baseline goes 0.35 of the font size lower: 105.6 for y 100
// and size 16. Only text is escaped here, so class_attr and extra must be ready-made attributes
// that bring their own leading space.
void write_text_element(std::string_view x_text, std::string_view extra, std::string& out,
                        std::string_view class_attr, double y, double font_size, std::string_view text) {
  out += "<text";
  out += class_attr;
  out += " x=\"";
  out += x_text;
  out += "\" y=\"";
  write_number(out, y + 0.35 * font_size);
  out += "\" font-size=\"";
  write_number(out, font_size);
  out += '"';
  out += extra;
  out += '>';
  out += svg::escape_xml_text(text);
  out += "</text>";
}

DiagramOutput render_treemap(const TreemapModel& model, const util::ConfigValue& config,
                             const DiagramOptions& options) {
  const util::ConfigValue* sec = chart::section(config, "treemap");
  const double fs = options.font_size.value_or(16);
  double dp = 8;
  if (options.padding)
    dp = *options.padding;
  else if (auto v = chart::number_key(sec, "diagramPadding"); v && *v >= 0)
    dp = std::min(*v, 2000.0);
  double W = 640, H = 400, gap = 4;
  // Both sizes are ten times the configured number: nodeWidth 100 gives 1000, the cap is 4000, and
  // a number below 1 keeps the default.
  if (auto v = chart::number_key(sec, "nodeWidth"); v && *v >= 1) W = std::min(*v, 400.0) * 10;
  if (auto v = chart::number_key(sec, "nodeHeight"); v && *v >= 1) H = std::min(*v, 400.0) * 10;
  if (auto v = chart::number_key(sec, "padding"); v && *v >= 0) gap = std::min(*v, 200.0);
  bool show_values = true;
  std::string spec = ",";
  if (sec) {
    if (const util::ConfigValue* v = sec->find("showValues"); v && v->is_bool()) show_values = v->boolean;
    if (const util::ConfigValue* v = sec->find("valueFormat"); v && v->is_string())
      spec = v->string == "$0,0" ? "$," : v->string;
  }
  ValueFormat format = parse_value_format(spec).value_or(*parse_value_format(","));
  if (options.max_width && *options.max_width > 0) {
    const double diff = *options.max_width - 2 * dp;
    // Narrowing stops at 200, or at W if that is smaller. With padding 8, a max_width of 300 gives
    // 284 while 100 gives 200, so the drawing can end up wider than max_width.
    W = std::max(std::isnan(diff) ? W : std::min(W, diff), std::min(W, 200.0));
  }
  W = chart::round_half_up(W);
  H = chart::round_half_up(H);
  // At a base size of 16 these come to 14, 12 and 9.
  const double title_font = chart::round_half_up(fs * 0.875);
  const double value_font = chart::round_half_up(fs * 0.75);
  const double min_font = chart::round_half_up(fs * 0.5625);

  const double title_max = options.max_width && *options.max_width > 0
                               ? std::max(*options.max_width - 2 * options.padding.value_or(8), 80.0)
                               : 4000.0;
  const text::TextMetrics title =
      model.title ? chart::layout(*model.title, fs, title_max, true) : text::TextMetrics{};
  const double th = title.height, tw = title.width;
  const double T = th > 0 ? th + 8 : 0;
  // A title wider than the map widens the document, and the map is centred under it: W 640, title
  // 700 and padding 8 give X0 38 and doc_w 716.
  const double X0 = dp + std::max(0.0, (tw - W) / 2), Y0 = dp + T;
  const double doc_w = std::ceil((std::isnan(tw) ? W : std::max(W, tw)) + 2 * dp);
  const double doc_h = std::ceil(H + T + 2 * dp);

  // A section whose name would be cut short beside its value, but fits on
  // the line alone, shows the value on a second header line when its box
  // has room for it.
  const double value_line = std::ceil(value_font * 1.25);
  // Runs during layout to reserve the header band and again when drawing to place the text. Both
  // runs need the same cell size, label and value, or the second line could land on the children.
  auto header_of = [&](const TreemapCell& c, const std::string& label, const std::string& value_text) {
    struct {
      bool value_in = false, two_lines = false;
      double vw = 0;
    } out;
    const double A = c.width - 16;
    out.vw = value_text.empty() ? 0 : text::measure_text_width(value_text, value_font).width;
    // The value shares the name's line only if three times the title font size remains for the
    // name after a gap of 12. At size 14 and cell width 200, a value 40 wide leaves 132, well over
    // 42.
    out.value_in = out.vw > 0 && 3 * title_font <= A - out.vw - 12;
    if (out.vw > 0 && c.height >= 2 * (28 + value_line) + 6 && out.vw <= A) {
      const auto beside =
          out.value_in ? text::fit_value_label(label, A - out.vw - 12, title_font, title_font) : std::nullopt;
      const auto alone = text::fit_value_label(label, A, title_font, title_font);
      if ((!beside || beside->text != label) && alone && alone->text == label) {
        out.two_lines = true;
        out.value_in = false;
      }
    }
    return out;
  };
  auto label_of = [&](const TreemapNode& node) {
    return std::string(util::js_trim(text::decoded(node.name)));
  };
  auto value_of = [&](const TreemapCell& c) {
    return show_values ? format_treemap_value(c.value, format) : std::string();
  };
  const TreemapLayout lay = layout_treemap(model, W, H, gap, [&](const TreemapCell& c) {
    const TreemapNode& node = model.nodes[c.node];
    return header_of(c, label_of(node), value_of(c)).two_lines ? 28 + value_line : 28.0;
  });
  std::string sections, leaves;
  for (std::size_t idx : lay.order) {
    const TreemapCell& c = lay.cells[idx];
    const TreemapNode& node = model.nodes[c.node];
    std::vector<std::string_view> decls;
    if (node.styles)
      for (const std::string& s : *node.styles) decls.push_back(s);
    const svg::ElementStyle style = svg::apply_style_declarations(decls);
    const std::string colour = svg::series_color(c.series_index);
    const std::string suffix = node.class_name ? svg::class_tokens(*node.class_name) : std::string();
    const std::string label(util::js_trim(text::decoded(node.name)));
    const std::string value_text = show_values ? format_treemap_value(c.value, format) : std::string();
    const double X = X0 + c.x, Y = Y0 + c.y, w = c.width, h = c.height;
    // This string starts inside the group's opening tag and ends inside the rect's; the branches
    // below add the style and close it.
    std::string box = "data-id=\"" + svg::write_label_text(node.name) + "\"><rect x=\"";
    write_number(box, X);
    box += "\" y=\"";
    write_number(box, Y);
    box += "\" width=\"";
    write_number(box, w);
    box += "\" height=\"";
    write_number(box, h);
    box += "\" rx=\"var(--orvane-radius,0)\" fill=\"" + colour + "\"";
    if (node.children) {
      std::string header;
      // Nested sections share their root's colour, each laid at 12 % over
      // the last: header text is chosen against the blend of that many.
      std::string header_fill;
      if (style.text_style.find("fill:") == std::string::npos) {
        double layers = 1;
        for (auto p = c.parent; p; p = lay.cells[*p].parent) ++layers;
        std::string percent;
        // 0.88 is what one 12 % layer lets through, so it must follow the fill-opacity set below.
        // A root section gives 12 %, one level down 23 % and two levels down 32 %.
        util::js_number_to_string(percent, std::round(100 * (1 - std::pow(0.88, layers))));
        header_fill = " fill=\"color-contrast(color-mix(in srgb," + colour + " " + percent +
                      "%,var(--_bg)) vs var(--_fg), var(--_bg))\"";
      }
      if (h >= 28) {
        const double A = w - 16;
        const auto head = header_of(c, label, value_text);
        const double vw = head.vw;
        const bool value_in = head.value_in;
        const double Ys = Y + 15;
        // The starting and the smallest size are the same, so the name is cut rather than shrunk.
        if (auto fit = text::fit_value_label(label, value_in ? A - vw - 12 : A, title_font, title_font)) {
          header += "<text x=\"";
          write_number(header, X + 8);
          header += "\" y=\"";
          write_number(header, Ys + 0.35 * title_font);
          header += "\" font-weight=\"var(--_hw)\"" + header_fill + style.text_style + ">" +
                    svg::escape_xml_text(fit->text) + "</text>";
        }
        if (value_in) {
          header += "<text class=\"orvane-value\" x=\"";
          write_number(header, X + w - 8);
          header += "\" y=\"";
          write_number(header, Ys + 0.35 * value_font);
          header += "\" font-size=\"";
          util::js_number_to_string(header, value_font);
          header += "\" text-anchor=\"end\"" + header_fill + style.text_style + ">" +
                    svg::escape_xml_text(value_text) + "</text>";
        } else if (head.two_lines) {
          header += "<text class=\"orvane-value\" x=\"";
          write_number(header, X + 8);
          header += "\" y=\"";
          write_number(header, Ys + value_line + 0.35 * value_font);
          header += "\" font-size=\"";
          util::js_number_to_string(header, value_font);
          header +=
              "\"" + header_fill + style.text_style + ">" + svg::escape_xml_text(value_text) + "</text>";
        }
      }
      // Looking for fill: right after a quote or semicolon keeps other properties that end in
      // fill: from counting. A class with its own fill does not get the tint's opacity.
      const bool own_fill = style.shape_style.find("\"fill:") != std::string::npos ||
                            style.shape_style.find(";fill:") != std::string::npos;
      sections += "<g class=\"orvane-node orvane-section" + suffix + "\" " + box;
      if (!own_fill) sections += " fill-opacity=\"0.12\"";
      sections += " stroke=\"" + colour + "\"" + style.shape_style + "/>" + header + "</g>";
    } else {
      std::string texts;
      // The largest size, up to the base size, whose line of 1.25 fits in the height less 4: a
      // leaf 19 high gets 12. With a base size of 16, one 14 high comes to 8, under the minimum of
      // 9, and is drawn without text.
      double F0 = std::min(fs, std::floor((h - 4) / 1.25));
      if (std::isnan(F0)) F0 = fs;
      if (F0 >= min_font) {
        if (auto fit = text::fit_value_label(label, w - 8, F0, min_font)) {
          const double F = fit->font_size;
          std::string xt;
          write_number(xt, X + w / 2);
          const double yc = Y + h / 2;
          const double V = std::max(chart::round_half_up(0.8 * F), min_font);
          // Sizes 16 and 13 need a height of at least 40.25 for both lines. If height or width
          // falls short, the name stands alone.
          if (!value_text.empty() && h - 4 >= (F + V) * 1.25 &&
              text::measure_text_width(value_text, V).width <= w - 8) {
            // The two lines are centred as one block, so at those sizes the name's middle is 8.125
            // above yc and the value's 10 below.
            write_text_element(xt, style.text_style, texts, "", yc - (F + V) * 0.625 + F * 0.625, F,
                               fit->text);
            write_text_element(xt, style.text_style, texts, " class=\"orvane-value\"",
                               yc + (F + V) * 0.625 - V * 0.625, V, value_text);
          } else {
            write_text_element(xt, style.text_style, texts, "", yc, F, fit->text);
          }
        }
      }
      leaves += "<g class=\"orvane-node orvane-leaf" + suffix + "\" " + box + style.shape_style + "/>" +
                texts + "</g>";
    }
  }
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, doc_w / 2, dp + th / 2);
  // Section names carry no size of their own and take it from this group, as leaf texts take their
  // anchor and default colour from theirs.
  if (!sections.empty()) {
    body += "<g class=\"orvane-sections\" font-size=\"";
    util::js_number_to_string(body, title_font);
    body += "\">" + sections + "</g>";
  }
  if (!leaves.empty())
    body += "<g class=\"orvane-leaves\" text-anchor=\"middle\" fill=\"var(--_bg)\">" + leaves + "</g>";
  DiagramOutput out;
  out.svg =
      svg::write_svg_document("treemap", options, model.acc_title, model.acc_descr, body, doc_w, doc_h, fs);
  out.width = doc_w;
  out.height = doc_h;
  return out;
}

}  // namespace orvane::diagrams::treemap
