// Documents saved under the extension of a sibling format of their kind are
// read by the reader their bytes call for: copies of the fixtures under each
// sibling's name convert as the originals do.
#include <gtest/gtest.h>

#include <fstream>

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
            "ERROR: unsupported input: not a Word document (DOCX): the file is a PowerPoint 97-2003 "
            "presentation");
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
       "ERROR: unsupported input: not a PowerPoint presentation (PPTX): the file is a Word document (DOCX)"},
      {"data/sheets/lo-report.xlsx", "pptx",
       "ERROR: unsupported input: not a PowerPoint presentation (PPTX): the file is an Excel workbook"},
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

// One file of each family under each other family's extension: the refusal
// names what the file is, whatever the named reader missed in it.
TEST(SiblingExtensions, RefusalsNameWhatTheFileIs) {
  const struct {
    const char* fixture;
    const char* kind;
  } files[] = {
      {"data/office/parens.docx", "a Word document (DOCX)"},
      {"data/office/parens.doc", "a Word 97-2003 document"},
      {"data/office/parens.rtf", "an RTF document"},
      {"data/office/parens.odt", "an OpenDocument text"},
      {"data/office/parens.fodt", "a flat OpenDocument text"},
      {"data/office/parens-word2003.xml", "a Word 2003 XML document"},
      {"data/sheets/lo-report.xlsx", "an Excel workbook"},
      {"data/sheets/lo-report.xls", "an Excel workbook"},
      {"data/sheets/sheetjs-fruit.xlsb", "an Excel workbook"},
      {"formats/odf/data/sheets.ods", "an OpenDocument spreadsheet"},
      {"formats/ppt/data/tables.pptx", "a PowerPoint presentation (PPTX)"},
      {"formats/ppt/data/tables.ppt", "a PowerPoint 97-2003 presentation"},
      {"formats/odf/data/slides.odp", "an OpenDocument presentation"},
      {"formats/epub/data/book.epub", "an EPUB book"},
      {"formats/pdf/data/letter.pdf", "a PDF document"},
  };
  // Word processing, presentations and workbooks each read their siblings
  // (text formats without a reader of their own have none); an OpenDocument
  // package says what it is in its mimetype, whatever its name.
  const auto odf = [](std::string_view ext) { return ext == "odt" || ext == "ods" || ext == "odp"; };
  const auto family = [](std::string_view ext) -> int {
    if (ext == "doc" || ext == "docx" || ext == "odt" || ext == "rtf" || ext == "fodt" || ext == "xml")
      return 1;
    if (ext == "ppt" || ext == "pptx" || ext == "odp") return 2;
    if (ext == "xls" || ext == "xlsx" || ext == "xlsb" || ext == "ods") return 3;
    return 0;
  };
  const char* extensions[] = {"doc", "docx", "odt",  "rtf", "ppt",  "pptx", "odp",
                              "xls", "xlsx", "xlsb", "ods", "epub", "pdf",  "csv"};
  const fs::path tests = fs::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests";
  ScratchFolder scratch;
  int refused = 0;
  for (const auto& f : files) {
    const fs::path original = tests / f.fixture;
    const std::string own = original.extension().string().substr(1);
    for (const char* ext : extensions) {
      if (own == ext || (family(own) != 0 && family(own) == family(ext)) || (odf(own) && odf(ext))) continue;
      const fs::path copy = scratch.path() / (std::string("in.") + ext);
      fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
      const std::string got = convert(copy);
      EXPECT_TRUE(got.starts_with("ERROR: ")) << f.fixture << " as ." << ext << ": " << got.substr(0, 200);
      EXPECT_NE(got.find(std::string("the file is ") + f.kind), std::string::npos)
          << f.fixture << " as ." << ext << ": " << got.substr(0, 200);
      ++refused;
    }
  }
  EXPECT_GT(refused, 130);
}

