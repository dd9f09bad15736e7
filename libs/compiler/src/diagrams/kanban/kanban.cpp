/*
 * Reads an indented outline into columns of cards and draws them as a board in SVG. The shared
 * tree parser reports nodes and decorations through Actions, which changes one KanbanBoard; once
 * that board holds an error, later nodes and decorations are ignored. compile_kanban first settles
 * the column width and the number of columns per row, then measures the labels, and places and
 * writes the cards last, because row heights depend on the measured text. Text too wide even after
 * normal wrapping is cut between characters.
 */
#include "diagrams/kanban/kanban.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/indent_tree/indent_tree.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/entities.h"
#include "text/url_policy.h"
#include "util/js_number.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::diagrams::kanban {
namespace {

using chart::round_half_up;
using text::TextMetrics;

std::string num(double x) { return svg::format_number(x); }
std::string js(double x) { return util::js_number_string(x); }

CompileError board_error(std::uint8_t code, std::string message) {
  CompileError e = CompileError::make(code, std::move(message));
  e.kind = "kanban";
  return e;
}

struct Actions final : indent_tree::TreeActions {
  KanbanBoard& b;
  explicit Actions(KanbanBoard& board) : b(board) {}
  void add_node(indent_tree::TreeNode n) override {
    kanban_add_item(b, n.level, std::move(n.id), std::move(n.text), n.shape_data);
  }
  void decorate(std::optional<std::string_view> icon, std::optional<std::string_view> cls) override {
    // The order of the two arguments is swapped here; both have the same type, so a mix-up would
    // compile.
    kanban_decorate_item(b, cls, icon);
  }
};

// Characters of the text, one at a time, for breaking over-long lines.
TextMetrics hard_break(const TextMetrics& layout, double width, double font_size) {
  TextMetrics out = layout;
  out.lines.clear();
  out.line_widths.clear();
  out.width = 0;
  for (std::size_t li = 0; li < layout.lines.size(); ++li) {
    std::vector<text::LabelRun> line;
    double line_width = 0;
    auto close_line = [&] {
      out.width = std::max(out.width, line_width);
      out.lines.push_back(std::move(line));
      out.line_widths.push_back(line_width);
      line.clear();
      line_width = 0;
    };
    for (const text::LabelRun& run : layout.lines[li]) {
      // An icon is kept whole and stays on the current line, even when that makes the line wider
      // than the limit.
      if (run.icon) {
        line.push_back(run);
        line_width += run.width;
        continue;
      }
      text::LabelRun piece{std::string(), std::nullopt, 0, run.style};
      for (std::size_t i = 0; i < run.text.size();) {
        const std::size_t len = util::decode_utf8(run.text, i).len;
        const std::string_view ch(run.text.data() + i, len);
        const double w = text::measure_text_width(ch, font_size).width;
        // A character goes on an empty line even if it is wider than the limit, so no blank line
        // is made for it. With a width of 30 and characters of 12, two fit (24) and the third
        // would reach 36 and starts a new line; piece is saved first, so the rest of the run keeps
        // its style.
        if (line_width > 0 && line_width + w > width) {
          if (!piece.text.empty()) line.push_back(piece);
          piece.text.clear();
          piece.width = 0;
          close_line();
        }
        piece.text.append(ch);
        piece.width += w;
        line_width += w;
        i += len;
      }
      if (!piece.text.empty()) line.push_back(std::move(piece));
    }
    close_line();
  }
  out.height = static_cast<double>(out.lines.size()) * out.line_height;
  return out;
}

// y is the top of the block, and x its left edge or, with right set, its right edge. A line made
// of a single text run becomes a plain text element at x; mixed lines go through write_text_block,
// which needs a centre.
void write_card_text(std::string& out, const TextMetrics& layout, double x, double y, std::string_view attrs,
                     bool right) {
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const auto& line = layout.lines[i];
    const double centre = y + (static_cast<double>(i) + 0.5) * layout.line_height;
    if (line.size() == 1 && !line[0].icon) {
      out += "<text" + svg::write_font_attributes(attrs, line[0].style) + " x=\"" + num(x) + "\" y=\"" +
             num(centre + 0.35 * layout.font_size) + "\"" + (right ? " text-anchor=\"end\"" : "") + ">";
      svg::append_escaped_xml(out, line[0].text);
      out += "</text>";
      continue;
    }
    if (line.empty()) continue;
    TextMetrics one = layout;
    one.lines = {line};
    const double w = i < layout.line_widths.size() ? layout.line_widths[i] : 0;
    one.line_widths = {w};
    one.width = w;
    one.height = layout.line_height;
    // The edge is turned into a centre: with x = 10 and w = 40 the block is centred on 30, or on
    // -10 when aligned to the right.
    out += svg::write_text_block(one, attrs, nullptr, right ? x - w / 2 : x + w / 2, centre);
  }
}

