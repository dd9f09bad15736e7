/*
 * Formats numeric SVG attributes with a leading space, so the result can directly follow a tag
 * name or another attribute.
 */
#include "svg/attributes.h"

#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::svg {

void write_number_attr(std::string& out, std::string_view name, double number) {
  out.push_back(' ');
  out.append(name);
  out += "=\"";
  write_number(out, number);
  out.push_back('"');
}

std::string font_size_attr(double size) {
  std::string out = " font-size=\"";
  util::js_number_to_string(out, size);
  out.push_back('"');
  return out;
}

}  // namespace orvane::svg
