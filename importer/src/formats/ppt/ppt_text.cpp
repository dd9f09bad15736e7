/*
 * Turns the text records of a presentation into document blocks, with PptReaderState carrying
 * everything between calls. handle_text_atom gathers one text block at a time: a header record
 * opens it, text, style and field records add to it, and the next header or the end of the slide
 * group flushes it. flush_text_block walks the characters alongside their style runs and produces
 * headings, paragraphs and pending list items, which flush_items turns into blocks.
 * end_slide_group closes the blocks into a group, and assemble_slides finally puts the groups in
 * order, with notes after the slide that shares their key.
 */
#include "formats/ppt/ppt_text.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "formats/drawingml/text.h"
#include "formats/part_budget.h"
#include "package/bytes.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::formats::ppt {

namespace {

constexpr std::string_view kTarget = "folivex::formats::ppt";
constexpr std::string_view kStyleTarget = "folivex::formats::ppt::styletext";
// Indent levels beyond the five a slide shows are read as the fifth.
constexpr std::uint16_t kMaxIndent = 4;

using package::bytes::u16_at;
using package::bytes::u32_at;

// Run counts and field positions are in UTF-16 units but the decoded text holds whole code points,
// so a character above U+FFFF must count as two.
std::uint64_t utf16_length(char32_t c) { return c > 0xFFFF ? 2 : 1; }

void append_text(PptReaderState& state, std::u32string text) {
  // Text that arrives with no header before it opens a block of type 1, which is not one of the
  // title types; further text is joined to the open block.
  if (!state.pending) {
    state.pending = PendingText{std::move(text), {}, {}, {}, {}};
    state.text_type = 1;
    return;
  }
  state.pending->text += text;
}

std::u32string decode_utf16(Bytes body) {
  std::u32string out;
  const std::size_t n = body.size() / 2;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = u16_at(body, 2 * i);
    // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    // A lone surrogate becomes U+FFFD, which is still one unit, so the run offsets after it stay
    // aligned.
    if (u >= 0xD800 && u <= 0xDBFF) {
      const char32_t lo = i + 1 < n ? u16_at(body, 2 * (i + 1)) : 0;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
      } else {
        out.push_back(U'\uFFFD');
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out.push_back(U'\uFFFD');
    } else {
      out.push_back(u);
    }
  }
  return out;
}

// The body holds the paragraph runs and then the character runs with nothing between them, so the
// end of the first list is found only by adding up the counts. A list ends once its runs cover
// more than the text: for 5 units, runs adding up to 6 close it. A count of zero closes it too.
void read_style_runs(PendingText& pending, Bytes body) {
  std::uint64_t length = 0;
  for (char32_t c : pending.text) length += utf16_length(c);
  std::vector<ParagraphRun> paragraphs;
  std::vector<CharacterRun> characters;
  std::size_t off = 0;
  std::uint64_t total = 0;
  bool paragraph_failed = false;
  while (body.size() - off >= 6) {
    ParagraphRun run;
    run.count = u32_at(body, off);
    run.indent = u16_at(body, off + 4);
    const auto pf = parse_pf_exception(body, off + 6);
    if (!pf) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, kStyleTarget,
                        "unparseable paragraph style run; keeping styling parsed so far");
      paragraph_failed = true;
      break;
    }
    run.bullet = pf->bullet;
    off = pf->end;
    paragraphs.push_back(run);
    if (run.count == 0) break;
    total += run.count;
    if (total > length) break;
  }
  // After a paragraph run that failed to parse, the start of the character runs is unknown, so
  // they are not read; the paragraph runs before it are kept.
  if (!paragraph_failed) {
    total = 0;
    for (;;) {
      const std::size_t rest = body.size() - off;
      if (rest < 4) break;
      std::optional<CfException> cf;
      if (rest >= 8) cf = parse_cf_exception(body, off + 4);
      if (!cf) {
        ostrel::base::log(ostrel::base::LogLevel::Debug, kStyleTarget,
                          "unparseable character style run; dropping remaining styling");
        break;
      }
      const CharacterRun run{u32_at(body, off), cf->bold, cf->italic, cf->extension};
      off = cf->end;
      characters.push_back(run);
      if (run.count == 0) break;
      total += run.count;
      if (total > length) break;
    }
  }
  // The runs of an earlier style record for the same text are replaced, not extended.
  pending.paragraph_runs = std::move(paragraphs);
  pending.character_runs = std::move(characters);
}

