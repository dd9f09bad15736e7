/*
 * Rewrites integers in the /BBox arrays of form streams that do not fit a signed 64-bit value, so
 * that arrays the reader gave up on can be read. Scanning runs on a copy whose strings and
 * comments are blanked, and each edit keeps the byte length, so a position found in the copy also
 * holds in the original and later offsets do not move. The repair first patches arrays stored
 * directly in the file and reloads it, then looks in decoded object streams for box arrays still
 * null and puts patched ones into the document's table. Byte and text budgets bound the reading,
 * and a document with nothing to repair comes back as it was.
 */
#include "overlong_numerals/repair.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/log.h"
#include "base/utf8.h"
#include "xref_repair/repair.h"

namespace pagesift::overlong_numerals {
namespace {

using object::Object;
using object::ObjectId;
using xref_repair::is_delimiter;
using xref_repair::is_digit;
using xref_repair::is_white;
using u8 = unsigned char;

// The cast keeps bytes of 0x80 and above from turning negative where char is signed.
u8 at(std::string_view s, std::size_t i) { return static_cast<u8>(s[i]); }

// Compares as text, so a numeral of any length can be judged without converting it. The negative
// limit is one larger: 9223372036854775808 overflows as a positive number but fits with a minus
// sign.
bool overflows_i64(std::string_view digits, bool negative) {
  // Leading zeros must go before lengths are compared, or 000000000000000000005 would count as too
  // long. The last digit stays, so a numeral of zeros alone becomes "0".
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  const std::string_view d = digits.substr(i);
  const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
  if (d.size() != limit.size()) return d.size() > limit.size();
  // With equal lengths, text order is numeric order.
  return d > limit;
}

// The matching closer of `open` at `start`, counting nesting.
std::optional<std::size_t> matching(std::string_view s, std::size_t start, std::string_view open,
                                    std::string_view close) {
  // `start` must lie on an opener: the depth is unsigned, and a closer met at depth 0 would wrap
  // it. Callers pass blanked text, so brackets inside strings do not count.
  std::size_t depth = 0;
  for (std::size_t i = start; i < s.size();) {
    if (s.compare(i, open.size(), open) == 0) {
      ++depth;
      i += open.size();
    } else if (s.compare(i, close.size(), close) == 0) {
      if (--depth == 0) return i;
      i += close.size();
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// Reads "12 0 R" at exactly `pos`, with no white space skipped before it. The caps of 12 and 7
// digits keep the sums from overflowing; a longer run leaves a digit where white space or the R
// must follow, and so is refused.
std::optional<ObjectId> parse_reference(std::string_view s, std::size_t pos) {
  std::size_t i = pos;
  std::uint64_t number = 0;
  const std::size_t n0 = i;
  while (i < s.size() && is_digit(at(s, i)) && i - n0 < 12) number = number * 10 + (at(s, i++) - '0');
  if (i == n0 || i >= s.size() || !is_white(at(s, i))) return std::nullopt;
  while (i < s.size() && is_white(at(s, i))) ++i;
  std::uint64_t generation = 0;
  const std::size_t g0 = i;
  while (i < s.size() && is_digit(at(s, i)) && i - g0 < 7) generation = generation * 10 + (at(s, i++) - '0');
  if (i == g0) return std::nullopt;
  while (i < s.size() && is_white(at(s, i))) ++i;
  // The R must end its token: "12 0 R/Type" is a reference, "12 0 Rx" is not.
  if (i >= s.size() || s[i] != 'R' || (i + 1 < s.size() && !is_delimiter(at(s, i + 1)))) return std::nullopt;
  if (number > UINT32_MAX || generation > UINT16_MAX) return std::nullopt;
  return ObjectId{static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(generation)};
}

// A free entry counts as no entry.
bool has_entry(const object::Document& doc, ObjectId id) {
  const auto e = doc.xref_entry(id);
  return e && e->kind != object::XrefKind::Free;
}

// Decides for a /Subtype given by reference. A reference to a number with no entry counts as a
// form, while one whose entry exists but reads as null does not.
bool reference_is_form(const object::Document& doc, ObjectId id) {
  const Object o = doc.object(id);
  if (!o.is_null()) return o.is_name() && o.name() == "/Form";
  return !has_entry(doc, id);
}

// Kinds look through references, so a reference that resolves to a name is settled by the first
// test. The second is reached when it resolves to null or to something else; a missing /Subtype is
// neither and gives false.
bool subtype_is_form(const object::Document& doc, const Object& subtype) {
  if (subtype.is_name()) return subtype.name() == "/Form";
  if (const auto id = subtype.reference()) return reference_is_form(doc, *id);
  return false;
}

// Returns the size of `s` when only white space is left, so callers check the result before they
// index with it.
std::size_t skip_white(std::string_view s, std::size_t i) {
  while (i < s.size() && is_white(at(s, i))) ++i;
  return i;
}

void debug(const std::string& message) {
  ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift", message);
}

// Saturates the numerals of the array that starts at the first "[" at or
// after `from` in `blanked`; positions are shifted by `base` into `target`.
std::size_t saturate_array(std::string_view blanked, std::size_t from, std::string& target,
                           std::size_t base) {
  const std::size_t open = blanked.find('[', from);
  if (open == std::string_view::npos) return 0;
  const auto close = matching(blanked, open, "[", "]");
  if (!close) return 0;
  // Only the text between the brackets is scanned, nested arrays included. An array with no closer
  // in `blanked` is left alone.
  const auto found = find_overlong_numerals(blanked.substr(open + 1, *close - open - 1));
  // Saturating keeps the length, so positions found before the first edit stay right for the later
  // ones.
  for (const auto& n : found) saturate_numeral(target, base + open + 1 + n.position, n.length, n.negative);
  return found.size();
}

}  // namespace

// Positions are relative to `t` and include the sign. Reals, references and digits inside a longer
// token such as "12abc" are passed over; a numeral counts only with a delimiter or an end of the
// text on both sides.
std::vector<OverlongNumeral> find_overlong_numerals(std::string_view t) {
  std::vector<OverlongNumeral> out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (i != 0 && !is_delimiter(at(t, i - 1))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool negative = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
    const std::size_t digits = j;
    while (j < t.size() && is_digit(at(t, j))) ++j;
    if (j == digits) {
      ++i;
      continue;
    }
    const std::size_t digits_end = j;
    bool real = false;
    if (j < t.size() && t[j] == '.') {
      real = true;
      ++j;
      while (j < t.size() && is_digit(at(t, j))) ++j;
    }
    if (j < t.size() && !is_delimiter(at(t, j))) {
      i = j;
      continue;
    }
    // `digits == i` means there was no sign. In "12 0 R 5" the scan jumps past the R, so neither
    // part of the reference is taken for a numeral that may be rewritten.
    if (!real && digits == i) {
      // An unsigned integer that starts a reference: skip the reference.
      std::size_t k = j;
      if (k < t.size() && is_white(at(t, k))) {
        k = skip_white(t, k);
        const std::size_t g = k;
        while (k < t.size() && is_digit(at(t, k))) ++k;
        if (k > g) {
          k = skip_white(t, k);
          if (k < t.size() && t[k] == 'R' && (k + 1 == t.size() || is_delimiter(at(t, k + 1)))) {
            i = k + 1;
            continue;
          }
        }
      }
    }
    if (!real && overflows_i64(t.substr(digits, digits_end - digits), negative)) {
      out.push_back(OverlongNumeral{i, j - i, negative});
    }
    i = j;
  }
  return out;
}

// Overwrites in place and pads with spaces, so that no byte after the numeral moves: twenty digits
// become 1000000 and 13 spaces. A leading sign lies within the range and is replaced too.
void saturate_numeral(std::string& buffer, std::uint64_t position, std::uint64_t length, bool negative) {
  const std::string value = negative ? "-1000000" : "1000000";
  // Subtracting from the size, rather than adding position and length, keeps the bounds check from
  // overflowing. A numeral shorter than its replacement is left as it is; those found by the scan
  // have at least 19 digits.
  if (position > buffer.size() || length > buffer.size() - position || length < value.size()) return;
  buffer.replace(position, value.size(), value);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(position + value.size()),
            buffer.begin() + static_cast<std::ptrdiff_t>(position + length), ' ');
}

// Returns text of the same length in which literal strings, hex strings and comments are spaces,
// so that brackets, keys and digits within them are not mistaken for syntax. An unclosed string is
// blanked up to the end.
std::string blank_strings_and_comments(std::string_view bytes) {
  std::string out(bytes);
  std::size_t i = 0;
  while (i < out.size()) {
    const char c = out[i];
    if (c == '%') {
      while (i < out.size() && out[i] != '\r' && out[i] != '\n') out[i++] = ' ';
    } else if (c == '(') {
      std::size_t depth = 0;
      while (i < out.size()) {
        const char d = out[i];
        out[i++] = ' ';
        // An escaped byte is blanked along with its backslash, so "\)" does not close the string
        // and "\(" does not deepen it.
        if (d == '\\') {
          if (i < out.size()) out[i++] = ' ';
        } else if (d == '(') {
          ++depth;
        } else if (d == ')' && --depth == 0) {
          break;
        }
      }
    } else if (c == '<' && i + 1 < out.size() && out[i + 1] == '<') {
      i += 2;
    } else if (c == '<') {
      while (i < out.size()) {
        const char d = out[i];
        out[i++] = ' ';
        if (d == '>') break;
      }
    } else {
      ++i;
    }
  }
  return out;
}

// Gives the blanked copy of the whole extent and the position just after "obj". An extent that
// does not start with this object number gives nothing, so an entry with a wrong offset does not
// lead to edits in another object's text. The generation is read but not compared.
std::optional<std::pair<std::string, std::size_t>> locate_object_header(std::string_view extent,
                                                                        std::uint32_t number) {
  std::size_t i = skip_white(extent, 0);
  const std::string n = std::to_string(number);
  if (extent.compare(i, n.size(), n) != 0) return std::nullopt;
  i += n.size();
  if (i >= extent.size() || !is_white(at(extent, i))) return std::nullopt;
  i = skip_white(extent, i);
  const std::size_t g = i;
  while (i < extent.size() && is_digit(at(extent, i))) ++i;
  if (i == g) return std::nullopt;
  i = skip_white(extent, i);
  if (extent.compare(i, 3, "obj") != 0) return std::nullopt;
  // The position was measured in the original text and holds in the copy, as blanking keeps the
  // length.
  return std::make_pair(blank_strings_and_comments(extent), i + 3);
}

// Expects the inside of a dictionary, without its outer "<<" and ">>", so depth 0 means the
// dictionary's own entries. Keys and values are not told apart: a name used as a value matches as
// well. The delimiter test keeps "/BBox" from matching "/BBoxes".
std::optional<std::size_t> find_top_level_key(std::string_view d, std::string_view key) {
  int depth = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (d.compare(i, 2, "<<") == 0) {
      ++depth;
      ++i;
    } else if (d.compare(i, 2, ">>") == 0) {
      depth = std::max(depth - 1, 0);
      ++i;
    } else if (d[i] == '[') {
      ++depth;
    } else if (d[i] == ']') {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0 && d.compare(i, key.size(), key) == 0 &&
               (i + key.size() == d.size() || is_delimiter(at(d, i + key.size())))) {
      return i;
    }
  }
  return std::nullopt;
}

// Lists, sorted and without repeats, the numbers of objects that loaded forms name as their /BBox
// but that read as null. The lookup uses generation 0, the generation of objects held in object
// streams.
std::vector<std::uint32_t> missing_bbox_targets(const object::Document& document) {
  std::vector<std::uint32_t> out;
  for (const ObjectId id : document.stream_candidates("/BBox")) {
    const Object obj = document.object(id);
    if (!obj.is_stream() || !subtype_is_form(document, obj.get("/Subtype"))) continue;
    const auto target = obj.get("/BBox").reference();
    if (target && document.object({target->number, 0}).is_null()) out.push_back(target->number);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// `bytes` must be the bytes `document` was loaded from, since the offsets of its table are used as
// positions in them.
object::Document repair_overlong_numerals(object::Document document, const object::SharedBytes& bytes,
                                          std::optional<std::string_view> password) {
  const std::string_view file = *bytes;
  const auto& entries = document.xref_entries();
  // Whether an object of this number loads; asked only of objects whose text
  // may hold a box, so that the table is not read whole.
  std::map<std::uint32_t, bool> present_cache;
  const auto present = [&](std::uint32_t number) {
    const auto [it, fresh] = present_cache.try_emplace(number, false);
    if (fresh) {
      // Entries are ordered by number and then generation, so the search lands on the lowest
      // generation of the number; the loop then tries each until one loads.
      const auto first =
          std::lower_bound(entries.begin(), entries.end(), ObjectId{number, 0},
                           [](const object::XrefEntry& e, const ObjectId& k) { return e.id < k; });
      for (auto e = first; e != entries.end() && e->id.number == number && !it->second; ++e)
        it->second = !document.object(e->id).is_null();
    }
    return it->second;
  };
  std::vector<std::uint64_t> offsets;
  for (const auto& e : entries) {
    if (e.kind == object::XrefKind::InFile) offsets.push_back(e.offset);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  std::vector<std::uint32_t> targets = missing_bbox_targets(document);
  // The text of an object runs from its offset to the next offset in the table, or to the end of
  // the file, within the budget. With offsets 15, 80 and 300, the object at 80 is read as bytes 80
  // to 299. Callers check first that `o` lies inside the file, or the length would wrap.
  const auto extent = [&](std::uint64_t o) {
    auto next = std::upper_bound(offsets.begin(), offsets.end(), o);
    std::uint64_t end = file.size();
    if (next != offsets.end() && *next < file.size()) end = *next;
    end = std::min<std::uint64_t>(end, o + kObjectTextBudget);
    return file.substr(static_cast<std::size_t>(o), static_cast<std::size_t>(end - o));
  };

  std::optional<std::string> patched;
  std::size_t count = 0;
  std::size_t read_total = 0;
  // The first run, on a scratch copy, only tells whether there is anything to change, so the file
  // is copied at the first real edit and not before. Later edits gather in that one copy. `base`
  // is the place in the file where `blanked` starts.
  const auto saturate_in_file = [&](std::string_view blanked, std::size_t from, std::uint64_t base) {
    std::string scratch(blanked);
    if (saturate_array(blanked, from, scratch, 0) == 0) return;
    if (!patched) patched = std::string(file);
    count += saturate_array(blanked, from, *patched, static_cast<std::size_t>(base));
  };

  // File pass.
  // Present objects are read too: the reader forgets which object a
  // reference named once that object failed, so the references of boxes are
  // taken from the file's own text.
  for (const auto& e : entries) {
    if (e.kind != object::XrefKind::InFile || e.offset >= file.size()) continue;
    // Text without a box key gives nothing to repair.
    if (extent(e.offset).find("/BBox") == std::string_view::npos) continue;
    if (present(e.id.number)) {
      // Only a loaded form whose box reference went unread needs its text.
      const Object o = document.object(e.id);
      // (The reader reports a key whose value failed to read as absent.)
      if (!o.is_stream() || !subtype_is_form(document, o.get("/Subtype")) || !o.get("/BBox").is_null()) {
        continue;
      }
    }
    const std::string_view ext = extent(e.offset);
    read_total += ext.size();
    // Ends the pass but keeps what was found so far. The total carries over to the loop over
    // referred arrays, which then reads nothing more from the file; the object-stream pass has
    // budgets of its own.
    if (read_total > kFileTextBudget) break;
    const auto header = locate_object_header(ext, e.id.number);
    if (!header) continue;
    const std::string& blanked = header->first;
    const std::size_t open = blanked.find("<<", header->second);
    if (open == std::string::npos) continue;
    const auto close = matching(blanked, open, "<<", ">>");
    if (!close) continue;
    const std::string_view dict = std::string_view(blanked).substr(open + 2, *close - open - 2);
    bool form = false;
    // Tries each top-level match until one names a form, as the first may be a repeated key or a
    // name used as a value. Each search resumes at the position after the key, which is again at
    // depth 0.
    for (std::size_t from = 0; !form;) {
      const auto key = find_top_level_key(dict.substr(from), "/Subtype");
      if (!key) break;
      const std::size_t v = skip_white(dict, from + *key + 8);
      if (dict.compare(v, 5, "/Form") == 0 && (v + 5 == dict.size() || is_delimiter(at(dict, v + 5)))) {
        form = true;
      } else if (const auto ref = parse_reference(dict, v)) {
        form = reference_is_form(document, *ref);
      }
      from = v;
    }
    if (!form) continue;
    const auto bbox = find_top_level_key(dict, "/BBox");
    if (!bbox) continue;
    const std::size_t v = skip_white(dict, *bbox + 5);
    if (v < dict.size() && dict[v] == '[') {
      // An array written in the dictionary is patched only if the object failed to load. With the
      // object at 1000 and its "<<" at 8, `dict` starts at file position 1010, hence the base. A
      // reference instead adds its number to the targets.
      if (!present(e.id.number)) saturate_in_file(dict, v, e.offset + open + 2);
    } else if (const auto ref = parse_reference(dict, v)) {
      targets.push_back(ref->number);
    }
  }

  // Arrays that boxes refer to.
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  for (std::uint32_t n : targets) {
    if (present(n)) continue;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id.number == n; });
    // Compressed entries have no text of their own in the file; they are left to the object-stream
    // pass.
    if (it == entries.end() || it->kind != object::XrefKind::InFile || it->offset >= file.size()) continue;
    const std::string_view ext = extent(it->offset);
    if (read_total + ext.size() > kFileTextBudget) break;
    read_total += ext.size();
    const auto header = locate_object_header(ext, n);
    if (header) saturate_in_file(header->first, header->second, it->offset);
  }

  // Reload.
  if (count > 0) {
    auto reloaded =
        xref_repair::load_once(std::make_shared<const std::string>(std::move(*patched)), password);
    // The patched file replaces the document only if more objects load than before; otherwise the
    // earlier document goes on to the next pass.
    if (reloaded && reloaded->loaded_object_count() > document.loaded_object_count()) {
      if (ostrel::base::log_enabled()) {
        debug(fmt::format("loaded PDF after saturating {} /BBox numeral(s) no parser holds", count));
      }
      document = std::move(*reloaded);
    }
  }

  // Object-stream pass.
  std::vector<std::uint32_t> missing = missing_bbox_targets(document);
  for (std::uint32_t n : targets) {
    if (document.object({n, 0}).is_null()) missing.push_back(n);
  }
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  if (missing.empty()) return document;
  // The table is fetched again: `entries` and `present` belong to the document before the reload
  // and must not be used from here on.
  const auto& now = document.xref_entries();
  std::set<std::uint32_t> containers;
  for (const auto& e : now) {
    if (e.kind == object::XrefKind::Compressed &&
        std::binary_search(missing.begin(), missing.end(), e.id.number)) {
      containers.insert(e.container);
    }
  }
  // When the table places none of the missing numbers in an object stream, every object stream of
  // the document is searched, at the price of resolving all objects.
  if (containers.empty()) {
    for (const auto& [id, obj] : document.all_objects()) {
      if (obj.is_stream() && obj.get("/Type").name() == "/ObjStm") containers.insert(id.number);
    }
  }
  std::size_t decoded_total = 0;
  std::size_t recovered = 0;
  for (std::uint32_t c : containers) {
    const Object stream = document.object({c, 0});
    if (!stream.is_stream()) continue;
    auto decoded = stream.decode(kObjectStreamBudget);
    if (!decoded.data) continue;
    std::string& data = *decoded.data;
    if (decoded_total + data.size() > kObjectStreamTotalBudget) break;
    decoded_total += data.size();
    const Object first_obj = stream.get("/First");
    if (!first_obj.is_integer() || first_obj.integer_value() < 0 ||
        static_cast<std::uint64_t>(first_obj.integer_value()) > data.size()) {
      continue;
    }
    // The text before /First lists pairs of object number and offset, the offsets counted from
    // /First. With the head "11 0 12 25 " and /First 11, object 11 starts at byte 11 and object 12
    // at byte 36.
    const std::size_t first = static_cast<std::size_t>(first_obj.integer_value());
    const std::string_view head = std::string_view(data).substr(0, first);
    if (!ostrel::base::is_valid_utf8(head)) continue;
    std::vector<std::uint32_t> numbers;
    bool ok = true;
    for (std::size_t i = 0; i < head.size();) {
      i = skip_white(head, i);
      if (i >= head.size()) break;
      std::uint64_t v = 0;
      const std::size_t s = i;
      while (i < head.size() && !is_white(at(head, i))) {
        // Checking `v` before it is multiplied keeps it far below the 64-bit limit. One bad token
        // rejects the whole stream, because the pairs after it could not be relied on.
        if (!is_digit(at(head, i)) || v > UINT32_MAX) {
          ok = false;
          break;
        }
        v = v * 10 + (at(head, i++) - '0');
      }
      if (!ok || v > UINT32_MAX || i == s) {
        ok = false;
        break;
      }
      numbers.push_back(static_cast<std::uint32_t>(v));
    }
    if (!ok) continue;
    std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> spans;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) {
      const std::uint64_t start = static_cast<std::uint64_t>(first) + numbers[k + 1];
      if (start < data.size()) starts.push_back(static_cast<std::size_t>(start));
    }
    // Offsets need not rise in the order of the pairs, so the end of an object is found as the
    // next higher start. If a number is listed twice, the later pair wins.
    std::sort(starts.begin(), starts.end());
    for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) {
      const std::uint64_t start = static_cast<std::uint64_t>(first) + numbers[k + 1];
      if (start >= data.size()) continue;
      const auto next = std::upper_bound(starts.begin(), starts.end(), static_cast<std::size_t>(start));
      std::size_t end = next == starts.end() ? data.size() : *next;
      end = std::min<std::size_t>(end, static_cast<std::size_t>(start) + kObjectTextBudget);
      spans[numbers[k]] = {static_cast<std::size_t>(start), end};
    }
    // Edits go to a copy while `data` stays as decoded, so each target is scanned in the original
    // text.
    std::string patched_data = data;
    std::size_t here = 0;
    std::vector<std::uint32_t> repaired;
    for (std::uint32_t n : missing) {
      const auto it = spans.find(n);
      if (it == spans.end()) continue;
      const auto [s, e] = it->second;
      const std::string blanked = blank_strings_and_comments(std::string_view(data).substr(s, e - s));
      // Objects in an object stream have no "obj" header, so the search for the array starts at 0.
      const std::size_t got = saturate_array(blanked, 0, patched_data, s);
      here += got;
      repaired.push_back(n);
    }
    if (here == 0) continue;
    // Every target this stream holds is read again from the patched text.
    bool any = false;
    for (std::uint32_t n : repaired) {
      const auto [s, e] = spans[n];
      // The call stands before `|| any` so that it runs for each target; the other way round, the
      // first success would skip the rest.
      any = document.replace_object({n, 0}, patched_data.substr(s, e - s)) || any;
    }
    if (any) recovered += here;
  }
  if (recovered >= 1 && ostrel::base::log_enabled()) {
    debug(fmt::format(
        "recovered /BBox array(s) from object streams after saturating {} numeral(s) no parser holds",
        recovered));
  }
  return document;
}

}  // namespace pagesift::overlong_numerals
