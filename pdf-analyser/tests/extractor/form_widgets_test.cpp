// Filled forms of real producers (see tests/data/forms/make_fixtures.sh):
// the values, drawn by the widgets' appearances, stand beside their labels.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "extractor/widgets.h"
#include "pagesift/analyser.h"
#include "support/form_pages.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

std::string line_with(const std::string& md, const std::string& text) {
  const auto at = md.find(text);
  if (at == std::string::npos) return {};
  const auto start = md.rfind('\n', at);
  const auto end = md.find('\n', at);
  return md.substr(start == std::string::npos ? 0 : start + 1,
                   end == std::string::npos ? end : end - start - 1);
}

std::size_t count(const std::string& md, const std::string& text) {
  std::size_t n = 0;
  for (auto at = md.find(text); at != std::string::npos; at = md.find(text, at + 1)) ++n;
  return n;
}

// Acrobat paints a multi-line field's lines bottom up and a rich-text
// field's runs last first: they read as on the page, top down and left to
// right, each once.
TEST(FormWidgets, MultiLineAndRichTextFieldsReadAsOnThePage) {
  // A page of fields alone holds too little text to pass for a text PDF:
  // the page is read on its own.
  const auto r = process_pdf_pages(
      testing::as_bytes(testing::fixture("samples/acroform_multiline_acrobat11.pdf")), std::nullopt);
  ASSERT_TRUE(r && r->pages.size() == 1);
  const std::string& md = r->pages[0].markdown;
  const std::vector<std::string> in_order = {"Heinz Mustermann",          "This is a line",
                                             "**Formatted** *Richttext*", "This is a second line",
                                             "In a multi-Line field",     "And a third line"};
  std::size_t last = 0;
  for (const auto& text : in_order) {
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
    const std::size_t at = md.find(text);
    EXPECT_TRUE(at != std::string::npos && at >= last) << text << "\n" << md;
    if (at != std::string::npos) last = at;
  }
  // Its list boxes read by their chosen options (the value, several of one
  // that allows more), not by every option they list.
  for (const char* chosen : {"XYZ", "Earth, Sun, Venus"})
    EXPECT_EQ(count(md, chosen), 1u) << chosen << "\n" << md;
  for (const char* other : {"ABC", "123", "Mars"})
    EXPECT_EQ(md.find(other), std::string::npos) << other << "\n" << md;
}

// TCPDF's form: the radio marks and the checked box show their states after
// their labels, each value follows its label, and the options its combo
// and list boxes draw below their boxes (clipped away by a viewer) are gone.
TEST(FormWidgets, TcpdfFormReadsAsShown) {
  const auto r =
      process_pdf_pages(testing::as_bytes(testing::fixture("samples/form_marks_tcpdf014.pdf")), std::nullopt);
  ASSERT_TRUE(r && r->pages.size() == 1);
  const std::string& md = r->pages[0].markdown;
  for (const char* shown : {"Gender: - Drink: \u25CB Water \u25C9 Beer \u25CB Wine \u25CB Milk",
                            "Newsletter: \u2612", "List: item1 item2", "E-mail: Date: 2027-01-02"})
    EXPECT_EQ(count(md, shown), 1u) << shown << "\n" << md;
  for (const char* gone : {"Male", "Female", "item3", "item4", "item5", "item6", "item7", "\u2022", "\n- "})
    EXPECT_EQ(md.find(gone), std::string::npos) << gone << "\n" << md;
}

