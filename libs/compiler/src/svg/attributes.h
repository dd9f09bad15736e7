#pragma once
// Attribute writers shared by several renderers.
#include <string>
#include <string_view>

namespace orvane::svg {

// Appends ` name="number"`, the number written by write_number.
void write_number_attr(std::string& out, std::string_view name, double number);

// ` font-size="size"`, the size as ECMAScript prints it.
std::string font_size_attr(double size);

}  // namespace orvane::svg
