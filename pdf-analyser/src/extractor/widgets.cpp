#include "extractor/widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "extractor/text_string.h"

namespace pagesift::extractor {
namespace {

constexpr std::size_t kMaxWidgets = 10'000;
constexpr std::int64_t kHidden = 2, kNoView = 32;
// Field text whose baselines stand this close reads as one row.
constexpr float kFieldRowReach = 0.5f;  // font sizes of the row's first run
// A button leads the label after it when the word before it stands farther
// off than that label by more than this (font sizes).
constexpr float kNearerLabel = 0.5f;

std::array<float, 4> numbers(const object::Object& array, std::array<float, 4> fallback) {
  if (!array.is_array() || array.array_size() < 4) return fallback;
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = array.array_item(i).number_value();
    if (!n) return fallback;
    out[i] = static_cast<float>(*n);
  }
  return out;
}

// The appearance stream shown now: /N itself, or the state /AS picks.
std::optional<object::ObjectId> normal_appearance(const object::Object& annot) {
  const object::Object n = annot.get("/AP").get("/N");
  if (n.is_stream()) return n.reference();
  if (!n.is_dictionary()) return std::nullopt;
  const object::Object state = annot.get("/AS");
  if (!state.is_name()) return std::nullopt;
  const object::Object chosen = n.get(state.name());
  if (!chosen.is_stream()) return std::nullopt;
  return chosen.reference();
}

// Field type and flags of a widget, its own or its field's up the parents.
std::pair<std::string, std::int64_t> button_kind(const object::Object& annot) {
  std::string type;
  std::optional<std::int64_t> flags;
  object::Object at = annot;
  for (int depth = 0; depth < 32 && at.is_dictionary() && (type.empty() || !flags); ++depth) {
    if (const object::Object ft = at.get("/FT"); type.empty() && ft.is_name()) type = ft.name();
    if (const object::Object ff = at.get("/Ff"); !flags && ff.is_integer()) flags = ff.integer_value();
    at = at.get("/Parent");
  }
  return {type, flags.value_or(0)};
}

// A key of a field, the widget's own or inherited from its parents.
object::Object inherited(const object::Object& annot, std::string_view key) {
  object::Object at = annot;
  for (int depth = 0; depth < 32 && at.is_dictionary(); ++depth) {
    if (object::Object v = at.get(key); !v.is_null()) return v;
    at = at.get("/Parent");
  }
  return {};
}

// The chosen options of a list box as they read: its value, each export
// value shown by its option's text, or else the options its indices pick.
std::string list_choice(const object::Object& annot) {
  const object::Object opt = inherited(annot, "/Opt");
  const auto shown = [&](const std::string& value) {
    for (std::size_t i = 0; opt.is_array() && i < std::min<std::size_t>(opt.array_size(), kMaxWidgets); ++i) {
      const object::Object o = opt.array_item(i);
      if (o.is_array() && o.array_size() >= 2 && o.array_item(0).is_string() && o.array_item(1).is_string() &&
          decode_text_string(o.array_item(0).string_bytes()) == value)
        return decode_text_string(o.array_item(1).string_bytes());
    }
    return value;
  };
  std::vector<std::string> chosen;
  const object::Object v = inherited(annot, "/V");
  if (v.is_string()) chosen.push_back(shown(decode_text_string(v.string_bytes())));
  for (std::size_t i = 0; v.is_array() && i < std::min<std::size_t>(v.array_size(), kMaxWidgets); ++i) {
    if (v.array_item(i).is_string())
      chosen.push_back(shown(decode_text_string(v.array_item(i).string_bytes())));
  }
  const object::Object picks = inherited(annot, "/I");
  for (std::size_t i = 0;
       chosen.empty() && picks.is_array() && i < std::min<std::size_t>(picks.array_size(), kMaxWidgets);
       ++i) {
    const object::Object k = picks.array_item(i);
    if (!k.is_integer() || k.integer_value() < 0 || !opt.is_array() ||
        static_cast<std::uint64_t>(k.integer_value()) >= opt.array_size())
      continue;
    const object::Object o = opt.array_item(static_cast<std::size_t>(k.integer_value()));
    const object::Object text = o.is_array() && o.array_size() >= 2 ? o.array_item(1) : o;
    if (text.is_string()) chosen.push_back(decode_text_string(text.string_bytes()));
  }
  std::erase_if(chosen, [](const std::string& c) { return c.find_first_not_of(" \t") == std::string::npos; });
  std::string out;
  for (const std::string& c : chosen) out += (out.empty() ? "" : ", ") + c;
  return out;
}

}  // namespace

