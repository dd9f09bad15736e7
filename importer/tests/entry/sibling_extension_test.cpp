// Documents saved under the extension of a sibling format of their kind are
// read by the reader their bytes call for: copies of the fixtures under each
// sibling's name convert as the originals do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "importer/importer.h"

namespace folivex::testing {
namespace {

namespace fs = std::filesystem;

std::string convert(const fs::path& path) {
  auto r = to_markdown(path);
  return r ? *r : "ERROR: " + describe_error(r.error());
}

class ScratchFolder {
 public:
  ScratchFolder() : path_(fs::temp_directory_path() / ("folivex-siblings-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SiblingExtensions, ConvertAsUnderTheirOwnName) {
  struct Case {
    const char* fixture;    // under tests/
    const char* extension;  // the sibling's, without its dot
  };
  const Case cases[] = {
      {"data/office/parens.docx", "doc"},      {"data/office/parens.doc", "docx"},
      {"data/office/parens.doc", "docm"},      {"data/office/parens.rtf", "docx"},
      {"data/office/parens.odt", "doc"},       {"formats/ppt/data/tables.pptx", "ppt"},
      {"formats/ppt/data/tables.ppt", "pptx"}, {"formats/odf/data/slides.odp", "ppt"},
      {"data/sheets/lo-report.xls", "ods"},    {"formats/odf/data/sheets.ods", "xlsx"},
  };
  const fs::path tests = fs::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests";
  ScratchFolder scratch;
  for (const Case& c : cases) {
    const fs::path original = tests / c.fixture;
    const std::string expected = convert(original);
    ASSERT_FALSE(expected.starts_with("ERROR")) << c.fixture << ": " << expected;
    const fs::path copy = scratch.path() / (original.stem().string() + "." + c.extension);
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    EXPECT_EQ(convert(copy), expected) << c.fixture << " as ." << c.extension;
  }
}

// Bytes of another kind than the name says stay refused by the named reader.
TEST(SiblingExtensions, AnotherKindIsNotASibling) {
  const fs::path original = fs::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/ppt/data/tables.ppt";
  ScratchFolder scratch;
  const fs::path copy = scratch.path() / "tables.docx";
  fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
  EXPECT_EQ(convert(copy),
            "ERROR: malformed document: OLE compound document where an OOXML package was expected (legacy "
            "binary format?)");
}

// A Word document or a workbook named .pptx is refused as what it is, as
// every other mix-up of families is, rather than read as an empty deck.
TEST(SiblingExtensions, DocumentOrWorkbookNamedPptxIsRefused) {
  const struct {
    const char* fixture;
    const char* extension;
    const char* error;
  } cases[] = {
      {"data/ooxml/report.docx", "pptx",
       "ERROR: malformed document (word/document.xml): main part is not a presentation: the file is a Word "
       "document (DOCX)"},
      {"data/sheets/lo-report.xlsx", "pptx",
       "ERROR: malformed document (xl/workbook.xml): main part is not a presentation: the file is an Excel "
       "workbook"},
      {"data/ooxml/report.docx", "csv",
       "ERROR: unsupported input: not CSV text: the file is a Word document (DOCX)"},
      {"data/sheets/lo-report.xls", "csv",
       "ERROR: unsupported input: not CSV text: the file is an Excel workbook"},
      {"formats/ppt/data/tables.ppt", "csv",
       "ERROR: unsupported input: not CSV text: the file is a PowerPoint 97-2003 presentation"},
      {"data/office/parens.odt", "csv",
       "ERROR: unsupported input: not CSV text: the file is an OpenDocument text"},
  };
  const fs::path tests = fs::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests";
  ScratchFolder scratch;
  for (const auto& c : cases) {
    const fs::path original = tests / c.fixture;
    const fs::path copy = scratch.path() / (original.stem().string() + "." + c.extension);
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    EXPECT_EQ(convert(copy), c.error) << c.fixture << " as ." << c.extension;
  }
}

}  // namespace
}  // namespace folivex::testing
