#include "markdown/writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "base/numeric.h"
#include "base/utf8.h"
#include "layout/layout.h"
#include "layout/text_util.h"
#include "markdown/internal.h"
#include "markdown/page_bands.h"
#include "markdown/table_phase.h"
#include "tables/tables.h"

namespace pagesift::markdown {
namespace {

std::string image_name(const std::string& t) {
  constexpr std::string_view kPrefix = "[Image: ";
  if (t.starts_with(kPrefix) && t.ends_with(']') && t.size() > kPrefix.size())
    return t.substr(kPrefix.size(), t.size() - kPrefix.size() - 1);
  return t;
}

bool numeric_like(char32_t c) {
  return (c >= '0' && c <= '9') ||
         std::u32string_view(U"$%()+,-.\u20AC\u00A3\u00A5").find(c) != std::u32string_view::npos;
}

std::size_t count_numeric_items(const std::vector<const TextItem*>& items) {
  std::size_t n = 0;
  for (const auto* it : items) {
    const auto cs = text::chars_of(text::trim(it->text));
    if (cs.empty()) continue;
    const auto num = static_cast<std::size_t>(std::count_if(cs.begin(), cs.end(), numeric_like));
    n += static_cast<float>(num) / static_cast<float>(cs.size()) >= 0.6f;
  }
  return n;
}

std::size_t count_row_aligned_items(const std::vector<const TextItem*>& a,
                                    const std::vector<const TextItem*>& b, float tol) {
  if (a.empty() || b.empty()) return 0;
  std::vector<float> ys;
  for (const auto* it : b) ys.push_back(it->y);
  std::sort(ys.begin(), ys.end(), text::total_lt);
  std::size_t n = 0;
  for (const auto* it : a) {
    const auto pos = std::upper_bound(ys.begin(), ys.end(), it->y - tol, text::total_lt);
    n += pos != ys.end() && *pos < it->y + tol;
  }
  return n;
}

struct LinkBox {
  float x, y, width, height;
};
using PageLinks = std::map<std::uint32_t, std::vector<std::pair<LinkBox, std::string>>>;

// The link whose area holds the point, else none; with `line` set, only
// an area no taller than a line of that size counts.
std::string link_at(const PageLinks& links, std::uint32_t page, float x, float y, float line = 0) {
  const auto p = links.find(page);
  if (p == links.end()) return {};
  for (const auto& [l, target] : p->second) {
    if (x >= l.x && x <= l.x + l.width && y >= l.y && y <= l.y + l.height && !(line > 0 && l.height > line))
      return target;
  }
  return {};
}

// A character's share of a run's width, roughly, in a proportional face
// (an average lower-case letter is 1; a Chinese, Japanese or Korean
// character, or a full-width form, is an em).
float width_share(char32_t c) {
  if (c >= 0x80) {
    const bool wide = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
    return wide ? 2.0f : 1.0f;
  }
  if (std::string_view(" .,:;'!|/()[]{}ijlIft\\").find(static_cast<char>(c)) != std::string_view::npos)
    return 0.5f;
  if (c == 'r' || c == '-' || c == '"') return 0.6f;
  if (c == 'm' || c == 'M' || c == 'W' || c == '@' || c == '%') return 1.6f;
  if (c == 'w') return 1.3f;
  if (c >= 'A' && c <= 'Z') return 1.25f;
  return 1.0f;
}

// A run that a link's area covers only in part (a label and the address
// after it, set as one run) is written in pieces where its words change
// links, so that the link's text is the words under its area; a stop or bracket at a
// word's end counts in only where the area takes it in whole. Without glyph
// places, a word's place is taken from its characters' share of the run, so
// only areas of one line count (an area over a corner or over two lines'
// bounds says nothing of which words are linked); a run in one link, or in
// none, stays whole.
void assign_links(TextItem& it, const PageLinks& links) {
  const float cy = it.y + 0.3f * it.font_size;
  const std::string whole = link_at(links, it.page, it.x + 0.5f * it.width, cy);
  const std::string& t = it.text;
  // Only an area that reaches into the run can cut it.
  const auto page = links.find(it.page);
  const bool touched =
      page != links.end() && std::any_of(page->second.begin(), page->second.end(), [&](const auto& l) {
        return cy >= l.first.y && cy <= l.first.y + l.first.height && l.first.x < it.x + it.width &&
               l.first.x + l.first.width > it.x;
      });
  if (!touched) {
    it.link_target = whole;
    return;
  }
  constexpr std::string_view kStops = ".,;:!?)";
  if (t.find(' ') == std::string::npos && !kStops.contains(t.empty() ? ' ' : t.back()) &&
      !t.starts_with('(')) {
    it.link_target = whole;
    return;
  }
  struct Word {
    std::size_t begin, end;  // bytes, the spaces after it left out
    float from, to;          // its share of the run
    int edge;                // -1 an opening bracket, 1 a stop, else 0
    std::string link;
  };
  std::vector<Word> words;
  std::vector<float> at;  // each byte's share of the run before it
  at.reserve(t.size() + 1);
  const bool pitch = it.monospace == 1;
  float units = 0;
  bool right_to_left = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    at.push_back(units);
    if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
    std::size_t n = 1;
    const char32_t c = ostrel::base::decode_utf8(t, i, &n);
    // A right-to-left run's characters are not laid out in their order.
    right_to_left = right_to_left || (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC);
    units += pitch ? 1.0f : width_share(c);
  }
  at.push_back(units);
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < t.size() && t[j] != ' ') ++j;
    // Brackets and stops at the word's ends are words of their own here.
    std::size_t open = i;
    while (open + 1 < j && t[open] == '(') ++open;
    std::size_t stop = j;
    while (stop > open + 1 && kStops.contains(t[stop - 1])) --stop;
    if (open > i) words.push_back({i, open, at[i], at[open], -1, {}});
    const bool stops = std::all_of(t.begin() + static_cast<std::ptrdiff_t>(open),
                                   t.begin() + static_cast<std::ptrdiff_t>(stop),
                                   [&](char c) { return kStops.contains(c); });
    words.push_back({open, stop, at[open], at[stop], stops ? 1 : 0, {}});
    if (stop < j) words.push_back({stop, j, at[stop], at[j], 1, {}});
    i = j;
  }
  if (words.size() < 2 || right_to_left || !(it.width > 0) || !(units > 0)) {
    it.link_target = whole;
    return;
  }
  const float per = it.width / units;
  const float line = 1.8f * it.font_size;
  bool mixed = false;
  for (Word& w : words) {
    const float mid = it.x + per * 0.5f * (w.from + w.to);
    w.link = link_at(links, it.page, mid, cy, line);
    if (w.edge == 0 || w.link.empty()) continue;
    // An edge mark counts only if the area takes it in whole: at the run's
    // own ends, whose places are known, the area must reach them; inside
    // the run, a letter past the mark's estimated middle.
    const float x = w.edge < 0 ? (w.begin == 0 ? it.x + 0.25f * per : mid - per)
                               : (w.end == t.size() ? it.x + it.width - 0.25f * per : mid + per);
    if (link_at(links, it.page, x, cy, line) != w.link) w.link.clear();
  }
  // An opening bracket goes with the word it opens.
  for (std::size_t k = 0; k + 1 < words.size(); ++k) {
    if (words[k].edge < 0 && words[k + 1].link != words[k].link) words[k].link.clear();
  }
  for (const Word& w : words) mixed = mixed || w.link != words.front().link;
  if (!mixed) {
    it.link_target = words.front().link.empty() ? whole : words.front().link;
    return;
  }
  // Pieces of words under one link; the spaces between two pieces go with
  // the piece outside a link, or make one of their own between two links,
  // so that a link's text has none at its ends.
  // The run itself stays whole: only its text is written in pieces.
  std::size_t start = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k + 1 < words.size() && words[k + 1].link == words[k].link) continue;
    const bool last = k + 1 == words.size();
    std::size_t end = last ? t.size() : words[k].end;
    if (!last && words[k].link.empty()) end = words[k + 1].begin;
    it.link_pieces.push_back(
        {t.substr(start, end - start), it.x + per * at[start], per * (at[end] - at[start]), words[k].link});
    start = end;
    // Between two links the space is a piece of neither.
    if (!last && !words[k + 1].link.empty() && words[k + 1].begin > end) {
      const std::size_t next = words[k + 1].begin;
      it.link_pieces.push_back(
          {t.substr(end, next - end), it.x + per * at[end], per * (at[next] - at[end]), {}});
      start = next;
    }
  }
  it.link_target = whole;
}

}  // namespace