// A character run names its extension entry in four bits.
constexpr std::size_t kMaxExtensionEntries = 16;
constexpr std::uint16_t kTagName = 0x0FBA;
constexpr std::uint16_t kBinaryTag = 0x138A;
constexpr std::uint16_t kBinaryTagData = 0x138B;
constexpr std::uint16_t kStyleTextProp9Atom = 0x0FAC;

bool is_ppt9_tag_name(Bytes body) {
  static constexpr std::string_view kName = "___PPT9";
  // The name has to fill the body exactly: 7 characters in 14 bytes, with no terminator.
  if (body.size() != kName.size() * 2) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (u16_at(body, 2 * i) != static_cast<std::uint8_t>(kName[i])) return false;
  }
  return true;
}

struct Scheme {
  model::ListNumberStyle style;
  std::uint8_t punctuation;
};

// The numbering schemes by their number in the file; the later (East Asian)
// ones read as decimal numbers.
drawingml::LevelStyle numbered_level(const AutoNumber& number) {
  using namespace drawingml;
  // The position in this table is the scheme number in the file, so the order must not change: 3
  // is a decimal number with a period, 13 a decimal number alone.
  static constexpr Scheme kSchemes[] = {{model::kLowerLetter, kPeriod},    {model::kUpperLetter, kPeriod},
                                        {model::kDecimal, kParenRight},    {model::kDecimal, kPeriod},
                                        {model::kLowerRoman, kParenBoth},  {model::kLowerRoman, kParenRight},
                                        {model::kLowerRoman, kPeriod},     {model::kUpperRoman, kPeriod},
                                        {model::kLowerLetter, kParenBoth}, {model::kLowerLetter, kParenRight},
                                        {model::kUpperLetter, kParenBoth}, {model::kUpperLetter, kParenRight},
                                        {model::kDecimal, kParenBoth},     {model::kDecimal, kPlain},
                                        {model::kUpperRoman, kParenBoth},  {model::kUpperRoman, kParenRight}};
  const Scheme scheme =
      number.scheme < std::size(kSchemes) ? kSchemes[number.scheme] : Scheme{model::kDecimal, kPeriod};
  LevelStyle level;
  level.bullet = kBulletAuto;
  level.number_style = scheme.style;
  level.punctuation = scheme.punctuation;
  // A start of zero or below counts as 1.
  level.start = number.start > 0 ? static_cast<std::uint64_t>(number.start) : 1;
  return level;
}

// A cursor over runs that each cover `count` UTF-16 units; past the last run
// it stands on none.
template <class Run>
struct RunCursor {
  // Held by reference, so the vector must outlive the cursor and keep its size meanwhile.
  const std::vector<Run>& runs;
  std::size_t index = 0;
  std::uint64_t remaining = 0;

  explicit RunCursor(const std::vector<Run>& r) : runs(r) {
    if (!runs.empty()) remaining = runs[0].count;
  }
  const Run* current() const { return index < runs.size() ? &runs[index] : nullptr; }
  void advance(std::uint64_t n) {
    if (index >= runs.size()) return;
    // A run with exactly n units left ends here, so current() already gives the following run for
    // the next character.
    if (remaining <= n) {
      ++index;
      remaining = index < runs.size() ? runs[index].count : 0;
    } else {
      remaining -= n;
    }
  }
};

// Every slide is a section of its own: its title first, or a heading with its number.
void start_slide_section(model::Blocks& blocks, std::uint64_t number) {
  const auto title = std::find_if(blocks.begin(), blocks.end(), [](const model::Block& b) {
    const auto* h = b.get_if<model::Heading>();
    return h && h->level == 2;
  });
  if (title != blocks.end()) {
    // Moves the title to the front and keeps the order of the rest: A, title, B becomes title, A,
    // B. When there are several level 2 headings, only the first one moves.
    std::rotate(blocks.begin(), title, title + 1);
    return;
  }
  std::string name = "Slide " + std::to_string(number);
  blocks.insert(blocks.begin(), model::Heading{{model::plain(std::move(name))}, std::nullopt, 2});
}

