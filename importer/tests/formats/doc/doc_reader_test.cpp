/*
 * Builds small Word files in memory, or loads stored samples, runs them through read_doc and
 * compares the rendered Markdown with exact or partial text. Text goes through word_file, which
 * wraps it in a header and table stream, or through formatted_file, which adds character and
 * paragraph formatting pages; both end in build_cfb. Most tests see just the string from convert,
 * which carries errors as text too, while tests of assets, pictures and merged cells look into the
 * document model itself. Several samples are also checked against a .docx of the same content, so
 * both readers have to agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../support/cfb_writer.h"
#include "../../support/markdown_outline.h"
#include "formats/doc/doc_reader.h"
#include "formats/docx/docx.h"
#include "importer/importer.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

using formats::doc::read_doc;

// The span borrows the bytes of the string, so the string has to outlive it. A temporary built
// inside a call lasts until the end of that full expression, which is why nested calls such as
// bytes_of(formatted_file(...)) work.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Folds both outcomes into one string, so a test that expects text shows the reader's error in its
// failure output. The prefix "ERROR: " is 7 characters long, a length FailuresHaveTheirTexts
// counts on.
std::string convert(std::string_view file) {
  auto doc = read_doc(bytes_of(file));
  if (!doc) return "ERROR: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  if (!md) return "ERROR: " + describe_error(md.error());
  return *md;
}

void put16(std::string& s, std::size_t off, std::uint16_t v) { cfb_detail::put16(s, off, v); }
void put32(std::string& s, std::size_t off, std::uint32_t v) { cfb_detail::put32(s, off, v); }

// A Word 97 FIB followed by the text; a Clx in the table stream when given.
std::string word_file(std::string_view text16, std::uint32_t ccp_text, std::string clx = {},
                      std::uint16_t flags = 0x0200, std::uint16_t nfib = 0x00C1) {
  // The header takes 1024 bytes, so the text added below starts at file offset 1024. Callers have
  // to pass that same offset to one_piece_clx, or the piece would point at other bytes.
  std::string word(1024, '\0');
  put16(word, 0, 0xA5EC);
  put16(word, 2, nfib);
  put16(word, 10, flags);
  put32(word, 76, ccp_text);
  // The Clx is the whole table stream, so its offset is 0 and its length the stream size. Without
  // one, both fields stay 0 and the table stream still exists, holding eight zero bytes.
  if (!clx.empty()) {
    put32(word, 418, 0);
    put32(word, 422, static_cast<std::uint32_t>(clx.size()));
  }
  word += text16;
  return build_cfb({{"WordDocument", word}, {"1Table", clx.empty() ? std::string(8, '\0') : clx}});
}

// Writes each unit low byte first and does not check surrogate pairs, so a test can store a lone
// surrogate on purpose.
std::string utf16(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// One Pcdt holding one piece of `chars` characters at file offset `fc`.
std::string one_piece_clx(std::uint32_t chars, std::uint32_t fc, bool compressed, std::uint16_t prm = 0) {
  // The table for one piece is 16 bytes: two character positions (0 and `chars`), then an 8-byte
  // descriptor starting at byte 8. The file offset sits 2 bytes into that descriptor, at 10, and
  // the modifier word 6 bytes in, at 14.
  std::string plc(4 * 2 + 8, '\0');
  put32(plc, 0, 0);
  put32(plc, 4, chars);
  // For 8-bit text the format stores twice the offset and sets bit 0x40000000. Offset 1024 thus
  // becomes 0x40000800; for 16-bit text it stays 1024.
  put32(plc, 10, compressed ? (fc * 2) | 0x40000000 : fc);
  put16(plc, 14, prm);
  // The type byte 0x02 and a four-byte length come before the table, which makes 5 + 16 = 21 bytes
  // in all.
  std::string clx(5, '\0');
  clx[0] = 0x02;
  put32(clx, 1, static_cast<std::uint32_t>(plc.size()));
  return clx + plc;
}

TEST(DocReader, ReadsPieceTextIntoParagraphs) {
  const std::string text =
      utf16(u"Hello\rSee \x13 HYPERLINK \"https://x.org/\" \x14site\x15 now\r\xD83D\x0041");
  // Lengths count characters, not bytes, so the UTF-16 byte size is halved. Field marks and
  // paragraph ends count as characters too.
  const auto n = static_cast<std::uint32_t>(text.size() / 2);
  // The unpaired surrogate before the A has to come out as U+FFFD without swallowing the A. The
  // expected literal is split there because A is a hex digit and would otherwise extend the \xBD
  // escape.
  EXPECT_EQ(convert(word_file(text, n, one_piece_clx(n, 1024, false))),
            "Hello\n\nSee [site](https://x.org/) now\n\n\xEF\xBF\xBD"
            "A\n");
  // Eight bytes, eight characters: \xE9, \x93 and \x94 have to be read as Windows-1252, where the
  // last two are curly quotes.
  const std::string ansi = "caf\xE9\r\x93q\x94";
  EXPECT_EQ(convert(word_file(ansi, 8, one_piece_clx(8, 1024, true))), "café\n\n“q”\n");
}

TEST(DocReader, CharactersBeyondTheMainTextAreNotRead) {
  const std::string ansi = "main\rnote text";
  // The piece covers all 14 characters, but the header gives the main text 5, "main" and its
  // paragraph end. The smaller header count has to win over the piece table.
  EXPECT_EQ(convert(word_file(ansi, 5, one_piece_clx(14, 1024, true))), "main\n");
}

// Each case breaks one thing, so its message names that fault. In the piece table cases, a length
// of 4 is too short for the 16 bytes one piece needs, and a length of 255 with nothing after it
// runs past the stream. Strings holding zero bytes are given an explicit size, since a plain
// literal would end at the first zero.
TEST(DocReader, FailuresHaveTheirTexts) {
  const std::string text = "abc";
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"not a compound file", "plain bytes", "malformed document: not an OLE2 compound file"},
      {"no word stream", build_cfb({{"Other", "x"}}), "missing required part: WordDocument"},
      {"bad magic", build_cfb({{"WordDocument", std::string(64, '\x01')}}),
       "malformed document (WordDocument): invalid FIB magic"},
      {"encrypted", word_file(text, 3, {}, 0x0300), "document is encrypted"},
      // An encrypted Word 2007 package, with and without a placeholder word stream.
      {"encrypted package beside a zero-filled word stream",
       build_cfb({{"EncryptionInfo", std::string(248, 'e')},
                  {"EncryptedPackage", std::string(5000, 'p')},
                  {"WordDocument", std::string(5000, '\0')}}),
       "document is encrypted"},
      {"encrypted package alone", build_cfb({{"EncryptionInfo", std::string(248, 'e')}}),
       "document is encrypted"},
      {"word 95", word_file(text, 3, {}, 0x0200, 0x0065),
       "unsupported input: Word 6.0/95 documents are not supported"},
      {"word 95 magic", build_cfb({{"WordDocument", "\xDC\xA5\x65\x00" + std::string(60, '\0')}}),
       "unsupported input: Word 6.0/95 documents are not supported"},
      {"far east word 95 magic", build_cfb({{"WordDocument", "\x99\xA6\x68\x00" + std::string(60, '\0')}}),
       "unsupported input: Word 6.0/95 documents are not supported"},
      {"word 2", "\xDB\xA5\x2D\x00" + std::string(60, '\0'),
       "unsupported input: Word 2 documents are not supported"},
      {"clx out of bounds", word_file(text, 3, std::string(1, '\x07')), "malformed document: malformed Clx"},
      {"prc without pcdt", word_file(text, 3, std::string("\x01\x01\x00\x00", 4)),
       "malformed document: malformed Clx"},
      {"short piece table",
       word_file(text, 3,
                 std::string("\x02\x04\x00\x00\x00"
                             "abcd",
                             9)),
       "malformed document: empty piece table"},
      {"plcpcd out of bounds", word_file(text, 3, std::string("\x02\xFF\x00\x00\x00", 5)),
       "malformed document: PlcPcd out of bounds"},
  };
  for (const Case& c : cases) {
    // Compares a prefix of the message length plus 7 for "ERROR: ", so further detail after the
    // expected words does not fail a case.
    EXPECT_EQ(convert(c.file).substr(0, std::string_view(c.message).size() + 7),
              std::string("ERROR: ") + c.message)
        << c.name;
  }
}

TEST(DocReader, SinglePieceModifiersAreSynthesised) {
  std::vector<std::string> lists;
  std::string plc(16, '\0');
  put32(plc, 4, 3);
  // With its lowest bit clear, the word carries one modifier itself. The low byte 0xAA shifted
  // right by one gives index 0x55, which turns into opcode 0x0835, and the high byte 0x0A is the
  // operand; stored low byte first, that is 35 08 0A.
  put16(plc, 14, 0x0AAA);
  // Takes the bare piece table without the five-byte Clx prefix, and puts the modifier list it
  // makes into `lists`.
  auto pieces = formats::doc::parse_piece_table(bytes_of(plc), lists);
  ASSERT_TRUE(pieces.has_value());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], std::string("\x35\x08\x0A", 3));
  EXPECT_TRUE((*pieces)[0].has_modifiers);
  // The high byte is the same, but the low byte 0x02 gives index 1, which has to leave the piece
  // without modifiers.
  put16(plc, 14, 0x0A02);
  lists.clear();
  pieces = formats::doc::parse_piece_table(bytes_of(plc), lists);
  EXPECT_FALSE((*pieces)[0].has_modifiers);
}

// A small file can ask for a huge text: 8400 pieces of 4000 units are 33,600,000 units, or
// 16,800,000 characters and 67,200,000 bytes of UTF-8, from 8000 stored bytes. The budget
// therefore has to count what is produced, not what is stored.
TEST(DocReader, RepeatedPiecesAreChargedToTheTextBudget) {
  // 8400 pieces each pointing at the same 4000 units of four-byte characters.
  const std::uint32_t pieces = 8400;
  const std::uint32_t len = 4000;
  std::string plc(4 * (pieces + 1) + 8 * pieces, '\0');
  // There is one more position than there are pieces, hence the <=; the last position is the total
  // length.
  for (std::uint32_t i = 0; i <= pieces; ++i) put32(plc, 4 * i, i * len);
  for (std::uint32_t i = 0; i < pieces; ++i) put32(plc, 4 * (pieces + 1) + 8 * i + 2, 1024);
  std::string clx(5, '\0');
  clx[0] = 0x02;
  put32(clx, 1, static_cast<std::uint32_t>(plc.size()));
  std::string emoji;
  // Each emoji is a surrogate pair of two units, so 2000 of them fill the 4000 units of a piece.
  for (std::uint32_t i = 0; i < len / 2; ++i) emoji += utf16(u"\U0001F600");
  // The first 45 characters end right after the name of the limit, so the rest of the message is
  // free to vary.
  EXPECT_EQ(convert(word_file(emoji, pieces * len, clx + plc)).substr(0, 45),
            "ERROR: resource limit exceeded (max_expansion");
}

// A document of 8-bit text at file position 1024 with one character page and
// one paragraph page; each run is (first character, limit, modifiers).
struct Run {
  // Character indexes into the text, with `limit` exclusive; formatted_file adds 1024 to turn them
  // into file positions.
  std::uint32_t first, limit;
  std::string modifiers;
};

// Lays out five blocks of 512 bytes: header in 0 to 1023, text from 1024, character page at 1536,
// paragraph page at 2048. The text may be at most 512 bytes, or the character page would overwrite
// its end. Runs have to be in ascending order.
std::string formatted_file(const std::string& text, const std::vector<Run>& chars,
                           const std::vector<Run>& paras, const std::string& data = {}) {
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string word(2560, '\0');
  put16(word, 0, 0xA5EC);
  put16(word, 2, 0x00C1);
  put16(word, 10, 0x0200);
  put32(word, 76, n);
  word.replace(1024, text.size(), text);
  auto page = [&](std::size_t at, const std::vector<Run>& runs, bool para) {
    const std::size_t count = runs.size();
    // Property blocks are placed from the end of the page downwards, while positions and offsets
    // grow from its start. Byte 511 is kept for the run count.
    std::size_t prop = 510;
    for (std::size_t j = 0; j < count; ++j) {
      put32(word, at + 4 * j, 1024 + runs[j].first);
      // Neighbouring runs share a boundary, so the next run's start replaces this limit and just
      // the last limit stays. Runs {1, 2} and {4, 5} store 1025, 1028 and 1029.
      put32(word, at + 4 * (j + 1), 1024 + runs[j].limit);
      // Paragraph modifiers follow a two-byte style index, here 0. The block is then padded to an
      // even size because its length is stored in units of two bytes.
      std::string block = para ? std::string(2, '\0') + runs[j].modifiers : runs[j].modifiers;
      if (para && block.size() % 2) block += '\0';
      // Paragraph blocks use the form whose doubled length follows a zero byte.
      const std::string stored = para ? std::string(1, '\0') + static_cast<char>(block.size() / 2) + block
                                      : static_cast<char>(block.size()) + block;
      prop -= stored.size();
      // The offset is stored halved in one byte, so the block has to start at an even place. A
      // 6-byte character block takes 7 bytes with its length: 510 - 7 = 503, rounded down to 502
      // and stored as 251.
      prop -= prop % 2;
      word.replace(at + prop, stored.size(), stored);
      // The offsets start after the count + 1 positions. A character entry is this one byte; a
      // paragraph entry is 13 bytes, of which the other 12 stay zero.
      word[at + 4 * (count + 1) + (para ? 13 : 1) * j] = static_cast<char>(prop / 2);
    }
    word[at + 511] = static_cast<char>(count);
  };
  page(1536, chars, false);
  page(2048, paras, true);
  std::string table = one_piece_clx(n, 1024, true);
  // Appends a 12-byte index of one entry: the first and last file position of the text, then the
  // page number. The header offset has to be taken before the table grows. Page numbers count
  // 512-byte blocks, so 3 is 1536 and 4 is 2048.
  auto bin = [&](std::size_t fib, std::uint32_t pn) {
    put32(word, fib, static_cast<std::uint32_t>(table.size()));
    put32(word, fib + 4, 12);
    table += std::string(4, '\0') + std::string(4, '\0') + std::string(4, '\0');
    put32(table, table.size() - 12, 1024);
    put32(table, table.size() - 8, 1024 + n);
    put32(table, table.size() - 4, pn);
  };
  bin(250, 3);
  bin(258, 4);
  put32(word, 418, 0);
  // The table now holds the two indexes as well, so its size is no longer the Clx length; building
  // the Clx again gives the right 21.
  put32(word, 422, static_cast<std::uint32_t>(one_piece_clx(n, 1024, true).size()));
  return build_cfb({{"WordDocument", word}, {"1Table", table}, {"Data", data}});
}

// Fits opcodes that take a two-byte operand; an operand of another size would shift the modifiers
// read after it.
std::string sprm16(std::uint16_t op, std::uint16_t v) {
  std::string s(4, '\0');
  put16(s, 0, op);
  put16(s, 2, v);
  return s;
}

// The length field leaves out the 8 header bytes. Records nest by passing one result as the body
// of the next, so inner ones have to be built first.
std::string office_art(std::uint16_t ver_inst, std::uint16_t type, const std::string& body) {
  std::string h(8, '\0');
  put16(h, 0, ver_inst);
  put16(h, 2, type);
  put32(h, 4, static_cast<std::uint32_t>(body.size()));
  return h + body;
}

// Picture data at Data offset 0: a PICF header, then a shape container
// holding a blip store entry whose embedded blip is a PNG; a linked picture
// names its file between them.
std::string picture_data(std::uint16_t header, bool linked = false) {
  const std::string png = std::string(17, '\0') + "\x89PNG-bytes";
  // The fixed part is 36 bytes, and its byte 33 gives the length of the name, 2 for "nm". The
  // reader has to skip that name to reach the embedded picture, whose own bytes start after
  // another 17.
  std::string bse = std::string(33, '\0') + std::string(1, '\x02') + std::string(2, '\0') + "nm" +
                    office_art(0x6E00, 0xF01E, png);
  const std::string records = office_art(0x000F, 0xF004, office_art(0x0002, 0xF007, bse));
  std::string picf(68, '\0');
  const std::string name = linked ? std::string("\x07") + "pic.png" : "";
  // The total covers the real 68-byte header, the name and the records, whatever `header` claims.
  // That lets a test pass 0xFFFF and point the start of the records beyond the data.
  put32(picf, 0, static_cast<std::uint32_t>(68 + name.size() + records.size()));
  put16(picf, 4, header);
  if (linked) put16(picf, 6, 0x66);
  return picf + name + records;
}

TEST(DocReader, ListParagraphsAndPicturesFromTheirRuns) {
  // ilfo 5 names no instance: a bullet item; 0xF801 is no list at all.
  const std::string lists =
      formatted_file("one\rtwo\rthree\r", {},
                     {{0, 4, sprm16(0x460B, 5)}, {4, 8, sprm16(0x460B, 5)}, {8, 14, sprm16(0x460B, 0xF801)}});
  EXPECT_EQ(convert(lists), "- one\n- two\n\nthree\n");

  // The last four bytes stay zero, so both picture characters refer to offset 0 of the Data
  // stream.
  std::string loc(6, '\0');
  put16(loc, 0, 0x6A03);
  const std::string pic = "a\x01 b\x01\r";
  struct PictureCase {
    std::uint16_t header;
    bool linked;
    std::size_t want_assets;
  };
  for (const auto& [header, linked, want_assets] :
       {PictureCase{68, false, 1}, PictureCase{68, true, 1}, PictureCase{0xFFFF, false, 0}}) {
    SCOPED_TRACE(linked ? "linked" : "embedded");
    auto doc =
        read_doc(bytes_of(formatted_file(pic, {{1, 2, loc}, {4, 5, loc}}, {}, picture_data(header, linked))));
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->assets.size(), want_assets);
    auto md = render::markdown::render_markdown(*doc);
    ASSERT_TRUE(md.has_value());
    if (want_assets == 1) {
      // The same location twice: one asset, two images.
      EXPECT_EQ(doc->assets[0].name, "data/pic0.png");
      EXPECT_EQ(std::string(doc->assets[0].bytes.begin(), doc->assets[0].bytes.end()), "\x89PNG-bytes");
      EXPECT_EQ(*md, "a![](data/pic0.png) b![](data/pic0.png)\n");
    } else {
      // A header longer than the picture data leaves nothing to search.
      EXPECT_EQ(*md, "a b\n");
    }
  }
}

// Opened in binary so no newline is translated. A file that cannot be opened gives an empty
// string, not an error, so a missing sample shows up later as a failed comparison.
std::string fixture(const char* name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/doc/data/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocReader, ReadsALibreOfficeDocument) {
  const std::string file = fixture("libreoffice.doc");
  ASSERT_FALSE(file.empty());
  const std::string md = convert(file);
  SCOPED_TRACE(md);
  for (const char* want :
       {"# Top heading", "## Second level", "### Third level", "**bold**", "*italic*",
        "[link](https://example.com/page)", "Привет мир", "漢字のテキスト",
        "1. One\n\n   1. One.A\n\n      1. Deep\n\n2. Two", "- Apple\n- Pear", "5. Five\n6. Six",
        "Noted[^1] here and ended[^2] there.", "[^1]: Footnote body", "[^2]: Endnote body"}) {
    EXPECT_NE(md.find(want), std::string::npos) << want;
  }
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(md), "h1 p h2 ol HtmlBlock ul p ol HtmlBlock ol h3 table p p p p fndef fndef");
#endif
  // Read a second time because convert returns just the text, while assets and cell spans are
  // visible in the model.
  auto doc = read_doc(bytes_of(file));
  ASSERT_TRUE(doc.has_value());
  // The picture is carried as the PNG it was made from.
  ASSERT_EQ(doc->assets.size(), 1u);
  EXPECT_EQ(doc->assets[0].mime, "image/png");
  EXPECT_TRUE(doc->assets[0].name.starts_with("data/pic"));
  EXPECT_EQ(std::string(doc->assets[0].bytes.begin(), doc->assets[0].bytes.begin() + 4), "\x89PNG");
  EXPECT_NE(md.find("![](" + doc->assets[0].name + ")"), std::string::npos);
  // The merged cells keep their spans: "Merged" two columns, "Tall" two rows.
  const model::Table* table = nullptr;
  // Looks at top-level blocks and keeps the last table found. The pointer refers into `doc`, which
  // has to stay alive and unchanged while it is used.
  for (const model::Block& b : doc->blocks) {
    if (const auto* t = b.get_if<model::Table>()) table = t;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows.size(), 4u);
  const auto& merged = std::get<model::CellSlot>(table->rows[1][0]);
  EXPECT_EQ(merged.colspan, 2u);
  const auto& tall = std::get<model::CellSlot>(table->rows[2][0]);
  EXPECT_EQ(tall.rowspan, 2u);
  // The place below the two-row cell keeps a slot of its own, so column indexes stay aligned from
  // row to row.
  EXPECT_TRUE(std::holds_alternative<model::CoveredSlot>(table->rows[3][0]));
}

TEST(DocReader, NumberedHeadingsAndListLabels) {
  const std::string md = convert(fixture("numbered.doc"));
  // The empty comment between "7)" and "3)" keeps two lists apart. In CommonMark, neighbouring
  // items with the same delimiter form one list numbered from its first item, so without it "3)"
  // would show as 8.
  EXPECT_EQ(md,
            "# 1. Introduction\n\nOpening words.\n\n## 1.1. Scope\n\n"
            "1) First step\n\n   1. Detail\n\n2) Second step\n\n"
            "> A quoted line.\n\n"
            "7) Seventh step\n\n<!-- -->\n\n3) Eighth step\n\n"
            "# 2. Results\n\nClosing words.\n");
}

#ifdef OSTREL_HAVE_MARKDOWN_PARSER
TEST(DocReader, ListsRestartedAtTheirFirstItemReadAsTheirTwin) {
  // LibreOffice writes the first item of each restarted list as a list of
  // its own; the items keep their numbers and depths as in the .docx.
  const std::string doc = convert(fixture("nested-lists.doc"));
  auto twin = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                          "tests/formats/doc/data/nested-lists.docx");
  ASSERT_TRUE(twin.has_value());
  SCOPED_TRACE(doc);
  // An entry is the nesting depth, the marker and the text: "1 2. Choose a folder" is item 2 one
  // level down. A first item left as a list of its own would change the numbers that follow it.
  const std::vector<std::string> want = {"0 1. Download the archive",
                                         "1 - Pick the build for your system",
                                         "1 - Check its checksum",
                                         "0 2. Unpack it",
                                         "0 3. Run the installer",
                                         "1 1. Accept the licence",
                                         "2 - Read it first",
                                         "1 2. Choose a folder",
                                         "0 4. Restart",
                                         "0 - Works offline",
                                         "1 1. After the first start",
                                         "1 2. With a cached licence",
                                         "0 - Needs 2 GB of disk",
                                         "0 1. Open",
                                         "0 2. Edit",
                                         "0 3. Save"};
  EXPECT_EQ(list_items(doc), want);
  EXPECT_EQ(list_items(*twin), want);
  // The items alone do not show where one list ends and the next begins; the outline compares that
  // too.
  EXPECT_EQ(block_outline(doc), block_outline(*twin));
}
#endif

// The bytes of each picture of the main text, in text order.
std::vector<std::string> pictures_in_order(const model::Document& doc) {
  std::vector<std::string> out;
  for (const model::Block& b : doc.blocks) {
    const auto* p = b.get_if<model::Paragraph>();
    if (!p) continue;
    for (const model::Inline& i : p->inlines) {
      const auto* img = i.get_if<model::Image>();
      if (!img || !img->asset || *img->asset >= doc.assets.size()) continue;
      const auto& bytes = doc.assets[*img->asset].bytes;
      out.emplace_back(bytes.begin(), bytes.end());
    }
  }
  return out;
}

TEST(DocReader, InlineAndFloatingPicturesAsInTheTwin) {
  const std::string file = fixture("pictures.doc");
  auto doc = read_doc(bytes_of(file));
  const std::string twin_file = fixture("pictures.docx");
  auto twin = formats::docx::read_docx(bytes_of(twin_file));
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(twin.has_value());
  // In the line, beside a paragraph, at a character, the first one again; the
  // drawn shape has no picture. One asset per picture of the drawing.
  const std::vector<std::string> pictures = pictures_in_order(*doc);
  // Has to stop the test on a mismatch, because the checks below index up to 3.
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures, pictures_in_order(*twin));
  EXPECT_EQ(pictures[1], pictures[3]);
  EXPECT_NE(pictures[1], pictures[2]);
  // Four uses but three assets, so a repeated picture has to share its asset rather than be stored
  // again.
  EXPECT_EQ(doc->assets.size(), 3u);
  auto md = render::markdown::render_markdown(*doc);
  ASSERT_TRUE(md.has_value());
  EXPECT_NE(md->find("Anchored at ![](data/shape2.png)this character."), std::string::npos) << *md;
}

TEST(DocReader, TextBoxesAtTheirAnchorsAsInTheTwin) {
  const std::string md = convert(fixture("text-boxes.doc"));
  SCOPED_TRACE(md);
  // The frame is anchored at the start of its paragraph, the shape with text
  // at the start of the third; each box's text once, in document order.
  EXPECT_EQ(md,
            "Shopping list\n\n- Apples\n- Pears\n- Plums\n- Figs\n\nBefore the boxes.\n\n"
            "Middle paragraph.\n\nBoxed title page text\n\nSecond anchor here.\n\nAfter the boxes.\n");
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  auto twin = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                          "tests/formats/doc/data/text-boxes.docx");
  ASSERT_TRUE(twin.has_value());
  EXPECT_EQ(list_items(md), list_items(*twin));
#endif
}

// Headers and footers are not converted, nor the text boxes anchored in
// them (the header text-box story follows the body's), as in the .docx
// twin; the body's text box shows once.
TEST(DocReader, HeaderAndFooterTextBoxesStayOutAsInTheTwin) {
  const std::string md = convert(fixture("header-boxes.doc"));
  auto twin = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                          "tests/formats/doc/data/header-boxes.docx");
  ASSERT_TRUE(twin.has_value());
  for (const std::string& out : {md, *twin}) {
    SCOPED_TRACE(out);
    for (const char* text : {"Header line.", "Header box text", "Footer line.", "Footer box text"})
      EXPECT_EQ(out.find(text), std::string::npos) << text;
    EXPECT_NE(out.find("Body box text"), std::string::npos);
    // The first and last match being at the same place means the text occurs once. The check
    // before it is needed, since both searches would also agree when nothing is found.
    EXPECT_EQ(out.find("Body box text"), out.rfind("Body box text"));
  }
  EXPECT_EQ(md, "Body box text\n\nBody before.\n\nBody after.\n");
}

TEST(DocReader, TrackedDeletionsAreLeftOut) {
  const std::string md = convert(fixture("revisions.doc"));
  // Deleted text, a deleted paragraph end and a deleted table row have to vanish without a trace:
  // no doubled space, no empty row.
  EXPECT_EQ(
      md,
      "Revisions below.\n\nThe quick fox jumps over the lazy brown dog.\n\nThis is a split paragraph.\n\n"
      "Kept between.\n\n"
      "Table with one row deleted.\n\n| Keep 1 | Keep 2 |\n| --- | --- |\n| Keep 3 | Keep 4 |\n\n"
      "The end.\n");
  // Its Word twin reads the same: deleted rows are no empty rows there either.
  const auto twin = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                                "tests/formats/doc/data/revisions.docx");
  ASSERT_TRUE(twin.has_value());
  EXPECT_EQ(*twin, md);
}

TEST(DocReader, PhoneticGuidesKeepTheBaseTextAndItsReading) {
  EXPECT_EQ(convert(fixture("ruby.doc")),
            "Before 東京 (とうきょう) after.\n\n漢字 (かんじ)を読む。\n\nPlain line.\n");
  // Word's own field codes: the alignment switch varies, a backslash keeps a
  // comma literal, an EQ field of another kind shows nothing.
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"EQ \\* jc2 \\* \"Font:MS Mincho\" \\* hps20 \\o\\ad(\\s\\up 9(とうきょう),東京)",
       "a 東京 (とうきょう) b\n"},
      {u" eq \\o\\ac(\\s\\up 11(よ),読)", "a 読 (よ) b\n"},
      {u"EQ \\o(\\s\\up 9(x\\,y),base)", "a base (x,y) b\n"},
      {u"EQ \\f(1,2)", "a  b\n"},
  };
  for (const auto& [code, want] : cases) {
    // The field has a begin and an end mark but no separator, so there is no stored result and the
    // output has to be worked out from the code. The spaces around the field belong to the text,
    // which is why a field that shows nothing leaves two of them.
    const std::string text = utf16(u"a \x13" + code + u"\x15 b\r");
    const auto n = static_cast<std::uint32_t>(text.size() / 2);
    EXPECT_EQ(convert(word_file(text, n, one_piece_clx(n, 1024, false))), want);
  }
}

TEST(DocReader, InsertedSymbolsOfAWordDocument) {
  const std::string md = convert(fixture("word-symbols.doc"));
  SCOPED_TRACE(md);
  for (const char* want :
       {"TEST\u00AE", "111 \u03BCg.h/mL (AUC) and 15 \u03BCg/mL (Cmax).", "Greek mu\u03BC"}) {
    EXPECT_NE(md.find(want), std::string::npos) << want;
  }
  // Finding the right sign above does not rule out a wrong reading elsewhere, so this also demands
  // that no "(" follows TEST anywhere.
  EXPECT_EQ(md.find("TEST("), std::string::npos);
}

}  // namespace
}  // namespace folivex::testing
