// Real charts under data/: each compiles to well-formed SVG that holds the
// name of every task.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/compiler.h"

namespace {

std::string data_dir() { return OSTREL_TEST_MODULE_DIR "/tests/gantt/data"; }

std::string trim(std::string s) {
  // A string of blanks only must return here, since substr would throw on a start of npos.
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

TEST(GanttFixtures, CompileToWellFormedSvgWithEveryTaskName) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string src = s.str();
    auto r = orvane::compile_diagram(src, R"({"now": 1704931200000})", 0);
    ASSERT_TRUE(r.has_value()) << entry.path() << ": " << r.error().message;
    xmlDocPtr doc =
        xmlReadMemory(r->svg.data(), static_cast<int>(r->svg.size()), "x.svg", nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << entry.path();
    // libxml2 accepts a null document here, so a failed parse is reported and the name checks
    // still run.
    xmlFreeDoc(doc);
    std::istringstream lines(src);
    std::string line;
    bool front = false;
    while (std::getline(lines, line)) {
      line = trim(line);
      if (line == "---") front = !front;
      // The closing `---` turns `front` off but holds no colon, so it is skipped as well.
      if (front || line.starts_with("click") || line.find(':') == std::string::npos) continue;
      const std::string name = trim(line.substr(0, line.find(':')));
      // The angle brackets demand a whole text node: a line `Design :a1, 3d` needs `>Design<`, and
      // a name split over two nodes fails.
      EXPECT_NE(r->svg.find(">" + name + "<"), std::string::npos) << entry.path() << ": " << name;
    }
    ++count;
  }
  // An empty directory would otherwise pass with nothing compiled.
  EXPECT_GE(count, 4u);
}

}  // namespace
