// The quick bound that readers charge against the Markdown budget while a
// document is far from it must never fall below the exact measure, or the
// unit that crosses the budget would slip in.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "../support/model_builders.h"
#include "entry/entry.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

using render::markdown::markdown_bytes_bound;
using render::markdown::note_markdown_bytes_bound;
using render::markdown::quick_markdown_bytes_bound;
using render::markdown::quick_note_markdown_bytes_bound;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Both bools of a pair map to kOn or kOff only. RandomModel::inlines casts 0, 1 or 2 instead and
// so reaches the remaining TriState value.
Inline with_flags(std::string s, bool b, bool i, bool st) {
  return Inline{Text{std::move(s), b ? kOn : kOff, i ? kOn : kOff, st ? kOn : kOff}};
}

Inline image(std::string alt, std::optional<std::string> src) {
  Image im;
  im.alt = std::move(alt);
  im.src = std::move(src);
  return Inline{std::move(im)};
}

// The same blocks in a quote in a list item in a quote, and in a table cell
// beside a cell that widens the table.
Blocks nested(const Blocks& b) {
  // Three containers around b mean that a line of b can carry three prefixes at once. The start
  // number has nine digits, so the item's marker is wide as well.
  std::vector<ListItem> items;
  items.push_back(item(blocks(quote(b)), "999999999)"));
  return blocks(quote(blocks(list(kDecimal, 999999998, std::move(items)))));
}
Blocks in_cell(const Blocks& b) {
  // The second row holds 30 covered cells and the first only one, so the first row is 29 cells
  // short of the table's width.
  std::vector<TableRow> rows(2);
  rows[0].push_back(cell(b));
  for (int i = 0; i < 30; ++i) rows[1].push_back(covered(0, 0));
  return blocks(table(std::move(rows), 1));
}

// Makes six comparisons: three shapes, each measured as document blocks and as note blocks. EXPECT
// rather than ASSERT lets the remaining shapes run after a failure, and the message names the
// shape.
void expect_bounded(const Blocks& b, const std::string& what) {
  // Inside the loop the binding named blocks hides the builder function of that name, so the
  // shapes are built in the range expression, before the name changes meaning.
  for (const auto& [shape, blocks] :
       {std::pair<const char*, Blocks>{"plain", b}, {"nested", nested(b)}, {"in a cell", in_cell(b)}}) {
    EXPECT_GE(quick_markdown_bytes_bound(blocks), markdown_bytes_bound(blocks)) << what << ", " << shape;
    EXPECT_GE(quick_note_markdown_bytes_bound(blocks), note_markdown_bytes_bound(blocks))
        << what << ", " << shape << ", as a note";
  }
}