TEST(FormWidgets, ValuesStandBesideTheirLabels) {
  // Each value reads after its label and before the next one, on the
  // label's line, once, and never as a heading; a tick drawn as a path
  // stands as its value "Yes" beside its label.
  const std::vector<std::pair<std::string, std::string>> service = {
      {"Customer name", "Port Authority of Leith"},
      {"Site address", "Albert Dock Road, Edinburgh"},
      {"Serial number", "SN-4471-0932"},
      {"Fault code", "E217 overheating"},
      {"Visit date", "14 March 2026"},
      {"Warranty repair", "Yes"}};
  const std::vector<std::pair<std::string, std::string>> order = {{"Ordered by", "Harbour Pilots Guild"},
                                                                  {"Item", "Tide gauge model 7"},
                                                                  {"Quantity", "5 units"},
                                                                  {"Delivery", "Pier 4, North Quay"},
                                                                  {"Express delivery", "Yes"}};
  auto order_3 = order;
  order_3[2].second = "3 units";
  const struct {
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> rows;  // label, value
  } cases[] = {
      {"service_pdflib.pdf", service},
      // Values at pdf-lib's automatic size, larger than their labels.
      {"service_pdflib_auto.pdf", service},
      {"order_reportlab.pdf", order_3},
      {"order_pdftk.pdf", order},
      {"order_pdftk_need.pdf", order},
      // Empty appearances: the values come from the fields alone.
      {"visit_libreoffice.pdf",
       {{"Inspector", "Morag Lindsay"}, {"Vessel", "MV Skerry Light"}, {"Berth ", "Berth 12 West"}}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("forms/") + c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const auto& [label, value] = c.rows[i];
      const std::string line = line_with(md, label);
      EXPECT_NE(line.find(value), std::string::npos) << c.fixture << ": " << label << "\n" << md;
      EXPECT_NE(line.rfind('#', 0), 0u) << c.fixture << ": " << label << "\n" << md;
      if (i + 1 < c.rows.size()) {
        EXPECT_LT(md.find(value, md.find(label)), md.find(c.rows[i + 1].first)) << c.fixture << ": " << value;
      }
      if (value != "Yes") {
        EXPECT_EQ(count(md, value), 1u) << c.fixture << ": " << value << "\n" << md;
      }
    }
  }
}

// A check box or radio leads a label when it stands just left of it on
// its line, about a capital's size; one after a word is that word's value.
TEST(FormWidgets, ButtonsBeforeTheirLabelsBecomeMarks) {
  using extractor::ButtonWidget;
  const ButtonWidget box{{60, 700, 70, 710}, false, false, 0, 0};
  const struct {
    const char* what;
    std::vector<TextItem> items;
    ButtonWidget button;
    std::vector<std::string> want;
  } cases[] = {
      {"an empty box before its label", {testing::item("Offers", 74, 702)}, box, {"\u2610", "Offers"}},
      {"a selected radio",
       {testing::item("Email", 74, 702)},
       {box.rect, true, true, 0, 0},
       {"\u25C9", "Email"}},
      {"a box after a word of its line",
       {testing::item("Express", 20, 702, 1, 10, 36), testing::item("yes", 74, 702)},
       box,
       {"Express", "yes"}},
      // A row of choices: a word well before the radio is the last
      // choice's label, not what the radio answers.
      {"a radio nearer its own label than the word before",
       {testing::item("han-", 20, 702, 1, 10, 22), testing::item("binær", 72, 702)},
       {box.rect, true, true, 0, 0},
       {"han-", "\u25C9", "binær"}},
      {"a box twice the label's size", {testing::item("Offers", 74, 702, 1, 5)}, box, {"Offers"}},
      {"a box far from the label", {testing::item("Offers", 120, 702)}, box, {"Offers"}},
      {"a label on another line", {testing::item("Offers", 74, 680)}, box, {"Offers"}},
  };
  for (const auto& c : cases) {
    auto items = c.items;
    const auto led = extractor::lead_button_marks(items, {c.button});
    std::vector<std::string> got;
    for (const auto& it : items) got.push_back(it.text);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(led.size(), c.want.size() > c.items.size() ? 1u : 0u) << c.what;
  }
}

