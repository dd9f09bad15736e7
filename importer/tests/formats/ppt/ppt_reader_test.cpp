#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../package/log_capture.h"
#include "../../support/cfb_writer.h"
#include "../../support/markdown_outline.h"
#include "formats/ppt/ppt_reader.h"
#include "importer/importer.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

using package::testing::LogCapture;

constexpr std::string_view kTarget = "folivex::formats::ppt";
constexpr std::string_view kFallback = "ppt persist directory unusable; recovering text in raw stream order";

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string convert(const std::string& file) {
  auto doc = formats::ppt::read_ppt(bytes_of(file));
  if (!doc) return "ERROR: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  if (!md) return "ERROR: " + describe_error(md.error());
  return *md;
}

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  cfb_detail::put32(s, 0, v);
  return s;
}

std::string rec(std::uint16_t type, const std::string& body, std::uint16_t instance = 0,
                bool container = false) {
  return le16(static_cast<std::uint16_t>((instance << 4) | (container ? 0xF : 0))) + le16(type) +
         le32(static_cast<std::uint32_t>(body.size())) + body;
}
std::string box(std::uint16_t type, const std::string& children, std::uint16_t instance = 0) {
  return rec(type, children, instance, true);
}

std::string chars(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += le16(c);
  return out;
}

// A text block: header of `type`, characters, optional style runs.
std::string text_block(std::uint8_t type, std::u16string_view s, const std::string& style = {}) {
  std::string out = rec(0x0F9F, le32(type)) + rec(0x0FA0, chars(s));
  if (!style.empty()) out += rec(0x0FA1, style);
  return out;
}

// One paragraph run (with a bullet flag when given) and one character run.
std::string style_runs(std::uint32_t count, std::uint16_t indent, std::optional<bool> bullet,
                       std::optional<std::uint16_t> font_style) {
  std::string s = le32(count) + le16(indent);
  s += bullet ? le32(1) + le16(*bullet ? 1 : 0) : le32(0);
  s += le32(count);
  // Only the flags that the style sets are specified.
  s += font_style ? le32(*font_style) + le16(*font_style) : le32(0);
  return s;
}

std::string slide_persist(std::uint32_t ref, std::uint32_t slide_id) {
  return rec(0x03F3, le32(ref) + le32(0) + le32(0) + le32(slide_id) + le32(0));
}

// A master whose body text (type 1) has bullets on and bold on at level 0.
std::string main_master() {
  std::string level = le32(1) + le16(1) + le32(1) + le16(1);
  std::string title = le32(0) + le32(1) + le16(1);
  return box(0x03F8, rec(0x0FA3, le16(1) + level, 1) + rec(0x0FA3, le16(1) + title, 0));
}

struct Presentation {
  std::string stream;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> persist;  // id, offset
  std::uint32_t add(std::uint32_t id, const std::string& record) {
    const auto at = static_cast<std::uint32_t>(stream.size());
    stream += record;
    persist.push_back({id, at});
    return at;
  }
  // Closes the stream with a persist directory and a user edit; the file.
  std::string file(std::uint32_t doc_ref, bool with_user = true) {
    return build_cfb(streams(doc_ref, with_user));
  }
  std::vector<CfbEntrySpec> streams(std::uint32_t doc_ref, bool with_user = true) {
    std::string dir;
    for (const auto& [id, off] : persist) dir += le32((1u << 20) | id) + le32(off);
    const auto dir_at = static_cast<std::uint32_t>(stream.size());
    stream += rec(0x1772, dir);
    const auto edit_at = static_cast<std::uint32_t>(stream.size());
    stream += rec(0x0FF5, le32(0) + le32(0) + le32(0) + le32(dir_at) + le32(doc_ref) + le32(0));
    std::string user = le32(20) + le32(20) + le32(8) + le32(0xE391C05F) + le32(edit_at);
    std::vector<CfbEntrySpec> entries{{"PowerPoint Document", stream}};
    if (with_user) entries.push_back({"Current User", user});
    return entries;
  }
};

std::string slide(std::uint32_t master_id, const std::string& texts) {
  return box(0x03EE, rec(0x03EF, std::string(12, '\0') + le32(master_id) + std::string(8, '\0')) +
                         box(0x040C, texts));
}
std::string notes(std::uint32_t slide_id, const std::string& texts) {
  return box(0x03F0, rec(0x03F1, le32(slide_id) + le32(0)) + box(0x040C, texts));
}

