#pragma once
// Helpers of the chart kind tests: compiling a source, well-formedness of
// the SVG, and reading the fixture files.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/compiler.h"

namespace orvane::testing {

inline std::expected<DiagramOutput, CompileError> compile(const std::string& src,
                                                          const std::string& options = "{}") {
  return compile_diagram(src, options, 0);
}

// The SVG text as a reader sees it: well-formed, and its text content.
inline bool well_formed(const std::string& svg, std::string* text = nullptr) {
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "x.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  if (text) {
    xmlChar* c = xmlNodeGetContent(xmlDocGetRootElement(doc));
    *text = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
  }
  xmlFreeDoc(doc);
  return true;
}

inline std::string chart_data_file(const std::string& kind, const std::string& name) {
  std::string dir;
  if (const char* root = std::getenv("OSTREL_SOURCE_DIR"))
    dir = std::string(root) + "/libs/compiler/tests/" + kind + "/data/";
  else
    dir = std::string(OSTREL_TEST_MODULE_DIR) + "/tests/" + kind + "/data/";
  std::ifstream in(dir + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace orvane::testing