WidgetAppearances widget_appearances(const object::Object& page, const XObjectMap& taken) {
  WidgetAppearances out;
  const object::Object annots = page.get("/Annots");
  if (!annots.is_array()) return out;
  const std::size_t n = std::min(annots.array_size(), kMaxWidgets);
  std::size_t next_name = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const object::Object a = annots.array_item(i);
    if (!a.is_dictionary()) continue;
    const std::string subtype = a.get("/Subtype").name();
    const bool widget = subtype == "/Widget";
    if (!widget && subtype != "/FreeText") continue;
    if (const object::Object f = a.get("/F"); f.is_integer() && (f.integer_value() & (kHidden | kNoView)))
      continue;
    const auto id = normal_appearance(a);
    if (!id) continue;
    const auto r = numbers(a.get("/Rect"), {0, 0, 0, 0});
    const Box rect{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
    const object::Object stream = a.get("/AP").get("/N");
    const object::Object form = stream.is_stream() ? stream : stream.get(a.get("/AS").name());
    // The form's box, through its matrix, is fitted to the rectangle.
    const auto b = numbers(form.get("/BBox"), {0, 0, rect.x1 - rect.x0, rect.y1 - rect.y0});
    const auto m = numbers(form.get("/Matrix"), {1, 0, 0, 1});
    float e = 0, f = 0;
    if (const object::Object mm = form.get("/Matrix"); mm.is_array() && mm.array_size() >= 6) {
      e = static_cast<float>(mm.array_item(4).number_value().value_or(0));
      f = static_cast<float>(mm.array_item(5).number_value().value_or(0));
    }
    float xs[4], ys[4];
    const float cx[4] = {b[0], b[2], b[0], b[2]}, cy[4] = {b[1], b[1], b[3], b[3]};
    for (int k = 0; k < 4; ++k) {
      xs[k] = m[0] * cx[k] + m[2] * cy[k] + e;
      ys[k] = m[1] * cx[k] + m[3] * cy[k] + f;
    }
    const float bx0 = *std::min_element(xs, xs + 4), bx1 = *std::max_element(xs, xs + 4);
    const float by0 = *std::min_element(ys, ys + 4), by1 = *std::max_element(ys, ys + 4);
    if (!(bx1 - bx0 > 0) || !(by1 - by0 > 0) || !(rect.x1 - rect.x0 > 0) || !(rect.y1 - rect.y0 > 0))
      continue;
    const float sx = (rect.x1 - rect.x0) / (bx1 - bx0), sy = (rect.y1 - rect.y0) / (by1 - by0);
    if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
    // Names only grow, so each is tried once however many the page holds.
    std::string name;
    do {
      name = fmt::format("Widget.{}", next_name++);
    } while (taken.contains(name));
    out.xobjects[name] = XObjectEntry{true, *id};
    const std::size_t begin = out.content.size();
    (widget ? out.content : out.typed) += fmt::format("q {:.5f} 0 0 {:.5f} {:.4f} {:.4f} cm /{} Do Q\n", sx,
                                                      sy, rect.x0 - bx0 * sx, rect.y0 - by0 * sy, name);
    if (widget) out.rectangles.push_back(rect);
    constexpr std::int64_t kCombo = 1 << 17;
    constexpr std::int64_t kPassword = 1 << 13;
    if (widget) {
      if (const auto [type, flags] = button_kind(a); type == "/Ch" && !(flags & kCombo)) {
        if (std::string value = list_choice(a); !value.empty()) out.lists.push_back({rect, std::move(value)});
      } else if (type == "/Tx" && !(flags & kPassword)) {
        if (const object::Object v = inherited(a, "/V"); v.is_string())
          out.texts.push_back({rect, decode_text_string(v.string_bytes())});
      }
    }
    // A check box or radio button switches between named appearances.
    constexpr std::int64_t kRadio = 1 << 15, kPushButton = 1 << 16;
    if (!widget || !a.get("/AP").get("/N").is_dictionary()) continue;
    if (const auto [type, flags] = button_kind(a); type == "/Btn" && !(flags & kPushButton))
      out.buttons.push_back(
          {rect, (flags & kRadio) != 0, a.get("/AS").name() != "/Off", begin, out.content.size()});
  }
  return out;
}