// Two slides stored in the reverse of their presentation order, each with
// a notes page; the second notes page names no slide.
std::string two_slide_deck(bool with_user = true) {
  Presentation p;
  p.stream = std::string(8, '\0');
  p.add(9, main_master());
  p.add(3, slide(7, text_block(0, u"Second") + text_block(1, u"Only line")));
  p.add(2, slide(7, text_block(0, u"First") +
                        text_block(1, u"Alpha\rBeta", style_runs(11, 0, std::nullopt, 0x2)) +
                        text_block(4, u"Plain\x0Bline", style_runs(11, 0, false, std::nullopt))));
  p.add(5, notes(100, text_block(2, u"Say hello")));
  p.add(6, notes(0, text_block(2, u"Orphan note")));
  const std::string masters = box(0x0FF0, slide_persist(9, 7), 1);
  const std::string slides = box(0x0FF0, slide_persist(2, 100) + slide_persist(3, 101), 0);
  const std::string notes_list = box(0x0FF0, slide_persist(5, 0) + slide_persist(6, 0), 2);
  p.add(1, box(0x03E8, slides + masters + notes_list));
  return p.file(1, with_user);
}

TEST(PptReader, FollowsThePersistRoadInPresentationOrder) {
  LogCapture log;
  const std::string md = convert(two_slide_deck());
  // Master body bullets and bold apply; the run's italic joins them; the
  // title's master bold is not repeated as emphasis.
  EXPECT_EQ(md,
            "## First\n\n"
            "- ***Alpha***\n"
            "- ***Beta***\n\n"
            "Plain\\\nline\n\n"
            "> Say hello\n\n"
            "## Second\n\n"
            "- **Only line**\n\n"
            "> Orphan note\n");
  EXPECT_FALSE(log.has(kTarget, kFallback));
}

// A slide of body text whose date field (a "*" at offset 5) is marked by a
// date-time atom, then a slide with its title after its body; a notes page
// with a footer field.
std::string untitled_deck(bool with_slides = true) {
  Presentation p;
  p.stream = std::string(8, '\0');
  const std::string date = rec(0x0FF7, le32(5) + le32(0));
  p.add(2, slide(0, text_block(1, u"Date *") + date + text_block(1, u"Only body")));
  p.add(3, slide(0, text_block(1, u"Body first") + text_block(0, u"Late title")));
  p.add(5, notes(100, text_block(2, u"*") + rec(0x0FFA, le32(0))));
  const std::string slides =
      box(0x0FF0, with_slides ? slide_persist(2, 100) + slide_persist(3, 101) : std::string(), 0);
  const std::string notes_list = box(0x0FF0, with_slides ? slide_persist(5, 0) : std::string(), 2);
  p.add(1, box(0x03E8, slides + notes_list));
  return p.file(1);
}

TEST(PptReader, EverySlideIsASectionAndFieldsLeaveNoPlaceholder) {
  EXPECT_EQ(convert(untitled_deck()), "## Slide 1\n\nDate\n\nOnly body\n\n## Late title\n\nBody first\n");
  LogCapture log;
  EXPECT_EQ(convert(untitled_deck(false)), "");
  EXPECT_TRUE(log.has(kTarget, "the presentation has no slides"));
}

TEST(PptReader, OlderFormatsAndTheDualSave) {
  const std::string pp95_user = le32(11) + "Daniel Noll";
  const std::string pp95 = le32(3) + le32(0xFFFF) + std::string(8, '\0');
  std::vector<CfbEntrySpec> old_deck{
      {"PowerPoint Document", pp95}, {"Current User", pp95_user}, {"Header", "h"}};
  EXPECT_EQ(convert(build_cfb(old_deck)),
            "ERROR: unsupported input: PowerPoint 95 presentations are not supported");
  EXPECT_EQ(convert(build_cfb({{"PP40", "x"}})),
            "ERROR: unsupported input: PowerPoint 4 presentations are not supported");
  // A dual save keeps a whole PowerPoint 97 copy in its own storage.
  old_deck.push_back({"PP97_DUALSTORAGE", "", true});
  Presentation p;
  p.stream = std::string(8, '\0');
  p.add(2, slide(0, text_block(0, u"Copy")));
  p.add(1, box(0x03E8, box(0x0FF0, slide_persist(2, 100), 0)));
  for (CfbEntrySpec& e : p.streams(1)) {
    e.parent = static_cast<int>(old_deck.size() - 1);
    old_deck.push_back(std::move(e));
  }
  EXPECT_EQ(convert(build_cfb(old_deck)), "## Copy\n");
}