namespace {

// Boxes at least 10 units each way with no text item's middle and no image
// inside them.
layout::PageBoxes empty_boxes_of(const std::vector<Rect>& rects, const std::vector<TextItem>& texts,
                                 const layout::PageBoxes& images) {
  layout::PageBoxes out;
  for (const Rect& r : rects) {
    const layout::PageBox b{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1),
                            std::max(r.y0, r.y1)};
    if (!(b.right - b.left >= 10 && b.top - b.bottom >= 10) || !std::isfinite(b.right - b.left) ||
        !std::isfinite(b.top - b.bottom))
      continue;
    out[r.page].push_back(b);
  }
  if (out.empty()) return out;
  const auto inside = [](const layout::PageBox& b, float x, float y) {
    return x > b.left && x < b.right && y > b.bottom && y < b.top;
  };
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> middles;
  for (const auto& it : texts) {
    if (out.contains(it.page)) middles[it.page].emplace_back(it.x + it.width / 2, it.y + it.height / 2);
  }
  for (auto& [page, boxes] : out) {
    const auto& mids = middles[page];
    std::erase_if(boxes, [&](const layout::PageBox& b) {
      for (const auto& [x, y] : mids) {
        if (inside(b, x, y)) return true;
      }
      if (const auto im = images.find(page); im != images.end()) {
        for (const auto& i : im->second) {
          if (inside(b, (i.left + i.right) / 2, (i.bottom + i.top) / 2)) return true;
        }
      }
      return false;
    });
  }
  return out;
}

