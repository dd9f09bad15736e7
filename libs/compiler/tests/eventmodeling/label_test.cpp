/*
 * Checks that an event label joins its two names with a middle dot, then adds the text of the last
 * element bearing the second name.
 */
#include <gtest/gtest.h>

#include "diagrams/eventmodeling/label.h"

namespace orvane::diagrams::eventmodeling {
namespace {

TEST(EventLabel, JoinsWithAMiddleDotAndTheLastNamedElement) {
  struct El {
    std::string name, text;
  };
  EXPECT_EQ(join_event_label("Order", "Paid", std::vector<El>{}), "Order \xC2\xB7 Paid");
  EXPECT_EQ(join_event_label("Order", "Paid", std::vector<El>{{"Paid", "first"}, {"Paid", "later"}}),
            "Order \xC2\xB7 Paid later");
}

}  // namespace
}  // namespace orvane::diagrams::eventmodeling
