/*
 * Checks how the importer picks a reader and what it says when it cannot convert. Extensions and
 * content are first tested apart, with ZIP packages and compound files built in memory so that
 * each holds just the parts a decision rests on. The dispatch tests then pass such bytes with a
 * named or unknown format and compare whole error messages, which show the step that refused them.
 * The last tests go through file paths, using one temporary file and the fixtures in the source
 * tree, and cover documents whose only text lies outside the body.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "../support/zip_builder.h"
#include "entry/entry.h"
#include "formats/readers.h"
#include "importer/importer.h"
#include "package/relationships.h"

namespace folivex::testing {
namespace {

// Only a view is made: bytes built in the argument stay valid until the end of the calling
// expression, which is long enough for the direct calls below.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Gives a format the type that the lookups return and to_markdown_bytes takes, so that one field
// of a case can hold either a format or kUnknownFormat. Locals named f hide it in compound_file
// and in part of FilesByPath.
constexpr uint8_t f(InputFormat x) { return static_cast<uint8_t>(x); }

TEST(FormatFromExtension, Table) {
  struct Case {
    const char* ext;
    uint8_t format;
  };
  // Extensions come without their dot and match in any case. Macro and slide-show variants map to
  // the format of their family, while the template extensions potx and dotx are not accepted.
  const Case cases[] = {
      {"DOCX", f(InputFormat::Docx)},
      {"docm", f(InputFormat::Docx)},
      {"pps", f(InputFormat::Ppt)},
      {"ppsm", f(InputFormat::Pptx)},
      {"xlsb", f(InputFormat::Spreadsheet)},
      {"csv", f(InputFormat::Csv)},
      {"Odp", f(InputFormat::Odp)},
      {"potx", kUnknownFormat},
      {"dotx", kUnknownFormat},
      {"txt", kUnknownFormat},
      {"", kUnknownFormat},
      {"markdown", kUnknownFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(format_from_extension(c.ext), c.format) << c.ext;
}

const char* kRels =
    "<?xml version=\"1.0\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
// An empty root element is enough here, because its namespace alone marks the part as a Word
// document.
const char* kWordDoc =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
// Contradicts kWordDoc on purpose: the part is declared a workbook while its root is in the Word
// namespace, so the result shows which evidence was used. The part name is also in capitals and
// the relationship target is not, so the two meet only if case is ignored.
const char* kSheetTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/WORD/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";

TEST(SniffFormat, ZipPackages) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    uint8_t format;
  };
  // A mimetype entry settles the matter even when it is unknown or unreadable: the Word part
  // beside text/plain is not consulted. White space around the mimetype is ignored, and a template
  // counts as its base format. Without that entry, a declared content type wins over the root
  // namespace. The presentation case has neither, so there the entry name alone decides.
  const std::vector<Case> cases = {
      {"mimetype decides alone",
       {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"word/document.xml", kWordDoc}},
       f(InputFormat::Odt)},
      {"unknown mimetype", {{"mimetype", "text/plain"}, {"word/document.xml", kWordDoc}}, kUnknownFormat},
      {"template mimetype",
       {{"mimetype", " application/vnd.oasis.opendocument.spreadsheet-template\n"}},
       f(InputFormat::Ods)},
      {"mimetype not utf-8", {{"mimetype", "\xFF"}}, kUnknownFormat},
      {"content type before namespace",
       {{"_rels/.rels", kRels}, {"[Content_Types].xml", kSheetTypes}, {"word/document.xml", kWordDoc}},
       f(InputFormat::Spreadsheet)},
      {"root namespace", {{"_rels/.rels", kRels}, {"word/document.xml", kWordDoc}}, f(InputFormat::Docx)},
      {"well-known entry", {{"ppt/presentation.xml", "<p/>"}}, f(InputFormat::Pptx)},
      {"workbook.bin", {{"xl/workbook.bin", "\x01\x02"}}, f(InputFormat::Spreadsheet)},
      {"epub container", {{"META-INF/container.xml", "<c/>"}}, f(InputFormat::Epub)},
      {"manifest media type",
       {{"META-INF/manifest.xml",
         "<m:manifest xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><m:file-entry "
         "m:full-path=\"/\" "
         "m:media-type=\"application/vnd.oasis.opendocument.presentation\"/></m:manifest>"}},
       f(InputFormat::Odp)},
      {"nothing known", {{"a.txt", "x"}}, kUnknownFormat},
  };
  for (const Case& c : cases) {
    // The archive needs a name of its own because as_bytes only borrows it.
    const std::string zip = build_zip(c.entries);
    EXPECT_EQ(sniff_format(as_bytes(zip)), c.format) << c.name;
  }
}

TEST(SniffFormat, SignaturesAndPdfWindow) {
  // The five bytes of the PDF marker must lie wholly within the first 1024. After 1019 spaces they
  // end at byte 1024 and count; after 1020 they end at 1025 and do not.
  std::string pdf_1019(1019, ' ');
  pdf_1019 += "%PDF-1.7";
  std::string pdf_1020(1020, ' ');
  pdf_1020 += "%PDF-1.7";
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t format;
  };
  // A signature alone is not enough for the container formats: four ZIP bytes without an archive,
  // or a compound-file signature followed by junk, stay unknown. RTF and PDF are recognized by
  // their opening characters.
  const std::vector<Case> cases = {
      {"short", "abc", kUnknownFormat},
      {"bare zip signature", "PK\x03\x04", kUnknownFormat},
      {"rtf", "{\\rtf1 x}", f(InputFormat::Rtf)},
      {"pdf", "%PDF-1.4", f(InputFormat::Pdf)},
      {"pdf at 1019", pdf_1019, f(InputFormat::Pdf)},
      {"pdf at 1020", pdf_1020, kUnknownFormat},
      {"broken compound file", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 junk", 13), kUnknownFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_format(as_bytes(c.bytes)), c.format) << c.name;
}

// A minimal compound file: header, one FAT sector, one directory sector
// holding the root and the given streams, the tree a right-leaning chain.
std::string compound_file(const std::vector<std::string>& names) {
  // Sector n starts at 512 * (n + 1), after the header, which puts the FAT at 512 and the
  // directory at 1024. Fields not written below stay zero, among them the mini sector shift, and
  // the legacy readers' message about the mini sector size in ErrorsOfDispatch comes from that.
  std::string f(512 * 3, '\0');
  const unsigned char sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  // Compound files are little-endian, so both writers store the low byte first whatever the host's
  // byte order.
  auto put16 = [&f](std::size_t off, std::uint16_t v) {
    f[off] = char(v & 0xFF);
    f[off + 1] = char(v >> 8);
  };
  auto put32 = [&f](std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = char((v >> (8 * i)) & 0xFF);
  };
  // Major version 3, then the byte-order mark, then the sector size as a power of two: 1 << 9 is
  // 512, which the fixed offsets below rely on.
  put16(0x1A, 3);
  put16(0x1C, 0xFFFE);
  put16(0x1E, 9);
  put32(0x2C, 1);  // one FAT sector
  put32(0x30, 1);  // directory at sector 1
  // End of chain: the list of FAT sectors fits in the header and does not go on in a sector of its
  // own.
  put32(0x44, 0xFFFFFFFE);
  put32(0x4C, 0);  // FAT at sector 0
  // The header lists 109 FAT sectors from 0x4C, which fills it exactly: 76 + 109 * 4 = 512. Unused
  // places must be marked free, since zero would name sector 0 again.
  for (int i = 1; i < 109; ++i) put32(0x4C + 4 * i, 0xFFFFFFFF);
  const std::size_t fat = 512;
  // Each FAT entry describes the sector of its own number. Sector 0 is marked as holding the FAT
  // itself, sector 1 ends the directory's chain after one sector, and the other 126 of the 128
  // entries are free.
  put32(fat, 0xFFFFFFFD);
  put32(fat + 4, 0xFFFFFFFE);
  for (std::size_t i = 2; i < 128; ++i) put32(fat + 4 * i, 0xFFFFFFFF);
  const std::size_t dir = 1024;
  // Writes one directory entry and links it by entry number, with all ones meaning no link. The
  // left sibling is never used. Start sector and size are left at zero, so a stream entry is
  // empty.
  auto entry = [&](std::size_t idx, const std::string& name, std::uint8_t type, std::uint32_t right,
                   std::uint32_t child) {
    const std::size_t off = dir + idx * 128;
    for (std::size_t i = 0; i < name.size(); ++i) put16(off + 2 * i, static_cast<unsigned char>(name[i]));
    // The length is in bytes and includes the terminating zero unit: Workbook has 8 letters, so (8
    // + 1) * 2 = 18.
    put16(off + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    f[off + 0x42] = static_cast<char>(type);
    put32(off + 0x44, 0xFFFFFFFF);
    put32(off + 0x48, right);
    put32(off + 0x4C, child);
  };
  // Type 5 is the root storage and type 2 below a stream. The root points only at the first
  // stream; the others are reached through the right links.
  entry(0, "Root Entry", 5, 0xFFFFFFFF, names.empty() ? 0xFFFFFFFF : 1);
  // For two names, entry 1 points right to entry 2, and entry 2 ends the chain. The format orders
  // siblings by name length first, and the callers here list shorter names before longer ones, so
  // the chain is also a properly ordered tree.
  for (std::size_t i = 0; i < names.size(); ++i) {
    entry(i + 1, names[i], 2, i + 1 < names.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF,
          0xFFFFFFFF);
  }
  return f;
}

TEST(DetectOlePackage, LegacyOrEncryptedCompoundFiles) {
  using package::relationships::detect_ole_package;
  const std::string legacy_text =
      "OLE compound document where an OOXML package was expected (legacy binary format?)";
  // No result means that the bytes are no compound file; a signature cut to three bytes does not
  // count as one either.
  EXPECT_FALSE(detect_ole_package(as_bytes(std::string("PK\x03\x04 not ole"))));
  EXPECT_FALSE(detect_ole_package(as_bytes(std::string("\xD0\xCF\x11", 3))));
  const auto encrypted = detect_ole_package(as_bytes(compound_file({"EncryptionInfo", "EncryptedPackage"})));
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(encrypted->kind(), ImportErrorKind::Encrypted);
  // Anything else behind a full signature is reported as a legacy file, even junk in which no
  // directory can be read.
  for (const std::string& bytes :
       {compound_file({"WordDocument"}), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 junk", 13)}) {
    const auto legacy = detect_ole_package(as_bytes(bytes));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(describe_error(*legacy), "malformed document: " + legacy_text);
  }
}

TEST(SniffFormat, CompoundFilesByRootEntries) {
  // With both streams present the workbook wins. The next line shows that stream names match
  // without regard to case.
  EXPECT_EQ(sniff_format(as_bytes(compound_file({"Workbook", "WordDocument"}))), f(InputFormat::Spreadsheet));
  EXPECT_EQ(sniff_format(as_bytes(compound_file({"worddocument"}))), f(InputFormat::Doc));
  EXPECT_EQ(sniff_format(as_bytes(compound_file({"PowerPoint Document"}))), f(InputFormat::Ppt));
  EXPECT_EQ(sniff_format(as_bytes(compound_file({"Other"}))), kUnknownFormat);
}

TEST(ImportEntry, ErrorsOfDispatch) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t format;
    const char* message;
  };
  // The wording tells how far each input got. A message that says what the file is comes from
  // recognizing its content, while the one about the mini sector size comes from a legacy reader
  // that was given the file and tried to open it. Empty input without a format is treated like
  // unknown content and not as an empty document.
  const std::vector<Case> cases = {
      {"unknown content", "plain words", kUnknownFormat,
       "unsupported input: unrecognized file content: name the format explicitly"},
      {"empty without format", "", kUnknownFormat,
       "unsupported input: unrecognized file content: name the format explicitly"},
      {"not a workbook", "plain words", f(InputFormat::Spreadsheet),
       "unsupported input: not an Excel workbook: the file is plain text"},
      {"not a workbook container", "PK\x03\x04 cut", f(InputFormat::Spreadsheet),
       "malformed document: not a readable workbook container"},
      {"encrypted workbook", compound_file({"EncryptionInfo", "EncryptedPackage"}),
       f(InputFormat::Spreadsheet), "document is encrypted"},
      // The legacy reader takes it and finds the bare directory no whole compound file.
      {"legacy workbook", compound_file({"Workbook"}), f(InputFormat::Spreadsheet),
       "malformed document: not an OLE2 compound file: unsupported mini sector size"},
      {"encrypted document", compound_file({"EncryptionInfo", "EncryptedPackage"}), f(InputFormat::Docx),
       "document is encrypted"},
      // Compound-file names compare without case.
      {"encrypted document, names in capitals", compound_file({"ENCRYPTIONINFO", "ENCRYPTEDPACKAGE"}),
       f(InputFormat::Docx), "document is encrypted"},
      {"encrypted presentation", compound_file({"EncryptionInfo", "EncryptedPackage"}), f(InputFormat::Pptx),
       "document is encrypted"},
      // A sibling of the named format goes to its own reader, which finds the
      // bare directory no whole compound file; another kind stays refused.
      {"legacy document as docx", compound_file({"WordDocument"}), f(InputFormat::Docx),
       "malformed document: not an OLE2 compound file: unsupported mini sector size"},
      {"legacy presentation as pptx", compound_file({"PowerPoint Document"}), f(InputFormat::Pptx),
       "malformed document: not an OLE2 compound file: unsupported mini sector size"},
      {"legacy document as odt", compound_file({"WordDocument"}), f(InputFormat::Odt),
       "malformed document: not an OLE2 compound file: unsupported mini sector size"},
      {"legacy presentation as docx", compound_file({"PowerPoint Document"}), f(InputFormat::Docx),
       "unsupported input: not a Word document (DOCX): the file is a PowerPoint 97-2003 presentation"},
      {"legacy workbook as odt", compound_file({"Workbook"}), f(InputFormat::Odt),
       "unsupported input: not an OpenDocument text: the file is an Excel workbook"},
      {"odf without content", build_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}}),
       f(InputFormat::Odt), "missing required part: content.xml"},
      {"odf encrypted",
       build_zip({{"META-INF/manifest.xml",
                   "<m:manifest xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><m:file-entry>"
                   "<m:encryption-data/></m:file-entry></m:manifest>"},
                  {"content.xml", "<x/>"}}),
       f(InputFormat::Odt), "document is encrypted"},
      {"odf without body",
       build_zip({{"content.xml",
                   "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"}}),
       f(InputFormat::Ods), "malformed document (content.xml): no office:body"},
  };
  for (const Case& c : cases) {
    auto r = to_markdown_bytes(as_bytes(c.bytes), c.format);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(describe_error(r.error()), c.message) << c.name;
  }
  // RTF under the name of the binary Word format is no error: it is converted as what it is.
  auto rtf_named_doc = to_markdown_bytes(as_bytes("{\\rtf1 x}"), f(InputFormat::Doc));
  ASSERT_TRUE(rtf_named_doc.has_value());
  EXPECT_EQ(*rtf_named_doc, "x\n");
  // Refused for what was asked and not for the bytes: parse_document has to return a document, and
  // PDF input is turned into Markdown without one.
  auto pdf = entry::parse_document(as_bytes("%PDF-1.4"), InputFormat::Pdf);
  ASSERT_FALSE(pdf.has_value());
  EXPECT_EQ(describe_error(pdf.error()),
            "unsupported input: PDF converts directly to Markdown; use to_markdown or to_markdown_bytes");
}

TEST(ImportEntry, EveryFormatHasAReaderAndEveryExtensionAFormat) {
  // The loop relies on Csv being the last format and on the values running from zero without gaps.
  // A format added after Csv is tested only once this bound is moved.
  for (uint8_t v = 0; v <= f(InputFormat::Csv); ++v) {
    EXPECT_NE(formats::reader_for(static_cast<InputFormat>(v)), nullptr) << int(v);
  }
  // Pins the size of the list, so adding or dropping an extension has to be repeated here. The
  // loop below then checks that the lookup agrees with each listed pair.
  EXPECT_EQ(supported_extensions().size(), 21u);
  for (const ExtensionFormat& x : supported_extensions()) {
    EXPECT_EQ(format_from_extension(x.extension), f(x.format)) << x.extension;
  }
}

TEST(ImportEntry, FilesByPath) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The extension is in capitals so that the path entry point is also tested for ignoring case.
  const std::filesystem::path file = dir / "folivex_entry_test.CSV";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("k,v\nx,y\n", f);
    // Closing writes out the buffered text, so it has to come before to_markdown opens the file.
    std::fclose(f);
  }
  auto md = to_markdown(file);
  // Removed before the first assertion, which would leave the test on failure and the file on
  // disk.
  std::filesystem::remove(file);
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(*md, "| k | v |\n| --- | --- |\n| x | y |\n");
  auto missing = to_markdown(dir / "folivex_no_such_file.csv");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), ImportErrorKind::Io);
}

// A document whose body converts to nothing is empty; when its page headers
// and footers or its text boxes hold text, which is not converted, the
// refusal says where that text is.
TEST(ImportEntry, EmptyBodyNamesTheTextNotConverted) {
  // The fixtures are found through a macro that the build must define as the importer's source
  // folder.
  const std::filesystem::path data = std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/data/office";
  const std::string furniture =
      "document is empty: its body holds no text; the text in its page headers and footers is not converted";
  // A header that is present but blank must not be mentioned, so the last two cases get the plain
  // message. The wording also depends on where the text was found: page headers and footers in one
  // case, text boxes in the other.
  const std::pair<const char*, std::string> cases[] = {
      {"header-only.docx", furniture},
      {"header-only.odt", furniture},
      {"header-only.rtf", furniture},
      {"header-only.doc", furniture},
      {"text-box-only.xlsx",
       "document is empty: its body holds no text; the text in its text boxes is not converted"},
      {"blank-header.docx", "document is empty"},
      {"blank-header.doc", "document is empty"},
  };
  for (const auto& [name, expected] : cases) {
    auto md = to_markdown(data / name);
    ASSERT_FALSE(md.has_value()) << name;
    EXPECT_EQ(describe_error(md.error()), expected) << name;
  }
  // A header switched off shows nothing; a comment in an OpenDocument text is named.
  const std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text><text:p>"
      "<office:annotation><text:p>Ask Ann</text:p></office:annotation></text:p></office:text></office:body>"
      "</office:document-content>";
  // The header does hold text but is set not to display. The expected message names the comments
  // alone, which shows that a hidden header is passed over.
  const std::string styles =
      "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:master-styles>"
      "<style:master-page style:name=\"Standard\"><style:header style:display=\"false\"><text:p>Off</text:p>"
      "</style:header></style:master-page></office:master-styles></office:document-styles>";
  const std::string odt = build_zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                     {"content.xml", content},
                                     {"styles.xml", styles}});
  auto commented = to_markdown_bytes(std::span(reinterpret_cast<const std::uint8_t*>(odt.data()), odt.size()),
                                     static_cast<std::uint8_t>(InputFormat::Odt));
  ASSERT_FALSE(commented.has_value());
  EXPECT_EQ(describe_error(commented.error()),
            "document is empty: its body holds no text; the text in its comments is not converted");
  // RTF comments; a field's instruction, a font name or a picture is no text.
  const std::pair<std::string_view, std::string> rtf[] = {
      {"{\\rtf1\\pard\\chatn{\\*\\atnid A}{\\*\\annotation\\pard Check the sums\\par}\\par}",
       "document is empty: its body holds no text; the text in its comments is not converted"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\footer{\\field{\\*\\fldinst PAGE}}}{\\header{\\pict\\pngblip "
       "89504e47}}"
       "\\pard\\par}",
       "document is empty"},
  };
  for (const auto& [text, expected] : rtf) {
    auto md = to_markdown_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                static_cast<std::uint8_t>(InputFormat::Rtf));
    ASSERT_FALSE(md.has_value()) << text;
    EXPECT_EQ(describe_error(md.error()), expected) << text;
  }
}

}  // namespace
}  // namespace folivex::testing