// The items of `before` that `after` no longer holds, by page, place and text.
void note_removed(const std::vector<TextLine>& before, const std::vector<TextLine>& after,
                  std::vector<TextItem>& removed) {
  // Places by their bits: a NaN orders too.
  const auto key = [](const TextItem& it) {
    return std::tuple(it.page, std::bit_cast<std::uint32_t>(it.x), std::bit_cast<std::uint32_t>(it.y),
                      it.text);
  };
  std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> kept;
  for (const auto& l : after)
    for (const auto& it : l.items) kept.insert(key(it));
  for (const auto& l : before) {
    for (const auto& it : l.items) {
      const auto k = kept.find(key(it));
      if (k != kept.end()) {
        kept.erase(k);
      } else {
        removed.push_back(it);
      }
    }
  }
}

// Stroked segments that lie flat, as boxes of no height.
layout::PageBoxes flat_rules_of(const std::vector<LineSegment>& segments) {
  layout::PageBoxes out;
  for (const LineSegment& s : segments) {
    const float w = std::fabs(s.x1 - s.x0);
    if (!std::isfinite(w) || !std::isfinite(s.y0) || !(std::fabs(s.y1 - s.y0) <= 0.5f) || w < 1) continue;
    const float y = 0.5f * (s.y0 + s.y1);
    out[s.page].push_back({std::min(s.x0, s.x1), y, std::max(s.x0, s.x1), y});
  }
  return out;
}

}  // namespace