std::vector<std::size_t> lead_button_marks(std::vector<TextItem>& items,
                                           const std::vector<ButtonWidget>& buttons) {
  const auto label = [](const TextItem& t) {
    if (t.kind != ItemKind::Text || t.field_content || !(t.font_size > 0) || !(t.width > 0)) return false;
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !(t.rotation <= 2 || t.rotation >= 358)) return false;
    const auto a = t.text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return false;
    const unsigned char c = static_cast<unsigned char>(t.text[a]);
    return std::isalpha(c) || c >= 0xC0;
  };
  // The page's text by baseline: a button looks only at the lines it can
  // stand on.
  std::vector<std::pair<float, std::size_t>> by_y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == ItemKind::Text && std::isfinite(items[i].y)) by_y.emplace_back(items[i].y, i);
  }
  std::sort(by_y.begin(), by_y.end());
  const auto band = [&](float lo, float hi) {
    const auto b = std::lower_bound(by_y.begin(), by_y.end(), std::pair{lo, std::size_t{0}});
    auto e = b;
    while (e != by_y.end() && e->first <= hi) ++e;
    return std::pair{b, e};
  };
  std::vector<std::size_t> led;
  std::vector<std::optional<std::size_t>> before(items.size());  // item -> button set before it
  for (std::size_t k = 0; k < buttons.size() && k < kMaxWidgets; ++k) {
    const Box& r = buttons[k].rect;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0, cy = (r.y0 + r.y1) / 2;
    if (!(w > 0 && h > 0)) continue;
    std::optional<std::size_t> best;
    float nearest = 0;
    // The sizes below keep the label's size within 2.5 times the box's side.
    const auto [lb, le] = band(cy - 2.5f * std::min(w, h), cy + 0.75f * std::min(w, h));
    for (auto it = lb; it != le; ++it) {
      const std::size_t i = it->second;
      const TextItem& t = items[i];
      if (!label(t) || before[i]) continue;
      const float fs = t.font_size, gap = t.x - r.x1;
      // About a capital's size, on the label's line, a little left of it.
      if (std::max(w, h) > 1.6f * fs || std::min(w, h) < 0.4f * fs) continue;
      if (cy < t.y - 0.3f * fs || cy > t.y + fs || gap < -0.1f * fs || gap > 3 * fs) continue;
      if (!best || gap < nearest) best = i, nearest = gap;
    }
    if (!best) continue;
    // A button after a word of its line is that word's value, not a mark
    // that leads a label, unless it stands clearly nearer the label after
    // it (a row of choices, each button before its own label).
    const TextItem& t = items[*best];
    bool alone = true;
    const auto [ab, ae] = band(t.y - 0.3f * t.font_size, t.y + 0.3f * t.font_size);
    for (auto it = ab; it != ae && alone; ++it) {
      const TextItem& u = items[it->second];
      const float before = r.x0 - (u.x + u.width);
      if (it->second != *best)
        alone = !(u.x < t.x && before < 2 * t.font_size && before <= nearest + kNearerLabel * t.font_size);
    }
    if (!alone) continue;
    before[*best] = k;
    led.push_back(k);
  }
  if (led.empty()) return led;
  std::vector<TextItem> out;
  out.reserve(items.size() + led.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto k = before[i]) {
      const ButtonWidget& b = buttons[*k];
      const TextItem& t = items[i];
      TextItem mark = t;
      mark.text = b.radio ? (b.on ? "\u25C9" : "\u25CB") : (b.on ? "\u2612" : "\u2610");
      mark.x = b.rect.x0;
      mark.width = b.rect.x1 - b.rect.x0;
      mark.bold = mark.italic = mark.underline = mark.strikethrough = mark.script_mark = false;
      // A chosen button stands for its field's value: its line is a form's row.
      mark.field_content = b.on;
      out.push_back(std::move(mark));
    }
    out.push_back(std::move(items[i]));
  }
  items = std::move(out);
  std::sort(led.begin(), led.end());
  return led;
}