// A text field whose appearance lacks glyphs for some letters of its value
// reads the value's line; a formatted or masked appearance, or one with a
// line the value does not hold, stays as drawn.
TEST(FormWidgets, AFieldValueReplacesAnAppearanceThatLacksItsLetters) {
  const extractor::TextWidget field{{100, 600, 300, 640},
                                    "Dette er en eksempeltekst.\nDette er næste linje."};
  const struct {
    const char* what;
    std::vector<std::string> drawn;  // top line first
    std::vector<std::string> want;
  } cases[] = {
      {"a letter left out",
       {"Dette er en eksempeltekst.", "Dette er nste linje."},
       {"Dette er en eksempeltekst.", "Dette er næste linje."}},
      {"drawn whole",
       {"Dette er en eksempeltekst.", "Dette er næste linje."},
       {"Dette er en eksempeltekst.", "Dette er næste linje."}},
      {"other text", {"Dette er en eksempeltekst.", "*******"}, {"Dette er en eksempeltekst.", "*******"}},
      {"one line of two", {"Dette er nste linje."}, {"Dette er nste linje."}},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> drawn;
    for (std::size_t k = 0; k < c.drawn.size(); ++k)
      drawn.push_back(testing::item(c.drawn[k], 102, 625 - 14 * static_cast<float>(k)));
    drawn.push_back(testing::item("Outside", 102, 500));
    extractor::restore_field_values(drawn, {field});
    std::vector<std::string> got;
    for (const auto& it : drawn) got.push_back(it.text);
    auto want = c.want;
    want.push_back("Outside");
    EXPECT_EQ(got, want) << c.what;
  }
}

// pdfcpu's filled Danish form: the chosen radio's export name is written
// with #xx escapes, and the multi-line field's font has no "æ".
TEST(FormWidgets, EscapedExportNamesAndValuesMissingFromTheAppearance) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("samples/form_danish_pdfcpu.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  EXPECT_EQ(count(md, "Køn: \u25CB kvinde \u25CB han- \u25C9 ikke-binær"), 1u) << md;
  EXPECT_EQ(count(md, "Dette er næste linje."), 2u) << md;
  for (const char* gone : {"#c3", "nste linje"})
    EXPECT_EQ(md.find(gone), std::string::npos) << gone << "\n" << md;
}

TEST(FormWidgets, TypedTextIsReadWhereItStandsUnlessHidden) {
  // Free-text annotations: the sender and the address typed after "TO:"
  // read as the page's text; a hidden one and one not for viewing do not.
  const auto r = process_pdf(testing::as_bytes(testing::fixture("forms/typed_invoice.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  for (const char* text : {"Skerry Marine Surveys Ltd", "14 Shore Street, Leith", "Port Authority of Leith",
                           "Albert Dock Road", "Edinburgh EH6 7DN"}) {
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
  }
  EXPECT_LT(md.find("TO:"), md.find("Port Authority of Leith")) << md;
  EXPECT_LT(md.find("Port Authority of Leith"), md.find("Albert Dock Road")) << md;
  EXPECT_EQ(md.find("Draft, not sent"), std::string::npos) << md;
  EXPECT_EQ(md.find("Reviewer note"), std::string::npos) << md;
}

TEST(FormWidgets, EveryValueOfAManyFieldFormReadsOnce) {
  const struct {
    const char* name;
    std::string pdf;
    int values;
  } cases[] = {
      {"a page of 10,000 widgets whose names are taken", testing::widget_page(10'000, true), 10'000},
      {"100,000 fields with values alone", testing::field_pages(100, 1'000), 100'000},
  };
  const std::regex value("v1[0-9]{5}");
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_TRUE(r && r->markdown) << c.name << (r ? "" : ": " + r.error().message);
    std::map<std::string, int> seen;
    const std::string& md = *r->markdown;
    for (auto it = std::sregex_iterator(md.begin(), md.end(), value); it != std::sregex_iterator(); ++it)
      ++seen[it->str()];
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.values)) << c.name;
    int repeated = 0;
    for (const auto& [v, n] : seen) repeated += n != 1;
    EXPECT_EQ(repeated, 0) << c.name;
    EXPECT_TRUE(r->pages_over_limit.empty()) << c.name;
  }
}

