// DrawingML parts that both Word and PowerPoint embed: charts become a title
// paragraph and a table of their cached values, diagrams a bulleted list of
// their point texts. Also the conversion-wide budget for cells that a reader
// creates without a matching element in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "importer/error.h"
#include "model/model.h"
#include "package/xml.h"

namespace folivex::formats::drawingml {

inline constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view kDiagramNs = "http://schemas.openxmlformats.org/drawingml/2006/diagram";

// Cells made from counts (empty grid positions, chart categories times
// series) are charged here, once per conversion, against max_expansion.
class ExpansionBudget {
 public:
  ImportResult<void> charge(std::uint64_t cells);
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t used_ = 0;
};

std::string chart_title_text(package::xml::XmlNode title);
// Fails only when the chart's table would exceed the expansion budget.
ImportResult<model::Blocks> convert_chart(package::xml::XmlNode root, ExpansionBudget& budget);
model::Blocks convert_diagram_text(package::xml::XmlNode root);

}  // namespace folivex::formats::drawingml
