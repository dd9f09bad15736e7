#include <gtest/gtest.h>

#include "../support/sheet_markdown.h"

namespace folivex::testing {
namespace {

std::string convert_fixture(const std::string& name) {
  const auto bytes = read_fixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  auto r = to_markdown_bytes(bytes, kUnknownFormat);
  EXPECT_TRUE(r.has_value()) << name << ": " << (r ? "" : describe_error(r.error()));
  return r.value_or("");
}

TEST(XlsxFixtures, Dump) {
  std::cout << convert_fixture("lo-report.xlsx") << "\n----\n"
            << convert_fixture("openpyxl-report.xlsx") << "\n----\n"
            << convert_fixture("lo-report.xls");
}

}  // namespace
}  // namespace folivex::testing