// What each construct makes at most of its text: escapes, delimiters,
// fences, destinations, markers and line prefixes.
TEST(MarkdownMeasure, QuickBoundCoversTheWritersWorstCases) {
  std::vector<ListItem> labelled;
  labelled.push_back(item(blocks(para(repeat("&#\n", 40)), para("b")), repeat("*[&#", 20)));
  labelled.push_back(item(blocks(code_block("x\n\n\ny"))));
  // Numbered from 3885 below, these three items run to 3887, which is MMMDCCCLXXXVII in Roman
  // numerals, 14 letters long.
  std::vector<ListItem> roman;
  for (int i = 0; i < 3; ++i) roman.push_back(item(blocks(para("r\nr"))));
  // With a start of UINT64_MAX - 1 the second item gets the largest 64-bit number. A third item
  // would have no number left.
  std::vector<ListItem> letters;
  letters.push_back(item(blocks(para("z"))));
  letters.push_back(item(blocks(para("z"))));
  // Row 0 has 60 cells, row 5 has one and the other 38 rows are empty, so nearly all of the 60 by
  // 40 grid is missing from the model.
  std::vector<TableRow> ragged(40);
  ragged[0].resize(60, cell("|"));
  ragged[5].push_back(cell(blocks(heading(2, repeat("\\|\n", 9)),
                                  list(kBullet, 1,
                                       [] {
                                         std::vector<ListItem> v;
                                         v.push_back(item(blocks(para(run(br(), br(), br())))));
                                         return v;
                                       }()),
                                  quote(blocks(para("q\n|"))), code_block("`|`\n``"))));
  Inlines emphasis;
  // Bold flips at each step, so no two neighbouring runs share a style: run 0 is bold and italic,
  // run 1 is struck only, run 2 is bold and struck.
  for (int i = 0; i < 30; ++i) emphasis.push_back(with_flags("=*", i % 2 == 0, i % 3 == 0, i % 5 != 0));
  Inlines links;
  // The destination mixes a space, angle brackets, a pipe, a control byte, U+0085 and parentheses,
  // and the link has no text at all.
  links.push_back(link(LinkKind::Url, "a <b>|\x01\xc2\x85()", run()));
  links.push_back(link(LinkKind::Url, "^x\ty", run(txt(" "))));
  Inline deep = txt("[^deep]\n");
  // Each pass wraps a copy of the previous link and adds a break, giving 20 links inside one
  // another with u(19) outermost.
  for (int i = 0; i < 20; ++i) deep = link(LinkKind::Url, "u(" + std::to_string(i) + ")", run(deep, br()));
  links.push_back(std::move(deep));
  // No bookmark in this case is called "nowhere", so the link has no target; the "notes and
  // anchors" case covers a link whose bookmark exists.
  links.push_back(link(LinkKind::Internal, "nowhere", run(txt("<x"))));
  links.push_back(image("^a\n\n|b", "c d\x7f"));
  links.push_back(image("alt\n", std::nullopt));

  // The vectors built above are moved into their entries, so each can serve one case only. A
  // second use would see a moved-from vector.
  const std::vector<std::pair<std::string, Blocks>> cases = {
      {"entities", blocks(para(repeat("&#", 200)), para(repeat("&a;", 100)))},
      {"backslashes", blocks(para(repeat("\\", 300)), heading(9, repeat("\\#", 50) + " ##"))},
      {"not UTF-8", blocks(para(repeat("\xff", 100)), para(repeat("\xed\xa0\x80", 50)))},
      {"line starts", blocks(para(repeat("1.\n#\n>\n- \n+\n=\n---\n|:\n", 20)))},
      {"hard breaks",
       blocks(para(run(txt("www.a.b"), br(), br(), txt("x"), br(), txt("y"))), para(repeat("a\\\n", 30)))},
      {"code spans", blocks(para(run(code(repeat("`|\\|", 50)), txt("x"), code(" \n`` \n"))))},
      {"emphasis", blocks(para(std::move(emphasis)))},
      {"links and images", blocks(para(std::move(links)))},
      {"math and boxes",
       blocks(para(run(math(repeat("$|\\$\n", 30)), checkbox(true), checkbox(false), checkbox(true))),
              Block{MathBlock{repeat("$\n", 40)}})},
      {"code blocks", blocks(code_block(repeat("````\n", 10), "py `x` y"), code_block(""))},
      {"lists", blocks(list(kBullet, 1, std::move(labelled)), list(kLowerRoman, 3885, std::move(roman)),
                       list(kUpperLetter, UINT64_MAX - 1, std::move(letters)), Block{Rule{}})},
      {"ragged table", blocks(table(std::move(ragged), 1))},
      {
          "notes and anchors",
          blocks(para(run(note_ref("n1"), bookmark("a b"), link(LinkKind::Internal, "a b", run(txt("to")))))),
      },
  };
  for (const auto& [what, b] : cases) expect_bounded(b, what);
}

// Random models of markup characters, escapes and nesting.
class RandomModel {
 public:
  // The engine's sequence is fixed by the standard but the distribution's is not, so a failing
  // seed rebuilds the same model only with the same standard library.
  explicit RandomModel(std::uint32_t seed) : rng_(seed) {}

  Blocks blocks(int depth) {
    Blocks out;
    for (int n = pick(4) + 1; n > 0; --n) out.push_back(block(depth));
    return out;
  }

