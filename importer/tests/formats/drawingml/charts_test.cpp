// Chart parts as tables: number caches shown as General cells show them,
// string caches as written.
#include <gtest/gtest.h>

#include "formats/drawingml/charts.h"
#include "package/xml.h"
#include "render/markdown/markdown.h"

namespace folivex::formats::drawingml {
namespace {

std::string plot_area_markdown(const std::string& plot_area) {
  auto tree = package::xml::parse_xml(
      "<c:chartSpace "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>" +
      plot_area + "</c:plotArea></c:chart></c:chartSpace>");
  EXPECT_TRUE(tree);
  ExpansionBudget budget;
  auto blocks = convert_chart(tree->root(), budget);
  EXPECT_TRUE(blocks);
  model::Document doc;
  doc.blocks = std::move(*blocks);
  return render::markdown::render_markdown(doc).value_or("");
}

std::string chart_markdown(const std::string& series) {
  return plot_area_markdown("<c:barChart>" + series + "</c:barChart>");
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

// Scatter and bubble series give their points as x, y (and size) columns; an
// x list that every series shares is shown once.
TEST(ChartTables, ScatterAndBubbleSeriesGiveTheirPoints) {
  auto ser = [](const std::string& name, const std::string& body) {
    return "<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>" + name +
           "</c:v></c:pt></c:strCache></c:strRef></c:tx>" + body + "</c:ser>";
  };
  const std::string x = points("xVal", "", {"5", "12"});
  struct Case {
    const char* name;
    std::string plot_area;
    std::string markdown;
  };
  const Case cases[] = {
      {"series sharing their x values",
       "<c:scatterChart>" + ser("A", x + points("yVal", "", {"3", "4"})) +
           ser("B", x + points("yVal", "", {"8", "9"})) + "</c:scatterChart>",
       "| x | A | B |\n| --- | --- | --- |\n| 5 | 3 | 8 |\n| 12 | 4 | 9 |\n"},
      {"series with x values of their own, one longer",
       "<c:scatterChart>" + ser("A", x + points("yVal", "", {"3", "4"})) +
           ser("B", points("xVal", "", {"1", "2", "7"}) + points("yVal", "", {"8", "9", "10"})) +
           "</c:scatterChart>",
       "| x | A | x | B |\n| --- | --- | --- | --- |\n| 5 | 3 | 1 | 8 |\n| 12 | 4 | 2 | 9 |\n|  |  | 7 | 10 "
       "|\n"},
      {"a bubble series, unnamed",
       "<c:bubbleChart><c:ser>" + x + points("yVal", "", {"3", "4"}) +
           points("bubbleSize", "", {"1.5", "2"}) + "</c:ser></c:bubbleChart>",
       "| x | y | size |\n| --- | --- | --- |\n| 5 | 3 | 1.5 |\n| 12 | 4 | 2 |\n"},
      {"y values alone", "<c:scatterChart>" + ser("A", points("yVal", "", {"3", "4"})) + "</c:scatterChart>",
       "| A |\n| --- |\n| 3 |\n| 4 |\n"},
      {"a combo chart: the scatter series beside the categories",
       "<c:barChart>" + ser("Bars", points("cat", "", {"Q1", "Q2"}) + points("val", "", {"10", "20"})) +
           "</c:barChart><c:scatterChart>" + ser("Dots", x + points("yVal", "", {"3", "4"})) +
           "</c:scatterChart>",
       "|  | Bars | x | Dots |\n| --- | --- | --- | --- |\n| Q1 | 10 | 5 | 3 |\n| Q2 | 20 | 12 | 4 |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plot_area_markdown(c.plot_area), c.markdown);
  }
}

}  // namespace
}  // namespace folivex::formats::drawingml
