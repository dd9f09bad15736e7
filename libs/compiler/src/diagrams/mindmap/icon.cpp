/*
 * Builds the icon as one string, with the frame written first and the looked-up markup placed
 * inside it.
 */
#include "diagrams/mindmap/icon.h"

#include "svg/output.h"

namespace orvane::diagrams::mindmap {

std::string write_mindmap_icon(std::string_view name, const text::IconLookup* icons, double x, double y,
                               double size) {
  std::string out = "<svg class=\"orvane-icon\" data-icon=\"";
  out += svg::write_label_text(name);
  out += "\" x=\"";
  svg::write_number(out, x);
  out += "\" y=\"";
  svg::write_number(out, y);
  out += "\" width=\"";
  svg::write_number(out, size);
  out += "\" height=\"";
  svg::write_number(out, size);
  // The markup is scaled from 24 units to the given size, so at size 12 it is drawn at half scale.
  out +=
      "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
      "stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\">";
  // A null pointer, an empty lookup or a name without markup leaves just the empty frame.
  if (icons && *icons)
    if (auto markup = (*icons)(name)) out += *markup;
  out += "</svg>";
  return out;
}

}  // namespace orvane::diagrams::mindmap