 private:
  // Gives 0 to n - 1 and needs n of at least 1, since the range would otherwise be reversed. Each
  // call advances rng_, so adding or reordering calls changes the model of every seed.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string text() {
    // Pieces also combine: "&#", "1" and ";" in a row form an entity. "\xff" is not valid UTF-8,
    // and the last bytes include U+0085 and U+2028, line separators beyond "\n".
    static constexpr std::string_view kPieces[] = {
        "a",  "1",     "12.", "3)",   " ",        "\n",   "\t",           "\\",    "&",   "#",   ";",
        "&#", "&amp;", "*",   "_",    "~",        "`",    "``",           "[",     "]",   "$",   "$$",
        "|",  "<",     "<a",  ">",    "!",        "-",    "---",          "=",     "==",  "+",   ":",
        "(",  ")",     "^",   "\xff", "\xc2\x85", "\x01", "\xe2\x80\xa8", "www.x", "://", "\r\n"};
    std::string out;
    // Zero pieces is a possible draw, so empty link destinations, labels, formulas and code blocks
    // occur too.
    for (int n = pick(12); n > 0; --n) out += kPieces[pick(std::size(kPieces))];
    return out;
  }
  Inlines inlines(int depth) {
    Inlines out;
    for (int n = pick(6) + 1; n > 0; --n) {
      switch (pick(depth > 0 ? 9 : 8)) {
        case 0:
        case 1:
          out.push_back(Inline{Text{text(), static_cast<TriState>(pick(3)), static_cast<TriState>(pick(3)),
                                    static_cast<TriState>(pick(3)), pick(4) == 0 ? kOn : kOff}});
          break;
        case 2:
          out.push_back(br());
          break;
        case 3:
          out.push_back(image(text(), pick(2) ? std::optional<std::string>(text()) : std::nullopt));
          break;
        case 4:
          out.push_back(math(text()));
          break;
        case 5:
          out.push_back(checkbox(pick(2) == 0));
          break;
        case 6:
          out.push_back(pick(2) ? note_ref("n") : bookmark(text()));
          break;
        default:
          out.push_back(link(static_cast<LinkKind>(pick(3)), text(), inlines(depth - 1)));
          break;
      }
    }
    return out;
  }
  // At depth 0 the draw stops at 5, which leaves out quotes, tables and lists. Containers pass
  // depth - 1 down, so block nesting ends there.
  Block block(int depth) {
    switch (pick(depth > 0 ? 10 : 6)) {
      case 0:
      case 1:
        return para(inlines(3));
      case 2:
        // Levels 0 to 8 go past both ends of Markdown's range of 1 to 6.
        return heading(static_cast<std::uint8_t>(pick(9)), inlines(2));
      case 3:
        return code_block(text(), pick(2) ? std::optional<std::string>(text()) : std::nullopt);
      case 4:
        return Block{MathBlock{text()}};
      case 5:
        return Block{Rule{}};
      case 6:
        return quote(blocks(depth - 1));
      case 7: {
        Table t;
        // Rows get 0 to 3 cells independently, so tables come out ragged and may hold empty rows,
        // with or without a header.
        t.header_rows = static_cast<std::size_t>(pick(2));
        t.rows.resize(static_cast<std::size_t>(pick(4) + 1));
        for (TableRow& r : t.rows) {
          for (int n = pick(4); n > 0; --n) r.push_back(pick(4) ? cell(blocks(depth - 1)) : covered(0, 0));
        }
        return Block{std::move(t)};
      }
      default: {
        // Some starts change width within a list: from 99, a second item is 100. From UINT64_MAX -
        // 1, a third item would lie one past the largest value. The item count may also be zero.
        static constexpr std::uint64_t kStarts[] = {0, 1, 9, 99, 999999998, 3998, UINT64_MAX - 1};
        std::vector<ListItem> items;
        for (int n = pick(4); n > 0; --n) {
          items.push_back(
              item(blocks(depth - 1), pick(3) == 0 ? std::optional<std::string>(text()) : std::nullopt));
        }
        return list(static_cast<ListNumberStyle>(pick(7)), kStarts[pick(std::size(kStarts))],
                    std::move(items));
      }
    }
  }
  std::mt19937 rng_;
};

// Each seed gets a fresh model, so one can be rerun alone. ASSERT stops at the first failure,
// which makes the reported seed the lowest failing one.
TEST(MarkdownMeasure, QuickBoundCoversRandomModels) {
  for (std::uint32_t seed = 0; seed < 3000; ++seed) {
    const Blocks b = RandomModel(seed).blocks(4);
    ASSERT_GE(quick_markdown_bytes_bound(b), markdown_bytes_bound(b)) << "seed " << seed;
    ASSERT_GE(quick_note_markdown_bytes_bound(b), note_markdown_bytes_bound(b)) << "seed " << seed;
  }
}

// Every fixture the importer reads, as its reader builds it.
TEST(MarkdownMeasure, QuickBoundCoversTheFixtures) {
  std::size_t read = 0;
  const auto root = std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/data";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    // The extension includes its dot, so a size below 2 means there is nothing left for substr(1)
    // to pass on.
    if (!entry.is_regular_file() || extension.size() < 2) continue;
    // The result is a raw number, compared with Csv before it is cast, so a value above the
    // accepted range is never turned into an InputFormat. Pdf is left out as well.
    const uint8_t format = format_from_extension(extension.substr(1));
    if (format > static_cast<uint8_t>(InputFormat::Csv) || format == static_cast<uint8_t>(InputFormat::Pdf))
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto doc = entry::parse_document({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                     static_cast<InputFormat>(format));
    // A fixture that does not parse is passed over without failing the test; only the count of
    // parsed ones below notices when too many drop out.
    if (!doc) continue;
    ++read;
    const std::string name = entry.path().filename().string();
    expect_bounded(doc->blocks, name);
    // Notes keep their blocks apart from the document's, so measuring doc->blocks alone would miss
    // them.
    for (const Note& n : doc->notes) expect_bounded(n.blocks, name + " note " + n.id);
  }
  // Without this floor the test would pass with nothing compared, for example if the files moved
  // or their extensions stopped being recognised.
  EXPECT_GE(read, 30U);
}

}  // namespace
}  // namespace folivex::testing