struct Paragraph {
  model::Inlines inlines;
  std::uint16_t indent = 0;
  model::TriState bullet = model::kUnset;
  std::uint8_t extension = 0;  // of the character run it starts with
};

}  // namespace

// Reads the 8-byte header at `off` and bounds the body by the data. The offset is checked before
// it is subtracted, so nothing wraps around. The returned end is at least 8 past `off` and at most
// the data's size, which is why loops that continue from it terminate; a truncated record ends
// them early.
std::optional<Record> record_at(Bytes data, std::uint64_t off) {
  if (off > data.size() || data.size() - off < 8) return std::nullopt;
  const std::uint64_t len = u32_at(data, off + 4);
  if (len > data.size() - off - 8) return std::nullopt;
  return Record{u16_at(data, off), u16_at(data, off + 2), data.subspan(off + 8, len), off + 8 + len};
}

// Looks only at the direct children and returns the first of the type; a record of another type is
// stepped over whole, without a search inside it.
std::optional<Record> find_child(Bytes body, std::uint16_t type) {
  for (std::uint64_t p = 0;;) {
    auto r = record_at(body, p);
    if (!r) return std::nullopt;
    if (r->type == type) return r;
    p = r->end;
  }
}

std::optional<Bytes> ppt9_tag_data(Bytes prog_tags) {
  for (auto tag = record_at(prog_tags, 0); tag; tag = record_at(prog_tags, tag->end)) {
    if (tag->type != kBinaryTag) continue;
    const auto name = record_at(tag->body, 0);
    if (!name || name->type != kTagName || !is_ppt9_tag_name(name->body)) continue;
    // The data record has to come directly after the name; with anything else between them the tag
    // is passed over and the search goes on with the next tag.
    if (const auto data = record_at(tag->body, name->end); data && data->type == kBinaryTagData)
      return data->body;
  }
  return std::nullopt;
}

OutlineNumbers read_outline_numbers(Bytes tag_data) {
  OutlineNumbers out;
  for (auto box = record_at(tag_data, 0); box; box = record_at(tag_data, box->end)) {
    if (box->type != 0x0FAE) continue;
    // Each header names the slide and text type of the style atom after it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> key;
    for (auto atom = record_at(box->body, 0); atom; atom = record_at(box->body, atom->end)) {
      if (atom->type == 0x0FAF && atom->body.size() >= 8) {
        key = std::pair{u32_at(atom->body, 0), u32_at(atom->body, 4)};
      } else if (atom->type == kStyleTextProp9Atom && key) {
        // The first entry for a slide and text type wins. The key is then cleared, so a second
        // style atom without a header of its own is ignored.
        out.try_emplace(*key, read_auto_numbers(atom->body));
        key.reset();
      }
    }
  }
  return out;
}

// Entries have no length of their own: the bits of each mask tell which fields follow, so every
// field has to be stepped over even when its value is not used, or the later ones would be read
// from the wrong place. An entry that is cut short is dropped and the ones before it are kept. The
// position in the result is what a character run's extension refers to.
std::vector<AutoNumber> read_auto_numbers(Bytes body) {
  std::vector<AutoNumber> out;
  std::size_t off = 0;
  auto take = [&](std::size_t n) {
    if (body.size() - off < n) return false;
    off += n;
    return true;
  };
  // The three masks of an entry take 12 bytes even when no optional field is present.
  while (out.size() < kMaxExtensionEntries && body.size() - off >= 12) {
    AutoNumber number;
    const std::uint32_t pf_mask = u32_at(body, off);
    off += 4;
    if ((pf_mask >> 23) & 1 && !take(2)) break;  // picture bullet
    if ((pf_mask >> 25) & 1) {
      if (!take(2)) break;
      number.numbered = u16_at(body, off - 2) != 0;
    }
    // This field comes after the one for bit 25 in the file, so the two tests must not be put in
    // bit order.
    if ((pf_mask >> 24) & 1) {
      if (!take(4)) break;
      number.scheme = u16_at(body, off - 4);
      number.start = static_cast<std::int16_t>(u16_at(body, off - 2));
    }
    if (!take(4)) break;
    if ((u32_at(body, off - 4) >> 20) & 1 && !take(4)) break;
    if (!take(4)) break;
    const std::uint32_t si_mask = u32_at(body, off - 4);
    // spelling, language, alternative language, direction, then a 2010 run id
    std::size_t fields = 0;
    // With bits 0, 1 and 5 set, this adds up to 2 + 2 + 4 = 8 bytes.
    for (int b : {0, 1, 2, 6}) fields += ((si_mask >> b) & 1) * 2;
    if ((si_mask >> 5) & 1) fields += 4;
    if (!take(fields)) break;
    if ((si_mask >> 9) & 1) {
      if (!take(4)) break;
      const std::uint64_t tags = u32_at(body, off - 4);
      if (tags > (body.size() - off) / 4 || !take(tags * 4)) break;
    }
    out.push_back(number);
  }
  return out;
}

