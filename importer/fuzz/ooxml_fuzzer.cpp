// Converts arbitrary bytes as a Word document or a presentation and renders
// what comes back. The first byte picks the reader and whether the rest is
// a whole package or the main XML part, which the fuzzer then wraps in a
// minimal package (so mutations reach the readers instead of the ZIP layer).
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/docx/docx.h"
#include "formats/pptx/pptx.h"
#include "render/markdown/markdown.h"

namespace {

std::string zip_of(const std::vector<std::pair<std::string, std::string_view>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    const zip_int64_t i =
        zip_file_add(za, name.c_str(), zip_source_buffer(za, data.data(), data.size(), 0), 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  zip_close(za);
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  std::string out(static_cast<std::size_t>(zip_source_tell(src)), '\0');
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&error);
  return out;
}

constexpr std::string_view kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
    "Target=\"slides/slide1.xml\"/></Relationships>";
constexpr std::string_view kPresentation =
    "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>"
    "<p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool pptx = data[0] & 1;
  const bool wrap = data[0] & 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string package;
  if (wrap) {
    // The part may name styles and numbering too: "\x1e" splits it into the
    // document, styles, numbering (Word) or slide, layout (PowerPoint).
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() < 3) {
      const std::size_t cut = rest.find('\x1e', start);
      pieces.push_back(
          rest.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
      if (cut == std::string_view::npos) break;
      start = cut + 1;
    }
    pieces.resize(3);
    if (pptx) {
      package = zip_of({{"ppt/presentation.xml", kPresentation},
                        {"ppt/_rels/presentation.xml.rels", kRels},
                        {"ppt/slides/slide1.xml", pieces[0]},
                        {"ppt/notesSlides/notesSlide1.xml", pieces[1]},
                        {"ppt/slideMasters/slideMaster1.xml", pieces[2]}});
    } else {
      package = zip_of({{"word/document.xml", pieces[0]},
                        {"word/styles.xml", pieces[1]},
                        {"word/numbering.xml", pieces[2]}});
    }
  } else {
    package.assign(rest);
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()),
                                            package.size());
  auto doc = pptx ? folivex::formats::pptx::read_pptx(bytes) : folivex::formats::docx::read_docx(bytes);
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