std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                const std::vector<Rect>& rects, const std::vector<LineSegment>& segments,
                                const MarkdownContext& context, std::vector<TextItem>* removed_furniture) {
  if (items.empty()) return {};
  const Switches sw = switches_of(options);
  std::vector<std::uint8_t> flags;
  PageBlocks images;
  layout::PageBoxes image_rects;
  // Link annotations with a web or mail address; the text they cover
  // becomes the link's text.
  PageLinks links;
  // Every link's area, whatever its address: the underlines under them draw no table.
  std::vector<Rect> link_areas;
  for (const TextItem& it : items) {
    if (it.kind != ItemKind::Link || !std::isfinite(it.x) || !std::isfinite(it.y) ||
        !std::isfinite(it.width) || !std::isfinite(it.height))
      continue;
    link_areas.push_back({it.x, it.y, it.x + it.width, it.y + it.height, it.page});
    // Producers end some addresses with a NUL byte.
    std::string_view t = it.link_target;
    while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
    if (!(t.starts_with("http://") || t.starts_with("https://") || t.starts_with("mailto:"))) continue;
    if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }) ||
        t.find_first_of("()<>[]\x7F") != std::string_view::npos)
      continue;
    links[it.page].push_back({LinkBox{it.x, it.y, it.width, it.height}, std::string(t)});
  }
  // The text items stay in the list, which is narrowed to them in place.
  std::size_t kept_texts = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TextItem& it = items[i];
    if (text::is_text_item(it)) {
      // Non-finite items and rectangles are dropped once, here.
      if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) ||
          !std::isfinite(it.height) || !std::isfinite(it.font_size) || !std::isfinite(it.script_offset))
        continue;
      assign_links(it, links);
      if (kept_texts != i) items[kept_texts] = std::move(it);
      ++kept_texts;
      const auto* marks = context.layout_marks;
      flags.push_back(marks && i < marks->size() ? (*marks)[i] : 0);
    } else if (it.kind == ItemKind::Image) {
      if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) ||
          !std::isfinite(it.height))
        continue;
      image_rects[it.page].push_back({it.x, it.y, it.x + it.width, it.y + it.height});
      if (sw.include_images)
        images[it.page].push_back(
            {"![Image: " + image_name(it.text) + "](image)\n", it.y, it.x, std::nullopt});
    }
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept_texts), items.end());
  std::vector<TextItem> texts = std::move(items);

  // Line-table regions, then the band phase of every page in page order.
  PageLineTables computed_regions;
  if (!context.line_tables) computed_regions = tables::detect_page_line_tables(texts, rects, segments);
  const PageLineTables& regions = context.line_tables ? *context.line_tables : computed_regions;
  DocumentTableBands table_bands;
  const PageSplits splits = split_pages(
      texts, regions, rects, segments,
      [&](std::uint32_t page, const std::vector<TextItem>&, const PageBandResult& bands) {
        table_bands[page] = table_bands_of(bands);
      },
      context.tagged_tables);
  // Images and tables on a page read as two halves are placed by that
  // page's record.
  const auto place_by_record = [&splits](PageBlocks& blocks) {
    for (auto& [p, list] : blocks) {
      if (const auto r = splits.side_by_side.find(p); r != splits.side_by_side.end())
        for (auto& b : list) b.side_by_side = r->second;
    }
  };
  place_by_record(images);
  const float body = options.body_font_size ? *options.body_font_size : dominant_font_size(texts);

  // A structure tree counts only when it covers half of the text items,
  // page numbers included.
  const McidRoles* roles = context.mcid_roles;
  if (roles && !texts.empty()) {
    std::size_t covered = 0;
    for (const auto& it : texts) {
      const auto id = text::item_mcid(it);
      if (!id) continue;
      const auto p = roles->find(it.page);
      covered += p != roles->end() && p->second.contains(*id);
    }
    if (static_cast<float>(covered) / static_cast<float>(texts.size()) < 0.5f) roles = nullptr;
  } else {
    roles = nullptr;
  }

  TableCollection found = detect_document_tables(texts, rects, segments, &regions, body, &table_bands,
                                                 context.tagged_tables, &link_areas);
  // Read before the tables take their items: a table's cell is no empty box.
  const layout::PageBoxes empty_boxes = empty_boxes_of(rects, texts, image_rects);
  drop_consumed_items(texts, flags, found.consumed);
  place_by_record(found.tables);

  // Printed page numbers: the caller's drop flags when given (aligned to
  // the list it hands over), otherwise stripped here.
  std::vector<TextItem> remaining;
  if (context.layout_marks) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (flags[i] == 1) continue;
      if (w != i) texts[w] = std::move(texts[i]);
      ++w;
    }
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(w), texts.end());
    remaining = std::move(texts);
  } else {
    remaining = layout::strip_page_numbers(std::move(texts), context.page_count).kept;
  }

  static const std::map<std::uint32_t, float> kNoValues;
  const auto& line_values = context.line_values ? *context.line_values : kNoValues;
  layout::PageBoxes charts;
  for (const auto& [p, list] : regions) {
    for (const auto& r : list) charts[p].push_back({r.x0, r.y0, r.x1, r.y1});
  }
  // A page in columns whose table joined the previous page's last column
  // still has that table's hole atop its first column: its reading order
  // is the one of a page with a table.
  std::set<std::uint32_t> beside;
  {
    auto repeated = merge_continued_tables(found.tables, remaining, &beside);
    std::sort(repeated.begin(), repeated.end());
    if (!repeated.empty()) {
      std::size_t w = 0;
      for (std::size_t n = 0; n < remaining.size(); ++n) {
        if (std::binary_search(repeated.begin(), repeated.end(), n)) continue;
        if (w != n) remaining[w] = std::move(remaining[n]);
        ++w;
      }
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(w), remaining.end());
    }
  }
  auto with_tables = table_pages(found.tables);
  with_tables.insert(beside.begin(), beside.end());
  std::vector<TextLine> lines = order_assembled_pages(std::move(remaining), splits, line_values, with_tables,
                                                      regions, charts, image_rects);
  if (sw.remove_furniture && !lines.empty()) {
    std::vector<TextLine> before;
    if (removed_furniture) before = lines;
    lines = remove_page_furniture(std::move(lines), context.page_count);
    if (removed_furniture) note_removed(before, lines, *removed_furniture);
  }
  // A line that is only a page number is one by its place: at the head or
  // the foot of its page. (Printed page numbers, as the marks' are, not
  // furniture the caller is told of.)
  if (sw.strip_page_number_lines && !lines.empty())
    lines = drop_edge_page_numbers(std::move(lines), found.tables);
  lines = move_footnotes_out_of_sentences(std::move(lines), body);

  ConvertInput in;
  in.options = &options;
  in.empty_boxes = &empty_boxes;
  const layout::PageBoxes rules = flat_rules_of(segments);
  in.rules = &rules;
  in.images = &images;
  in.tables = &found.tables;
  in.regions = &regions;
  in.roles = roles;
  in.outline = context.outline;
  in.layout_pages = splits.layout_pages();
  in.page_spans = context.page_spans;
  in.painted_spaces = context.painted_spaces;
  in.no_merge = merge_step_disabled();
  return convert_lines_to_markdown(std::move(lines), in);
}