void handle_text_atom(PptReaderState& state, std::uint16_t type, Bytes body) {
  switch (type) {
    case 0x0F9F:
      // The flush must come before text_type changes, because flush_text_block still needs the
      // type of the block it closes.
      flush_text_block(state);
      state.pending = PendingText{};
      // Numbering read from a shape's tag goes to the next text block that a header opens, and to
      // that one only; an outline entry for the same slide and text type takes its place below.
      state.pending->numbers = std::exchange(state.shape_numbers, {});
      state.text_type = body.empty() ? 1 : body[0];
      if (state.outline_slide) {
        if (auto it = state.outline_numbers.find({*state.outline_slide, state.text_type});
            it != state.outline_numbers.end())
          state.pending->numbers = it->second;
      }
      break;
    case kTagName:
      state.ppt9_tag = is_ppt9_tag_name(body);
      break;
    case kBinaryTagData:
      // Relies on the name record that came before: the data is read only while the last name seen
      // was the matching one.
      if (!state.ppt9_tag) break;
      if (auto atom = find_child(body, kStyleTextProp9Atom))
        state.shape_numbers = read_auto_numbers(atom->body);
      break;
    case 0x0FA0:
      append_text(state, decode_utf16(body));
      break;
    case 0x0FA8: {
      // This record stores one byte per character, and the byte's value is the code point.
      std::u32string t(body.size(), U'\0');
      for (std::size_t i = 0; i < body.size(); ++i) t[i] = body[i];
      append_text(state, std::move(t));
      break;
    }
    case 0x0FA1:
      // The text has to be there already, since read_style_runs measures it to find where the runs
      // end.
      if (state.pending) read_style_runs(*state.pending, body);
      break;
    case 0x0FD8:  // slide number
    case 0x0FF7:  // date and time
    case 0x0FF8:  // date of the headers and footers
    case 0x0FF9:  // header
    case 0x0FFA:  // footer
    case 0x1015:  // date and time with a format
      // The position is an offset in UTF-16 units into the block's text, compared with the running
      // offset in flush_text_block.
      if (state.pending && body.size() >= 4) state.pending->field_positions.push_back(u32_at(body, 0));
      break;
    case 0x0FD3:
      ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                        "ppt hyperlink records present; targets are not resolved");
      break;
    default:
      break;
  }
}

// Has to run before a block that is no list item is added to state.current, or the list would end
// up behind it.
void flush_items(PptReaderState& state) {
  if (state.items.empty()) return;
  for (model::Block& b : model::build_list_blocks(std::exchange(state.items, {})))
    state.current.push_back(std::move(b));
}

