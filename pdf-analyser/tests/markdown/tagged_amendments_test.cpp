// Tagged amendment forms: each amendment's table stands under its heading,
// before the language note that follows it, with the bold italic that marks
// the change kept inside the cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

// Failures here use EXPECT, because gtest's ASSERT macros can only return from a void function. A
// result without Markdown raises nothing here and gives an empty string, in which the caller's
// first search then fails.
std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("structure/amendments/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

// Each search starts where the last match ended, so a piece listed twice needs two occurrences:
// the second "Or. en" must follow "Amendment 2", not match the first one again. Text between the
// pieces is not checked. A missing piece ends this helper only, and the test goes on to its next
// fixture.
void expect_in_order(const std::string& md, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const auto& p : pieces) {
    const std::size_t found = md.find(p, at);
    ASSERT_NE(found, std::string::npos) << p << "\n" << md;
    at = found + p.size();
  }
}

TEST(TaggedAmendments, EachTableUnderItsHeadingWithItsMarks) {
  expect_in_order(convert("amendments_word2013_p3.pdf"),
                  {"Amendment 1", "|Motion for a resolution|Amendment|", "– having regard to", "Or. en",
                   "Amendment 2", "|Motion for a resolution|Amendment|",
                   "|A. whereas sovereignty over Hong Kong ***was transferred from the United Kingdom to the "
                   "People’s Republic of China*** on 1 July 1997;|A. whereas ***the*** sovereignty ***of the "
                   "People’s Republic of China*** over Hong Kong ***was restored*** on 1 July 1997",
                   "Or. de", "Amendment 3"});
  for (const char* name : {"tagged_amendments_times.pdf", "tagged_amendments_helvetica.pdf"}) {
    expect_in_order(
        convert(name),
        {"Amendment 1",
         "|whereas the harbour was transferred in 1997;|whereas the harbour ***was "
         "restored*** in 1997;|",
         "Or. en", "Amendment 2", "|whereas the basin was dredged ***twice*** each spring;|", "Or. en"});
  }
  for (const char* name : {"amendments_serif.pdf", "amendments_sans.pdf"}) {
    // The text is kept in a variable because it is searched twice: in order by the helper, then
    // from the start for the header row, whose place is not checked.
    const std::string md = convert(name);
    expect_in_order(
        md, {"Amendment 1", "Commission ***and the Council conclusions*** of 22 June 2016,|", "Or. en",
             "Amendment 4", "office ***without delay*** to chart the quay;|", "Or. en"});
    // A header cell wholly in italic is written plain.
    EXPECT_NE(md.find("|Motion for a resolution|Amendment|"), std::string::npos) << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