// Text files under an office name (web exports saved as .xls, a CSV named
// .xlsx, Markdown named .docx) are named as what they are.
TEST(SiblingExtensions, TextFilesUnderOfficeNamesAreNamed) {
  const struct {
    const char* text;
    const char* extension;
    const char* kind;
  } cases[] = {
      {"name,price\nApple,1.20\nPear,0.95\n", "xlsx", "not an Excel workbook: the file is CSV text"},
      {"\xEF\xBB\xBF"
       "a;b;c\r\n1;2;3\r\n",
       "xls", "not an Excel workbook: the file is CSV text"},
      {"a\tb\n1\t2\n3\t4\n", "xls", "not an Excel workbook: the file is tab-separated text"},
      {"<table><tr><td>a</td><td>b</td></tr></table>", "xls",
       "not an Excel workbook: the file is an HTML page"},
      {"<!DOCTYPE html>\n<html><body><p>x</p></body></html>", "docx",
       "not a Word document (DOCX): the file is an HTML page"},
      {"# Notes\n\nSome *text*, more text.\n", "docx",
       "not a Word document (DOCX): the file is Markdown text"},
      {"Dear Ann,\nthe boat is ready.\n", "doc", "not a Word 97-2003 document: the file is plain text"},
      {"# Deck\n\n- point\n", "pptx", "not a PowerPoint presentation (PPTX): the file is Markdown text"},
  };
  ScratchFolder scratch;
  for (const auto& c : cases) {
    const fs::path file = scratch.path() / (std::string("in.") + c.extension);
    std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(convert(file), std::string("ERROR: unsupported input: ") + c.kind) << c.text;
  }
  // UTF-16 text with its byte-order mark (Excel's "Unicode Text" export) is
  // named as its UTF-8 form is.
  const auto utf16 = [](std::string_view ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char ch : ascii) out += little ? std::string{ch, '\0'} : std::string{'\0', ch};
    return out;
  };
  const struct {
    std::string text;
    const char* extension;
    const char* kind;
  } wide[] = {
      {utf16("Name\tAge\r\nAnn\t30\r\nBob\t41\r\n", true), "xls",
       "not an Excel workbook: the file is tab-separated text"},
      {utf16("Name,Age\r\nAnn,30\r\nBob,41\r\n", true), "xlsx",
       "not an Excel workbook: the file is CSV text"},
      {utf16("Name,Age\nAnn,30\nBob,41\n", false), "xlsx", "not an Excel workbook: the file is CSV text"},
      {utf16("Dear Ann,\nthe boat is ready.\n", true), "docx",
       "not a Word document (DOCX): the file is plain text"},
  };
  for (const auto& c : wide) {
    const fs::path file = scratch.path() / (std::string("in.") + c.extension);
    std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(convert(file), std::string("ERROR: unsupported input: ") + c.kind) << c.kind;
  }
  // Bytes that are no text keep the reader's own refusal, a byte-order mark
  // before them too.
  for (const std::string_view bytes : {std::string_view("\x01\x02\x00\x9f binary", 12),
                                       std::string_view("\xFF\xFE\x01\x00\x02\x00\x9f\x00", 8)}) {
    const fs::path binary = scratch.path() / "in.xlsx";
    std::ofstream(binary, std::ios::binary) << bytes;
    EXPECT_EQ(convert(binary).find("the file is"), std::string::npos) << convert(binary);
  }
}

// Office documents written as text are no CSV either; a CSV whose first
// element merely looks like markup converts.
TEST(SiblingExtensions, OfficeTextNamedCsvIsRefused) {
  const auto as_csv = [](std::string_view text) {
    auto r = to_markdown_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               static_cast<std::uint8_t>(InputFormat::Csv));
    return r ? *r : "ERROR: " + describe_error(r.error());
  };
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"{\\rtf1\\ansi Hello, world}", "ERROR: unsupported input: not CSV text: the file is an RTF document"},
      {"\xEF\xBB\xBF \r\n{\\rtf1 a,b}",
       "ERROR: unsupported input: not CSV text: the file is an RTF document"},
      {"<?xml version=\"1.0\"?>\n<?mso-application progid=\"Word.Document\"?>\n<!-- saved -->"
       "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"><w:body/>"
       "</w:wordDocument>",
       "ERROR: unsupported input: not CSV text: the file is a Word 2003 XML document"},
      {"<Workbook xmlns='urn:schemas-microsoft-com:office:spreadsheet'><Worksheet/></Workbook>",
       "ERROR: unsupported input: not CSV text: the file is an Excel 2003 XML workbook"},
      {"<office:document office:mimetype=\"application/vnd.oasis.opendocument.presentation\" "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>",
       "ERROR: unsupported input: not CSV text: the file is a flat OpenDocument presentation"},
  };
  for (const auto& c : cases) EXPECT_EQ(as_csv(c.text), c.expected) << c.text;
  // Markup that is no office document stays a table.
  for (std::string_view text :
       {"<b>name</b>,age\n<i>Ann</i>,3\n", "<w:wordDocument xmlns:w=\"urn:other\">,x\n", "rtf,{\\rtf1}\n",
        "<?xml version=\"1.0\"?>,a\n"}) {
    const std::string got = as_csv(text);
    EXPECT_TRUE(got.starts_with("| ")) << text << ": " << got;
  }
}

}  // namespace
}  // namespace folivex::testing