TEST(PptReader, FallsBackToStorageOrderWithoutCurrentUser) {
  LogCapture log;
  const std::string md = convert(two_slide_deck(false));
  EXPECT_TRUE(log.has(kTarget, kFallback));
  // Storage order, no masters, notes pages as quotes after all slides.
  EXPECT_EQ(md,
            "## Second\n\nOnly line\n\n## First\n\n*Alpha*\n\n*Beta*\n\nPlain\\\nline\n\n"
            "> Say hello\n\n> Orphan note\n");
}

// An older edit stores the document and slide 2; a newer one stores slide 2
// again, pointing back to the older edit.
std::string two_edits(bool cut_directory) {
  std::string stream(8, '\0');
  auto at = [&] { return static_cast<std::uint32_t>(stream.size()); };
  const std::uint32_t old_slide = at();
  stream += slide(0, text_block(0, u"Old title"));
  const std::uint32_t doc = at();
  stream += box(0x03E8, box(0x0FF0, slide_persist(2, 256), 0));
  const std::uint32_t old_dir = at();
  stream += rec(0x1772, le32((1u << 20) | 1) + le32(doc) + le32((1u << 20) | 2) + le32(old_slide));
  const std::uint32_t old_edit = at();
  stream += rec(0x0FF5, le32(0) + le32(0) + le32(0) + le32(old_dir) + le32(1) + le32(0));
  const std::uint32_t new_slide = at();
  stream += slide(0, text_block(0, u"New title"));
  const std::uint32_t new_dir = at();
  stream += rec(0x1772, le32((2u << 20) | 2) + le32(new_slide) + (cut_directory ? "" : le32(new_slide)));
  const std::uint32_t new_edit = at();
  // The newest edit carries no document reference of its own (16 bytes).
  stream += rec(0x0FF5, le32(0) + le32(0) + le32(old_edit) + le32(new_dir));
  const std::string user = le32(20) + le32(20) + le32(8) + le32(0xE391C05F) + le32(new_edit);
  return build_cfb({{"PowerPoint Document", stream}, {"Current User", user}});
}

TEST(PptReader, NewestEditWinsAndDamageFallsBack) {
  {
    LogCapture log;
    EXPECT_EQ(convert(two_edits(false)), "## New title\n");
    EXPECT_FALSE(log.has(kTarget, kFallback));
  }
  LogCapture log;
  EXPECT_EQ(convert(two_edits(true)), "## Old title\n\n## New title\n");
  EXPECT_TRUE(log.has(kTarget, kFallback));
}

TEST(PptReader, ReadsALibreOfficePresentationInSlideOrder) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/ppt/data/libreoffice.ppt",
                   std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  LogCapture log;
  const std::string md = convert(file);
  SCOPED_TRACE(md);
  EXPECT_FALSE(log.has(kTarget, kFallback));
  const std::size_t kickoff = md.find("## **Project Kickoff**");
  const std::size_t notes = md.find("> Welcome everyone.");
  const std::size_t budget = md.find("## **Budget**");
  const std::size_t questions = md.find("## **Questions**");
  ASSERT_NE(kickoff, std::string::npos);
  ASSERT_NE(notes, std::string::npos);
  ASSERT_NE(budget, std::string::npos);
  ASSERT_NE(questions, std::string::npos);
  EXPECT_LT(kickoff, notes);
  EXPECT_LT(notes, budget);
  EXPECT_LT(budget, questions);
  EXPECT_NE(md.find("- Goals\n\n  - Ship in May\n\n- Risks"), std::string::npos);
  // The table's cells in their rows, between their slide's title and the next.
  const std::size_t table = md.find("| Item | Cost |\n| --- | --- |\n| Servers | 400 |\n");
  EXPECT_LT(budget, table);
  EXPECT_LT(table, questions);
  EXPECT_EQ(md.find("Project Kickoff"), md.rfind("Project Kickoff"));
  EXPECT_EQ(md.find("Click to"), std::string::npos);
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(md), "h2 ul quote h2 table h2 p");
#endif
  // The picture of the last slide is carried as an asset.
  auto doc = formats::ppt::read_ppt(bytes_of(file));
  ASSERT_TRUE(doc.has_value());
  std::size_t pngs = 0;
  for (const auto& a : doc->assets) {
    EXPECT_TRUE(a.name.starts_with("pictures/")) << a.name;
    if (a.mime == "image/png" && a.bytes.size() > 8 && a.bytes[1] == 'P') ++pngs;
  }
  EXPECT_EQ(pngs, 1u);
}

