// Passes over the document's lines that the line converter reads: where a
// first-line indent opens a paragraph, and where the first page's title
// block ends.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "layout/stacks.h"
#include "layout/text_util.h"
#include "markdown/convert_passes.h"
#include "markdown/internal.h"
#include "markdown/tolerances.h"

namespace pagesift::markdown {

float right_edge(const TextLine& line) {
  const auto& t = line.items.back();
  return t.x + std::max(t.width, 0.0f);
}

bool bold_body_size_line(const TextLine& l, float b) {
  using namespace tolerance;
  if (l.items.empty()) return false;
  const float s = l.items.front().font_size;
  if (!(s >= kBoldBodySmallest * b && s < kBoldBodyLargest * b)) return false;
  for (const auto& it : l.items) {
    if (!it.bold || !(std::fabs(it.font_size - s) < kBoldBodyOneSize)) return false;
  }
  return true;
}

// A stack of short bold labels, each with its value close under it at the
// same left edge and in the same size ("Invoice Date" / "Jun 3, 2013" /
// "Invoice Number" / ...): the labels name fields or sections, each with
// its value; they head no section of their own.
std::set<std::size_t> stacked_label_lines(const std::vector<TextLine>& lines,
                                          const std::vector<std::string>& texts, float body,
                                          float paragraph_gap) {
  using namespace tolerance;
  std::set<std::size_t> out;
  const auto short_line = [&](std::size_t k) {
    const std::string& t = texts[k];
    const std::size_t w = text::word_count(t);
    return w >= 1 && w <= kLabelWords && !t.ends_with('.') && !t.ends_with(';') && !t.ends_with(',');
  };
  // Two lines starting at one edge in one size.
  const auto stacked = [](const TextLine& a, const TextLine& b) {
    const float starts[] = {a.items.front().x, b.items.front().x};
    const float sizes[] = {a.items.front().font_size, b.items.front().font_size};
    return layout::stacked_block({.starts = starts, .sizes = sizes});
  };
  const auto pair_at = [&](std::size_t k) {
    if (k + 1 >= lines.size() || !bold_body_size_line(lines[k], body) || !short_line(k) || !short_line(k + 1))
      return false;
    const TextLine& l = lines[k];
    const TextLine& v = lines[k + 1];
    if (v.page != l.page || v.items.empty() ||
        std::any_of(v.items.begin(), v.items.end(), [](const TextItem& it) { return it.bold; }))
      return false;
    const float dy = l.y - v.y;
    return dy > 0 && dy <= paragraph_gap && stacked(l, v);
  };
  for (std::size_t i = 0; i < lines.size();) {
    if (!pair_at(i)) {
      ++i;
      continue;
    }
    std::size_t e = i + 2;
    while (pair_at(e) && lines[e].page == lines[i].page && stacked(lines[e], lines[i])) {
      const float gap = lines[e - 1].y - lines[e].y;
      if (!(gap > 0 && gap <= kLabelPairGap * lines[i].items.front().font_size)) break;
      e += 2;
    }
    if (e - i >= 4)
      for (std::size_t k = i; k < e; k += 2) out.insert(k);
    i = e;
  }
  return out;
}

namespace {

// A line of running text: in about the body's size, not monospace.
bool running_line(const TextLine& line, float body) {
  using namespace tolerance;
  const auto& items = line.items;
  return !items.empty() && items.front().font_size >= kBodyLineSmallest * body &&
         items.front().font_size <= kBodyLineLargest * body && items.front().monospace != 1 &&
         std::isfinite(items.front().x) && std::isfinite(right_edge(line));
}

// `below` follows `above` at a paragraph's leading on the same page.
bool same_leading(const TextLine& above, const TextLine& below, float body, float paragraph_gap) {
  const float step = above.y - below.y;
  return above.page == below.page && step > 0 && step <= paragraph_gap &&
         step <= tolerance::kIndentLeading * body;
}

}  // namespace

// The line stands in by an em or so while the lines around it start at the
// text's edge, and the line before it ends short or ends a sentence. The
// indent is one document-wide setting, so lines set in by another amount
// are something else (a hanging item, a quotation).
std::vector<bool> first_line_indent_starts(const std::vector<TextLine>& lines,
                                           const std::vector<std::string>& plains,
                                           const std::vector<bool>& tagged, float body, float paragraph_gap) {
  using namespace tolerance;
  std::vector<bool> starts(lines.size(), false);
  std::vector<std::pair<std::size_t, float>> found;  // line, its indent
  const auto body_line = [&](std::size_t k) { return running_line(lines[k], body); };
  const auto flows = [&](std::size_t above, std::size_t below) {
    return same_leading(lines[above], lines[below], body, paragraph_gap);
  };
  const auto start_of = [&](std::size_t k) { return lines[k].items.front().x; };
  // The last line of running text in its column: no body line stands
  // below it on its page (the text goes on in the next column or page).
  const auto at_foot = [&](std::size_t i) {
    for (std::size_t k = i + 1; k < lines.size() && lines[k].page == lines[i].page; ++k) {
      if (body_line(k)) return !(lines[i].y - lines[k].y > 0);
    }
    return true;
  };
  // Whether line `i` opens a paragraph, told by the line `after` under it
  // back at the text's edge, or, at a column's foot, by the line above the
  // one before it.
  const auto opens = [&](std::size_t i, std::optional<std::size_t> after) {
    const std::size_t before = i - 1;
    const float gap_before = lines[before].y - lines[i].y;
    const float left = start_of(before), indent = start_of(i) - left;
    if (indent < kIndentSmallest * body || indent > kIndentLargest * body) return false;
    const bool above = before > 0 && body_line(before - 1) && flows(before - 1, before) &&
                       start_of(before - 1) <= left + kIndentSameEdge * body;
    float extra = 0, right = std::max(right_edge(lines[before]), right_edge(lines[i]));
    if (after) {
      // Some producers add a little space before a paragraph, never less.
      extra = gap_before - (lines[i].y - lines[*after].y);
      if (extra < -kIndentCloserSpace * body || extra > kIndentExtraSpace * body ||
          std::fabs(start_of(*after) - left) > kIndentEdge * body)
        return false;
      right = std::max(right, right_edge(lines[*after]));
    } else {
      // Nothing below shows the text's edge: the line above the one before
      // must, at the same leading.
      if (!above || std::fabs(start_of(before - 1) - left) > kIndentEdge * body) return false;
      extra = gap_before - (lines[before - 1].y - lines[before].y);
      if (extra < -kIndentCloserSpace * body || extra > kIndentExtraSpace * body) return false;
      right = std::max(right, right_edge(lines[before - 1]));
    }
    const float end_before = right_edge(lines[before]), end_line = right_edge(lines[i]);
    // A first line runs on to the right; a centred line stands in on
    // both sides.
    if (end_line < right - kIndentRunsOn * (right - left) ||
        std::fabs(indent - (right - end_line)) < kIndentCentred * body)
      return false;
    // A year or number alone ("1986.") ends a sentence, it opens no item.
    const bool item_before = (is_list_item(plains[before]) && text::word_count(plains[before]) > 1) ||
                             starts_with_bullet(plains[before]);
    if (tagged[before] || tagged[i] || item_before || is_list_item(plains[i]) ||
        starts_with_bullet(plains[i]) || text::is_lower(text::first_char(plains[i])))
      return false;
    std::string_view tail = text::trim_end(plains[before]);
    while (!tail.empty() && (tail.back() == ')' || tail.back() == '"' || tail.back() == '\''))
      tail.remove_suffix(1);
    if (tail.ends_with("\xE2\x80\x9D") || tail.ends_with("\xE2\x80\x99")) tail.remove_suffix(3);
    const bool sentence = !tail.empty() && (tail.back() == '.' || tail.back() == '!' || tail.back() == '?' ||
                                            tail.back() == ':');
    const bool short_end = end_before < right - kIndentShortEnd * body;
    if (!sentence && !short_end) return false;
    // The line before is a paragraph's last line, not the first line of
    // a hanging item: text above it starts at the same edge, or it ends
    // both short and with a sentence, or space stands before the line.
    return above || (sentence && short_end) || extra > kIndentSpaceBefore * body;
  };
  std::vector<std::pair<std::size_t, float>> feet;  // first lines at a column's foot
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t before = i - 1;
    if (!body_line(before) || !body_line(i) || !flows(before, i)) continue;
    const float indent = start_of(i) - start_of(before);
    if (i + 1 < lines.size() && body_line(i + 1) && flows(i, i + 1)) {
      if (opens(i, i + 1)) found.emplace_back(i, indent);
    } else if (at_foot(i) && opens(i, std::nullopt)) {
      feet.emplace_back(i, indent);
    }
  }
  if (found.empty()) return starts;
  std::vector<float> indents;
  for (const auto& [i, indent] : found) indents.push_back(indent);
  std::nth_element(indents.begin(), indents.begin() + indents.size() / 2, indents.end(), text::total_lt);
  const float usual = indents[indents.size() / 2];
  // A first line at a foot has less around it to tell it by: it must
  // match the indent the others share.
  for (const auto& [i, indent] : found) starts[i] = std::fabs(indent - usual) <= kIndentUsual * body;
  for (const auto& [i, indent] : feet) starts[i] = std::fabs(indent - usual) <= kIndentUsual * body;
  return starts;
}

