#include "formats/part_budget.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../support/model_builders.h"
#include "formats/rtf/rtf_reader.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// Units are charged a quick bound while it fits and measured once it could
// cross the budget; the decisions are those of measuring every unit.
TEST(PartBudget, MarkdownBoundsGiveWayToTheMeasureNearTheBudget) {
  const Blocks big = blocks(para(std::string(std::size_t{60} << 20, 'a')));
  const Blocks small = blocks(para("tail"));
  const std::vector<const Blocks*> units = {&small, &big, &big, &big, &big, &big, &small};
  const std::vector<bool> joins = {true, true, true, true, true, false, true};
  for (const bool with_measure : {true, false}) {
    std::vector<std::string> warnings;
    formats::PartBudget parts(warnings);
    std::uint64_t charged = 0;
    int measured = 0;
    if (with_measure) {
      parts.measure_charged_with([&] {
        ++measured;
        return charged;
      });
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      const bool joined = parts.charge_markdown("unit " + std::to_string(i + 1), *units[i]);
      EXPECT_EQ(joined, joins[i]) << "unit " << i + 1 << (with_measure ? " with" : " without")
                                  << " a measure";
      if (joined) charged += render::markdown::markdown_bytes_bound(*units[i]);
      // The first two fit their bounds; the third's could cross.
      if (with_measure) {
        EXPECT_EQ(measured, i < 2 ? 0 : 1) << "unit " << i + 1;
      }
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"unit 6 was left out: resource limit exceeded "
                                                 "(max_markdown_bytes): the document's Markdown exceeds "
                                                 "268435456 bytes"});
  }
}

constexpr std::string_view kOverBudget =
    "was left out: resource limit exceeded (max_markdown_bytes): the document's Markdown exceeds {} bytes";

// A body that converts as one unit is cut at the top-level block that would
// cross the budget; the notes only its left-out part refers to go with it.
TEST(PartBudget, OneBodyIsCutWhereItsMarkdownWouldCrossTheBudget) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 1; i <= 200; ++i) {
    rtf += fmt::format("Paragraph {} says something plain and long enough to count.", i);
    if (i == 10 || i == 150) rtf += fmt::format("{{\\super\\chftn}}{{\\footnote\\pard note of {}}}", i);
    rtf += "\\par\n";
  }
  rtf += "}";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size());
  auto whole = formats::rtf::read_rtf(bytes);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->blocks.size(), 200U);
  ASSERT_EQ(whole->notes.size(), 2U);
  auto full = render::markdown::render_markdown(*whole);
  ASSERT_TRUE(full);
  const std::size_t stop = full->find("Paragraph 101 ");
  ASSERT_NE(stop, std::string::npos);

  // The budget ends inside paragraph 101, room for the first note kept.
  const std::uint64_t limit = render::markdown::markdown_bytes_bound(std::span(whole->blocks).first(100)) +
                              render::markdown::note_markdown_bytes_bound(whole->notes[0].blocks) + 10;
  model::Document doc = *whole;
  EXPECT_FALSE(formats::fit_markdown_budget(doc, limit));
  ASSERT_EQ(doc.blocks.size(), 100U);
  ASSERT_EQ(doc.notes.size(), 1U);
  EXPECT_EQ(doc.warnings,
            std::vector<std::string>{fmt::format(
                "the body from its block 101 of 200 on (\"Paragraph 101 says something plain and...\") {}",
                fmt::format(kOverBudget, limit))});
  auto cut = render::markdown::render_markdown(doc);
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->size(), limit);
  EXPECT_NE(cut->find("Paragraph 100 says"), std::string::npos);
  EXPECT_NE(cut->find("note of 10"), std::string::npos);
  EXPECT_EQ(cut->find("note of 150"), std::string::npos);

  // Within the budget nothing changes.
  model::Document fits = *whole;
  const std::uint64_t whole_bound = render::markdown::markdown_bytes_bound(whole->blocks) +
                                    render::markdown::note_markdown_bytes_bound(whole->notes[0].blocks) +
                                    render::markdown::note_markdown_bytes_bound(whole->notes[1].blocks);
  EXPECT_FALSE(formats::fit_markdown_budget(fits, whole_bound));
  EXPECT_EQ(fits.blocks.size(), 200U);
  EXPECT_EQ(fits.notes.size(), 2U);
  EXPECT_TRUE(fits.warnings.empty());
}

// Each note is a unit of its own: one that would cross is left out, later
// ones that fit still join; a document of which nothing fits is the limit.
TEST(PartBudget, NotesAreChargedOneByOne) {
  const std::uint64_t limit = 4096;
  model::Document doc =
      folivex::testing::doc(blocks(para(run(txt("body"), note_ref("a"), note_ref("b"), note_ref("c")))),
                            {model::Note{"a", blocks(para("first")), false},
                             model::Note{"b", blocks(para(std::string(5000, 'x'))), false},
                             model::Note{"c", blocks(para("third")), true}});
  EXPECT_FALSE(formats::fit_markdown_budget(doc, limit));
  ASSERT_EQ(doc.notes.size(), 2U);
  EXPECT_EQ(doc.notes[0].id, "a");
  EXPECT_EQ(doc.notes[1].id, "c");
  EXPECT_EQ(doc.warnings,
            std::vector<std::string>{fmt::format("note 2 of 3 {}", fmt::format(kOverBudget, limit))});

  model::Document none = folivex::testing::doc(blocks(para(std::string(5000, 'y'))));
  const auto error = formats::fit_markdown_budget(none, limit);
  ASSERT_TRUE(error);
  EXPECT_EQ(describe_error(*error),
            fmt::format("resource limit exceeded (max_markdown_bytes): the document's "
                        "Markdown exceeds {} bytes",
                        limit));
  EXPECT_EQ(none.warnings,
            std::vector<std::string>{fmt::format("the body from its block 1 of 1 on (\"{}...\") {}",
                                                 std::string(40, 'y'), fmt::format(kOverBudget, limit))});
}

// A sheet or slide appended to the document is taken off again when it would
// cross the budget; a later one that fits still joins.
TEST(PartBudget, AppendedUnitsOverTheBudgetAreTakenOff) {
  const std::uint64_t limit = 4096;
  std::vector<std::string> warnings;
  formats::PartBudget parts(warnings, limit);
  model::Blocks out;
  parts.measure_charged_with([&out] { return render::markdown::markdown_bytes_bound(out); });
  const std::vector<std::pair<std::string, std::size_t>> units = {
      {"sheet A", 1000}, {"sheet B", 4000}, {"sheet C", 1000}};
  for (const auto& [name, size] : units) {
    const std::size_t before = out.size();
    out.push_back(heading(2, name));
    out.push_back(para(std::string(size, 'z')));
    parts.charge_appended_markdown(name, out, before);
  }
  ASSERT_EQ(out.size(), 4U);
  EXPECT_EQ(model::block_plain_text(out[2]), "sheet C");
  EXPECT_EQ(warnings, std::vector<std::string>{fmt::format("sheet B {}", fmt::format(kOverBudget, limit))});
}

}  // namespace
}  // namespace folivex::testing