// Decides whether a ticket is written as a link. Two leading slashes or backslashes in any mix are
// refused; a leading scheme is lowercased and must be in the list, so "HTTPS:" is looked up as
// "https"; text without a scheme, such as "a/b:c", where the scan stops at the slash, is accepted.
bool scheme_allowed(std::string_view url, const text::UrlPolicy& policy) {
  if (!policy.links) return false;
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  if (url.size() >= 2 && slash(url[0]) && slash(url[1])) return false;
  std::size_t i = 0;
  if (i < url.size() && util::is_ascii_alpha(static_cast<unsigned char>(url[i]))) {
    ++i;
    while (i < url.size() && (util::is_ascii_alnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.'))
      ++i;
    if (i < url.size() && url[i] == ':') {
      std::string scheme(url.substr(0, i));
      for (char& c : scheme) c = util::ascii_lower(c);
      const std::vector<std::string>& schemes =
          policy.link_schemes ? *policy.link_schemes : text::default_link_schemes();
      return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
    }
  }
  return true;
}

}  // namespace

// Follows JavaScript truthiness: a missing key, null, false, 0, NaN and the empty string all count
// as absent, so "ticket: 0" gives no ticket, while other values are turned into text the way
// JavaScript would.
std::optional<std::string> metadata_value_text(const util::ConfigValue& metadata, std::string_view key) {
  const util::ConfigValue* v = metadata.find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_bool() && !v->boolean) return std::nullopt;
  if (v->is_number() && (v->number == 0 || std::isnan(v->number))) return std::nullopt;
  if (v->tag == util::ConfigValue::Tag::string && v->string.empty()) return std::nullopt;
  std::string out;
  util::value_to_js_string(out, *v);
  return out;
}

void kanban_add_item(KanbanBoard& b, std::uint64_t level, std::string id, std::string text,
                     const std::optional<std::string>& shape_data) {
  if (b.error) return;
  KanbanItem item;
  item.id = std::move(id);
  item.label = std::move(text);
  item.level = level;
  if (shape_data) {
    // Single-line data is wrapped in braces to read as a YAML flow mapping, so "ticket: 12,
    // priority: High" gives two keys; data with line breaks is parsed as it stands.
    const std::string yaml =
        shape_data->find('\n') != std::string::npos ? *shape_data + "\n" : "{\n" + *shape_data + "\n}";
    auto value = yaml::parse_yaml_document(yaml);
    if (!value) {
      b.error =
          board_error(kErrorParse, "Metadata of \"" + item.id + "\" is not valid YAML. " + value.error());
      return;
    }
    if (value->is_object()) {
      // The shape name is checked but not stored: an underscore or any character that lowercasing
      // would change is an error.
      if (auto shape = metadata_value_text(*value, "shape")) {
        bool lower = shape->find('_') == std::string::npos;
        if (lower && util::unicode_lower(*shape) != *shape) lower = false;
        if (!lower) {
          b.error =
              board_error(kErrorContent, "No such shape: " + *shape + ". Shape names should be lowercase.");
          return;
        }
      }
      if (auto v = metadata_value_text(*value, "label")) item.label = *v;
      item.icon = metadata_value_text(*value, "icon");
      item.assigned = metadata_value_text(*value, "assigned");
      item.ticket = metadata_value_text(*value, "ticket");
      item.priority = metadata_value_text(*value, "priority");
    }
  }
  // Set by an earlier item that was shallower than the columns. That item itself is accepted as a
  // card, and the error comes only when another item follows it.
  if (b.pending) {
    b.error =
        board_error(kErrorContent, "Items without section detected, found section (\"" + *b.pending + "\")");
    return;
  }
  if (b.columns.empty()) {
    // The first item fixes the level of the columns, and it must be read before item is moved
    // from.
    b.column_level = item.level;
    b.columns.push_back({std::move(item), {}});
    b.last = KanbanBoard::Last::column;
    return;
  }
  if (item.level == b.column_level) {
    b.columns.push_back({std::move(item), {}});
    b.last = KanbanBoard::Last::column;
    return;
  }
  // The label is copied before item is moved away. Deeper levels are not nested: with columns at
  // level 2, items at 4 and 6 both become cards of the last column.
  if (item.level < b.column_level) b.pending = item.label;
  b.columns.back().cards.push_back(std::move(item));
  b.last = KanbanBoard::Last::card;
}