void flush_text_block(PptReaderState& state) {
  if (!state.pending) return;
  PendingText pending = std::move(*state.pending);
  state.pending.reset();
  if (pending.text.empty()) return;
  // Items can stay pending over several text blocks; the id tells the lists of one block from
  // those of another.
  const std::uint64_t list_id = ++state.text_blocks;
  static const std::vector<MasterLevelStyle> kNoLevels;
  const std::vector<MasterLevelStyle>* levels = &kNoLevels;
  if (state.master_index < state.masters.size()) {
    const MasterTextStyles& styles = state.masters[state.master_index].styles;
    if (auto it = styles.find(state.text_type); it != styles.end()) levels = &it->second;
  }
  auto level_style = [&](std::uint16_t level) -> const MasterLevelStyle* {
    return level < levels->size() ? &(*levels)[level] : nullptr;
  };

  RunCursor<ParagraphRun> para(pending.paragraph_runs);
  RunCursor<CharacterRun> chars(pending.character_runs);
  std::vector<Paragraph> paragraphs;
  Paragraph current;
  std::string run_text;
  model::TriState run_bold = model::kOff;
  model::TriState run_italic = model::kOff;
  auto indent_now = [&]() -> std::uint16_t {
    const ParagraphRun* p = para.current();
    return p ? std::min(p->indent, kMaxIndent) : 0;
  };
  auto close_run = [&] {
    if (run_text.empty()) return;
    // Sanitizing can leave nothing of the text, and then no inline is added.
    std::string t = model::sanitize_text(std::exchange(run_text, {}));
    if (!t.empty())
      current.inlines.push_back(model::Text{std::move(t), run_bold, run_italic, model::kOff, model::kOff});
  };
  bool paragraph_start = true;
  auto close_paragraph = [&] {
    paragraph_start = true;
    // Called while the cursor still stands on the paragraph mark, so the indent and bullet come
    // from the run that covers the mark. For a last paragraph without a mark, they come from the
    // run that reaches past the text.
    const ParagraphRun* p = para.current();
    current.indent = indent_now();
    current.bullet = p ? p->bullet : model::kUnset;
    paragraphs.push_back(std::move(current));
    current = Paragraph{};
  };
  // A field's text is made when the slide is shown; the file holds only a "*" in its place.
  std::sort(pending.field_positions.begin(), pending.field_positions.end());
  std::uint64_t offset = 0;
  for (char32_t c : pending.text) {
    const std::uint64_t at = std::exchange(offset, offset + utf16_length(c));
    // The placeholder is dropped, but both cursors still move over it, or the formatting of
    // everything after it would shift by one unit. An asterisk at any other offset is ordinary
    // text.
    if (c == U'*' && std::binary_search(pending.field_positions.begin(), pending.field_positions.end(), at)) {
      para.advance(1);
      chars.advance(1);
      continue;
    }
    const std::uint16_t level = indent_now();
    const MasterLevelStyle* ls = level_style(level);
    const CharacterRun* cr = chars.current();
    if (std::exchange(paragraph_start, false)) current.extension = cr ? cr->extension : 0;
    // The run's own setting comes first, then the master's for this level, then off. A run that
    // says off therefore overrides a master that says on.
    auto resolve = [&](model::TriState own, model::TriState master) {
      if (own != model::kUnset) return own;
      if (ls && master != model::kUnset) return master;
      return model::kOff;
    };
    const model::TriState bold = resolve(cr ? cr->bold : model::kUnset, ls ? ls->bold : model::kUnset);
    const model::TriState italic = resolve(cr ? cr->italic : model::kUnset, ls ? ls->italic : model::kUnset);
    if (c == 0x0B) {
      close_run();
      current.inlines.push_back(model::LineBreak{});
    } else if (c == 0x0D) {
      close_run();
      close_paragraph();
    } else {
      // The collected text has to be closed with its old formatting before the new values are
      // stored.
      if (bold != run_bold || italic != run_italic) close_run();
      text::append_utf8(run_text, c);
      run_bold = bold;
      run_italic = italic;
    }
    para.advance(utf16_length(c));
    chars.advance(utf16_length(c));
  }
  close_run();
  // Adds the last paragraph when no mark ends it; text that ends in a mark gets no extra empty
  // one.
  if (!current.inlines.empty()) close_paragraph();

  const bool title = state.text_type == 0 || state.text_type == 6;
  drawingml::AutoNumbers numbers;
  for (Paragraph& p : paragraphs) {
    const MasterLevelStyle* ls = level_style(p.indent);
    // A blank paragraph yields no block, but it ends the list before it.
    if (p.inlines.empty() || model::inlines_blank(p.inlines)) {
      flush_items(state);
      continue;
    }
    if (title) {
      flush_items(state);
      model::clear_inline_styles(p.inlines,
                                 {ls && ls->bold == model::kOn, ls && ls->italic == model::kOn, false});
      std::string id;
      // The plain text is taken before the inlines are moved into the heading.
      model::inlines_plain_text(p.inlines, id);
      state.current.push_back(model::Heading{std::move(p.inlines), std::move(id), 2});
      continue;
    }
    model::TriState bullet = p.bullet;
    if (bullet == model::kUnset && ls) bullet = ls->bullet;
    // An extension without an entry, or one whose entry is not numbered, falls through to the
    // plain bullet below.
    if (bullet == model::kOn && p.extension < pending.numbers.size() &&
        pending.numbers[p.extension].numbered) {
      const drawingml::LevelStyle level = numbered_level(pending.numbers[p.extension]);
      // The counters live only as long as this call, so numbering does not carry over into the
      // next text block.
      state.items.push_back(drawingml::numbered_item(std::move(p.inlines), level, p.indent,
                                                     numbers.next(p.indent, level.start), list_id));
      continue;
    }
    if (bullet == model::kOn) {
      model::PendingListItem item;
      item.blocks.push_back(model::paragraph(std::move(p.inlines)));
      item.list_id = list_id;
      item.style = model::kBullet;
      item.level = p.indent;
      state.items.push_back(std::move(item));
      continue;
    }
    flush_items(state);
    state.current.push_back(model::paragraph(std::move(p.inlines)));
  }
}