std::string data_file(const char* name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/ppt/data/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PptReader, TableGroupsReadAsTheirPptxTwin) {
  const std::string file = data_file("tables.ppt");
  ASSERT_FALSE(file.empty());
  const std::string md = convert(file);
  // Merged across and down, an empty cell, two paragraphs in one cell.
  EXPECT_EQ(md,
            "## Slide 1\n\nQuarterly figures\n\n|  |  |  |\n| --- | --- | --- |\n| Region | Sales |  |\n"
            "| North | Q1 | 120 |\n|  | Q2 |  |\n| South | Q1<br>Q2 | 90 |\n");
  auto twin_md =
      to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data/tables.pptx");
  ASSERT_TRUE(twin_md.has_value());
  EXPECT_EQ(md, *twin_md);
  auto doc = formats::ppt::read_ppt(bytes_of(file));
  ASSERT_TRUE(doc.has_value());
  const auto* grid = doc->blocks.back().get_if<model::Table>();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rows.size(), 4u);
  EXPECT_EQ(std::get<model::CellSlot>(grid->rows[0][1]).colspan, 2u);
  EXPECT_EQ(std::get<model::CellSlot>(grid->rows[1][0]).rowspan, 2u);
}

// A table group built by hand: cells placed by their anchors in any order;
// overlapping cells make no grid and stay as text; a group that is no table
// stays as text.
TEST(PptReader, TableCellsArePlacedByTheirAnchors) {
  auto cell = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::u16string_view s) {
    return box(
        0xF004,
        rec(0xF00A, le32(5000) + le32(0xA00), 1) +
            rec(0xF00F, le32(static_cast<std::uint32_t>(l)) + le32(static_cast<std::uint32_t>(t)) +
                            le32(static_cast<std::uint32_t>(r)) + le32(static_cast<std::uint32_t>(b))) +
            box(0xF00D, text_block(4, s)));
  };
  auto group = [](bool table, const std::string& cells) {
    const std::string props = table ? rec(0xF122, le16(0x039F) + le32(1), 1) : std::string();
    return box(0xF003, box(0xF004, rec(0xF009, std::string(16, '\0')) +
                                       rec(0xF00A, le32(4000) + le32(0x201)) + props) +
                           cells);
  };
  const std::string grid = cell(100, 50, 200, 100, u"d") + cell(0, 0, 100, 50, u"a") +
                           cell(100, 0, 200, 50, u"b") + cell(0, 50, 100, 100, u"c");
  const std::string overlap = cell(0, 0, 100, 50, u"x") + cell(50, 0, 150, 50, u"y");
  const struct {
    std::string group;
    std::string want;
  } cases[] = {
      {group(true, grid), "| a | b |\n| --- | --- |\n| c | d |\n"},
      {group(true, overlap), "x\n\ny\n"},
      {group(false, grid), "d\n\na\n\nb\n\nc\n"},
  };
  for (const auto& c : cases) {
    Presentation p;
    p.stream = std::string(8, '\0');
    p.add(2, slide(0, box(0xF002, box(0xF003, c.group))));
    p.add(1, box(0x03E8, box(0x0FF0, slide_persist(2, 256))));
    EXPECT_EQ(convert(p.file(1)), "## Slide 1\n\n" + c.want);
  }
}