void show_list_choices(std::vector<TextItem>& drawn, const std::vector<ListWidget>& lists) {
  if (lists.empty()) return;
  // The drawn text by its middle's x: each list looks only at its own span.
  std::vector<std::pair<float, std::size_t>> by_x;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const float cx = drawn[i].x + drawn[i].width / 2;
    if (drawn[i].kind == ItemKind::Text && std::isfinite(cx)) by_x.emplace_back(cx, i);
  }
  std::sort(by_x.begin(), by_x.end());
  std::vector<bool> out(drawn.size(), false);
  std::vector<TextItem> values;
  for (const ListWidget& list : lists) {
    const Box& r = list.rect;
    std::optional<std::size_t> first;  // the topmost option, the value's place and style
    for (auto it = std::lower_bound(by_x.begin(), by_x.end(), std::pair{r.x0, std::size_t{0}});
         it != by_x.end() && it->first <= r.x1; ++it) {
      const TextItem& t = drawn[it->second];
      const float cy = t.y + t.height / 2;
      if (out[it->second] || !(cy >= r.y0 && cy <= r.y1)) continue;
      out[it->second] = true;
      if (!first || t.y > drawn[*first].y) first = it->second;
    }
    TextItem value;
    if (first) {
      value = drawn[*first];
    } else {
      value.font_size = std::min(12.0f, r.y1 - r.y0);
      value.height = value.font_size;
      value.x = r.x0 + 2;
      value.y = r.y1 - 1.2f * value.font_size;
      value.field_content = true;
    }
    value.text = list.value;
    // About half an em a character: the run's end only matters to its line.
    value.width = std::max(0.0f, std::min(r.x1 - value.x, 0.5f * std::max(value.font_size, 1.0f) *
                                                              static_cast<float>(list.value.size())));
    values.push_back(std::move(value));
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (out[i]) continue;
    if (kept != i) drawn[kept] = std::move(drawn[i]);
    ++kept;
  }
  drawn.resize(kept);
  for (TextItem& v : values) drawn.push_back(std::move(v));
}

namespace {

// The letters and digits of a text, in order: what a shortened copy keeps.
std::u32string letters_of(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, i, &len);
    i += std::max<std::size_t>(len, 1);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) out.push_back(c);
  }
  return out;
}

// `part` is `whole` with some characters left out, and at least one is.
bool shortened_copy(const std::u32string& part, const std::u32string& whole) {
  if (part.empty() || part.size() >= whole.size()) return false;
  std::size_t k = 0;
  for (char32_t c : whole) {
    if (k < part.size() && part[k] == c) ++k;
  }
  return k == part.size();
}

}  // namespace

