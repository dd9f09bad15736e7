/*
 * Draws a journey model as SVG in one of two layouts: a row of task boxes above a score plot, or a
 * vertical stack of steps. Each layout measures its text first and places shapes afterwards, since
 * box sizes and the document size follow from the measured text. An actor's colour comes from its
 * position in the sorted list of named actors, so both layouts and the legend colour a person
 * alike. choose_journey_drawing takes a finished wide drawing and renders the stack only when the
 * shared width rule asks for it.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/journey/journey.h"
#include "layout/direction_retry.h"
#include "svg/attributes.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/text_lines.h"
#include "text/entities.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::journey {
namespace {

using chart::round_half_up;
using svg::write_number;
using text::TextMetrics;

std::string num(double x) { return svg::format_number(x); }

// NaN is tested first because clamp would pass it through; it plots at the middle, 3. A score of 7
// plots at 5 and 0 at 1.
double plotted_score(double score) { return std::isnan(score) ? 3 : std::clamp(score, 1.0, 5.0); }

std::size_t actor_index(const std::vector<std::string>& actors, std::string_view name) {
  const auto it = std::find(actors.begin(), actors.end(), name);
  return static_cast<std::size_t>(it - actors.begin());
}

std::vector<std::string> named_actors(const std::vector<JourneyTask>& tasks) {
  std::vector<std::string> a = journey_actors(tasks);
  // Empty names go before indices are taken, because the empty name sorts first and would shift
  // every colour by one.
  std::erase(a, std::string());
  return a;
}

// attrs is pasted right after a closing quote, so it must begin with a space.
std::string rect(double x, double y, double w, double h, std::string_view attrs) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" rx=\"var(--orvane-radius,0)\"" + std::string(attrs) + "/>";
}

std::string decoded_escaped(std::string_view name) {
  // Decoding comes before escaping so that an entity in the source is not escaped a second time;
  // if decoding gives nothing, the raw name is used.
  const std::optional<std::string> d = text::decode_html_entities(name);
  return svg::escape_xml_text(d ? std::string_view(*d) : name);
}

}  // namespace

std::vector<std::string> journey_actors(const std::vector<JourneyTask>& tasks) {
  std::vector<std::string> all;
  for (const JourneyTask& t : tasks)
    for (const std::string& p : t.people) all.push_back(p);
  // The byte order sort only brings equal names together for unique; the final order comes from
  // the next sort.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // UTF-16 and UTF-8 order differ for characters above U+FFFF: their surrogates start at 0xD800,
  // so they sort before U+E000 to U+FFFF here but after them by bytes.
  std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return util::to_utf16(a) < util::to_utf16(b);
  });
  return all;
}

void write_journey_face(std::string& out, double x, double y, double score) {
  // A NaN score fails both comparisons and gets the neutral face. The unclamped score is fine
  // here, as clamping to 1..5 cannot move it across 3.
  const char* kind = score > 3 ? "happy" : score < 3 ? "sad" : "neutral";
  const char* mouth = score > 3   ? "M-5,2A6,6 0 0 0 5,2"
                      : score < 3 ? "M-5,6.5A6,6 0 0 1 5,6.5"
                                  : "M-4.5,4.5H4.5";
  out += "<g class=\"orvane-face orvane-face-";
  out += kind;
  out += "\" transform=\"translate(";
  write_number(out, x);
  out += ',';
  write_number(out, y);
  out +=
      ")\"><circle r=\"11\" fill=\"var(--_bg)\" stroke=\"var(--_l)\"/><g fill=\"var(--_l)\"><circle "
      "cx=\"-3.6\" "
      "cy=\"-2.8\" r=\"1.3\"/><circle cx=\"3.6\" cy=\"-2.8\" r=\"1.3\"/></g><path d=\"";
  out += mouth;
  out += "\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\"/></g>";
}

JourneyDrawing render_journey(const JourneyModel& m, const DiagramOptions& options) {
  const double h = options.font_size.value_or(16);
  const double task_font = round_half_up(h * 0.875);
  const double scale_font = round_half_up(h * 0.75);
  const double p = options.padding.value_or(8);
  const double line_height = round_half_up(task_font * 1.5);
  const std::size_t n = m.tasks.size();
  const std::vector<std::string> actors = named_actors(m.tasks);

  std::vector<TextMetrics> names(n);
  double widest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // 124 is the text width inside the default box of 144, with 10 free on each side. A wider
    // result means that some name did not fit, and then all names are laid out again at one shared
    // width of at most 200, which keeps the boxes equal: a widest name of 150.3 gives 151 for the
    // text and 171 for the box.
    names[i] = svg::layout_plain_label(m.tasks[i].name, 0, task_font, 124);
    if (!std::isnan(names[i].width)) widest = std::max(widest, names[i].width);
  }
  double task_width = 144;
  if (widest > 124) {
    const double label_width = std::min(std::ceil(widest), 200.0);
    for (std::size_t i = 0; i < n; ++i)
      names[i] = svg::period_text_lines(m.tasks[i].name, 0, task_font, label_width);
    task_width = label_width + 20;
  }
  double max_text_height = line_height;
  for (const TextMetrics& t : names) max_text_height = std::max(max_text_height, t.height);
  const double step = task_width + 12;
  // The gap of 12 follows each box but the last, so three boxes of 144 give 3 * 156 - 12 = 456.
  const double tasks_width = n ? static_cast<double>(n) * step - 12 : 0;

  struct Item {
    TextMetrics block;
    double height = 0, x = 0, top = 0;
  };
  std::vector<Item> legend;
  double legend_bottom = 0, legend_right = 0;
  if (!actors.empty()) {
    const double legend_width = std::max(tasks_width, 240.0);
    double x = 0, prev_top = 0;
    for (const std::string& a : actors) {
      Item it;
      it.block = svg::period_text_lines(a, 0, task_font, legend_width - 16);
      const double w = it.block.width + 16;
      it.height = std::max(it.block.height, line_height);
      // x is where the next item would start. Testing x > 0 keeps an over-wide item at the start
      // of its own row instead of leaving an empty row. In a legend 240 wide with items of 100,
      // the second starts at 120 and fits, and the third would start at 240 and wraps.
      if (x > 0 && x + w > legend_width) {
        x = 0;
        it.top = legend_bottom + 4;
      } else {
        it.top = x > 0 ? prev_top : legend_bottom;
      }
      it.x = x;
      prev_top = it.top;
      legend_bottom = std::max(legend_bottom, it.top + it.height);
      legend_right = std::max(legend_right, x + w);
      x += w + 20;
      legend.push_back(std::move(it));
    }
  }

  const TextMetrics title = svg::period_text_lines(m.title.value_or(std::string()), text::kBold, h,
                                                   std::max(n ? tasks_width + 24 : 0, 320.0));
  double content_width = title.width;
  if (n) content_width = std::max({content_width, tasks_width + 24, legend_right + 24});
  const double title_bottom = p + (title.height > 0 ? title.height + 16 : 0);

  struct Run {
    std::size_t first = 0, count = 0;
    bool named = false;
    TextMetrics block;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < n; ++i) {
    // Only neighbours with the same section join, so sections A, A, B, A make three runs, and the
    // later A gets its own band.
    if (!runs.empty() && m.tasks[runs.back().first].section == m.tasks[i].section) {
      ++runs.back().count;
      continue;
    }
    runs.push_back({i, 1, !m.tasks[i].section.empty(), {}});
  }
  double section_height = 0;
  for (Run& r : runs) {
    if (!r.named) continue;
    // The band spans r.count boxes and their inner gaps, less 10 at each side: one box of 144
    // leaves 156 - 12 - 20 = 124.
    r.block = svg::period_text_lines(m.tasks[r.first].section, 0, task_font,
                                     static_cast<double>(r.count) * step - 12 - 20);
    section_height = std::max(section_height, std::max(r.block.height, line_height) + 12);
  }

  std::string body;
  double content_bottom = title_bottom;
  if (n) {
    const std::string fs_task = svg::font_size_attr(task_font);
    const double box_top = section_height > 0 ? title_bottom + section_height + 6 : title_bottom;
    const double box_height = max_text_height + 16 + (actors.empty() ? 0 : 16);
    const double box_bottom = box_top + box_height;
    const double tasks_left = (content_width - (tasks_width + 24)) * 0.5 + p + 24;
    // The top line of the scale sits 27 below the boxes, so a face of radius 11 at score 5 stays
    // clear of them. Scores are 26 apart, which makes the scale 4 * 26 = 104 high.
    const double scale_top = box_bottom + 27;
    const double scale_bottom = scale_top + 104;

    std::string grid, scale;
    for (int k = 0; k < 5; ++k) {
      const double y = scale_top + 26.0 * k;
      grid += "M" + num(tasks_left - 6) + "," + num(y) + "H" + num(tasks_left + tasks_width);
      scale += "<text x=\"" + num(tasks_left - 12) + "\" y=\"" + num(y + 0.35 * scale_font) + "\">" +
               util::js_number_string(5 - k) + "</text>";
    }
    std::string joining, stems, faces;
    std::vector<std::string> groups(n);
    for (std::size_t i = 0; i < n; ++i) {
      const JourneyTask& t = m.tasks[i];
      const double x = tasks_left + static_cast<double>(i) * step;
      const double cx = x + task_width / 2;
      const double fy = scale_top + (5 - plotted_score(t.score)) * 26;
      joining += (i == 0 ? "M" : "L") + num(cx) + "," + num(fy);
      stems += "M" + num(cx) + "," + num(box_bottom) + "V" + num(fy - 11);
      write_journey_face(faces, cx, fy, t.score);
      std::string& g = groups[i];
      g = "<g class=\"orvane-node orvane-task\" data-id=\"" + svg::write_label_text(util::js_trim(t.name)) +
          "\">";
      g += rect(x, box_top, task_width, box_height, " fill=\"var(--_s)\" stroke=\"var(--_b)\"");
      g += svg::write_text_block(names[i], fs_task, nullptr, cx, box_top + 8 + max_text_height / 2);
      // These point into the model, which outlives the loop. A person named twice in one task gets
      // two dots of the same colour.
      std::vector<const std::string*> dots;
      for (const std::string& person : t.people)
        if (!person.empty()) dots.push_back(&person);
      const double c = static_cast<double>(dots.size());
      // Dots are 13 apart until they no longer fit: in a box of 144, nine dots need 8 * 13 = 104
      // of the 114 available, while ten shrink to 114 / 9, about 12.7. The inner max avoids
      // dividing by zero for one dot.
      const double spacing = std::min(13.0, (task_width - 30) / std::max(c - 1, 1.0));
      for (std::size_t k = 0; k < dots.size(); ++k) {
        g += "<circle class=\"orvane-actor\" cx=\"" +
             num(cx + (static_cast<double>(k) - (c - 1) / 2) * spacing) + "\" cy=\"" + num(box_bottom - 13) +
             "\" r=\"5\" fill=\"" + svg::series_color(actor_index(actors, *dots[k])) +
             "\" stroke=\"var(--_s)\"><title>" + decoded_escaped(*dots[k]) + "</title></circle>";
      }
      g += "</g>";
    }
    // SVG paints in document order, so grid, scale, stems and joining line come before the faces,
    // whose filled circles then cover the line where it runs through them.
    body += "<path class=\"orvane-grid\" d=\"" + grid + "\" fill=\"none\" stroke=\"var(--_a)\"/>";
    body += "<g class=\"orvane-scale\"" + svg::font_size_attr(scale_font) +
            " text-anchor=\"end\" fill=\"var(--_m)\">" + scale + "</g>";
    body += "<path class=\"orvane-stems\" d=\"" + stems +
            "\" fill=\"none\" stroke=\"var(--_b)\" stroke-dasharray=\"2 3\"/>";
    if (n > 1)
      body += "<path class=\"orvane-edge\" d=\"" + joining +
              "\" fill=\"none\" stroke=\"var(--_l)\" stroke-linejoin=\"round\"/>";
    body += faces;
    for (const Run& r : runs) {
      if (r.named) {
        const double rx = tasks_left + static_cast<double>(r.first) * step;
        const double rw = static_cast<double>(r.count) * step - 12;
        body += "<g class=\"orvane-cluster orvane-section\" data-id=\"" +
                svg::write_label_text(util::js_trim(m.tasks[r.first].section)) + "\">";
        body += rect(rx, title_bottom, rw, section_height, " fill=\"var(--_a)\"");
        body += svg::write_text_block(r.block, fs_task + " font-weight=\"var(--_hw)\"", nullptr, rx + rw / 2,
                                      title_bottom + section_height / 2);
      }
      // Boxes were built earlier as separate strings so that they can be nested inside the group
      // of their section here.
      for (std::size_t i = r.first; i < r.first + r.count; ++i) body += groups[i];
      if (r.named) body += "</g>";
    }
    if (!actors.empty()) {
      const double legend_top = scale_bottom + 27;
      const double legend_left = (tasks_width - legend_right) * 0.5 + tasks_left;
      body += "<g class=\"orvane-legend\"" + fs_task + ">";
      for (std::size_t k = 0; k < legend.size(); ++k) {
        // legend was filled in the order of actors, so k names the same person and colour in both.
        const Item& it = legend[k];
        const double ly = legend_top + it.top + it.height / 2;
        body += "<g class=\"orvane-legend-item\" data-id=\"" + svg::write_label_text(actors[k]) +
                "\"><circle cx=\"" + num(legend_left + it.x + 5) + "\" cy=\"" + num(ly) +
                "\" r=\"5\" fill=\"" + svg::series_color(k) + "\"/>";
        body +=
            svg::write_text_block(it.block, "", nullptr, legend_left + it.x + 16 + it.block.width / 2, ly);
        body += "</g>";
      }
      body += "</g>";
      content_bottom = legend_top + legend_bottom;
    } else {
      content_bottom = scale_bottom + 11;
    }
  }

  std::string markup = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                             nullptr, p + content_width / 2, p + title.height / 2);
  markup += body;
  JourneyDrawing d;
  d.width = std::ceil(2 * p + content_width);
  // With no title and no tasks the content ends at p, so the height is still 2 * p.
  d.height = std::ceil(p + std::max(content_bottom, p));
  d.svg = svg::write_svg_document("journey", options, m.acc_title, m.acc_descr, markup, d.width, d.height, h);
  return d;
}

JourneyDrawing render_journey_stacked(const JourneyModel& m, const DiagramOptions& options) {
  const double h = options.font_size.value_or(16);
  const double task_font = round_half_up(h * 0.875);
  const double p = options.padding.value_or(8);
  // Without a maximum width this falls back to 140, as it does when the padding leaves less than
  // that.
  const double available = std::max(options.max_width.value_or(0) - 2 * p, 140.0);
  const std::vector<std::string> actors = named_actors(m.tasks);
  const std::string fs = svg::font_size_attr(task_font);

  const TextMetrics title =
      svg::period_text_lines(m.title.value_or(std::string()), text::kBold, h, available);
  double y = p + (title.height != 0 ? title.height + 16 : 0);
  double stack_width = title.width;
  std::string body;
  for (std::size_t i = 0; i < m.tasks.size(); ++i) {
    const JourneyTask& t = m.tasks[i];
    if (i == 0 || t.section != m.tasks[i - 1].section) {
      const TextMetrics header = svg::period_text_lines(t.section, text::kBold, h, available - 16);
      if (header.height != 0) {
        body += svg::write_text_block(header, " class=\"orvane-cluster-label\" font-weight=\"var(--_hw)\"",
                                      nullptr, p + 8 + header.width / 2, y + header.height / 2);
        stack_width = std::max(stack_width, header.width + 16);
        y += header.height + 8;
      }
    }
    // 72 covers the left margin of 10 and the space at the right for the face and score.
    const TextMetrics name = svg::period_text_lines(t.name, 0, task_font, available - 72);
    std::vector<std::pair<const std::string*, TextMetrics>> people;
    for (const std::string& person : t.people)
      if (!person.empty())
        people.emplace_back(&person, svg::period_text_lines(person, 0, task_font, available - 44));
    // At least 42 high, so that at the default font size the face and the score beneath it fit
    // beside a one-line name.
    const double name_height = std::max(name.height, 42.0);
    double step_height = name_height + 16;
    // Must grow by the same amounts as ay below, or the actor rows leave the box; a name area of
    // 42 and two rows of 21 give 42 + 16 + 25 + 25 = 108.
    for (const auto& [_, block] : people) step_height += std::max(block.height, 16.0) + 4;
    const double box_width = std::max(available, name.width + 72);

    body += "<g class=\"orvane-node orvane-journey-step\" data-id=\"" +
            util::js_number_string(static_cast<double>(i)) + "\">" +
            rect(p, y, box_width, step_height, " fill=\"var(--_s)\" stroke=\"var(--_b)\"");
    body += svg::write_text_block(name, " class=\"orvane-label\"", nullptr, p + 10 + name.width / 2,
                                  y + 8 + name.height / 2);
    write_journey_face(body, p + box_width - 28, y + 19, t.score);
    // The printed score is clamped, so 7 reads as 5, and a NaN score gets a face but no number.
    if (!std::isnan(t.score))
      body += "<text class=\"orvane-journey-score\" x=\"" + num(p + box_width - 28) + "\" y=\"" +
              num(y + 30 + task_font) + "\"" + fs + " text-anchor=\"middle\">" +
              util::js_number_string(std::clamp(t.score, 1.0, 5.0)) + "</text>";
    double ay = y + 8 + name_height + 4;
    for (const auto& [person, block] : people) {
      const double row = std::max(block.height, 16.0);
      const double cy = ay + row / 2;
      body += "<circle class=\"orvane-actor\" cx=\"" + num(p + 16) + "\" cy=\"" + num(cy) +
              "\" r=\"5\" fill=\"" + svg::series_color(actor_index(actors, *person)) + "\"/>";
      body += svg::write_text_block(block, " class=\"orvane-journey-actor\"" + fs, nullptr,
                                    p + 28 + block.width / 2, cy);
      ay += row + 4;
    }
    body += "</g>";
    y += step_height;
    if (i + 1 < m.tasks.size())
      body += "<path class=\"orvane-edge\" d=\"M" + num(p + box_width / 2) + "," + num(y) +
              "v16\" fill=\"none\" stroke=\"var(--_l)\"/>";
    y += 16;
    stack_width = std::max(stack_width, box_width);
  }
  const double content_bottom = std::max(p + title.height, m.tasks.empty() ? y : y - 16);
  JourneyDrawing d;
  d.width = std::ceil(2 * p + stack_width);
  d.height = std::ceil(p + content_bottom);
  std::string markup = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                             nullptr, d.width / 2, p + title.height / 2);
  markup += body;
  d.svg = svg::write_svg_document("journey", options, m.acc_title, m.acc_descr, markup, d.width, d.height, h);
  return d;
}

JourneyDrawing choose_journey_drawing(JourneyDrawing wide, const JourneyModel& m,
                                      const DiagramOptions& options) {
  // The wide row counts as a left-to-right drawing for the shared rule.
  if (!layout::wants_direction_retry("LR", options, wide.width)) return wide;
  JourneyDrawing stacked = render_journey_stacked(m, options);
  // Stacking is kept only when it is really narrower; on a tie the wide row stays.
  return wide.width > stacked.width ? stacked : wide;
}

}  // namespace orvane::diagrams::journey
