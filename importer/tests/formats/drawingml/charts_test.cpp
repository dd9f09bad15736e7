// Chart parts as tables: number caches shown as General cells show them,
// string caches as written.
#include <gtest/gtest.h>

#include "formats/drawingml/charts.h"
#include "package/xml.h"
#include "render/markdown/markdown.h"

namespace folivex::formats::drawingml {
namespace {

std::string chart_markdown(const std::string& series) {
  auto tree = package::xml::parse_xml(
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
      "<c:barChart>" +
      series + "</c:barChart></c:plotArea></c:chart></c:chartSpace>");
  EXPECT_TRUE(tree);
  ExpansionBudget budget;
  auto blocks = convert_chart(tree->root(), budget);
  EXPECT_TRUE(blocks);
  model::Document doc;
  doc.blocks = std::move(*blocks);
  return render::markdown::render_markdown(doc).value_or("");
}

// The points inside `outer` (and `inner`, when given).
std::string points(const std::string& outer, const std::string& inner,
                   const std::vector<std::string>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i) {
    s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + values[i] + "</c:v></c:pt>";
  }
  if (!inner.empty()) s = "<c:" + inner + ">" + s + "</c:" + inner + ">";
  return "<c:" + outer + ">" + s + "</c:" + outer + ">";
}

// Category caches show their numbers as their format code says; the values
// stay General.
TEST(ChartTables, CategoryCachesFollowTheirFormatCode) {
  const std::string cat =
      "<c:cat><c:numRef><c:numCache><c:formatCode>d\\-mmm\\-yyyy</c:formatCode>"
      "<c:pt idx=\"0\"><c:v>37261</c:v></c:pt><c:pt "
      "idx=\"1\"><c:v>n/a</c:v></c:pt></c:numCache></c:numRef></c:cat>";
  const std::string val =
      "<c:val><c:numRef><c:numCache><c:formatCode>0.00%</c:formatCode><c:pt idx=\"0\"><c:v>0.5</c:v></c:pt>"
      "<c:pt idx=\"1\"><c:v>2</c:v></c:pt></c:numCache></c:numRef></c:val>";
  EXPECT_EQ(chart_markdown("<c:ser>" + cat + val + "</c:ser>"),
            "|  |  |\n| --- | --- |\n| 2002-01-05 | 0.5 |\n| n/a | 2 |\n");
}

TEST(ChartTables, NumberCachesShowAsGeneralCells) {
  struct Case {
    const char* name;
    std::string cat;
    std::string val;
    std::string rows;  // the body rows of the Markdown table
  };
  const Case cases[] = {
      {"round-trip texts of doubles", points("strRef", "strCache", {"A", "B", "C", "D"}),
       points("numRef", "numCache", {"4.4000000000000004", "0.30000000000000004", "1250", "-2.5E-3"}),
       "| A | 4.4 |\n| B | 0.3 |\n| C | 1250 |\n| D | -0.0025 |\n"},
      {"literal numbers, and text that is no number, kept", points("strLit", "", {"007", "x"}),
       points("numLit", "", {"2.0999999999999996", "n/a"}), "| 007 | 2.1 |\n| x | n/a |\n"},
      {"numeric categories too; string categories as written",
       points("numRef", "numCache", {"2023.0000000000002", "1.5E+3"}),
       points("numRef", "numCache", {"1", "2"}), "| 2023 | 1 |\n| 1500 | 2 |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string md =
        chart_markdown("<c:ser><c:cat>" + c.cat + "</c:cat><c:val>" + c.val + "</c:val></c:ser>");
    EXPECT_EQ(md, "|  |  |\n| --- | --- |\n" + c.rows);
  }
}

}  // namespace
}  // namespace folivex::formats::drawingml