float dominant_font_size(const std::vector<TextItem>& items) {
  // Notes under nine points are no body text, unless most of the text is that
  // small: then the page is set (or included) at a smaller scale and is
  // measured in its own. Code, often set smaller, is no measure of it.
  // Weighed by characters: a table's cells are many items, a prose line one.
  std::size_t sized = 0, large = 0;
  for (const auto& item : items) {
    if (!(item.font_size > 0.0f && std::isfinite(item.font_size)) || is_monospace_font(item.font)) continue;
    const std::size_t n = text::char_count(item.text);
    sized += n;
    if (item.font_size >= 9.0f) large += n;
  }
  const float floor = 2 * large < sized ? 0.0f : 9.0f;
  std::map<std::int32_t, std::size_t> histogram;
  for (const auto& item : items) {
    if (!(item.font_size >= floor) || !(item.font_size > 0.0f)) continue;
    if (floor == 0.0f && is_monospace_font(item.font)) continue;
    ++histogram[text::trunc_key(item.font_size * 10.0f)];
  }
  float best = 12.0f;
  std::size_t count = 0;
  for (const auto& [size, n] : histogram) {
    if (n > count) {
      best = static_cast<float>(size) / 10.0f;
      count = n;
    }
  }
  return best;
}

std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items) {
  const std::size_t n = items.size();
  if (n < 40) return {};
  std::vector<float> xs;
  for (const auto& it : items) xs.push_back(it.x);
  std::sort(xs.begin(), xs.end(), text::total_lt);
  const float xmin = xs.front(), xmax = xs.back();
  const float low = xmin + 0.2f * (xmax - xmin), high = xmin + 0.8f * (xmax - xmin);
  std::vector<float> cands;
  for (std::size_t l = 20; l + 20 <= n; ++l) {
    const float mid = (xs[l - 1] + xs[l]) / 2;
    if (xs[l] - xs[l - 1] >= 30.0f && low <= mid && mid <= high) cands.push_back(mid);
  }
  if (cands.empty()) return {};
  const std::size_t limit = n / 20 < 3 ? 2 : n / 20;
  struct Split {
    float at;
    std::size_t left, straddle;
  };
  std::vector<Split> splits;
  std::optional<Split> best;
  for (float F : cands) {
    std::size_t left = 0, straddle = 0;
    for (const auto& it : items) {
      left += it.x + 0.5f * it.width < F;
      straddle += it.x < F && F < it.x + it.width;
    }
    if (std::min(left, n - left) < n / 5) continue;
    splits.push_back({F, left, straddle});
    if (!best || straddle < best->straddle) best = splits.back();
  }
  if (!best || best->straddle > limit) return {};
  // A gap between the starts of words inside a column (a justified line
  // drawn in pieces) is crossed by most of that column's items: it is no
  // rival gutter.
  std::vector<float> balanced;
  for (const Split& s : splits) {
    const std::size_t side = s.at < best->at ? best->left : n - best->left;
    if (3 * s.straddle < 2 * side) balanced.push_back(s.at);
  }
  if (balanced.size() >= 2) {
    std::sort(balanced.begin(), balanced.end(), text::total_lt);
    std::vector<float> kept;
    for (float v : balanced) {
      if (kept.empty() || !(v - kept.back() < 50.0f)) kept.push_back(v);
    }
    if (kept.size() >= 2) return {};
  }
  std::vector<const TextItem*> left, right;
  for (const auto& it : items) (it.x + 0.5f * it.width < best->at ? left : right).push_back(&it);
  if (!left.empty() && !right.empty() &&
      static_cast<float>(count_numeric_items(left)) / static_cast<float>(left.size()) < 0.3f &&
      static_cast<float>(count_numeric_items(right)) / static_cast<float>(right.size()) >= 0.7f) {
    const std::size_t c = count_row_aligned_items(right, left, 5.0f);
    if (static_cast<float>(c) / static_cast<float>(right.size()) >= 0.5f) return {};
  }
  return {{xmin, best->at}, {best->at, xmax}};
}