bool runs_on_unindented(const std::vector<TextLine>& lines, std::size_t last, std::size_t first, float body,
                        float paragraph_gap) {
  using namespace tolerance;
  const auto flows = [&](std::size_t above, std::size_t below) {
    return running_line(lines[above], body) && running_line(lines[below], body) &&
           same_leading(lines[above], lines[below], body, paragraph_gap);
  };
  if (last == 0 || first + 1 >= lines.size() || !flows(last - 1, last) || !flows(first, first + 1))
    return false;
  const auto start_of = [&](std::size_t k) { return lines[k].items.front().x; };
  // The last line is full: it ends where the one above it ends, and both
  // start at the same edge.
  return std::fabs(start_of(last) - start_of(last - 1)) <= kIndentEdge * body &&
         right_edge(lines[last]) >= right_edge(lines[last - 1]) - kIndentEdge * body &&
         start_of(first) <= start_of(first + 1) + kIndentEdge * body;
}

bool justified_text(const std::vector<TextLine>& lines, const std::vector<std::string>& plains) {
  using namespace tolerance;
  std::map<std::uint32_t, std::vector<float>> ends;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty() || text::word_count(plains[i]) < kJustifiedWords) continue;
    const float end = right_edge(lines[i]);
    if (std::isfinite(end)) ends[lines[i].page].push_back(end);
  }
  std::size_t counted = 0, shared = 0;
  for (auto& [page, v] : ends) {
    std::sort(v.begin(), v.end());
    for (std::size_t k = 0; k < v.size(); ++k) {
      ++counted;
      shared += (k > 0 && v[k] - v[k - 1] <= kJustifiedEdge) ||
                (k + 1 < v.size() && v[k + 1] - v[k] <= kJustifiedEdge);
    }
  }
  return counted >= kJustifiedLines &&
         static_cast<float>(shared) >= kJustifiedShare * static_cast<float>(counted);
}