// One page with a label and a text widget whose appearance is `appearance`
// (object 6); `extra` objects follow from 7 on.
std::string widget_form(const std::string& appearance, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
      "R >> >> /Annots [<< /Subtype /Widget /FT /Tx /T (name) /Rect [200 690 400 710] /AP << /N 6 0 R >> >>] "
      ">>",
      testing::stream_body("", "BT /F1 12 Tf 72 700 Td (Name of the vessel) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      testing::stream_body(
          "/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 5 0 R "
          ">> /XObject << /Fm 7 0 R >> >>",
          appearance)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return testing::build_pdf(objects);
}

// What a list box has chosen: its value as one string (the commonest list
// box), shown by its option's text when the value is an export value; its
// values as an array; or else the options its indices pick.
TEST(FormWidgets, ListBoxChoicesReadFromTheirValue) {
  const struct {
    const char* fields;
    const char* value;
  } cases[] = {
      {"/V (Harbour master)", "Harbour master"},
      {"/V (fr) /Opt [[(de) (Germany)] [(fr) (France)] [(nl) (Netherlands)]]", "France"},
      {"/V [(de) (nl)] /Opt [[(de) (Germany)] [(fr) (France)] [(nl) (Netherlands)]]", "Germany, Netherlands"},
      {"/I [2] /Opt [(Pilot) (Mate) (Bosun)]", "Bosun"},
      {"/V (nl) /I [0] /Opt [[(de) (Germany)] [(fr) (France)] [(nl) (Netherlands)]]", "Netherlands"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        std::string("<< /Type /Annot /Subtype /Widget /FT /Ch /Rect [100 600 300 660] ") + c.fields +
            " /AP << /N 5 0 R >> >>",
        testing::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 60]", "")};
    const auto doc =
        xref_repair::load_once(std::make_shared<const std::string>(testing::build_pdf(bodies)), std::nullopt);
    ASSERT_TRUE(doc);
    const auto widgets = extractor::widget_appearances(doc->page(1), {});
    ASSERT_EQ(widgets.lists.size(), 1u);
    EXPECT_EQ(widgets.lists[0].value, c.value);
  }
}

TEST(FormWidgets, AnAppearanceOverALimitIsLeftOutAndSaysSo) {
  const struct {
    const char* name;
    std::string appearance;
    std::string_view limit;
  } cases[] = {
      {"operands nested too deep",
       "BT /F1 10 Tf 2 5 Td (MV Skerry) Tj ET " + std::string(100'000, '[') + " n", "max_operand_nesting"},
      {"too many operations",
       "BT /F1 10 Tf 2 5 Td (MV Skerry) Tj ET " +
           [] {
             std::string ops;
             for (int i = 0; i < 1'000'001; ++i) ops += "n\n";
             return ops;
           }(),
       "max_operations"},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(widget_form(c.appearance)));
    ASSERT_TRUE(r && r->markdown) << c.name;
    EXPECT_NE(r->markdown->find("Name of the vessel"), std::string::npos) << c.name;
    // The page itself was read: only the appearance is named as left out.
    EXPECT_TRUE(r->pages_over_limit.empty()) << c.name;
    ASSERT_EQ(r->parts_over_limit.size(), 1u) << c.name;
    EXPECT_EQ(r->parts_over_limit[0].page, 1u) << c.name;
    EXPECT_EQ(r->parts_over_limit[0].limit, c.limit) << c.name;
  }
}

TEST(FormWidgets, AnAppearanceWhoseFormsDrawEachOtherReadsOnce) {
  // The appearance draws form 7, which draws the appearance again.
  const std::string pdf =
      widget_form("BT /F1 10 Tf 2 5 Td (MV Skerry Light) Tj ET /Fm Do",
                  {testing::stream_body(
                      "/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 5 0 R "
                      ">> /XObject << /Fm 6 0 R >> >>",
                      "BT /F1 10 Tf 120 5 Td (of Leith) Tj ET /Fm Do")});
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_EQ(count(*r->markdown, "MV Skerry Light"), 1u) << *r->markdown;
  EXPECT_EQ(count(*r->markdown, "of Leith"), 1u) << *r->markdown;
}

}  // namespace
}  // namespace pagesift
