#include <algorithm>
#include <cstring>

#include "model/lists.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::render::markdown {

using model::Block;

namespace {

// Splits at "\n"; a "\r" before it belongs to the break; a final break
// starts no further line.
template <class F>
void for_each_line(std::string_view s, F&& f) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = s.size();
    std::string_view line = s.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    start = end + 1;
  }
}

std::optional<std::string> render_heading(const model::Heading& h, const RenderContext& ctx) {
  const std::string raw = render_inlines(h.inlines, kHeadingMode, false, ctx);
  const std::string_view t = text::trim(raw);
  if (t.empty()) return std::nullopt;
  const int level = std::clamp<int>(h.level, 1, 6);
  std::string out(static_cast<std::size_t>(level), '#');
  out += ' ';
  // A trailing run of "#" after a space (or alone) would be read as the
  // heading's closing sequence and vanish; escaping its first "#" keeps it.
  std::size_t run = t.size();
  while (run > 0 && t[run - 1] == '#') --run;
  if (run < t.size() && (run == 0 || t[run - 1] == ' ' || t[run - 1] == '\t')) {
    out.append(t.substr(0, run));
    out += '\\';
    out.append(t.substr(run));
  } else {
    out += t;
  }
  return out;
}

void drop_closing_break(std::string& out) {
  std::size_t backslashes = 0;
  while (backslashes < out.size() && out[out.size() - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 == 1) {
    out.pop_back();
    out.resize(text::trim_end(out).size());
  }
}

std::optional<std::string> render_paragraph(const model::Paragraph& p, const RenderContext& ctx) {
  const std::string raw = render_inlines(p.inlines, kBlockMode, false, ctx);
  std::vector<std::string> lines = normalize_paragraph_lines(raw);
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  std::size_t last = lines.size();
  while (last > first && lines[last - 1].empty()) --last;
  if (first == last) return std::nullopt;
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first && lines[i].empty() && lines[i - 1].empty()) continue;
    if (i > first) out += '\n';
    out += lines[i];
    // Breaks in a row leave a blank line, which ends the paragraph there; a
    // hard break before it would show as a backslash.
    if (i + 1 < last && lines[i + 1].empty()) drop_closing_break(out);
  }
  drop_closing_break(out);
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> render_table(const model::Table& t, const RenderContext& ctx) {
  if (t.rows.empty()) return std::nullopt;
  TableText tt;
  std::size_t cells = 0;
  for (const model::TableRow& r : t.rows) cells += r.size();
  tt.cell_ends.reserve(cells);
  tt.row_ends.reserve(t.rows.size());
  for (const model::TableRow& row : t.rows) {
    for (const model::TableSlot& s : row) {
      if (const auto* cell = std::get_if<model::CellSlot>(&s)) {
        render_table_cell_into(tt.texts, cell->blocks, ctx);
        tt.end_cell(false);
      } else {
        tt.end_cell(true);
      }
    }
    tt.end_row();
  }
  std::string out;
  if (!write_table_text(out, tt, t.header_rows != 0)) return std::nullopt;
  return out;
}

// Info strings may hold only the language word: anything after white space,
// control characters and backticks (which would end a backtick fence's info
// string early) are removed.
std::string sanitize_language(std::string_view lang) {
  std::string out;
  const std::string_view t = text::trim(lang);
  std::size_t pos = 0;
  while (pos < t.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(t, pos);
    if (text::is_white_space(c)) break;
    if (text::is_control(c) || c == '`' || c == 0xFFFD) continue;
    out.append(t.substr(start, pos - start));
  }
  return out;
}

std::string render_code(const model::CodeBlock& c) {
  const std::string fence = code_fence(c.text, 3);
  std::string_view body = c.text;
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  std::string out = fence;
  if (c.language) out += sanitize_language(*c.language);
  out += '\n';
  out += body;
  out += '\n';
  out += fence;
  return out;
}

