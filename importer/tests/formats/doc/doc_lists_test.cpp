#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/cfb_writer.h"
#include "formats/doc/doc_lists.h"
#include "formats/doc/doc_props.h"

namespace folivex::formats::doc {
namespace {

using namespace std::literals;

using testing::cfb_detail::put16;
using testing::cfb_detail::put32;

Bytes bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  put32(s, 0, v);
  return s;
}

// An LVL: its LVLF, no property lists, and the number text given as UTF-16
// units; `positions` are the 1-based places of the level placeholders.
std::string lvl(std::uint32_t start, std::uint8_t nfc, std::u16string_view text,
                std::string positions = "\x01", std::uint8_t flags = 0, std::uint8_t restart_limit = 0) {
  std::string l(28, '\0');
  put32(l, 0, start);
  l[4] = static_cast<char>(nfc);
  l[5] = static_cast<char>(flags);
  for (std::size_t i = 0; i < positions.size() && i < 9; ++i) l[6 + i] = positions[i];
  l[26] = static_cast<char>(restart_limit);
  l += le16(static_cast<std::uint16_t>(text.size()));
  for (char16_t c : text) l += le16(c);
  return l;
}

// A FIB naming one list definition (nine levels, or one when simple) and
// its overrides in the table stream.
struct Lists {
  std::string word = std::string(1024, '\0');
  std::string table;
  Lists(std::uint32_t lsid, bool simple, const std::vector<std::string>& levels, const std::string& lfo) {
    std::string lstf(28, '\0');
    put32(lstf, 0, lsid);
    lstf[26] = simple ? 1 : 0;
    table = le16(1) + lstf;
    for (const std::string& l : levels) table += l;
    put32(word, 738, 0);
    put32(word, 742, static_cast<std::uint32_t>(table.size()));
    put32(word, 746, static_cast<std::uint32_t>(table.size()));
    put32(word, 750, static_cast<std::uint32_t>(lfo.size()));
    table += lfo;
  }
  ListInstances read() const { return read_list_instances(bytes_of(word), bytes_of(table)); }
};

// One LFO for `lsid`, its override block (a character position, then the LFOLVLs).
std::string lfo(std::uint32_t lsid, const std::vector<std::string>& overrides = {}) {
  std::string rec(16, '\0');
  put32(rec, 0, lsid);
  rec[12] = static_cast<char>(overrides.size());
  std::string data = le32(0xFFFFFFFF);
  for (const std::string& o : overrides) data += o;
  return le32(1) + rec + data;
}

std::vector<std::string> markers(ListCounters& counters, const ListInstance& inst,
                                 const std::vector<std::uint64_t>& levels) {
  std::vector<std::string> out;
  for (std::uint64_t l : levels) {
    const ListNumber n = next_list_number(counters, 1, inst, l);
    out.push_back(std::to_string(n.number) + (n.marker ? "=" + *n.marker : ""));
  }
  return out;
}

TEST(DocLists, NumberTextsBecomeMarkersUnlessTheyReadAsTheDefault) {
  // A simple list "%1)" copies its one level to all nine; a deeper item
  // shows the level-0 counter its text names.
  Lists simple(7, true, {lvl(1, 0, u"\x00)"sv)}, lfo(7));
  const ListInstances a = simple.read();
  ASSERT_TRUE(a.contains(1));
  EXPECT_EQ(a.at(1).list_id, 7u);
  ListCounters c;
  EXPECT_EQ(markers(c, a.at(1), {0, 0, 3}), (std::vector<std::string>{"1=1)", "2=2)", "1=2)"}));

  // "%1." is the model's own marker; "(%1)" and "%1.%2." are not.
  std::vector<std::string> levels{lvl(1, 0, u"\x00."sv), lvl(1, 4, u"(\x01)", "\x02")};
  levels.push_back(lvl(1, 2, u"\x00.\x02."sv, "\x01\x03"));
  for (int i = 3; i < 9; ++i) levels.push_back(lvl(1, 23, u"\xF0B7"));
  Lists nine(9, false, levels, lfo(9));
  const ListInstances b = nine.read();
  ListCounters d;
  EXPECT_EQ(markers(d, b.at(1), {0, 1, 1, 2, 0, 1, 3}),
            (std::vector<std::string>{"1", "1=(a)", "2=(b)", "1=1.i.", "2", "1=(a)", "1"}));
  EXPECT_EQ(b.at(1).level(3).style, model::kBullet);
  EXPECT_TRUE(b.at(1).level(3).pieces.empty());
}

TEST(DocLists, OverridesAndRestarts) {
  // Start-at 5 without formatting: 5, 6, 7.
  std::string start_at = le32(5) + std::string("\x10\0\0\0", 4);
  Lists over(3, true, {lvl(1, 0, u"\x00."sv)}, lfo(3, {start_at}));
  const ListInstances a = over.read();
  ListCounters c;
  EXPECT_EQ(markers(c, a.at(1), {0, 0, 0}), (std::vector<std::string>{"5", "6", "7"}));

  // A formatted override replaces the level; its own start becomes the override.
  std::string formatted = le32(0) + std::string("\x31\0\0\0", 4) + lvl(3, 3, u"\x01.", "\x01");
  Lists fmt_over(3, false, std::vector<std::string>(9, lvl(1, 0, u"\x00."sv)), lfo(3, {formatted}));
  const ListInstances b = fmt_over.read();
  ListCounters d;
  EXPECT_EQ(markers(d, b.at(1), {1, 1}), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(b.at(1).level(1).style, model::kUpperLetter);

  // Level 1 restarts after level 0, unless it has no-restart with limit 0.
  for (const auto& [flags, want] : {std::pair<std::uint8_t, const char*>{0, "1"}, {0x08, "3"}}) {
    std::vector<std::string> levels(9, lvl(1, 0, u"\x00."sv));
    levels[1] = lvl(1, 0, u"\x01.", "\x01", flags, 0);
    Lists l(4, false, levels, lfo(4));
    const ListInstances r = l.read();
    ListCounters e;
    EXPECT_EQ(markers(e, r.at(1), {1, 1, 0, 1}).back(), want) << int(flags);
  }

  // Instances share their list's levels; numbers past 0x7FFE name no instance.
  std::string many = le32(40000);
  for (int k = 0; k < 40000; ++k) many += le32(3) + std::string(12, '\0');
  Lists crowd(3, true, {lvl(1, 0, u"\x00."sv)}, many);
  const ListInstances all = crowd.read();
  EXPECT_EQ(all.size(), 0x7FFEu);
  EXPECT_EQ(all.at(1).levels[0].get(), all.at(0x7FFE).levels[8].get());

  // An LFO naming no definition gets nine empty levels and the complemented number.
  Lists missing(3, true, {lvl(1, 0, u"\x00."sv)}, lfo(99));
  EXPECT_EQ(missing.read().at(1).list_id, ~std::uint32_t{1});
}

// A list of nine decimal levels "%1." starting at `start`, under `list_id`.
ListInstance decimal_list(std::uint32_t list_id, std::uint8_t style = model::kDecimal,
                          std::uint32_t start = 1) {
  ListInstance inst = ListInstance::empty(list_id);
  auto level = std::make_shared<ListLevelDef>();
  level->style = style;
  level->start = start;
  level->pieces = {LevelPlaceholder{0}, std::string(".")};
  inst.levels.fill(level);
  inst.starts.fill(start);
  return inst;
}

TEST(DocLists, AnUnusedListAfterAOneItemCopyContinuesIt) {
  // The copy numbers `copy_items` items, then the other list numbers two.
  struct Case {
    const char* what;
    int copy_items;
    bool other_used;
    std::uint16_t copy_number;  // the other list's instance is number 2
    ListInstance other;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"a one-item copy of the same level", 1, false, 5, decimal_list(2), {"1", "2", "3"}},
      {"a copy of two items is a list of its own", 2, false, 5, decimal_list(2), {"1", "2", "1", "2"}},
      {"a list used before goes on with its own count", 1, true, 5, decimal_list(2), {"1", "1", "2", "3"}},
      {"another number style", 1, false, 5, decimal_list(2, model::kLowerLetter), {"1", "1", "2"}},
      {"another start", 1, false, 5, decimal_list(2, model::kDecimal, 3), {"1", "3", "4"}},
      {"a list made before the other is no copy of it", 1, false, 1, decimal_list(2), {"1", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListInstance copy = decimal_list(1);
    ListCounters counters;
    std::vector<std::string> got;
    if (c.other_used) got = markers(counters, c.other, {0});
    for (const std::string& m : markers(counters, copy, std::vector<std::uint64_t>(c.copy_items, 0)))
      got.push_back(m);
    join_restart_copy(counters, c.copy_number, copy, 2, c.other, 0);
    for (const std::string& m : markers(counters, c.other, {0, 0})) got.push_back(m);
    EXPECT_EQ(got, c.want);
  }
}

TEST(DocLists, DamagedLevelsAreDropped) {
  std::string cut = lvl(1, 0, u"\x00."sv);
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(parse_list_level(bytes_of(cut), 0).has_value());
  EXPECT_FALSE(parse_list_level(bytes_of(std::string(27, '\0')), 0).has_value());
  // A bullet level does not read its text, so a cut text does not matter.
  std::string bullet = lvl(1, 23, u"\xF0B7");
  bullet.resize(bullet.size() - 1);
  ASSERT_TRUE(parse_list_level(bytes_of(bullet), 0).has_value());
  // Surrogates and controls are dropped from the literal text.
  auto l = parse_list_level(bytes_of(lvl(1, 0, u"\x00\xD800\x07-"sv)), 0);
  ASSERT_TRUE(l.has_value());
  ASSERT_EQ(l->first.pieces.size(), 2u);
  EXPECT_EQ(std::get<std::string>(l->first.pieces[1]), "-");
}

TEST(DocTableModifiers, DefinitionsMergesAndHeaderRows) {
  auto def = [](int cells, std::uint16_t first_flags) {
    std::string op = le16(0xD608);
    std::string body(1, static_cast<char>(cells));
    for (int i = 0; i <= cells; ++i) body += le16(static_cast<std::uint16_t>(i * 1000));
    for (int i = 0; i < cells; ++i) body += le16(i == 0 ? first_flags : 0) + std::string(18, '\0');
    return op + le16(static_cast<std::uint16_t>(body.size() + 1)) + body;
  };
  ParaProps p;
  apply_para_sprms(bytes_of(le16(0x3404) + "\x01"), {}, p);
  ASSERT_TRUE(p.table_def.has_value());
  EXPECT_TRUE(p.table_def->header);
  EXPECT_TRUE(p.table_def->cells.empty());
  // A definition keeps the header flag; vertical merge codes 3 and 1.
  apply_para_sprms(bytes_of(def(2, 0x0001) + le16(0xD62B) + "\x02\x01\x03"), {}, p);
  ASSERT_EQ(p.table_def->cells.size(), 2u);
  EXPECT_TRUE(p.table_def->header);
  EXPECT_EQ(p.table_def->boundaries, (std::vector<std::int16_t>{0, 1000, 2000}));
  EXPECT_TRUE(p.table_def->cells[0].h_first);
  EXPECT_TRUE(p.table_def->cells[1].v_first);
  ParaProps q;
  apply_para_sprms(bytes_of(def(63, 0x0022)), {}, q);
  ASSERT_TRUE(q.table_def.has_value());
  EXPECT_TRUE(q.table_def->cells[0].h_cont && q.table_def->cells[0].v_cont);
  ParaProps r;
  apply_para_sprms(bytes_of(def(64, 0) + le16(0x2416) + "\x01"), {}, r);
  EXPECT_FALSE(r.table_def.has_value());
  EXPECT_EQ(r.in_table, Tri::True);
  // A count of 0 is the count alone, so the modifier after it is read.
  ParaProps s;
  apply_para_sprms(bytes_of(le16(0xD608) + le16(0) + le16(0x2416) + "\x01"), {}, s);
  EXPECT_EQ(s.in_table, Tri::True);
}

}  // namespace
}  // namespace folivex::formats::doc
