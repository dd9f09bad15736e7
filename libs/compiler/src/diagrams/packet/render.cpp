/*
 * Draws packet rows as SVG, at normal width first and in a narrower form if that does not fit.
 * render_packet_fitted decides which of the two results to return, and render_packet does the
 * drawing for both. A compact drawing first cuts the fields again with reflow, so that fewer bits
 * share a row. Labels are laid out before any markup is written, because the tallest label in a
 * row sets the height of that row and the position of those below it.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/packet/packet.h"
#include "svg/document.h"
#include "svg/output.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::packet {
namespace {

using svg::write_number;

struct Settings {
  double row_height = 32, bit_width = 32, padding_x = 5, padding_y = 5;
  bool show_bits = true, descending = false;
};

// A number below its minimum is ignored and keeps the default, while one above 400 is cut to 400.
Settings read_settings(const util::ConfigValue& config) {
  Settings s;
  const util::ConfigValue* sec = chart::section(config, "packet");
  auto num = [&](std::string_view key, double min, double& out) {
    if (auto v = chart::number_key(sec, key); v && *v >= min) out = std::min(*v, 400.0);
  };
  num("rowHeight", 1, s.row_height);
  num("bitWidth", 1, s.bit_width);
  num("paddingX", 0, s.padding_x);
  num("paddingY", 0, s.padding_y);
  if (sec) {
    // Only a boolean false hides the bit numbers; a value of another type leaves them on.
    if (const util::ConfigValue* v = sec->find("showBits")) s.show_bits = !v->is_bool() || v->boolean;
    if (const util::ConfigValue* v = sec->find("bitOrder"); v && v->is_string() && v->string == "descending")
      s.descending = true;
  }
  return s;
}

// Split parts of one field are joined back, then cut at the new row width.
std::vector<std::vector<PacketBlock>> reflow(const PacketDiagram& d, double per_row) {
  // One block per field again, in bit order, so that the new cuts do not depend on the old ones.
  std::vector<PacketBlock> joined;
  for (const auto& row : d.rows)
    for (const PacketBlock& b : row) {
      if (!joined.empty()) {
        PacketBlock& p = joined.back();
        // A block that was never split has a bit count one higher than end - start, so it fails
        // this test and stays separate from a neighbour with the same label.
        const bool both_split = p.bit_count == p.end - p.start && b.bit_count == b.end - b.start;
        if (both_split && p.label == b.label && std::fmod(b.start, d.bits_per_row) == 0 &&
            b.start == p.end + 1) {
          p.end = b.end;
          // Keeps the split mark on the joined block so that a third part can join too: 30-31,
          // 32-63 and 64-70 end as one block 30-70.
          p.bit_count = p.end - p.start;
          continue;
        }
      }
      joined.push_back(b);
    }
  std::vector<std::vector<PacketBlock>> rows;
  for (const PacketBlock& b : joined) {
    double s = b.start;
    while (s <= b.end) {
      // Last bit of the new row that holds s. At 16 bits per row, s = 30 gives 31, so 30-70 is cut
      // into 30-31, 32-47, 48-63 and 64-70.
      const double next = (std::floor(s / per_row) + 1) * per_row - 1;
      const double e = std::min(next, b.end);
      const auto r = static_cast<std::size_t>(std::floor(s / per_row));
      // Stops at the same row limit as the parser, which also bounds the resize below.
      if (r >= kMaxRows) break;
      if (rows.size() <= r) rows.resize(r + 1);
      // Stores the full width even for a part, so the split mark is gone and this result cannot be
      // joined by a second reflow.
      rows[r].push_back({b.label, e - s + 1, e, s});
      s = e + 1;
    }
  }
  return rows;
}

}  // namespace

DiagramOutput render_packet(const PacketDiagram& d, const util::ConfigValue& config,
                            const DiagramOptions& options, bool compact) {
  const double F = options.font_size.value_or(16);
  const double pad = options.padding.value_or(8);
  // With the default size of 16, labels are 14 and bit numbers 10.
  const double Fl = chart::round_half_up(F * 0.875);
  const double Fb = chart::round_half_up(F * 0.625);
  const Settings set = read_settings(config);
  double bit_width = set.bit_width;
  double row_bits = d.bits_per_row;
  std::vector<std::vector<PacketBlock>> reflowed;
  const std::vector<std::vector<PacketBlock>>* rows = &d.rows;
  if (compact) {
    const double available = options.max_width.value_or(320) - 2 * pad;
    const double w = std::min(set.bit_width, 18.0);
    // Picks the largest power of two that fits, but at least 8 and no more than the diagram's own
    // row width. For a maximum width of 320 and padding 8, 304 / 18 holds 16 whole bits, so a
    // 32-bit row is cut to 16.
    double per_row = std::min(
        d.bits_per_row,
        std::max(8.0, std::pow(2.0, std::floor(std::log2(std::max(std::floor(available / w), 1.0))))));
    double total = 1;
    if (!d.rows.empty() && !d.rows.back().empty()) total = d.rows.back().back().end + 1;
    // Shorter rows mean more of them. If they would pass the row limit, the original row width is
    // kept so that reflow drops nothing.
    if (std::ceil(total / per_row) > static_cast<double>(kMaxRows)) per_row = d.bits_per_row;
    // Spreads the spare room over the bits without exceeding the configured width: 304 / 16 gives
    // 19. The lower bound of 18 means that 8 bits can still be wider than a very small maximum.
    bit_width = std::min(set.bit_width, std::max(available / per_row, 18.0));
    reflowed = reflow(d, per_row);
    rows = &reflowed;
    row_bits = per_row;
  }
  // Leaves a one-bit block at least 1 unit wide however large the padding is.
  const double gap = std::min(set.padding_x, bit_width - 1);
  const double band = set.show_bits ? Fb + 4 : 0;

  struct Laid {
    text::TextMetrics layout;
    std::string label;
  };
  // Indexed like rows, by row and then by block, so the drawing loop can look up each label with
  // the same i and j.
  std::vector<std::vector<Laid>> laid(rows->size());
  std::vector<double> row_h(rows->size(), set.row_height);
  double H = 0;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    for (const PacketBlock& b : (*rows)[i]) {
      std::string label(util::js_trim(text::decoded(b.label)));
      // The label area is the drawn block less 3 units on each side, and never below 1.
      const double maxw = std::max((b.end - b.start + 1) * bit_width - gap - 6, 1.0);
      text::TextMetrics m = chart::layout(label, Fl, maxw);
      row_h[i] = std::max(row_h[i], m.height + 10);
      laid[i].push_back({std::move(m), std::move(label)});
    }
    // The row padding goes between rows only, so the first row adds none.
    H += row_h[i] + band + (i ? set.padding_y : 0);
  }
  const double row_width = rows->empty() ? 0 : row_bits * bit_width - gap;
  const double title_max = compact && options.max_width && *options.max_width > 0
                               ? std::max(*options.max_width - 2 * pad, 80.0)
                               : 4000.0;
  const text::TextMetrics title = d.title ? chart::layout(*d.title, F, title_max, true) : text::TextMetrics{};
  const double Tw = title.width, Th = title.height;
  const double W = std::max(row_width, Tw);
  // When the title is wider than the rows, they are shifted right by half the difference to stay
  // centred under the same width.
  const double left = pad + std::max(0.0, (Tw - row_width) / 2);

  std::string blocks, bits;
  const double min_font = chart::round_half_up(F * 0.5);
  double offset = 0;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const double top = pad + offset + band;
    const double centre = top + row_h[i] / 2;
    for (std::size_t j = 0; j < (*rows)[i].size(); ++j) {
      const PacketBlock& b = (*rows)[i][j];
      const double covered = b.end - b.start + 1;
      double off = std::fmod(b.start, row_bits);
      // Mirrors the block within its row: in a 32-bit row, 0-7 moves from column 0 to 32 - 0 - 8 =
      // 24, the right-hand end.
      if (set.descending) off = row_bits - off - covered;
      const double x = off * bit_width + left;
      const double width = bit_width * covered - gap;
      blocks += "<g class=\"orvane-node\" data-id=\"";
      util::js_number_to_string(blocks, b.start);
      blocks += '-';
      util::js_number_to_string(blocks, b.end);
      blocks += "\"><rect x=\"";
      write_number(blocks, x);
      blocks += "\" y=\"";
      write_number(blocks, top);
      blocks += "\" width=\"";
      write_number(blocks, width);
      blocks += "\" height=\"";
      write_number(blocks, row_h[i]);
      blocks += "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
      const Laid& l = laid[i][j];
      bool written = false;
      if (!compact) {
        // Normal drawings try a single line first, at a font size between min_font and Fl. If none
        // fits the width, or its line is taller than the row, the wrapped layout from the first
        // pass is used.
        if (auto fit = text::fit_value_label(l.label, width - 6, Fl, min_font);
            fit && text::line_height_for(fit->font_size) <= row_h[i]) {
          blocks += "<text x=\"";
          write_number(blocks, x + width / 2);
          blocks += "\" y=\"";
          write_number(blocks, centre + 0.35 * fit->font_size);
          blocks += '"';
          // The enclosing group already sets Fl, so the attribute is written only for a different
          // size.
          if (fit->font_size != Fl) {
            blocks += " font-size=\"";
            util::js_number_to_string(blocks, fit->font_size);
            blocks += '"';
          }
          blocks += '>';
          blocks += svg::escape_xml_text(fit->text);
          blocks += "</text>";
          written = true;
        }
      }
      if (!written) blocks += svg::write_text_block(l.layout, "", nullptr, x + width / 2, centre);
      blocks += "</g>";
      if (set.show_bits) {
        const double y = top - 4;
        if (covered > 1) {
          // In descending order the block is mirrored, so its higher bit number belongs on the
          // left.
          const double ln = set.descending ? b.end : b.start, rn = set.descending ? b.start : b.end;
          bits += "<text x=\"";
          write_number(bits, x);
          bits += "\" y=\"";
          write_number(bits, y);
          bits += "\">";
          util::js_number_to_string(bits, ln);
          bits += "</text><text x=\"";
          write_number(bits, x + width);
          bits += "\" y=\"";
          write_number(bits, y);
          bits += "\" text-anchor=\"end\">";
          util::js_number_to_string(bits, rn);
          bits += "</text>";
        } else {
          bits += "<text x=\"";
          write_number(bits, x + width / 2);
          bits += "\" y=\"";
          write_number(bits, y);
          // The bits group sets no anchor, so text starts at x by default; a single centred number
          // has to ask for the middle.
          bits += "\" text-anchor=\"middle\">";
          util::js_number_to_string(bits, b.start);
          bits += "</text>";
        }
      }
    }
    offset += row_h[i] + band + set.padding_y;
  }
  // The 12 units separate the title from the rows above it and are left out when there are no
  // rows.
  const double T = Th <= 0 ? 0 : rows->empty() ? Th : Th + 12;
  const double doc_w = std::ceil(W + 2 * pad);
  const double doc_h = std::ceil(H + T + 2 * pad);
  std::string body = "<g class=\"orvane-packet-fields\" font-size=\"";
  util::js_number_to_string(body, Fl);
  body += "\" text-anchor=\"middle\">";
  body += blocks;
  body += "</g><g class=\"orvane-packet-bits\" font-size=\"";
  util::js_number_to_string(body, Fb);
  body += "\" fill=\"var(--_m)\">";
  body += bits;
  body += "</g>";
  // The title sits at the bottom, measured up from the document's lower edge.
  body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                doc_w / 2, doc_h - pad - Th / 2);
  DiagramOutput out;
  out.svg = svg::write_svg_document("packet", options, d.acc_title, d.acc_descr, body, doc_w, doc_h, F);
  out.width = doc_w;
  out.height = doc_h;
  return out;
}

// The compact drawing is tried only when the normal one exceeds a positive maximum width, that
// maximum is under the breakpoint (640 unless set), and auto_direction is not explicitly false;
// unset counts as allowed. It is returned only if it is narrower, so the result may still exceed
// the maximum.
DiagramOutput render_packet_fitted(const PacketDiagram& d, const util::ConfigValue& config,
                                   const DiagramOptions& options) {
  DiagramOutput r1 = render_packet(d, config, options, false);
  if (options.max_width && *options.max_width > 0 && options.auto_direction != std::optional<bool>(false) &&
      r1.width > *options.max_width) {
    const double bp = options.direction_breakpoint && *options.direction_breakpoint > 0
                          ? *options.direction_breakpoint
                          : 640;
    if (*options.max_width < bp) {
      DiagramOutput r2 = render_packet(d, config, options, true);
      if (r2.width < r1.width) return r2;
    }
  }
  return r1;
}

}  // namespace orvane::diagrams::packet
