#include <gtest/gtest.h>

#include "markdown/convert_passes.h"

namespace pagesift::markdown {
namespace {

// Body 10 pt; with heading sizes the size matches one of them or, well
// above the body's, takes the level after them.
TEST(HeadingBySize, DecidesOnlyWhereTheSizeStandsOutOfTheBody) {
  struct Case {
    const char* name;
    float size;
    std::vector<float> heading_sizes;
    bool mostly_bold;
    bool decided;
    std::optional<unsigned> level;
  };
  const std::vector<float> two = {18.0f, 14.0f};
  const Case cases[] = {
      {"the largest heading size", 18.0f, two, false, true, 1u},
      {"the second heading size", 14.2f, two, false, true, 2u},
      {"well above the body, no size of the list", 16.0f, two, false, true, 3u},
      {"above the body, no size of the list", 13.0f, two, false, true, std::nullopt},
      {"a little above the body, bold, listed", 11.0f, {11.0f}, true, true, 1u},
      {"a little above the body, bold, not listed", 11.0f, two, true, true, std::nullopt},
      {"a little above the body, not bold", 11.0f, {11.0f}, false, false, std::nullopt},
      {"the body's size", 10.0f, two, true, false, std::nullopt},
      {"no heading sizes, twice the body", 20.0f, {}, false, true, 1u},
      {"no heading sizes, one and a half", 15.0f, {}, false, true, 2u},
      {"no heading sizes, a quarter more", 12.6f, {}, false, true, 3u},
      {"no heading sizes, a fifth more", 12.2f, {}, false, true, 4u},
      {"no heading sizes, a little above the body", 11.0f, {}, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const SizeDecision d = heading_by_size(c.size, 10.0f, c.heading_sizes, c.mostly_bold);
    EXPECT_EQ(d.decided, c.decided) << c.name;
    EXPECT_EQ(d.level, c.level) << c.name;
  }
}

}  // namespace
}  // namespace pagesift::markdown