// A slide named 2,000 times by the slide list is converted once; a slide
// nested past the record depth limit is left out and the others convert.
TEST(PptReader, RepeatedAndOverLimitSlidesAreLeftOutWithAWarning) {
  Presentation p;
  p.stream = std::string(8, '\0');
  std::string big;
  for (int i = 0; i < 2000; ++i) big += text_block(1, u"Same body line");
  p.add(2, slide(0, text_block(0, u"Repeated") + big));
  std::string deep = text_block(1, u"Too deep");
  for (int i = 0; i < 70; ++i) deep = box(0xF004, deep);
  p.add(3, slide(0, text_block(0, u"Deep") + deep));
  p.add(4, slide(0, text_block(0, u"Last")));
  std::string list = slide_persist(2, 100);
  for (int i = 0; i < 1999; ++i) list += slide_persist(2, 100);
  list += slide_persist(3, 101) + slide_persist(4, 102);
  p.add(1, box(0x03E8, box(0x0FF0, list)));
  auto doc = formats::ppt::read_ppt(bytes_of(p.file(1)));
  ASSERT_TRUE(doc.has_value());
  auto md = render::markdown::render_markdown(*doc);
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(md->find("## Repeated"), md->rfind("## Repeated"));
  EXPECT_NE(md->find("## Last"), std::string::npos);
  EXPECT_EQ(md->find("Deep"), std::string::npos);
  EXPECT_EQ(md->find("## Slide"), std::string::npos);
  const std::vector<std::string> want = {
      "1999 repeated slide references were left out: each slide is converted once",
      "slide 2001 was left out: resource limit exceeded (max_record_depth): record nesting exceeds 64"};
  EXPECT_EQ(doc->warnings, want);
}

// The directory entry's size set to 2^60: a version-3 file keeps only the
// low 32 bits, so the stream reads as empty, which is damage, not a deck.
TEST(PptReader, UnreadableStreamOfARealFileIsAnError) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/ppt/data/libreoffice.ppt",
                   std::ios::binary);
  std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  std::string name;
  for (char c : std::string_view("PowerPoint Document")) name += le16(static_cast<std::uint8_t>(c));
  const std::size_t entry = file.find(name + le16(0));
  ASSERT_NE(entry, std::string::npos);
  ASSERT_EQ(entry % 128, 0u);
  cfb_detail::put32(file, entry + 0x78, 0);
  cfb_detail::put32(file, entry + 0x7C, 1u << 28);
  EXPECT_EQ(convert(file), "ERROR: malformed document (PowerPoint Document): no readable record");
}

TEST(PptReader, FailuresHaveTheirTexts) {
  std::string user(16, '\0');
  cfb_detail::put32(user, 12, 0xF3D1C4DF);
  EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", std::string(16, '\0')}, {"Current User", user}})),
            "ERROR: document is encrypted");
  EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", box(0x2F14, rec(0x0FA0, chars(u"x")))}})),
            "ERROR: document is encrypted");
  EXPECT_EQ(convert("not a compound file").substr(0, 47), "ERROR: malformed document: not an OLE2 compound");
  EXPECT_EQ(convert(build_cfb({{"Other", "x"}})), "ERROR: missing required part: PowerPoint Document");
  std::string deep = rec(0x0FA0, chars(u"x"));
  for (int i = 0; i < 64; ++i) deep = box(0x040C, deep);
  EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", deep}})),
            "ERROR: resource limit exceeded (max_record_depth): record nesting exceeds 64");
  // One level less fits, and a damaged stream is read as far as it goes.
  std::string fits = rec(0x0FA0, chars(u"deep"));
  for (int i = 0; i < 63; ++i) fits = box(0x040C, fits);
  EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", fits + std::string("\x0F\x00\xA0\x0F\xFF", 5)}})),
            "deep\n");
}

