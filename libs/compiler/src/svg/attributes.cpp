#include "svg/attributes.h"

#include "svg/output.h"

namespace orvane::svg {

void write_number_attr(std::string& out, std::string_view name, double number) {
  out.push_back(' ');
  out.append(name);
  out += "=\"";
  write_number(out, number);
  out.push_back('"');
}

}  // namespace orvane::svg