void kanban_decorate_item(KanbanBoard& b, std::optional<std::string_view> cls,
                          std::optional<std::string_view> icon) {
  if (b.error || b.columns.empty()) return;
  KanbanColumn& col = b.columns.back();
  KanbanItem* target = nullptr;
  // Decorations apply to the item added last, header or card. Empty values leave what is there,
  // while a non-empty icon replaces one set by metadata.
  if (b.last == KanbanBoard::Last::column)
    target = &col.header;
  else if (!col.cards.empty())
    target = &col.cards.back();
  if (!target) return;
  if (icon && !icon->empty()) target->icon = std::string(*icon);
  if (cls && !cls->empty()) target->cls = std::string(*cls);
}

std::expected<KanbanBoard, CompileError> parse_kanban(std::string_view source,
                                                      const std::optional<std::string>& front_title) {
  KanbanBoard b;
  b.title = front_title;
  Actions actions(b);
  std::optional<CompileError> parse = indent_tree::parse_tree_source(source, true, actions);
  // The board's own error is reported first, ahead of one from the tree parser.
  if (b.error) return std::unexpected(std::move(*b.error));
  if (parse) return std::unexpected(std::move(*parse));
  return b;
}

TextMetrics layout_card_text(std::string_view text, double width, double font_size, bool inline_formatting,
                             bool bold) {
  TextMetrics m =
      text::layout_label_lines(text, inline_formatting, bold ? text::kBold : 0, nullptr, font_size, width);
  if (m.width <= width) return m;
  return hard_break(m, width, font_size);
}