void restore_field_values(std::vector<TextItem>& drawn, const std::vector<TextWidget>& texts) {
  std::vector<bool> merged(drawn.size(), false);  // taken into the first run of its line
  for (const TextWidget& w : texts) {
    // The value's lines, blank ones left out.
    std::vector<std::string> lines;
    for (std::size_t from = 0; from <= w.value.size();) {
      std::size_t to = w.value.find_first_of("\r\n", from);
      if (to == std::string::npos) to = w.value.size();
      std::string line = w.value.substr(from, to - from);
      if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
      from = to + 1;
    }
    if (lines.empty()) continue;
    const Box& r = w.rect;
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const TextItem& t = drawn[i];
      const float cx = t.x + t.width / 2, cy = t.y + t.height / 2;
      if (t.kind == ItemKind::Text && !merged[i] && cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1 &&
          t.rotation == 0)
        inside.push_back(i);
    }
    if (inside.empty()) continue;
    // The drawn lines top down, each a run of items left to right.
    std::stable_sort(inside.begin(), inside.end(), [&](std::size_t a, std::size_t b) {
      return drawn[a].y > drawn[b].y || (drawn[a].y == drawn[b].y && drawn[a].x < drawn[b].x);
    });
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i : inside) {
      const float reach = kFieldRowReach * std::max(drawn[i].font_size, 1.0f);
      if (!rows.empty() && drawn[rows.back().front()].y - drawn[i].y <= reach) {
        rows.back().push_back(i);
      } else {
        rows.push_back({i});
      }
    }
    if (rows.size() != lines.size()) continue;
    std::vector<std::size_t> shortened;
    bool copies = true;
    for (std::size_t k = 0; k < rows.size() && copies; ++k) {
      std::string row_text;
      for (std::size_t i : rows[k]) row_text += drawn[i].text;
      const std::u32string part = letters_of(row_text), whole = letters_of(lines[k]);
      if (shortened_copy(part, whole)) {
        shortened.push_back(k);
      } else {
        copies = part == whole;
      }
    }
    if (!copies) continue;
    for (std::size_t k : shortened) {
      std::sort(rows[k].begin(), rows[k].end(),
                [&](std::size_t a, std::size_t b) { return drawn[a].x < drawn[b].x; });
      TextItem& first = drawn[rows[k].front()];
      const TextItem& last = drawn[rows[k].back()];
      first.width = std::max(first.width, last.x + last.width - first.x);
      first.text = lines[k];
      for (std::size_t j = 1; j < rows[k].size(); ++j) merged[rows[k][j]] = true;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (merged[i]) continue;
    if (kept != i) drawn[kept] = std::move(drawn[i]);
    ++kept;
  }
  drawn.resize(kept);
}

void set_as_field(TextItem& item, float size) {
  item.field_content = true;
  if (!(size > 0)) return;
  if (item.kind == ItemKind::FormField) {
    // A value with no glyphs of its own: a line of text across the middle of its box.
    item.y += std::max(0.0f, (item.height - size) / 2);
    item.height = size;
  } else if (item.font_size > 0) {
    item.height *= size / item.font_size;
  }
  item.font_size = size;
}

std::size_t field_slot(const std::vector<TextItem>& items, std::size_t begin, std::size_t end,
                       const TextItem& field) {
  const float reach = 0.5f * std::max(field.font_size, 1.0f);
  std::optional<std::size_t> best;
  float nearest = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const TextItem& it = items[i];
    if (it.kind != ItemKind::Text || it.field_content || it.page != field.page) continue;
    const float above = it.y - field.y;
    if (!(above >= -reach)) continue;
    if (!best || std::fabs(above) < nearest) best = i, nearest = std::fabs(above);
  }
  if (!best) return begin;
  std::size_t at = *best + 1;
  while (at < end && items[at].field_content) ++at;
  return at;
}

