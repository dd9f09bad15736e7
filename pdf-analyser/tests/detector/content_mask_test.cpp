// Inline image data lengths, their colour spaces, and forms whose inline
// images name a colour space only the page defines.
#include "detector/content_mask.h"

#include <gtest/gtest.h>

#include <memory>

#include "detector/content_scan.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::detector {
namespace {

object::Document load(const std::vector<std::string>& bodies) {
  auto doc =
      xref_repair::load_once(std::make_shared<const std::string>(testing::build_pdf(bodies)), std::nullopt);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

TEST(InlineImageData, LengthFromTheDictionary) {
  const ColourSpaceResolver four = [](std::string_view n) -> std::optional<std::uint32_t> {
    if (n == "CS0") return 4;
    return std::nullopt;
  };
  struct Case {
    const char* dict;
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {"/W 10 /H 4 /BPC 8 /CS /RGB", 120},
      {"/Width 10 /Height 4 /ImageMask true /CS /RGB", 8},  // one bit: two bytes a row
      {"/W 10 /H 4 /BPC 8 /CS /CS0", 160},                  // from the resources
      {"/W 10 /H 4 /BPC 8 /CS /CS9", std::nullopt},
      {"/W 3 /H 2 /BPC 4 /CS /G", 4},  // rows end on a byte
      {"/W 2 /H 2 /BPC 8 /CS [/I /RGB 1 <000000FFFFFF>]", 4},
      {"/F /AHx /W 10 /H 4 /BPC 8 /CS /G", std::nullopt},  // compressed
      {"/F [/AHx] /W 10 /H 4 /BPC 8 /CS /G", std::nullopt},
      {"/F [] /W 10 /H 4 /BPC 8 /CS /G", 40},  // an empty filter list is none
      {"/L 20 /F /DCT /W 10 /H 4", 20},        // a stated length wins
      {"/W 10 /H 4 /BPC 8", std::nullopt},     // no colour space
      {"/W 1.5 /H 4 /BPC 8 /CS /G", std::nullopt},
      {"/DP << /W 3 >> /W 2 /H 1 /BPC 8 /CS /G", 2},  // keys inside a nested dictionary do not count
      {"/W 4294967296 /H 4294967296 /BPC 16 /CS /CMYK", UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_image_data_length(c.dict, four), c.length) << c.dict;
}

TEST(InlineImageData, EndOfTheData) {
  // Five data bytes that hold " EI ", then the real EI.
  const std::string known = "BI /W 5 /H 1 /BPC 8 /CS /G ID a EI  EI Q";
  const std::size_t id = known.find("ID");
  const std::string_view dict = std::string_view(known).substr(3, id - 3);
  EXPECT_EQ(inline_image_end(known, id, dict, {}), known.size() - 2);
  // Without a length the first EI between white space and a delimiter ends it.
  EXPECT_EQ(inline_image_end(known, id, "/F /AHx", {}), known.find(" EI ") + 3);
  EXPECT_EQ(find_inline_image_end("xxEIy EI", 0), 8U);  // EIy is data
  EXPECT_EQ(find_inline_image_end("xxEI/ ab", 0), 4U);  // remembered: nothing better follows
  EXPECT_EQ(find_inline_image_end("EI", 1), std::nullopt);
  // Unknown length and no EI: a window of 4096 bytes is given up.
  const std::string lost = "ID " + std::string(10000, 'x');
  EXPECT_EQ(inline_image_end(lost, 0, "/F /Fl", {}), 3U + 4096U);
  EXPECT_EQ(inline_image_end("ID ab", 0, "/L 900", {}), 5U);  // a length past the end stops there
}

TEST(InlineImageData, ColourSpaceComponents) {
  const auto doc =
      load({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
            "<< /CS1 [/ICCBased 4 0 R] /CS2 [/ICCBased 5 0 R] /CS3 [/DeviceN [/a /b] /DeviceCMYK 6 0 R] "
            "/CS4 [/CalRGB << /WhitePoint [1 1 1] >>] /CS5 /Pattern /CS6 [/Separation /x /DeviceRGB 6 0 R] "
            "/CS7 7 0 R /CS8 [/DeviceN /a] >>",
            testing::stream_body("/N 2", "x"), testing::stream_body("/N 3", "x"), "<< /FunctionType 2 >>",
            "[/Indexed /DeviceRGB 1 <000000FFFFFF>]"});
  const object::Object spaces = doc.object({3, 0});
  const auto components = [&](const char* name) -> std::optional<std::uint32_t> {
    const auto v = spaces.get(std::string("/") + name);
    if (v.is_null()) return std::nullopt;
    return colour_space_components(v);
  };
  EXPECT_EQ(components("CS1"), std::nullopt);  // ICC profiles of two components are not accepted
  EXPECT_EQ(components("CS2"), 3U);
  EXPECT_EQ(components("CS3"), 2U);
  EXPECT_EQ(components("CS4"), 3U);
  EXPECT_EQ(components("CS5"), std::nullopt);
  EXPECT_EQ(components("CS6"), 1U);
  EXPECT_EQ(components("CS7"), 1U);
  EXPECT_EQ(components("CS8"), std::nullopt);
  EXPECT_EQ(colour_space_name_components("DeviceCMYK"), 4U);
  EXPECT_EQ(colour_space_name_components("Lab"), 3U);
  EXPECT_EQ(colour_space_name_components("Pattern"), std::nullopt);
}

// A form (object 5) with an inline image whose data hides content after a
// false EI; it names /CS0, which only `page_spaces` may define.
ContentScan scan_form_drawn_twice(const std::string& page_spaces, const std::string& form_spaces = "") {
  const std::string data = "a EI 3 Tr BT /F1 9 Tf (hidden) Tj ET ";
  const std::string form_content =
      "BI /W " + std::to_string(data.size()) + " /H 1 /BPC 8 /CS /CS0 ID " + data + "EI";
  const auto doc =
      load({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Fm 5 "
            "0 R >> /Font << /F1 6 0 R >> " +
                page_spaces + " >> /Contents 4 0 R >>",
            testing::stream_body("", "/Fm Do /Fm Do"),
            testing::stream_body(
                "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + form_spaces + " >>",
                form_content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  ShownBytes shown;
  FontNames names;
  return scan_page_content(doc, doc.page(1), shown, names);
}

TEST(InlineImageData, FormsFallBackToThePageColourSpaces) {
  // The page's /CS0 gives the data its length: nothing inside it is read.
  const auto page_defined = scan_form_drawn_twice("/ColorSpace << /CS0 /DeviceGray >>");
  EXPECT_EQ(page_defined.forms_entered, 2U);
  EXPECT_EQ(page_defined.executed_text_ops, 0U);
  // The form's own definition answers first, even when it gives no count.
  EXPECT_EQ(
      scan_form_drawn_twice("/ColorSpace << /CS0 /DeviceGray >>", "/ColorSpace << /CS0 [/ICCBased 7 0 R] >>")
          .executed_text_ops,
      2U);
  EXPECT_EQ(scan_form_drawn_twice("", "/ColorSpace << /CS0 /DeviceGray >>").executed_text_ops, 0U);
  // Undefined: the length is unknown and the false EI ends the data, at every draw.
  const auto undefined = scan_form_drawn_twice("");
  EXPECT_EQ(undefined.executed_text_ops, 2U);
  EXPECT_EQ(undefined.hidden_text_ops, 2U);
}

// Contents short enough to live inside their frame survive the frame stack
// growing under them (a fault the address sanitizer shows).
TEST(InlineImageData, ShortFormContentsSurviveNesting) {
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
  const auto doc = load(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /A 5 0 R /B 6 0 R "
       "/C 7 0 R /D 8 0 R >> /Font << /F1 9 0 R >> >> /Contents 4 0 R >>",
       testing::stream_body("", "/A Do"), testing::stream_body(form, "/B Do /D Do"),
       testing::stream_body(form, "/C Do"), testing::stream_body(form, "3 Tr"),
       testing::stream_body(form, "BT /F1 9 Tf 3 Tr (x) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  ShownBytes shown;
  FontNames names;
  const ContentScan s = scan_page_content(doc, doc.page(1), shown, names);
  EXPECT_EQ(s.forms_entered, 4U);
  EXPECT_EQ(s.hidden_text_ops, 1U);
}

}  // namespace
}  // namespace pagesift::detector