std::optional<std::string> render_math(const model::MathBlock& m) {
  const std::string_view tex = drop_dangling_backslash(text::trim(m.tex));
  if (tex.empty()) return std::nullopt;
  std::string out = "$$\n";
  std::size_t backslashes = 0;
  for (char ch : tex) {
    if (ch == '$' && backslashes % 2 == 0) out += '\\';
    backslashes = ch == '\\' ? backslashes + 1 : 0;
    out += ch;
  }
  out += "\n$$";
  return out;
}

std::optional<std::string> render_leaf(const Block& b, const RenderContext& ctx) {
  if (const auto* h = b.get_if<model::Heading>()) return render_heading(*h, ctx);
  if (const auto* p = b.get_if<model::Paragraph>()) return render_paragraph(*p, ctx);
  if (const auto* t = b.get_if<model::Table>()) return render_table(*t, ctx);
  if (const auto* c = b.get_if<model::CodeBlock>()) return render_code(*c);
  if (b.get_if<model::Rule>()) return std::string("---");
  if (const auto* m = b.get_if<model::MathBlock>()) return render_math(*m);
  return std::nullopt;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// The number of a label "1)" to "999999999)", or one written with leading
// zeros ("01.", "007)"), which Markdown writes as an ordered-list marker of
// its own.
std::optional<std::uint64_t> paren_number(const std::string& label) {
  if (label.size() < 2 || label.size() > 10) return std::nullopt;
  if (label.back() != ')' && !(label.back() == '.' && label.size() > 2 && label[0] == '0'))
    return std::nullopt;
  std::uint64_t n = 0;
  for (std::size_t k = 0; k + 1 < label.size(); ++k) {
    if (label[k] < '0' || label[k] > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(label[k] - '0');
  }
  return n;
}

// What the previous item of the list was written as, so that "N)" labels
// become ordered items only while they count up from the first item, as
// Markdown would number them.
struct ParenRun {
  bool ordered = false;
  std::uint64_t number = 0;
  char delimiter = 0;  // another delimiter begins another list
};

std::string list_item_marker(const model::List& l, std::size_t i, ParenRun& run) {
  const model::ListItem& item = l.items[i];
  if (item.label) {
    const std::optional<std::uint64_t> n = paren_number(*item.label);
    // Only a run from the first item: an ordered item after a bullet item
    // would read as the bullet's paragraph going on.
    const char delimiter = item.label->back();
    const bool ordered = n && (i == 0 || (run.ordered && *n == run.number + 1 && run.delimiter == delimiter));
    run = {ordered, n.value_or(0), delimiter};
    if (ordered) return *item.label + " ";
    return "- " + escape_label_text(*item.label, kBlockMode) + " ";
  }
  run = {};
  const std::uint64_t n = l.start > UINT64_MAX - i ? UINT64_MAX : l.start + i;
  if (l.style == model::kBullet) return "- ";
  // Markdown has only decimal ordered lists: letters and roman numerals
  // count as their numbers rather than become bullets with the letter as
  // text. Ordered lists take at most nine digits; larger numbers are written
  // as text after a bullet.
  if (n <= 999999999) return std::to_string(n) + ". ";
  return "- " + model::list_marker(l.style, n) + " ";
}

// Continuation lines are indented by the marker's width. After a bullet,
// only "- " is list syntax: more than three further columns would turn the
// item's later blocks into indented code, so that indent stops at five.
std::size_t continuation_indent(const std::string& marker) {
  const std::size_t width = text::count_chars(marker);
  return marker.starts_with("- ") ? std::min<std::size_t>(width, 5) : width;
}

// Lists and quotes nest their content; they are rendered with an explicit
// stack of frames so that nesting depth never becomes call depth.
struct Frame {
  enum class Kind : std::uint8_t { Seq, List } kind = Kind::Seq;
  enum class Cont : std::uint8_t { Root, Item, Quote } cont = Cont::Root;
  const Block* blocks = nullptr;  // Seq
  std::size_t count = 0;
  std::size_t idx = 0;
  std::vector<std::string> texts;
  const model::List* list = nullptr;  // List
  std::vector<std::string> items;
  bool loose = false;
  ParenRun paren;

  static Frame seq(Cont cont, const Block* blocks, std::size_t count) {
    Frame f;
    f.cont = cont;
    f.blocks = blocks;
    f.count = count;
    return f;
  }
};

std::string render_sequence(const Block* blocks, std::size_t count, const RenderContext& ctx) {
  std::vector<Frame> stack;
  stack.push_back(Frame::seq(Frame::Cont::Root, blocks, count));
  std::string result;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.kind == Frame::Kind::List) {
      if (f.idx < f.list->items.size()) {
        const model::ListItem& item = f.list->items[f.idx++];
        if (item.blocks.size() >= 2) f.loose = true;
        Frame child = Frame::seq(Frame::Cont::Item, item.blocks.data(), item.blocks.size());
        stack.push_back(std::move(child));
        continue;
      }
      std::string text = join(f.items, f.loose ? "\n\n" : "\n");
      stack.pop_back();
      stack.back().texts.push_back(std::move(text));
      continue;
    }
    if (f.idx < f.count) {
      const Block& b = f.blocks[f.idx++];
      if (const auto* l = b.get_if<model::List>()) {
        if (!l->items.empty()) {
          // Two lists in a row would read back as one: a comment keeps them apart.
          if (f.idx >= 2) {
            const auto* prev = f.blocks[f.idx - 2].get_if<model::List>();
            if (prev && !prev->items.empty()) f.texts.push_back("<!-- -->");
          }
          Frame child;
          child.kind = Frame::Kind::List;
          child.list = l;
          stack.push_back(std::move(child));
        }
      } else if (const auto* q = b.get_if<model::Quote>()) {
        stack.push_back(Frame::seq(Frame::Cont::Quote, q->blocks.data(), q->blocks.size()));
      } else if (auto text = render_leaf(b, ctx)) {
        f.texts.push_back(std::move(*text));
      }
      continue;
    }
    std::string content = join(f.texts, "\n\n");
    const Frame::Cont cont = f.cont;
    stack.pop_back();
    if (cont == Frame::Cont::Root) {
      result = std::move(content);
      break;
    }
    Frame& parent = stack.back();
    if (cont == Frame::Cont::Quote) {
      if (content.empty()) continue;
      std::string out;
      bool first = true;
      for_each_line(content, [&](std::string_view line) {
        if (!first) out += '\n';
        first = false;
        if (line.empty()) {
          out += '>';
        } else {
          out += "> ";
          out += line;
        }
      });
      parent.texts.push_back(std::move(out));
      continue;
    }
    // A list item: the marker, then the content indented by its width.
    const std::string marker = list_item_marker(*parent.list, parent.idx - 1, parent.paren);
    const std::string indent(continuation_indent(marker), ' ');
    std::string out = marker;
    bool first = true;
    for_each_line(content, [&](std::string_view line) {
      if (first) {
        out += line;
        first = false;
        return;
      }
      out += '\n';
      if (!line.empty()) {
        out += indent;
        out += line;
      } else {
        parent.loose = true;
      }
    });
    parent.items.push_back(std::move(out));
  }
  return result;
}

}  // namespace

