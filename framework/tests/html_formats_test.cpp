/*
 * Pins the exact HTML of the error page and the warnings box, then the sets of supported
 * extensions and the sentences for known kinds that are refused. Expected pages are written out as
 * literal markup, so a change of wording or escaping shows up here.
 */
#include <gtest/gtest.h>

#include "framework/ostrel_framework.h"

namespace ostrel {
namespace {

TEST(SafePreviewHTML, ErrorPageIsStaticAndEscaped) {
  const std::string page = SafePreviewHTML::errorPage(OstrelError::sandboxRead());
  const size_t head_end = page.find("</head><body>") + std::string("</head><body>").size();
  // Fixes the length of everything up to and including the body tag, so any edit to the head or
  // its style must change this number too.
  EXPECT_EQ(head_end, 478u);
  EXPECT_NE(page.find("<h1>Preview unavailable</h1><p>Ostrel could not read this document. Check its "
                      "permissions.</p></body></html>"),
            std::string::npos);
  // "</body></html>" is 14 characters long, so nothing may follow it.
  EXPECT_EQ(page.rfind("</body></html>"), page.size() - 14);
  // The apostrophe stays as it is, while the angle brackets, the ampersand and the double quotes
  // are replaced.
  const std::string hostile = SafePreviewHTML::errorPage(OstrelError::conversion("<script>&\"x\"'"));
  EXPECT_NE(hostile.find("<p>&lt;script&gt;&amp;&quot;x&quot;'</p>"), std::string::npos);
  // The core's reason follows the sentence in a paragraph of its own, escaped.
  const std::string reason =
      SafePreviewHTML::errorPage(OstrelError::malformed().withReason("Word <6> & \"95\" are not supported."));
  EXPECT_NE(
      reason.find("<p>This document is malformed or unsupported.</p><p>Word &lt;6&gt; &amp; &quot;95&quot; "
                  "are not supported.</p></body></html>"),
      std::string::npos);
}

TEST(SafePreviewHTML, WarningsBoxAfterFirstBody) {
  // The second body tag shows that only the first one gets the box.
  const std::string page = "<html><body><p>a</p><body></html>";
  // Without warnings the text comes back untouched and is not searched for a body tag.
  EXPECT_EQ(SafePreviewHTML::addingConversionWarnings({}, "no body here"), "no body here");
  EXPECT_EQ(
      SafePreviewHTML::addingConversionWarnings({{"a<b & \"c\""}, {"second"}}, page),
      "<html><body><aside role=\"note\"><small>Converted with warnings. Check the content.<br>a&lt;b &amp; "
      "&quot;c&quot;<br>second</small></aside><p>a</p><body></html>");
  // The search is case-sensitive, so a page with an upper-case tag is refused rather than returned
  // without its warnings.
  EXPECT_THROW(SafePreviewHTML::addingConversionWarnings({{"w"}}, "<BODY>x"), OstrelError);
}

TEST(SupportedFormats, Sets) {
  // The counts catch an extension added to or dropped from a set, which the few membership checks
  // below would miss.
  EXPECT_EQ(SupportedFormats::conversionExtensions().size(), 21u);
  EXPECT_EQ(SupportedFormats::quickLookExtensions().size(), 22u);
  EXPECT_TRUE(SupportedFormats::quickLookExtensions().count("md"));
  EXPECT_TRUE(SupportedFormats::quickLookExtensions().count("csv"));
  EXPECT_FALSE(SupportedFormats::quickLookExtensions().count("pdf"));
  EXPECT_TRUE(SupportedFormats::serviceExtensions().count("pdf"));
  // Only the part after the last dot counts, in lower case: archive.tar.gz gives gz, and a name
  // without a dot gives an empty string.
  EXPECT_EQ(SupportedFormats::normalizedExtension(URL::fileURL("/x/Report.DOCX")), "docx");
  EXPECT_EQ(SupportedFormats::normalizedExtension(URL::fileURL("/x/archive.tar.gz")), "gz");
  EXPECT_EQ(SupportedFormats::normalizedExtension(URL::fileURL("/x/README")), "");
}

// Known office kinds that are not converted are named; anything else, and
// every extension that converts, gets no sentence.
TEST(SupportedFormats, RefusedKindsAreNamed) {
  EXPECT_EQ(SupportedFormats::refusedFormatReason("ott"),
            "OpenDocument text templates (.ott) are not converted.");
  EXPECT_EQ(SupportedFormats::refusedFormatReason("fods"),
            "Flat OpenDocument spreadsheets (.fods) are not converted.");
  EXPECT_EQ(SupportedFormats::refusedFormatReason("xltm"), "Excel templates (.xltm) are not converted.");
  // "OTT" gets no sentence although "ott" does, so the extension must be normalized before it is
  // looked up.
  for (const char* other : {"", "txt", "OTT", "fodg"})
    EXPECT_EQ(SupportedFormats::refusedFormatReason(other), "") << other;
  for (const std::string& converted : SupportedFormats::conversionExtensions())
    EXPECT_EQ(SupportedFormats::refusedFormatReason(converted), "") << converted;
}

}  // namespace
}  // namespace ostrel
