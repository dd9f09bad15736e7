#pragma once
// Helpers for the tests that compile the committed diagrams under a kind's
// data/ folder and check the SVG they give.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

// The .txt diagrams of tests/<kind>/data, found from any working directory.
inline std::vector<std::filesystem::path> fixture_files(std::string_view kind) {
  const std::string dir = OSTREL_TEST_MODULE_DIR "/tests/" + std::string(kind) + "/data";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  return files;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void expect_well_formed_svg(const std::string& svg) {
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "x.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << "not well-formed";
  if (doc) xmlFreeDoc(doc);
}

struct Box {
  double l, t, r, b;
};

// No two boxes overlap by more than half a pixel; `what` names them in the
// failure.
inline void expect_no_overlap(const std::vector<Box>& boxes, std::string_view what) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      const bool overlap = a.l < b.r - 0.5 && b.l < a.r - 0.5 && a.t < b.b - 0.5 && b.t < a.b - 0.5;
      EXPECT_FALSE(overlap) << what << " " << i << " and " << j;
    }
}

}  // namespace orvane::testing
