#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/sankey/sankey.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "util/js_number.h"

namespace orvane::diagrams::sankey {
namespace {

using chart::round_half_up;
using svg::write_number;

const util::ConfigValue* key(const util::ConfigValue* sec, std::string_view k) {
  return sec ? sec->find(k) : nullptr;
}

std::optional<std::string_view> string_key(const util::ConfigValue* sec, std::string_view k) {
  const util::ConfigValue* v = key(sec, k);
  if (!v || !v->is_string()) return std::nullopt;
  return v->string;
}

// "prefix" and "suffix": a text, or a finite number as its text.
std::string affix(const util::ConfigValue* sec, std::string_view k) {
  const util::ConfigValue* v = key(sec, k);
  if (v && v->is_string()) return v->string;
  if (v && v->is_number() && std::isfinite(v->number)) return util::js_number_string(v->number);
  return {};
}

std::string shown_value(double v) {
  const double r = std::fabs(v) < 1e15 ? round_half_up(v * 100) / 100 : v;
  return util::js_number_string(r);
}

std::string fill_style(std::string_view colour) {
  const std::string decl = "fill:" + std::string(colour);
  return svg::apply_style_declarations({decl}).shape_style;
}

void write_pair(std::string& out, double x, double y) {
  write_number(out, x);
  out += ',';
  write_number(out, y);
}

}  // namespace

SankeySettings read_sankey_settings(const util::ConfigValue* sec, const DiagramOptions& options) {
  SankeySettings s;
  auto number = [&](std::string_view k, double lo, double cap, double def) {
    auto v = chart::number_key(sec, k);
    return v && *v >= lo ? std::min(*v, cap) : def;
  };
  s.height = number("height", 1, 10000, 400);
  s.node_width = number("nodeWidth", 1, 200, 10);
  s.node_padding = number("nodePadding", 0, 200, 12);
  if (auto a = string_key(sec, "nodeAlignment")) {
    if (*a == "left") s.alignment = SankeyAlignment::left;
    if (*a == "right") s.alignment = SankeyAlignment::right;
    if (*a == "center") s.alignment = SankeyAlignment::center;
  }
  if (const util::ConfigValue* v = key(sec, "showValues"); v && v->is_bool()) s.show_values = v->boolean;
  s.label_font = round_half_up(options.font_size.value_or(16) * 0.875);
  return s;
}

CompileResult render_sankey(const SankeyModel& model, const util::ConfigValue* sec,
                            const DiagramOptions& options, double W) {
  const SankeySettings s = read_sankey_settings(sec, options);
  auto laid = layout_sankey(model, s, W);
  if (!laid) return std::unexpected(laid.error());
  const SankeyLayout& L = *laid;
  const double F = options.font_size.value_or(16), LF = s.label_font, P = options.padding.value_or(8);
  const double H = s.height, NW = L.node_width;
  const bool outlined = string_key(sec, "labelStyle") == "outlined";
  const std::string prefix = affix(sec, "prefix"), suffix = affix(sec, "suffix");

  std::vector<std::pair<std::string, std::string>> node_styles;
  if (const util::ConfigValue* nc = key(sec, "nodeColors"); nc && nc->is_object())
    for (const util::ConfigEntry& e : nc->object) {
      if (!e.value.is_string()) continue;
      std::string st = fill_style(e.value.string);
      if (!st.empty()) node_styles.emplace_back(e.key, std::move(st));
    }
  auto style_of = [&](std::string_view name) -> std::string_view {
    for (const auto& [n, st] : node_styles)
      if (n == name) return st;
    return {};
  };
  bool by_target = false;
  std::string custom;
  if (auto mode = string_key(sec, "linkColor")) {
    by_target = *mode == "target";
    if (*mode != "target" && *mode != "source" && *mode != "gradient") custom = fill_style(*mode);
  }

  std::size_t pivot = 0;
  double best = 0;
  for (std::size_t i = 0; i < L.nodes.size(); ++i)
    if (L.nodes[i].value > best) {
      best = L.nodes[i].value;
      pivot = i;
    }
  const std::uint32_t pivot_column = best > 0 ? L.nodes[pivot].column : 0;

  double min_x = 0, max_x = W, min_y = 0, max_y = H;
  std::string nodes, labels, links;
  for (std::size_t i = 0; i < L.nodes.size(); ++i) {
    const LayoutNode& n = L.nodes[i];
    const std::string& name = model.nodes[i].name;
    const std::string data_id = svg::write_label_text(name);
    const double dh = std::max(n.height, 1.0);
    nodes += "<rect class=\"orvane-sankey-node\" data-id=\"" + data_id + "\" x=\"";
    write_number(nodes, n.x);
    nodes += "\" y=\"";
    write_number(nodes, n.y);
    nodes += "\" width=\"";
    write_number(nodes, NW);
    nodes += "\" height=\"";
    write_number(nodes, dh);
    nodes += "\" rx=\"";
    write_number(nodes, std::min(dh / 2, 2.0));
    nodes += "\" fill=\"" + svg::series_color(i) + "\"" + std::string(style_of(name)) + "/>";

    const bool right = outlined ? n.column >= pivot_column : n.x < W / 2;
    const double lx = right ? n.x + NW + 6 : n.x - 6;
    const std::string_view anchor = right ? "start" : "end";
    const double cy = n.y + n.height / 2, ly = cy + 0.35 * LF;
    const std::string value = s.show_values ? prefix + shown_value(n.value) + suffix : std::string();
    auto text_open = [&](std::string_view extra) {
      labels += "<text x=\"";
      write_number(labels, lx);
      labels += "\" y=\"";
      write_number(labels, ly);
      labels += "\" text-anchor=\"" + std::string(anchor) + "\"" + std::string(extra) + ">";
    };
    labels += "<g class=\"orvane-label\" data-id=\"" + data_id + "\">";
    if (outlined) {
      text_open(" fill=\"none\" stroke=\"var(--_bg)\" stroke-width=\"3\" stroke-linejoin=\"round\"");
      svg::append_escaped_xml(labels, name);
      if (!value.empty()) {
        labels += ' ';
        svg::append_escaped_xml(labels, value);
      }
      labels += "</text>";
    }
    text_open("");
    svg::append_escaped_xml(labels, name);
    if (!value.empty()) {
      labels += " <tspan class=\"orvane-sankey-value\" fill=\"var(--_m)\">";
      svg::append_escaped_xml(labels, value);
      labels += "</tspan>";
    }
    labels += "</text></g>";
    const double tw = text::measure_text_width(value.empty() ? name : name + " " + value, LF).width;
    min_x = std::min(min_x, right ? lx : lx - tw);
    max_x = std::max(max_x, right ? lx + tw : lx);
    min_y = std::min(min_y, cy - 0.75 * LF);
    max_y = std::max(max_y, cy + 0.75 * LF);
  }

  const std::string prefix_label = svg::write_label_text(prefix),
                    suffix_label = svg::write_label_text(suffix);
  for (std::size_t l = 0; l < L.links.size(); ++l) {
    const LayoutLink& k = L.links[l];
    const std::string& src = model.nodes[k.source].name;
    const std::string& tgt = model.nodes[k.target].name;
    const double x0 = L.nodes[k.source].x + NW, x1 = L.nodes[k.target].x;
    const std::string mx = svg::format_number((x0 + x1) / 2);
    const double h = std::max(k.width, 1.0) / 2;
    links += "<path class=\"orvane-sankey-link\" data-id=\"" + svg::write_label_text(src) + "-&gt;" +
             svg::write_label_text(tgt) + "\" d=\"M";
    write_pair(links, x0, k.y0 - h);
    links += "C" + mx + ",";
    write_number(links, k.y0 - h);
    links += " " + mx + ",";
    write_number(links, k.y1 - h);
    links += ' ';
    write_pair(links, x1, k.y1 - h);
    links += "L";
    write_pair(links, x1, k.y1 + h);
    links += "C" + mx + ",";
    write_number(links, k.y1 + h);
    links += " " + mx + ",";
    write_number(links, k.y0 + h);
    links += ' ';
    write_pair(links, x0, k.y0 + h);
    const std::uint32_t colour_node = by_target ? k.target : k.source;
    links += "Z\" fill=\"" + svg::series_color(colour_node) + "\"";
    links += custom.empty() ? std::string(style_of(model.nodes[colour_node].name)) : custom;
    links += "><title>" + svg::write_label_text(src) + " \xE2\x86\x92 " + svg::write_label_text(tgt) + ": " +
             prefix_label + shown_value(model.links[l].value) + suffix_label + "</title></path>";
  }

  const double title_max =
      options.max_width && *options.max_width > 0 ? std::max(*options.max_width - 2 * P, 80.0) : 4000.0;
  const text::TextMetrics title =
      model.title ? chart::layout(*model.title, F, title_max, true) : text::TextMetrics{};
  const double content_w = max_x - min_x;
  const double full_w = std::max(content_w, title.width);
  const double gap = title.height > 0 ? title.height + 12 : 0;
  const double svg_w = std::ceil(full_w + 2 * P);
  const double svg_h = std::ceil(max_y - min_y + gap + 2 * P);

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, svg_w / 2, P + title.height / 2);
  body += "<g transform=\"translate(";
  write_pair(body, P - min_x + (full_w - content_w) / 2, gap + P - min_y);
  body += ")\"><g class=\"orvane-sankey-links\" fill-opacity=\"0.4\">" + links +
          "</g><g class=\"orvane-sankey-nodes\">" + nodes + "</g><g class=\"orvane-labels\"" +
          std::string(svg::kTextHalo) + " font-size=\"";
  util::js_number_to_string(body, LF);
  body += "\">" + labels + "</g></g>";
  DiagramOutput out;
  out.svg = svg::write_svg_document("sankey", options, std::nullopt, std::nullopt, body, svg_w, svg_h, F);
  out.width = svg_w;
  out.height = svg_h;
  return out;
}

}  // namespace orvane::diagrams::sankey
