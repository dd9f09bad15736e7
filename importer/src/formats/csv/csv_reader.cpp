#include "formats/csv/csv_reader.h"

#include <algorithm>
#include <map>

#include "importer/limits.h"
#include "model/lists.h"
#include "render/markdown/markdown.h"
#include "tables/table_builder.h"
#include "text/unicode.h"

namespace folivex::formats::csv {

namespace {

void decode_utf16(std::span<const std::uint8_t> b, bool little, std::string& out) {
  out.reserve(b.size() * 3 / 2);
  std::size_t i = 0;
  auto unit = [&](std::size_t k) -> char32_t {
    return little ? static_cast<char32_t>(b[k] | (b[k + 1] << 8))
                  : static_cast<char32_t>((b[k] << 8) | b[k + 1]);
  };
  while (i + 1 < b.size()) {
    const char32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < b.size()) {
        const char32_t lo = unit(i);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          i += 2;
          text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          continue;
        }
      }
      text::append_utf8(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      text::append_utf8(out, 0xFFFD);
    } else {
      text::append_utf8(out, u);
    }
  }
  if (i < b.size()) text::append_utf8(out, 0xFFFD);  // odd trailing byte
}

// windows-1252 as the WHATWG Encoding Standard defines it: 0x80..0x9F map
// through this table, every other byte to the code point of its value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void decode_cp1252(std::span<const std::uint8_t> b, std::string& out) {
  out.reserve(b.size() * 2);
  for (std::uint8_t c : b) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0xA0) {
      text::append_utf8(out, kCp1252High[c - 0x80]);
    } else {
      text::append_utf8(out, c);
    }
  }
}

bool starts(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> p) {
  if (b.size() < p.size()) return false;
  std::size_t i = 0;
  for (std::uint8_t x : p) {
    if (b[i++] != x) return false;
  }
  return true;
}

// A record reader with the settings of the CSV format: double-quote quoting
// with doubled quotes, no escape or comment character, records ending at
// CR, LF or CR LF, any number of fields per record.
class RecordReader {
 public:
  // Without `keep_text` only the shape of the records is read: quoted fields
  // come out empty instead of copied.
  RecordReader(std::string_view text, char delimiter, bool keep_text = true)
      : s_(text), delim_(delimiter), keep_text_(keep_text) {}

  // Gives back the copy of the last quoted field.
  void release() { std::string().swap(scratch_); }

  // Fills `fields` with the next record; false at the end of the text.
  bool next(std::vector<std::string>& fields) {
    fields.clear();
    return next_fields([&fields](std::string_view f) { fields.emplace_back(f); });
  }

