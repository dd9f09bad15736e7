#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../support/cfb_writer.h"
#include "formats/ppt/ppt_reader.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

std::string convert(const std::string& file) {
  auto doc = formats::ppt::read_ppt({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  if (!doc) return "ERROR: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  if (!md) return "ERROR: " + describe_error(md.error());
  return *md;
}

TEST(PptReader, ReadsALibreOfficePresentationInSlideOrder) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/ppt/data/libreoffice.ppt",
                   std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  const std::string md = convert(file);
  SCOPED_TRACE(md);
  const std::size_t kickoff = md.find("## Project Kickoff");
  const std::size_t budget = md.find("## Budget");
  const std::size_t questions = md.find("## Questions");
  ASSERT_NE(kickoff, std::string::npos);
  ASSERT_NE(budget, std::string::npos);
  ASSERT_NE(questions, std::string::npos);
  EXPECT_LT(kickoff, budget);
  EXPECT_LT(budget, questions);
  EXPECT_LT(md.find("Ship in May"), budget);
  EXPECT_EQ(md.find("Project Kickoff"), md.rfind("Project Kickoff"));
}

TEST(PptReader, FailuresHaveTheirTexts) {
  std::string user(20, '\0');
  cfb_detail::put32(user, 12, 0xF3D1C4DF);
  EXPECT_EQ(convert(build_cfb({{"PowerPoint Document", std::string(16, '\0')}, {"Current User", user}})),
            "ERROR: document is encrypted");
  EXPECT_EQ(convert("not a compound file").substr(0, 47), "ERROR: malformed document: not an OLE2 compound");
  EXPECT_EQ(convert(build_cfb({{"Other", "x"}})), "ERROR: missing required part: PowerPoint Document");
  EXPECT_EQ(convert(build_cfb(
                {{"PowerPoint Document", std::string(64, '\0')}, {"Current User", std::string(20, '\0')}})),
            "ERROR: malformed document (PowerPoint Document): no document persist object");
}

}  // namespace
}  // namespace folivex::testing