// PowerPoint leaves the plain header token in "Current User" of a file saved
// with a password; the user edit's session reference is what gives it away.
TEST(PptReader, PasswordSavedPresentationIsEncrypted) {
  std::ifstream in(
      std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/ppt/data/encrypted-password.powerpoint.ppt",
      std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(convert(file), "ERROR: document is encrypted");
}

TEST(PptReader, TextAtomsAndStyleRuns) {
  struct Case {
    const char* name;
    std::string records;
    const char* markdown;
  } cases[] = {
      {"chars without header are body text",
       rec(0x0FA0, chars(u"a\xD800"
                         u"A\xD83D\xDE00")),
       "a\xEF\xBF\xBD"
       "A\xF0\x9F\x98\x80\n"},
      {"odd byte ignored", rec(0x0FA0, chars(u"hi") + "!"), "hi\n"},
      {"bytes atom", rec(0x0F9F, "") + rec(0x0FA8, "caf\xE9"), "café\n"},
      {"style before text changes nothing",
       rec(0x0FA1, style_runs(3, 0, true, 1)) + rec(0x0FA0, chars(u"abc")), "abc\n"},
      {"cut character run keeps earlier runs",
       text_block(1, u"ab", le32(3) + le16(0) + le32(0) + le32(1) + le32(3) + le16(1) + le32(2) + le32(3)),
       "**a**b\n"},
      {"blank paragraph splits a bullet list",
       text_block(1, u"a\r \rb", le32(6) + le16(0) + le32(1) + le16(1) + le32(6) + le32(0)),
       "- a\n\n<!-- -->\n\n- b\n"},
      {"raw-order notes of a master slide are skipped",
       rec(0x0FA0, chars(u"slide")) + notes(0x80000000, text_block(2, u"master notes")) +
           notes(5, text_block(2, u"kept")),
       "slide\n\n> kept\n"},
      {"deep indent is clamped",
       text_block(1, u"a\rb", le32(2) + le16(0) + le32(1) + le16(1) + le32(2) + le16(9) + le32(1) + le16(1)),
       "- a\n\n  - b\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", c.records}})), c.markdown) << c.name;
  }
}

TEST(PptReader, MasterLevelsTakeWhatTheyLeaveOpenFromTheLevelAbove) {
  // As PowerPoint writes a master: only the body's first level sets the
  // bullet; the half body (with its level numbers) sets nothing.
  const std::string body_level0 = le32(1) + le16(1) + le32(0);
  std::string body = le16(5) + body_level0;
  std::string half = le16(5);
  for (std::uint16_t level = 0; level < 5; ++level) {
    if (level > 0) body += le32(0) + le32(0);
    half += le16(level) + le32(0) + le32(0);
  }
  const std::string master = box(0x03F8, rec(0x0FA3, body, 1) + rec(0x0FA3, half, 7));
  // Three paragraphs at levels 0-2, then two at levels 0-1 in a half body, none with a bullet flag.
  const std::string runs3 = le32(4) + le16(0) + le32(0) + le32(7) + le16(1) + le32(0) + le32(6) + le16(2) +
                            le32(0) + le32(17) + le32(0);
  const std::string runs2 = le32(5) + le16(0) + le32(0) + le32(9) + le16(1) + le32(0) + le32(14) + le32(0);
  Presentation p;
  p.stream = std::string(8, '\0');
  p.add(9, master);
  p.add(2, slide(7, text_block(0, u"Plan") + text_block(1, u"Top\rSecond\rThird", runs3) +
                        text_block(7, u"Half\rHalf two", runs2)));
  p.add(1, box(0x03E8, box(0x0FF0, slide_persist(2, 100), 0) + box(0x0FF0, slide_persist(9, 7), 1)));
  EXPECT_EQ(convert(p.file(1)),
            "## Plan\n\n- Top\n\n  - Second\n\n    - Third\n\n<!-- -->\n\n- Half\n\n  - Half two\n");
}

#ifdef OSTREL_HAVE_MARKDOWN_PARSER
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PptReader, NestedListsReadAsTheirPptxTwin) {
  const std::filesystem::path data =
      std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data";
  const std::vector<std::string> release = {"0 - Freeze the branch",
                                            "1 - Only fixes after Monday",
                                            "1 - Tag the candidate",
                                            "0 - Test it",
                                            "1 - On every platform",
                                            "2 - Including the old ones",
                                            "0 - Ship it"};
  for (const char* deck : {"powerpoint-lists", "pptxgenjs-lists", "powerpoint-shapes"}) {
    SCOPED_TRACE(deck);
    const std::string md = convert(read_file(data / (std::string(deck) + ".ppt")));
    auto twin = to_markdown(data / (std::string(deck) + ".pptx"));
    ASSERT_TRUE(twin.has_value());
    const std::vector<std::string> items = list_items(md);
    EXPECT_EQ(items, list_items(*twin)) << md;
    if (std::string_view(deck) != "powerpoint-shapes") {
      ASSERT_GE(items.size(), release.size()) << md;
      EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + release.size()), release);
    }
  }
}