std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page, float left,
                                         float right) {
  std::vector<Rect> out;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const float x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
    const float hi = std::isnan(right) ? x1 : std::min(x1, right);
    const float lo = std::isnan(left) ? x0 : std::max(x0, left);
    const float overlap = hi - lo;
    if (overlap > 0 && (0.7f * (right - left) > x1 - x0 || overlap >= 0.7f * (x1 - x0))) out.push_back(r);
  }
  return out;
}

bool item_in_region(const TextItem& item, const std::vector<Region>& regions) {
  const float xw = item.x + item.width;
  const float left = std::isnan(xw) ? item.x : std::min(item.x, xw);
  const float right = std::isnan(xw) ? item.x : std::max(item.x, xw);
  const float centre = item.x + item.width / 2;
  float size =
      text::item_rotation(item) == 0.0f ? text::fmax_nan(item.height, item.font_size) : item.font_size;
  if (!(size >= 1.0f)) size = 1.0f;
  const float span = std::max(right - left, 1.0f);
  const bool narrow = span <= 18.5f * size;
  const float gap_limit = std::min(20.0f, std::max(6.0f, 1.85f * size));
  const std::string_view t = text::trim(item.text);
  for (const auto& r : regions) {
    if (!(r.x0 - 20 <= centre && centre <= r.x1 + 20)) continue;
    if (r.y0 <= item.y && item.y <= r.y1) return true;
    if (!(r.y0 - 20 <= item.y && item.y <= r.y1 + 20) || t.empty()) continue;
    if (t == "-" || t == "*" || t == "\u2022" || t == "\u25CF" || t == "\u25CB" || t == "\u25E6" ||
        t == "\u2013" || is_list_item(t))
      continue;
    const float rx0 = std::min(r.x0, r.x1), rx1 = std::max(r.x0, r.x1);
    const float ry0 = std::min(r.y0, r.y1), ry1 = std::max(r.y0, r.y1);
    const float d = item.y < ry0 ? ry0 - item.y : (item.y > ry1 ? item.y - ry1 : 0.0f);
    if (is_caption(t)) {
      if (d <= 20) return true;
      continue;
    }
    if (d > 20) continue;
    if (narrow) return true;
    const float overlap = std::max(std::min(right, rx1) - std::max(left, rx0), 0.0f);
    if (d <= gap_limit && overlap >= 0.8f * span && 0.75f * std::max(rx1 - rx0, 1.0f) >= span) return true;
  }
  return false;
}

}  // namespace pagesift::markdown