void end_slide_group(PptReaderState& state, std::optional<std::uint32_t> key, bool slide) {
  // The order matters: flushing the text can add list items, which flush_items then moves into
  // state.current.
  flush_text_block(state);
  flush_items(state);
  // An empty slide is still recorded, so that it gets its heading and its number; any other empty
  // group is dropped.
  if (state.current.empty() && !slide) return;
  state.groups.push_back({std::exchange(state.current, {}), key, state.in_notes, slide});
}

model::Blocks assemble_slides(PptReaderState&& state) {
  // Closes whatever is still open, without a key.
  end_slide_group(state, std::nullopt);
  std::vector<SlideGroup*> notes;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_key;
  for (SlideGroup& g : state.groups) {
    if (!g.notes) continue;
    // The lists hold positions in `notes`, not in state.groups, and one key can have several notes
    // pages.
    if (g.key) by_key[*g.key].push_back(notes.size());
    notes.push_back(&g);
  }
  std::vector<bool> placed(notes.size(), false);
  model::Blocks out;
  // A slide or notes page that would cross the Markdown budget is left out;
  // the slide's notes go with it.
  PartBudget* parts = state.parts;
  // The callback refers to the local `out`, so it is taken back before the function returns.
  if (parts) parts->measure_charged_with([&out] { return render::markdown::markdown_bytes_bound(out); });
  auto charge = [&](std::string_view unit, const model::Blocks& blocks) {
    return !parts || parts->charge_markdown(unit, blocks);
  };
  auto quote = [&](std::size_t i, std::string_view unit) {
    placed[i] = true;
    model::Blocks q;
    // The blocks are wrapped before they are charged, so that the budget is asked about the quoted
    // form that would be written.
    q.emplace_back(model::Quote{std::move(notes[i]->blocks)});
    if (charge(unit, q)) out.push_back(std::move(q.front()));
  };
  std::uint64_t slide_number = 0;
  for (SlideGroup& g : state.groups) {
    if (g.notes) continue;
    if (g.left_out) {
      // A slide left out earlier still uses up its number: when the second is missing, the next
      // one is slide 3.
      ++slide_number;
    } else if (g.slide) {
      start_slide_section(g.blocks, ++slide_number);
    }
    const std::string unit = g.slide ? fmt::format("slide {}", slide_number) : "the text outside the slides";
    const bool shown = charge(unit, g.blocks);
    if (shown) {
      for (model::Block& b : g.blocks) out.push_back(std::move(b));
    }
    if (!g.key) continue;
    if (auto it = by_key.find(*g.key); it != by_key.end()) {
      for (std::size_t i : it->second) {
        // When two slides share a key, the first one takes the notes.
        if (placed[i]) continue;
        if (shown) {
          quote(i, fmt::format("the notes page of slide {}", slide_number));
        } else {
          // Marked as placed without being written, or the loop at the end would add the notes of
          // a slide that is not there.
          placed[i] = true;
        }
      }
    }
  }
  // Notes that matched no slide follow at the end in their original order, numbered by their
  // position among all notes pages.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!placed[i]) quote(i, fmt::format("notes page {}", i + 1));
  }
  if (parts) parts->measure_charged_with({});
  return out;
}

}  // namespace folivex::formats::ppt