CompileResult compile_kanban(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy& policy) {
  auto parsed = parse_kanban(ctx.source, ctx.front_matter_title);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const KanbanBoard& b = *parsed;
  const double fs = options.font_size.value_or(16);
  const double fss = round_half_up(0.875 * fs);
  const double L = round_half_up(1.5 * fs), Ls = round_half_up(1.5 * fss);
  const double pad = options.padding.value_or(8);
  const util::ConfigValue* sec = chart::section(ctx.config, "kanban");
  double W = 200;
  if (auto v = chart::number_key(sec, "sectionWidth"); v && *v > 0) W = std::clamp(*v, 80.0, 2000.0);
  std::optional<std::string> ticket_base;
  if (sec)
    if (const util::ConfigValue* t = sec->find("ticketBaseUrl");
        t && t->tag == util::ConfigValue::Tag::string)
      ticket_base = t->string;
  const bool bounded = options.max_width && *options.max_width > 0;
  // Infinity without a maximum width makes the test below fail, so all columns stay in one row.
  const double A = bounded ? *options.max_width - 2 * pad : std::numeric_limits<double>::infinity();

  const std::size_t n = b.columns.size();
  const double nd = static_cast<double>(n);
  std::size_t per_row = std::max<std::size_t>(n, 1);
  // True when the columns with their gaps of 12 do not fit. With A = 500, W = 200 and four
  // columns, 836 is needed; floor(512 / 212) = 2 per row, and W grows to floor(512 / 2) - 12 =
  // 244, which fills the row. Growth stops at twice W. If not even one column fits, p stays 1 and
  // W shrinks to A.
  if (A < (W + 12) * nd - 12) {
    const double p = std::max(1.0, std::floor((A + 12) / (W + 12)));
    per_row = static_cast<std::size_t>(p);
    W = std::max(std::min(W, A), std::min(std::floor((A + 12) / p) - 12, 2 * W));
  }

  struct Card {
    TextMetrics label, ticket, assigned;
    double meta = 0, height = 0;
  };
  struct Col {
    std::string count;
    double count_width = 0;
    TextMetrics header;
    std::vector<Card> cards;
    double content = 0;
  };
  std::vector<Col> cols(n);
  double header_max = L;
  for (std::size_t c = 0; c < n; ++c) {
    Col& col = cols[c];
    col.count = js(static_cast<double>(b.columns[c].cards.size()));
    col.count_width = text::measure_text_width(col.count, fss).width;
    // 36 is the margin of 12 at each side and 12 between the label and the card count.
    col.header = layout_card_text(b.columns[c].header.label, W - 36 - col.count_width, fs, true, true);
    header_max = std::max(header_max, col.header.height);
    for (const KanbanItem& item : b.columns[c].cards) {
      Card card;
      card.label = layout_card_text(item.label, W - 36, fss, true, false);
      if (item.ticket) card.ticket = layout_card_text(*item.ticket, W - 36, fss, false, false);
      if (item.assigned) card.assigned = layout_card_text(*item.assigned, W - 36, fss, false, false);
      // Ticket and assignee share a line if they fit with 8 between them, otherwise they are
      // stacked. At W = 200 there is room for 164: widths 60 and 90 need 158 and share, 60 and 100
      // need 168 and stack.
      card.meta = card.ticket.width + card.assigned.width + 8 <= W - 36
                      ? std::max(card.ticket.height, card.assigned.height)
                      : card.ticket.height + card.assigned.height;
      card.height = std::max(card.label.height, Ls) + 20 + (card.meta != 0 ? 4 + card.meta : 0);
      col.content += card.height + 8;
      col.cards.push_back(std::move(card));
    }
  }
  const double H = header_max + 16;
  std::vector<double> row_top, row_height;
  for (std::size_t start = 0; start < n; start += per_row) {
    double body = 8;
    // A row is as tall as its tallest column, and one without cards still gets a body of 8.
    for (std::size_t c = start; c < std::min(n, start + per_row); ++c) body = std::max(body, cols[c].content);
    // row_height.back() still belongs to the previous row here, so its push must come after this
    // one.
    row_top.push_back(row_top.empty() ? 0 : row_top.back() + row_height.back() + 12);
    row_height.push_back(H + body);
  }
  const double content_height = row_top.empty() ? 0 : row_top.back() + row_height.back();
  const double content_width = std::max(0.0, static_cast<double>(std::min(n, per_row)) * (W + 12) - 12);

  const TextMetrics title = text::layout_label_lines(b.title.value_or(std::string()), false, text::kBold,
                                                     nullptr, fs, bounded ? std::max(80.0, A) : 4000);
  const double band = title.height > 0 ? title.height + 16 : 0;
  const double span = std::max(title.width, content_width);
  DiagramOutput out;
  out.width = std::ceil(span + 2 * pad);
  out.height = std::ceil(2 * pad + band + content_height);
  const double shift = (span - content_width) / 2 + pad;

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, out.width / 2, pad + title.height / 2);
  const std::string fss_text = js(fss);
  for (std::size_t c = 0; c < n; ++c) {
    const KanbanColumn& column = b.columns[c];
    const Col& col = cols[c];
    const std::size_t row = c / per_row;
    const double x = static_cast<double>(c % per_row) * (W + 12) + shift;
    const double y = row_top[row] + pad + band;
    body += "<g class=\"orvane-cluster orvane-column" +
            (column.header.cls ? svg::class_tokens(*column.header.cls) : "") + "\" data-iid=\"" +
            svg::write_label_text(column.header.id) + "\" transform=\"translate(" + num(x) + "," + num(y) +
            ")\">";
    body += "<rect width=\"" + js(W) + "\" height=\"" + num(row_height[row]) +
            "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\"/>";
    write_card_text(body, col.header, 12, 8, " class=\"orvane-cluster-label\" font-weight=\"var(--_hw)\"",
                    false);
    body += "<text class=\"orvane-count\" x=\"" + js(W - 12) + "\" y=\"" + num(0.35 * fss + 0.5 * L + 8) +
            "\" text-anchor=\"end\" font-size=\"" + fss_text + "\" fill=\"var(--_m)\">" + col.count +
            "</text>";
    double cy = H;
    for (std::size_t k = 0; k < column.cards.size(); ++k) {
      const KanbanItem& item = column.cards[k];
      const Card& card = col.cards[k];
      // Stays empty unless the priority is one of the four names below, so other values draw no
      // bar and add no class. "Very High" is lowercased and yields orvane-priority-very-high.
      std::optional<std::string> priority;
      std::string bar;
      if (item.priority) {
        std::string p(util::js_trim(*item.priority));
        p = util::unicode_lower(p);
        if (p == "very low")
          bar = " stroke=\"var(--_m)\"";
        else if (p == "low")
          bar = " stroke=\"var(--_m)\" opacity=\"0.5\"";
        else if (p == "high")
          bar = " stroke=\"var(--orvane-critical,var(--_fg))\" opacity=\"0.5\"";
        else if (p == "very high")
          bar = " stroke=\"var(--orvane-critical,var(--_fg))\"";
        if (!bar.empty()) priority = p;
      }
      std::string cls = "orvane-card-node";
      if (priority) {
        std::string dashed = *priority;
        std::replace(dashed.begin(), dashed.end(), ' ', '-');
        cls += " orvane-priority-" + dashed;
      }
      if (item.cls) cls += svg::class_tokens(*item.cls);
      const std::optional<std::string> decoded_id = text::decode_html_entities(item.id);
      body += "<g class=\"" + cls + "\" data-iid=\"" +
              svg::escape_xml_text(decoded_id ? *decoded_id : item.id) + "\" transform=\"translate(8," +
              num(cy) + ")\" font-size=\"" + fss_text + "\">";
      body += "<rect width=\"" + js(W - 16) + "\" height=\"" + num(card.height) +
              "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
      if (priority)
        body += "<path class=\"orvane-priority\" d=\"M2.5,5V" + num(card.height - 5) + "\" fill=\"none\"" +
                bar + " stroke-width=\"3\" stroke-linecap=\"round\"/>";
      write_card_text(body, card.label, 10, 10, " class=\"orvane-label\"", false);
      if (item.ticket) {
        // Tickets start at the top of the meta area; the assignee is placed from the bottom, so
        // the two meet on one line or stack with the same formulas.
        const double ty = card.height - 10 - card.meta;
        bool linked = false;
        if (ticket_base) {
          std::string url = *ticket_base;
          // The first #TICKET# is replaced; a base without it is used unchanged. Decoding and
          // sanitising come before the scheme check so that the check sees the same text that goes
          // into the href.
          if (const std::size_t at = url.find("#TICKET#"); at != std::string::npos)
            url.replace(at, 8, *item.ticket);
          if (auto d = text::decode_html_entities(url)) url = *d;
          url = text::sanitize_url(url);
          if (scheme_allowed(url, policy)) {
            linked = true;
            body += "<a href=\"" + svg::escape_xml_text(url) + "\" target=\"_blank\"" +
                    text::link_rel_value(policy.link_rel) + ">";
            write_card_text(body, card.ticket, 10, ty, " class=\"orvane-ticket\" fill=\"var(--_c)\"", false);
            body += "</a>";
            out.issues.push_back({url, item.id, 0});
          }
        }
        if (!linked)
          write_card_text(body, card.ticket, 10, ty, " class=\"orvane-ticket\" fill=\"var(--_m)\"", false);
      }
      if (item.assigned)
        write_card_text(body, card.assigned, W - 26, card.height - 10 - card.assigned.height,
                        " class=\"orvane-assigned\" fill=\"var(--_m)\"", true);
      body += "</g>";
      // Must match the step used for col.content above, or cards would run past the column.
      cy += card.height + 8;
    }
    body += "</g>";
  }
  out.svg =
      svg::write_svg_document("kanban", options, std::nullopt, std::nullopt, body, out.width, out.height, fs);
  out.kind = "kanban";
  return out;
}

}  // namespace orvane::diagrams::kanban
