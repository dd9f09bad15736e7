// MathML to TeX.
#pragma once

#include <string>

#include "package/xml.h"
#include "tex/tex.h"

namespace folivex::tex {

// Appends the TeX of the element itself.
void mathml_to_tex(package::xml::XmlNode element, TexWriter& w);
// The element children of `nodes` converted into one text, tidied.
std::string mathml_children_to_tex(package::xml::ChildRange nodes);

}  // namespace folivex::tex
