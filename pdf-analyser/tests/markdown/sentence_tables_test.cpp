// Tables whose cells are sentences, ruled or borderless, from reportlab and
// Chromium: read cell by cell under their heading and paragraph, never as
// columns of prose.
#include <gtest/gtest.h>

#include <algorithm>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using Row = std::vector<std::string>;

// The rows of make_sentence_tables.py.
const std::vector<Row>& lamp_rows() {
  static const std::vector<Row> rows = {
      {"Problem", "Cause", "Remedy", "Check"},
      {"The lamp does not light at all.", "The bulb has burnt out after long use.",
       "Fit a new bulb of the same kind. Switch on again.", "See that it glows at once."},
      {"The lamp flickers now and then.", "A wire is loose in the plug.",
       "Open the plug. Tighten both screws.", "Shake the lead gently. Nothing should change."},
      {"The switch feels stiff.", "Dust has gathered under the rocker of the switch.",
       "Blow the dust out. Work the switch ten times.", "It should click cleanly."},
      {"The shade is hot to touch.", "The bulb is too strong for the shade.", "Use a bulb of lower power.",
       "Feel the shade after an hour of use."},
      {"The base wobbles on the desk.", "One of the felt pads has come off.",
       "Glue a new pad under the base.", "Press on each corner in turn."},
      {"The arm droops slowly when raised.", "The spring has lost its tension.",
       "Turn the knob at the joint. Lock it.", "Leave it raised overnight."},
      {"The light is too yellow.", "An old warm bulb is fitted.", "Fit a daylight bulb instead.",
       "Compare it with a white page."},
      {"The cable is warm.", "The lead is coiled up under the desk.", "Unwind the lead fully before use.",
       "Touch it after a while."},
      {"The lamp hums.", "The dimmer is set half way.", "Turn the dimmer fully up or down.",
       "Listen in a quiet room."},
      {"The plug sparks.", "The socket is worn out.", "Stop using it. Call an electrician.",
       "Do not test it again."},
  };
  return rows;
}

std::vector<Row> first_columns(std::size_t n) {
  std::vector<Row> out;
  for (const auto& r : lamp_rows()) out.emplace_back(r.begin(), r.begin() + static_cast<long>(n));
  return out;
}

TEST(SentenceTables, ReadCellByCellUnderTheirHeadingAndParagraph) {
  const struct {
    const char* file;
    std::size_t columns;
  } cases[] = {
      {"rl_sentences_2col_ruled.pdf", 2},
      {"rl_sentences_3col_ruled.pdf", 3},
      {"rl_sentences_4col_ruled.pdf", 4},
      {"chromium_sentences_3col_ruled.pdf", 3},
      {"chromium_sentences_3col_plain.pdf", 3},
      {"chromium_sentences_4col_ruled.pdf", 4},
      // Borderless, every cell set at the foot of its row: a wrapped cell's
      // first lines stand above the row's shared last line.
      {"rl_sentences_3col_plain.pdf", 3},
      {"rl_sentences_4col_plain.pdf", 4},
      {"chromium_sentences_3col_foot_serif.pdf", 3},
      {"chromium_sentences_3col_foot_sans.pdf", 3},
  };
  for (const auto& c : cases) {
    const auto r =
        process_pdf(testing::as_bytes(testing::fixture(std::string("tables/sentences/") + c.file)));
    ASSERT_TRUE(r && r->markdown) << c.file;
    const auto o = testing::outline(*r->markdown);
    EXPECT_EQ(o.headings, (std::vector<std::pair<int, std::string>>{{1, "Lamp care"}})) << c.file << "\n"
                                                                                        << *r->markdown;
    EXPECT_EQ(o.paragraphs,
              (std::vector<std::string>{"Look a fault up in the table before you call for help."}))
        << c.file;
    ASSERT_EQ(o.tables.size(), 1u) << c.file << "\n" << *r->markdown;
    EXPECT_EQ(o.tables.front(), first_columns(c.columns)) << c.file << "\n" << *r->markdown;
  }
}

// The handed-over page: ten rows of wrapped sentences, every cell ruled,
// each cell set at the foot of its row.
TEST(SentenceTables, RuledTroubleshootingTableIsOneTable) {
  const auto r =
      process_pdf(testing::as_bytes(testing::fixture("tables/sentences/rl_troubleshooting_ruled.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const auto o = testing::outline(*r->markdown);
  EXPECT_EQ(o.headings, (std::vector<std::pair<int, std::string>>{{1, "Troubleshooting"}})) << *r->markdown;
  ASSERT_EQ(o.tables.size(), 1u) << *r->markdown;
  const auto& t = o.tables.front();
  ASSERT_EQ(t.size(), 10u) << *r->markdown;
  EXPECT_EQ(t[0], (Row{"Problem", "Cause", "Remedy"}));
  EXPECT_EQ(t[1], (Row{"The pump does not start.", "The plug is not pushed fully into the socket.",
                       "Push the plug in firmly. Check the fuse."}));
  EXPECT_EQ(t[9], (Row{"The cable is warm.", "The extension lead is coiled up.",
                       "Unwind the lead fully before use."}));
}

// Two text flows side by side on leadings of their own, whose lines fall
// near each other and look like rows set at their foot: a change history
// of two columns (entries beside their page numbers) and hook names in a
// margin beside the text. No table; each column reads down in its order.
TEST(SentenceTables, FlowsOffOneAnothersBaselinesAreNoTable) {
  struct Case {
    const char* file;
    std::vector<std::string> in_order;
  };
  const Case cases[] = {
      {"tables/sentences/fancyhdr_change_history_p74.pdf",
       {"fancyhdr v1.7 General: Changed", "fancyhdr v1.8 General: corrections for", "fancyhdr v1.9",
        "fancyhdr v1.95 General: call"}},
      {"tables/sentences/ltfilehook_margin_hooks_p3.pdf",
       {"Commands to load package and class files", "some additional hooks available",
        "These hooks are called for each package being loaded."}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(c.file)));
    ASSERT_TRUE(r && r->markdown) << c.file;
    const auto& md = *r->markdown;
    EXPECT_TRUE(testing::outline(md).tables.empty()) << c.file << "\n" << md;
    std::size_t at = 0;
    for (const auto& s : c.in_order) {
      const auto found = md.find(s, at);
      ASSERT_NE(found, std::string::npos) << c.file << ": " << s << "\n" << md;
      at = found + s.size();
    }
  }
}

}  // namespace
}  // namespace pagesift::markdown