// Numbered paragraphs keep their scheme, start and level, and a paragraph
// without a bullet between them does not restart the count.
TEST(PptReader, NumberedParagraphsOfAPowerPointShapedDeck) {
  const std::filesystem::path data =
      std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data";
  const std::string md = convert(read_file(data / "powerpoint-shapes.ppt"));
  EXPECT_NE(md.find("1. Open the box\n\n   - a) Check the parts\n   - b) Read the manual\n\n2. Plug it in\n\n"
                    "A note between steps\n\n3. Switch it on\n4. Wait\n"),
            std::string::npos)
      << md;
  // Roman and lettered numbers are ordered lists, as the .pptx reader writes them.
  EXPECT_NE(md.find("1. Grouped\n2. Grouped too\n"), std::string::npos) << md;
  EXPECT_NE(md.find("1. Upper letters\n2. Upper letters again\n"), std::string::npos) << md;
  EXPECT_NE(md.find("        - Level five\n"), std::string::npos) << md;
}

// A deck PowerPoint wrote (a PowerPoint 95 save holding a PowerPoint 97 copy).
TEST(PptReader, SecondLevelBulletsOfAPowerPointDeck) {
  const std::filesystem::path sample =
      std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data/bug56240.ppt";
  const std::string md = convert(read_file(sample));
  const std::vector<std::string> items = list_items(md);
  // Level-2 paragraphs under level-1 ones whose bullet is off in the master.
  const auto at = std::find(items.begin(), items.end(), "0 - Aufhebungsvertrag");
  ASSERT_NE(at, items.end()) << md;
  EXPECT_EQ(std::vector<std::string>(at, at + 5),
            (std::vector<std::string>{"0 - Aufhebungsvertrag",
                                      "0 - Verzicht auf Erhebung einer Kündigungsschutzklage?",
                                      "0 - Abwicklungsvertrag", "0 - Vorgehen nach § 1a KSchG",
                                      "0 - Modifiziertes Vorgehen nach § 1a KSchG"}));
  EXPECT_NE(md.find("Individualrechtliche Möglichkeiten\n\n- Aufhebungsvertrag\n"), std::string::npos);
  // Numbered by the document's PowerPoint 2000 records for the slide list's text.
  EXPECT_NE(md.find("\n1. die Gründe für die geplanten Entlassungen,\n"), std::string::npos) << md;
  // As many items as LibreOffice reads from the deck (154 before the master levels were inherited).
  EXPECT_EQ(items.size(), 161u);
}
#endif

// A record limit lower than the deck needs: the slides and notes pages read
// within it are kept, the one over it is left out with a warning and the
// ones after it convert; only a deck of which nothing could be read fails.
TEST(PptReader, SlidesOverTheRecordLimitAreLeftOut) {
  const std::string file =
      read_file(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data/libreoffice.ppt");
  const std::string full = convert(file);
  const std::vector<std::string> titles = {"## **Project Kickoff**", "## **Budget**", "## **Questions**"};
  bool failed_before = false;
  bool kept_after_a_slide_left_out = false;
  for (std::uint64_t limit = 1; limit <= 400; ++limit) {
    SCOPED_TRACE(limit);
    const std::string why =
        "resource limit exceeded (max_records): record stream exceeds " + std::to_string(limit) + " records";
    auto doc = formats::ppt::read_ppt(bytes_of(file), limit);
    if (!doc) {
      EXPECT_EQ(describe_error(doc.error()), why);
      EXPECT_TRUE(limit == 1 || failed_before);
      failed_before = true;
      continue;
    }
    failed_before = false;
    auto md = render::markdown::render_markdown(*doc);
    ASSERT_TRUE(md.has_value());
    if (doc->warnings.empty()) {
      EXPECT_EQ(*md, full);
    }
    for (const std::string& w : doc->warnings) EXPECT_TRUE(w.ends_with(" was left out: " + why)) << w;
    auto left_out = [&](const std::string& unit) {
      return std::find(doc->warnings.begin(), doc->warnings.end(), unit + " was left out: " + why) !=
             doc->warnings.end();
    };
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const bool gone = left_out("slide " + std::to_string(i + 1));
      EXPECT_EQ(md->find(titles[i]) == std::string::npos, gone) << *md;
    }
    if (left_out("slide 2") && !left_out("slide 3")) {
      kept_after_a_slide_left_out = true;
      EXPECT_EQ(md->find("| Servers | 400 |"), std::string::npos);
    }
  }
  EXPECT_FALSE(failed_before);
  EXPECT_TRUE(kept_after_a_slide_left_out);
}