void TableText::end_cell(bool covered_slot) {
  if (covered_slot && covered.empty()) covered.resize(cell_ends.size(), 0);
  cell_ends.push_back(texts.size());
  if (!covered.empty()) covered.push_back(covered_slot ? 1 : 0);
}

void TableText::end_row() { row_ends.push_back(cell_ends.size()); }

void TableText::drop_rows_from(std::size_t row) {
  if (row >= row_ends.size()) return;
  const std::size_t first_cell = row == 0 ? 0 : row_ends[row - 1];
  texts.resize(first_cell == 0 ? 0 : cell_ends[first_cell - 1]);
  cell_ends.resize(first_cell);
  if (!covered.empty()) covered.resize(first_cell);
  row_ends.resize(row);
}

std::size_t TableText::width() const {
  std::size_t w = 0;
  std::size_t begin = 0;
  for (const std::size_t end : row_ends) {
    w = std::max(w, end - begin);
    begin = end;
  }
  return w;
}

bool write_table_text(std::string& out, const TableText& t, bool header) {
  const std::size_t row_count = t.row_ends.size();
  if (row_count == 0) return false;
  auto row_begin = [&t](std::size_t i) { return i == 0 ? std::size_t{0} : t.row_ends[i - 1]; };
  auto cell_begin = [&t](std::size_t k) { return k == 0 ? std::size_t{0} : t.cell_ends[k - 1]; };
  auto filled = [&](std::size_t k) {
    return t.cell_ends[k] != cell_begin(k) || (!t.covered.empty() && t.covered[k] != 0);
  };
  // Trailing rows that write nothing go (the first row always stays), then
  // the columns past the last one that writes something in any kept row.
  std::size_t rows = row_count;
  while (rows > 1) {
    bool any = false;
    for (std::size_t k = row_begin(rows - 1); k < t.row_ends[rows - 1] && !any; ++k) any = filled(k);
    if (any) break;
    --rows;
  }
  std::size_t cols = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t b = row_begin(i);
    for (std::size_t k = t.row_ends[i]; k-- > b + cols;) {
      if (filled(k)) {
        cols = k - b + 1;
        break;
      }
    }
  }
  if (cols == 0) return false;
  // Exact size first, then one pass of copies into place.
  auto row_text = [&](std::size_t i) {
    const std::size_t b = row_begin(i);
    const std::size_t last = b + std::min(cols, t.row_ends[i] - b);
    return cell_begin(last) - cell_begin(b);
  };
  const std::size_t line = 1 + cols * 3;
  std::size_t size = line + 2 + cols * 6;  // header line, "\n|", " --- |" each
  if (header) size += row_text(0);
  const std::size_t body_start = header ? 1 : 0;
  for (std::size_t i = body_start; i < rows; ++i) size += 1 + line + row_text(i);
  const std::size_t at = out.size();
  out.resize(at + size);
  char* p = out.data() + at;
  auto put = [&p](std::string_view v) {
    std::memcpy(p, v.data(), v.size());
    p += v.size();
  };
  auto write_row = [&](std::optional<std::size_t> row) {
    *p++ = '|';
    const std::size_t b = row ? row_begin(*row) : 0;
    const std::size_t len = row ? std::min(cols, t.row_ends[*row] - b) : 0;
    for (std::size_t j = 0; j < cols; ++j) {
      *p++ = ' ';
      if (j < len) {
        const std::size_t from = cell_begin(b + j);
        put(std::string_view(t.texts).substr(from, t.cell_ends[b + j] - from));
      }
      *p++ = ' ';
      *p++ = '|';
    }
  };
  write_row(header ? std::optional<std::size_t>(0) : std::nullopt);
  put("\n|");
  for (std::size_t j = 0; j < cols; ++j) put(" --- |");
  for (std::size_t i = body_start; i < rows; ++i) {
    *p++ = '\n';
    write_row(i);
  }
  return true;
}

std::optional<std::string> render_block(const Block& block, const RenderContext& ctx) {
  std::string text = render_sequence(&block, 1, ctx);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string render_blocks(const model::Blocks& blocks, const RenderContext& ctx) {
  return render_sequence(blocks.data(), blocks.size(), ctx);
}

std::vector<std::string> render_block_list(const model::Blocks& blocks, const RenderContext& ctx) {
  std::vector<std::string> out;
  for (const Block& b : blocks) {
    if (auto t = render_block(b, ctx)) out.push_back(std::move(*t));
  }
  return out;
}

}  // namespace folivex::render::markdown