// The first page's lines above its first line of running text (enough
// words in about the body's size), where the authors' names stand.
std::size_t title_block_end(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                            float body) {
  using namespace tolerance;
  std::size_t end = 0;
  while (end < lines.size() && lines[end].page == lines.front().page) {
    const auto& l = lines[end];
    if (!l.items.empty() && text::word_count(plains[end]) >= kRunningTextWords &&
        l.items.front().font_size <= kRunningTextLargest * body)
      break;
    ++end;
  }
  return end;
}

namespace {

// An address block holds at most this many lines (name, department, street,
// box, postcode and town, country), each this short.
constexpr std::size_t kAddressMaxLines = 8;
constexpr std::size_t kAddressMaxWords = 6;
constexpr std::size_t kAddressMaxChars = 48;
// Its lines follow each other at most this many type sizes apart.
constexpr float kAddressPitch = 1.8f;
// Running text this many type sizes under an address's last line goes on
// from it: the block is the body's.
constexpr float kAddressBodyGap = 3.0f;

bool has_letter(std::string_view w) {
  return std::any_of(w.begin(), w.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool upper_ascii(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A house or box number: digits, maybe a letter or a second number after
// them ("15", "4a", "12-14", "7/2").
bool house_number(std::string_view w) {
  std::size_t d = 0;
  while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
  if (d == 0 || d > 5) return false;
  const std::string_view rest = w.substr(d);
  if (rest.empty()) return true;
  if (rest.size() == 1) return rest[0] >= 'a' && rest[0] <= 'z';
  return (rest[0] == '-' || rest[0] == '/') && text::all_ascii_digits(rest.substr(1));
}

// "Postbus 14", "P.O. Box 12", "Ploegweg 15", "14 Quay Street".
bool street_or_box_line(const std::vector<std::string_view>& ws) {
  if (ws.size() < 2) return false;
  static const std::set<std::string> kBox = {"postbus", "postfach", "box",     "p.o.",  "po",       "pobox",
                                             "bp",      "apartado", "casella", "boîte", "postboks", "box:"};
  const std::string first = text::ascii_lower(ws.front());
  if (kBox.contains(first) && std::any_of(ws.begin() + 1, ws.end(), house_number)) return true;
  // A street's name and then its number: no year ("Report 2024").
  const bool named_before = std::all_of(ws.begin(), ws.end() - 1, has_letter);
  const bool year =
      ws.back().size() == 4 && text::all_ascii_digits(ws.back()) && ws.back() >= "1900" && ws.back() < "2100";
  if (house_number(ws.back()) && named_before && !year) return true;
  // A number and then the street's name and kind ("9 Pier Road").
  return ws.size() >= 3 && house_number(ws.front()) && std::all_of(ws.begin() + 1, ws.end(), has_letter);
}

// A town's name or a postcode's letters start with a capital ("ETTEN-LEUR",
// "AA", "Kiel"), not a word of running text ("2020 estimate").
bool capitalised(std::string_view w) {
  for (const char32_t c : text::code_points(w)) {
    if (text::is_alpha(c)) return text::is_upper(c);
  }
  return false;
}

bool digits(std::string_view w, std::size_t n) { return w.size() == n && text::all_ascii_digits(w); }

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A code of four or five digits, maybe after a country prefix ("D-80331");
// four digits ending a line may be a year instead ("Report 2024").
bool numeric_code(std::string_view w, bool last) {
  if (const auto dash = w.find('-');
      dash != std::string_view::npos && dash <= 2 && upper_ascii(w.substr(0, dash)))
    w.remove_prefix(dash + 1);
  if (!digits(w, 4) && !digits(w, 5)) return false;
  const int n = std::stoi(std::string(w));
  return !(last && w.size() == 4 && n >= 1900 && n < 2100);
}

// Digits, a dash and digits, each part of the given lengths ("81-301", "100-0001").
bool dashed_code(std::string_view w, std::size_t head, std::size_t tail) {
  return w.size() == head + 1 + tail && w[head] == '-' && text::all_ascii_digits(w.substr(0, head)) &&
         text::all_ascii_digits(w.substr(head + 1));
}

// Letters and digits alternating from a letter ("K1P", "1L4" from a digit).
bool alternating(std::string_view w, bool letter_first) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    if ((i % 2 == 0) == letter_first ? !upper_letter(w[i]) : !digit(w[i])) return false;
  }
  return !w.empty();
}

using Words = std::vector<std::string_view>;

// "〒100-0001 東京都千代田区千代田1-1": the postal mark and the code open the line.
bool postal_mark_line(const Words& ws) {
  constexpr std::string_view kMark = "\u3012";
  if (ws.empty() || !ws.front().starts_with(kMark)) return false;
  std::string_view w = ws.front().substr(kMark.size());
  if (w.empty() && ws.size() >= 2) w = ws[1];
  return w.size() >= 8 && dashed_code(w.substr(0, 8), 3, 4);
}

// The postcode lines an address ends with: the code opens the line or ends
// it, a town beside it. Each shape is one row here and one in the tests.
struct PostcodeShape {
  const char* name;
  bool (*matches)(const Words&);
};

constexpr PostcodeShape kPostcodeShapes[] = {
    // "4870 AA ETTEN-LEUR", "NL-5232 BR 's-Hertogenbosch", "D-80331 München"
    {"digits before the town",
     [](const Words& ws) { return ws.size() >= 2 && numeric_code(ws.front(), false) && capitalised(ws[1]); }},
    // "Springfield, IL 62704", "Gdynia 81-301"
    {"digits after the town",
     [](const Words& ws) {
       return ws.size() >= 2 && (numeric_code(ws.back(), true) || dashed_code(ws.back(), 2, 3)) &&
              capitalised(ws[ws.size() - 2]);
     }},
    // "81-301 Łódź"
    {"a dashed code before the town",
     [](const Words& ws) { return ws.size() >= 2 && dashed_code(ws.front(), 2, 3) && capitalised(ws[1]); }},
    // "111 43 Stockholm"
    {"a code in two groups of digits",
     [](const Words& ws) {
       return ws.size() >= 3 && digits(ws[0], 3) && digits(ws[1], 2) && capitalised(ws[2]);
     }},
    // "Edinburgh EH6 7DB": the outward and inward codes end the line.
    {"outward and inward codes",
     [](const Words& ws) {
       if (ws.size() < 3) return false;
       const std::string_view out = ws[ws.size() - 2], in = ws.back();
       return out.size() >= 2 && out.size() <= 4 && upper_letter(out[0]) &&
              std::any_of(out.begin(), out.end(), digit) && in.size() == 3 && digit(in[0]) &&
              upper_ascii(in.substr(1));
     }},
    // "Ottawa ON K1P 1L4"
    {"letters and digits in turn",
     [](const Words& ws) {
       return ws.size() >= 3 && ws[ws.size() - 2].size() == 3 && ws.back().size() == 3 &&
              alternating(ws[ws.size() - 2], true) && alternating(ws.back(), false);
     }},
    // "D02 XY45", "Dublin 2 D02 XY45": a routing key and four letters or digits.
    {"a routing key and a unique code",
     [](const Words& ws) {
       if (ws.size() < 2) return false;
       const std::string_view key = ws[ws.size() - 2], code = ws.back();
       const auto alnum = [](char c) { return upper_letter(c) || digit(c); };
       return key.size() == 3 && upper_letter(key[0]) && digit(key[1]) && (digit(key[2]) || key[2] == 'W') &&
              code.size() == 4 && std::all_of(code.begin(), code.end(), alnum) &&
              std::any_of(code.begin(), code.end(), digit) &&
              std::any_of(code.begin(), code.end(), upper_letter);
     }},
    {"the postal mark", postal_mark_line},
};

bool postcode_line(const Words& ws) {
  return std::any_of(std::begin(kPostcodeShapes), std::end(kPostcodeShapes),
                     [&](const PostcodeShape& s) { return s.matches(ws); });
}

// What the lines say: a street or box line over a postcode line that ends
// the block or stands over its last line (the country), or a line opening
// with the postal mark (which opens a Japanese address).
bool address_evidence(const std::vector<std::size_t>& run, const std::vector<std::string>& plains) {
  if (std::any_of(run.begin(), run.end(),
                  [&](std::size_t i) { return postal_mark_line(text::words(plains[i])); }))
    return true;
  for (std::size_t k = 0; k + 1 < run.size(); ++k) {
    if (street_or_box_line(text::words(plains[run[k]])) && postcode_line(text::words(plains[run[k + 1]])))
      return k + 3 >= run.size();
  }
  return false;
}

// Where the block stands: a letter or an invoice sets its addresses apart,
// above the body or beside it. Running text just under the block at its
// edge makes it a heading's lines or a list in the body ("Chapter 3" over
// "1848 Revolutions Across Europe", "Key figures" over "Offices 12"), and
// running text over it makes it the body's, however its lines read.
bool set_apart(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
               const std::vector<std::size_t>& run, float size) {
  const TextLine& top = lines[run.front()];
  const TextLine& bottom = lines[run.back()];
  const float left = top.items.front().x;
  float right = left;
  for (const std::size_t i : run) right = std::max(right, right_edge(lines[i]));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    if (l.page != top.page || l.items.empty() || !std::isfinite(l.y)) continue;
    if (text::word_count(plains[i]) < tolerance::kRunningTextWords) continue;
    const float l_left = l.items.front().x;
    if (l_left > right || right_edge(l) < left) continue;  // beside the block
    if (l.y > top.y) return false;
    const float below = bottom.y - l.y;
    if (below > 0 && below <= kAddressBodyGap * size && std::fabs(l_left - left) <= 2.0f) return false;
  }
  return true;
}

}  // namespace