// Field text in the order of the page: appearance streams paint a field's
// lines bottom up and rich-text runs last first, and widgets come in any
// order. Rows top down, each left to right; turned text keeps its order.
void order_as_read(std::vector<TextItem>& fields) {
  if (std::any_of(fields.begin(), fields.end(), [](const TextItem& it) {
        return it.rotation != 0 || !std::isfinite(it.x) || !std::isfinite(it.y);
      }))
    return;
  std::stable_sort(fields.begin(), fields.end(), [](const TextItem& a, const TextItem& b) {
    return a.page < b.page || (a.page == b.page && a.y > b.y);
  });
  for (std::size_t i = 0; i < fields.size();) {
    // One row: baselines within half a font size of its first.
    const float reach = kFieldRowReach * std::max(fields[i].font_size, 1.0f);
    std::size_t j = i + 1;
    while (j < fields.size() && fields[j].page == fields[i].page && fields[i].y - fields[j].y <= reach) ++j;
    std::stable_sort(fields.begin() + static_cast<std::ptrdiff_t>(i),
                     fields.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const TextItem& a, const TextItem& b) { return a.x < b.x; });
    i = j;
  }
}

void place_fields(std::vector<TextItem>& items, std::size_t begin, std::size_t end,
                  std::vector<TextItem>&& fields) {
  if (fields.empty()) return;
  // The page's own text by height; the nearest above or level with a field
  // is found by search, the first in order among equally near ones.
  std::vector<std::pair<float, std::size_t>> own;
  for (std::size_t i = begin; i < end; ++i) {
    const TextItem& it = items[i];
    if (it.kind == ItemKind::Text && !it.field_content && !std::isnan(it.y)) own.emplace_back(it.y, i);
  }
  if (own.empty()) {
    // A page of fields only: the values take their places among them.
    std::vector<TextItem> page;
    page.reserve(end - begin + fields.size());
    for (std::size_t i = begin; i < end; ++i) page.push_back(std::move(items[i]));
    for (TextItem& f : fields) page.push_back(std::move(f));
    order_as_read(page);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(begin),
                items.begin() + static_cast<std::ptrdiff_t>(end));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(begin), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    return;
  }
  std::sort(own.begin(), own.end());
  std::vector<std::vector<std::size_t>> after(end - begin);  // fields placed after each own item
  std::vector<std::size_t> first;                            // fields with no text above them
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const TextItem& field = fields[k];
    const float reach = 0.5f * std::max(field.font_size, 1.0f);
    std::optional<std::size_t> best;
    float nearest = 0;
    // False once nothing farther on this side can be nearer.
    const auto consider = [&](std::size_t j) {
      const TextItem& it = items[own[j].second];
      const float above = it.y - field.y;
      if (!(above >= -reach)) return false;
      if (it.page != field.page) return true;
      const float d = std::fabs(above);
      if (best && d > nearest) return false;
      if (!best || d < nearest || own[j].second < *best) best = own[j].second, nearest = d;
      return true;
    };
    const auto split = std::lower_bound(own.begin(), own.end(), std::pair{field.y, std::size_t{0}});
    const std::size_t p = static_cast<std::size_t>(split - own.begin());
    // Distances only grow away from the field on either side.
    for (std::size_t j = p; j < own.size() && consider(j); ++j) {
    }
    for (std::size_t j = p; j-- > 0 && consider(j);) {
    }
    if (best) {
      after[*best - begin].push_back(k);
    } else {
      first.push_back(k);
    }
  }
  std::vector<TextItem> out;
  out.reserve(items.size() + fields.size());
  for (std::size_t i = 0; i < begin; ++i) out.push_back(std::move(items[i]));
  for (std::size_t k : first) out.push_back(std::move(fields[k]));
  for (std::size_t i = begin; i < end;) {
    out.push_back(std::move(items[i]));
    const std::vector<std::size_t>& mine = after[i - begin];
    ++i;
    if (mine.empty()) continue;
    while (i < end && items[i].field_content) out.push_back(std::move(items[i++]));
    for (std::size_t k : mine) out.push_back(std::move(fields[k]));
  }
  for (std::size_t i = end; i < items.size(); ++i) out.push_back(std::move(items[i]));
  items = std::move(out);
}

}  // namespace pagesift::extractor
