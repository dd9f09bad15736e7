#include "formats/part_budget.h"

#include <gtest/gtest.h>

#include "../support/model_builders.h"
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

}  // namespace
}  // namespace folivex::testing