std::vector<std::vector<std::size_t>> postal_address_blocks(const std::vector<TextLine>& lines,
                                                            const std::vector<std::string>& plains) {
  std::vector<std::vector<std::size_t>> out;
  // Short lines of each page, by left edge and size, top first.
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty() || !std::isfinite(lines[i].y)) continue;
    if (text::word_count(plains[i]) > kAddressMaxWords || text::char_count(plains[i]) > kAddressMaxChars)
      continue;
    by_page[lines[i].page].push_back(i);
  }
  for (auto& [page, v] : by_page) {
    std::stable_sort(v.begin(), v.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_lt(lines[b].y, lines[a].y); });
    std::vector<bool> taken(v.size(), false);
    for (std::size_t a = 0; a < v.size(); ++a) {
      if (taken[a]) continue;
      // The run of lines under this one at its edge and size, a line's pitch apart.
      std::vector<std::size_t> run{v[a]};
      taken[a] = true;
      const float x = lines[v[a]].items.front().x, size = lead_size(lines[v[a]]);
      for (std::size_t b = a + 1; b < v.size(); ++b) {
        const TextLine& l = lines[v[b]];
        const float dy = lines[run.back()].y - l.y;
        if (dy > kAddressPitch * size) break;
        if (taken[b] || !(dy > 0) || std::fabs(l.items.front().x - x) > 2.0f ||
            std::fabs(lead_size(l) - size) > 0.6f)
          continue;
        run.push_back(v[b]);
        taken[b] = true;
      }
      if (run.size() < 2 || run.size() > kAddressMaxLines) continue;
      if (address_evidence(run, plains) && set_apart(lines, plains, run, size)) out.push_back(run);
    }
  }
  return out;
}

std::string_view postcode_shape(std::string_view line) {
  const Words ws = text::words(line);
  for (const auto& s : kPostcodeShapes) {
    if (s.matches(ws)) return s.name;
  }
  return {};
}

bool gather_address_blocks(std::vector<TextLine>& lines, const std::vector<std::string>& plains) {
  const auto blocks = postal_address_blocks(lines, plains);
  std::map<std::size_t, const std::vector<std::size_t>*> first;  // the block's first line in the order
  std::set<std::size_t> member;
  for (const auto& b : blocks) {
    const std::size_t lo = *std::min_element(b.begin(), b.end());
    const std::size_t hi = *std::max_element(b.begin(), b.end());
    if (hi - lo + 1 == b.size()) continue;  // read together already
    first[lo] = &b;
    member.insert(b.begin(), b.end());
  }
  if (first.empty()) return false;
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto f = first.find(i); f != first.end()) {
      for (const std::size_t k : *f->second) out.push_back(std::move(lines[k]));
    } else if (!member.contains(i)) {
      out.push_back(std::move(lines[i]));
    }
  }
  lines = std::move(out);
  return true;
}

}  // namespace pagesift::markdown