  // Hands each field of the next record to `on_field` (the view lasts until
  // the next field); false at the end of the text.
  template <class OnField>
  bool next_fields(OnField&& on_field) {
    while (pos_ < s_.size() && (s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    if (pos_ >= s_.size()) return false;
    while (true) {
      bool quoted = false;
      bool end_of_record = false;
      if (pos_ < s_.size() && s_[pos_] == '"') {
        quoted = true;
        scratch_.clear();
        ++pos_;
        // Quoted part: runs to the closing quote; a doubled quote is one.
        while (pos_ < s_.size()) {
          const std::size_t q = s_.find('"', pos_);
          if (q == std::string_view::npos) {
            if (keep_text_) scratch_.append(s_.substr(pos_));
            pos_ = s_.size();
            break;
          }
          if (keep_text_) scratch_.append(s_.substr(pos_, q - pos_));
          pos_ = q + 1;
          if (pos_ < s_.size() && s_[pos_] == '"') {
            if (keep_text_) scratch_ += '"';
            ++pos_;
            continue;
          }
          break;
        }
      }
      // Unquoted text (or what follows a closing quote) up to the delimiter
      // or the end of the record; quotes here are literal.
      const std::size_t start = pos_;
      while (pos_ < s_.size()) {
        const char c = s_[pos_];
        if (c == delim_ || c == '\n' || c == '\r') break;
        ++pos_;
      }
      const std::string_view tail = s_.substr(start, pos_ - start);
      if (pos_ >= s_.size()) {
        end_of_record = true;
      } else if (s_[pos_] == delim_) {
        ++pos_;
      } else {
        if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        end_of_record = true;
      }
      if (quoted) {
        if (keep_text_) scratch_.append(tail);
        on_field(std::string_view(scratch_));
      } else {
        on_field(tail);
      }
      if (end_of_record) return true;
      if (pos_ >= s_.size()) {
        // A delimiter at the very end leaves one more, empty field.
        on_field(std::string_view());
        return true;
      }
    }
  }

 private:
  std::string_view s_;
  char delim_;
  bool keep_text_;
  std::size_t pos_ = 0;
  std::string scratch_;  // a quoted field's text
};

// The decoded text: a view of the input when it already is UTF-8, else the
// decoded copy in `storage`.
std::string_view decode_into(std::span<const std::uint8_t> bytes, std::string& storage) {
  if (!starts(bytes, {0xFF, 0xFE}) && !starts(bytes, {0xFE, 0xFF})) {
    std::span<const std::uint8_t> rest = bytes;
    if (starts(rest, {0xEF, 0xBB, 0xBF})) rest = rest.subspan(3);
    const std::string_view view(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (text::valid_utf8(view)) return view;
  }
  storage = decode_csv_bytes(bytes);
  return storage;
}

bool plain_ascii(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

// Grid positions of the records read so far (rows times the widest row).
// The table is refused while it is read, as soon as it covers more than the
// budget: one record of millions of fields is held no longer than many
// records are. Trailing blank rows count, as they are read like any other.
class GridCharge {
 public:
  // A row that does not come (the end of the text) sets nothing that is read.
  void start_row() {
    ++rows_;
    width_ = 0;
    widest_allowed_ = kImportLimits.max_grid_slots / rows_;
    over_ = over_ || widest_ > widest_allowed_;
  }
  // False once the grid is over the budget.
  bool add_field() {
    if (++width_ > widest_) {
      widest_ = width_;
      over_ = over_ || widest_ > widest_allowed_;
    }
    return !over_;
  }
  bool over() const { return over_; }

 private:
  std::uint64_t rows_ = 0;
  std::uint64_t width_ = 0;
  std::uint64_t widest_ = 0;
  std::uint64_t widest_allowed_ = 0;
  bool over_ = false;
};

// The grid-limit error, naming what every record of the text covers.
ImportError grid_limit_error(std::string_view text, char delimiter) {
  RecordReader reader(text, delimiter, false);
  std::uint64_t rows = 0;
  std::uint64_t widest = 0;
  std::uint64_t width = 0;
  const auto counted = [&width](std::string_view) { ++width; };
  while (true) {
    width = 0;
    if (!reader.next_fields(counted)) break;
    ++rows;
    widest = std::max(widest, width);
  }
  const std::uint64_t slots = (widest != 0 && rows > UINT64_MAX / widest) ? UINT64_MAX : rows * widest;
  return ImportError::resource_limit("max_grid_slots",
                                     "document tables cover " + std::to_string(slots) + " grid positions");
}

}  // namespace

std::string decode_csv_bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  if (starts(bytes, {0xFF, 0xFE})) {
    decode_utf16(bytes.subspan(2), true, out);
    return out;
  }
  if (starts(bytes, {0xFE, 0xFF})) {
    decode_utf16(bytes.subspan(2), false, out);
    return out;
  }
  std::span<const std::uint8_t> rest = bytes;
  if (starts(rest, {0xEF, 0xBB, 0xBF})) rest = rest.subspan(3);
  const std::string_view view(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (text::valid_utf8(view)) return std::string(view);
  // The windows-1252 decoder still honours a byte-order mark of its own.
  if (starts(rest, {0xEF, 0xBB, 0xBF})) return text::lossy_utf8(view.substr(3));
  if (starts(rest, {0xFE, 0xFF})) {
    decode_utf16(rest.subspan(2), false, out);
    return out;
  }
  if (starts(rest, {0xFF, 0xFE})) {
    decode_utf16(rest.subspan(2), true, out);
    return out;
  }
  decode_cp1252(rest, out);
  return out;
}

std::vector<std::vector<std::string>> parse_records(std::string_view text, char delimiter,
                                                    std::size_t max_records) {
  std::vector<std::vector<std::string>> out;
  RecordReader reader(text, delimiter);
  std::vector<std::string> fields;
  while (out.size() < max_records && reader.next(fields)) out.push_back(fields);
  return out;
}

char choose_delimiter(std::string_view text) {
  static constexpr char kCandidates[] = {',', ';', '\t', '|'};
  char chosen = ',';
  std::uint32_t best = 0;
  for (char cand : kCandidates) {
    std::map<std::size_t, std::uint32_t> freq;
    // Only the field counts matter: no field is copied.
    RecordReader reader(text, cand, false);
    std::size_t count = 0;
    const auto counted = [&count](std::string_view) { ++count; };
    for (int i = 0; i < 20; ++i) {
      count = 0;
      if (!reader.next_fields(counted)) break;
      ++freq[count];
    }
    std::size_t mode = 0;
    std::uint32_t mode_freq = 0;
    for (const auto& [count, n] : freq) {
      if (n >= mode_freq) {  // ascending counts: ties go to the larger count
        mode_freq = n;
        mode = count;
      }
    }
    if (mode < 2) continue;
    const std::uint32_t score =
        mode_freq * 1000 + static_cast<std::uint32_t>(std::min<std::size_t>(mode, 500));
    if (score > best) {
      best = score;
      chosen = cand;
    }
  }
  return chosen;
}

std::expected<model::Document, ImportError> read_csv(std::span<const std::uint8_t> bytes) {
  std::string storage;
  const std::string_view text = decode_into(bytes, storage);
  const char delim = choose_delimiter(text);
  // Every cell spans one position, so the cells go straight into the grid
  // (what placing span-less rows amounts to) without an intermediate copy.
  tables::TableBuilder builder(false);
  RecordReader reader(text, delim);
  GridCharge grid;
  std::size_t last_width = 0;
  auto on_field = [&builder, &grid](std::string_view f) {
    if (!grid.add_field()) return;
    std::string t = plain_ascii(f) ? std::string(f) : model::sanitize_text(f);
    model::Blocks cell;
    cell.reserve(1);
    cell.push_back(model::paragraph_text(std::move(t)));
    (void)builder.push_table_cell(std::move(cell), 1, 1);  // 1 x 1: never over budget
  };
  while (true) {
    builder.start_row();
    builder.rows().back().reserve(last_width);
    grid.start_row();
    if (!reader.next_fields(on_field)) {
      builder.rows().pop_back();
      break;
    }
    if (grid.over()) return std::unexpected(grid_limit_error(text, delim));
    last_width = builder.rows().back().size();
  }
  model::Document doc;
  model::Table table = std::move(builder).finish();
  if (table.rows.empty()) return doc;
  table.header_rows = tables::header_row_count(table.rows, 0);
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

std::expected<std::string, ImportError> csv_to_markdown(std::span<const std::uint8_t> bytes) {
  std::string storage;
  const std::string_view text = decode_into(bytes, storage);
  const char delim = choose_delimiter(text);
  // Cells are rendered as they are read, into one buffer; only the texts of
  // the rows the header decision samples are kept.
  constexpr std::size_t kSampledRows = 51;
  const render::markdown::RenderContext ctx;
  render::markdown::TableText table;
  table.texts.reserve(text.size() + text.size() / 8);
  std::vector<std::vector<std::string>> sample;
  sample.reserve(kSampledRows);
  std::size_t kept_rows = 0;  // rows up to the last one with a non-blank cell
  RecordReader reader(text, delim);
  GridCharge grid;
  std::string sanitized;
  bool row_blank = true;
  std::vector<std::string>* sample_row = nullptr;
  auto on_field = [&](std::string_view f) {
    if (!grid.add_field()) return;
    if (plain_ascii(f)) {
      // Printable ASCII is blank only when it is all spaces.
      if (row_blank && f.find_first_not_of(' ') != std::string_view::npos) row_blank = false;
    } else {
      sanitized = model::sanitize_text(f);
      f = sanitized;
      if (row_blank && !text::is_blank(f)) row_blank = false;
    }
    if (sample_row != nullptr) sample_row->emplace_back(f);
    render::markdown::render_text_cell_into(table.texts, f, ctx);
    table.end_cell(false);
  };
  while (true) {
    row_blank = true;
    sample_row = nullptr;
    if (table.row_ends.size() < kSampledRows) sample_row = &sample.emplace_back();
    grid.start_row();
    if (!reader.next_fields(on_field)) {
      if (sample_row != nullptr) sample.pop_back();
      break;
    }
    if (grid.over()) return std::unexpected(grid_limit_error(text, delim));
    table.end_row();
    if (!row_blank) kept_rows = table.row_ends.size();
  }
  reader.release();
  std::string().swap(sanitized);
  // Trailing rows whose cells are all blank go, as the table builder drops them.
  table.drop_rows_from(kept_rows);
  if (sample.size() > kept_rows) sample.resize(kept_rows);
  // The grid was charged while it was read; dropping rows only shrinks it.
  if (kept_rows == 0) return std::string();
  const bool header = tables::header_row_count_of_texts(sample) != 0;
  std::vector<std::vector<std::string>>().swap(sample);
  std::string out;
  if (!render::markdown::write_table_text(out, table, header)) return out;
  out += '\n';
  return out;
}

}  // namespace folivex::formats::csv