// A slide left out keeps its number: the untitled slide after it is named
// by its own place, and the left-out slide's notes page still follows
// where it stood.
TEST(PptReader, SlidesAfterOneLeftOutKeepTheirNumbers) {
  Presentation p;
  p.stream = std::string(8, '\0');
  std::string big;
  for (int i = 0; i < 20; ++i) big += text_block(1, u"Busy line");
  p.add(2, slide(0, text_block(0, u"One")));
  p.add(3, slide(0, text_block(0, u"Two") + big));
  p.add(4, slide(0, text_block(1, u"Body three")));
  p.add(5, notes(101, text_block(2, u"Notes of two")));
  const std::string slides =
      box(0x0FF0, slide_persist(2, 100) + slide_persist(3, 101) + slide_persist(4, 102));
  p.add(1, box(0x03E8, slides + box(0x0FF0, slide_persist(5, 0), 2)));
  auto doc = formats::ppt::read_ppt(bytes_of(p.file(1)), 30);
  ASSERT_TRUE(doc.has_value());
  auto md = render::markdown::render_markdown(*doc);
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(*md, "## One\n\n> Notes of two\n\n## Slide 3\n\nBody three\n");
  const std::vector<std::string> want = {
      "slide 2 was left out: resource limit exceeded (max_records): record stream exceeds 30 records"};
  EXPECT_EQ(doc->warnings, want);
}

// On the storage-order road a slide over the limit is left out on its own too.
TEST(PptReader, SlidesOverTheRecordLimitAreLeftOutInStorageOrder) {
  Presentation p;
  p.stream = std::string(8, '\0');
  std::string big;
  for (int i = 0; i < 20; ++i) big += text_block(1, u"Busy line");
  p.stream += box(0x03E8, box(0x0FF0, "")) + slide(0, text_block(0, u"First") + big) +
              slide(0, text_block(0, u"Second"));
  auto doc = formats::ppt::read_ppt(bytes_of(p.file(1, false)), 30);
  ASSERT_TRUE(doc.has_value());
  auto md = render::markdown::render_markdown(*doc);
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(md->find("First"), std::string::npos) << *md;
  EXPECT_NE(md->find("Second"), std::string::npos) << *md;
  const std::vector<std::string> want = {
      "slide 1 was left out: resource limit exceeded (max_records): record stream exceeds 30 records"};
  EXPECT_EQ(doc->warnings, want);
}

TEST(PptReader, PicturesStreamBecomesAssets) {
  const std::string jpeg = std::string(17, '\x01') + "JPEGDATA";
  const std::string png = std::string(17, '\x02') + "\x89PNG";
  std::string fbse =
      std::string(33, '\0') + "\x06" + std::string(2, '\0') + "name.." + rec(0xF01E, png, 0x6E0);
  std::string pictures = rec(0xF01D, jpeg, 0x46A) + rec(0xF01F, "dib") + rec(0xF007, fbse) +
                         rec(0xF007, std::string(33, '\0') + "\x40" + std::string(2, '\0')) +
                         rec(0xF01D, "cut");
  pictures.resize(pictures.size() - 1);
  LogCapture log;
  auto doc = formats::ppt::read_ppt(
      bytes_of(build_cfb({{"PowerPoint Document", rec(0x0FA0, chars(u"x"))}, {"Pictures", pictures}})));
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->assets.size(), 2u);
  EXPECT_EQ(doc->assets[0].name, "pictures/1.jpg");
  EXPECT_EQ(doc->assets[0].mime, "image/jpeg");
  EXPECT_EQ(std::string(doc->assets[0].bytes.begin(), doc->assets[0].bytes.end()), "JPEGDATA");
  EXPECT_EQ(doc->assets[1].name, "pictures/3.png");
  EXPECT_TRUE(log.has(kTarget, "skipping unsupported Pictures record 0xF01F"));
  EXPECT_TRUE(log.has(kTarget, "skipping unsupported Pictures record 0xF007"));
}

}  // namespace
}  // namespace folivex::testing
