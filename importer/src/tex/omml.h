// Office Math markup to TeX.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/xml.h"
#include "tex/tex.h"

namespace folivex::tex {

enum class OmmlMode : std::uint8_t { Normal = 0, FunctionName = 1, EquationRow = 2 };

// One TeX text per m:oMath child (or for the element itself when it has none).
std::vector<std::string> convert_omml(package::xml::XmlNode element);
// Appends the TeX of the element's children.
void omml_to_tex(package::xml::XmlNode element, TexWriter& w, OmmlMode mode);
TexFragment omml_child_to_tex(package::xml::XmlNode element, std::string_view local_name, OmmlMode mode);
// container/property of the element's children, e.g. dPr/begChr.
std::optional<std::string> omml_property(package::xml::XmlNode element, std::string_view container,
                                         std::string_view property);
void nary_to_tex(package::xml::XmlNode nary, TexWriter& w);

}  // namespace folivex::tex
