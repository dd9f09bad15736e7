// diagram-compile: reads a diagram source on stdin and prints its SVG, or the
// compile error as JSON on stderr with exit status 1.
//   diagram-compile ['{"outputLimit": 100000}'] < diagram.txt
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "base/json.h"
#include "compiler/compiler.h"
#include "util/js_number.h"

int main(int argc, char** argv) {
  std::string source((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const std::string options = argc > 1 ? argv[1] : "";
  auto result = orvane::compile_diagram(source, options, 0);
  if (result) {
    std::fwrite(result->svg.data(), 1, result->svg.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  const orvane::CompileError& e = result.error();
  std::string j = "{\"message\":";
  ostrel::base::write_json_string(j, e.message);
  j += ",\"excerpt\":";
  ostrel::base::write_json_string(j, e.excerpt);
  j += ",\"kind\":";
  if (e.kind)
    ostrel::base::write_json_string(j, *e.kind);
  else
    j += "null";
  j += ",\"line\":";
  orvane::util::format_u64(j, e.line);
  j += ",\"column\":";
  orvane::util::format_u64(j, e.column);
  j += ",\"code\":";
  orvane::util::format_u64(j, e.code);
  j += "}\n";
  std::fwrite(j.data(), 1, j.size(), stderr);
  return 1;
}
