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

// The remaining child nodes of an element, walked by `omml_children_to_tex`.
struct OmmlChildCursor {
  package::xml::ChildRange::iterator next;
  package::xml::ChildRange::iterator end;
  explicit OmmlChildCursor(package::xml::ChildRange children) : next(children.begin()), end(children.end()) {}
};
// Advances to the next element with that namespace and local name and gives
// its content as one equation row; none when no such element remains.
std::optional<TexFragment> omml_children_to_tex(OmmlChildCursor& cursor, std::string_view namespace_uri,
                                                std::string_view local_name);

}  // namespace folivex::tex
