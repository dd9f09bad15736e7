// Small Word and PowerPoint packages written by the tests, and the Markdown
// the importer makes of them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../support/zip_builder.h"
#include "importer/error.h"
#include "importer/importer.h"

namespace folivex::testing {

// Assembles a small Office package in memory from XML fragments, runs it through the importer and
// hands back Markdown or an error as plain text. docx_parts wraps each fragment in its root
// element together with these namespace declarations, so a fragment may use prefixes such as w, r
// or m without declaring them. Parts keeps the named parts until zip() packs them, so a test can
// add or replace parts between docx_parts and docx_markdown.
inline constexpr const char* kWordNsDecl =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

// Each row is an id, the last segment of the relationship type and a target, so a row needs at
// least three strings. Values go in unescaped: a target holding an ampersand must already be
// written as an XML entity.
inline std::string rels_xml(const std::vector<std::vector<std::string>>& rels) {
  std::string s =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels) {
    s += "<Relationship Id=\"" + r[0] +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/" +
         r[1] + "\" Target=\"" + r[2] + "\"";
    // Only the presence of a fourth string counts; its text is not looked at.
    if (r.size() > 3) s += " TargetMode=\"External\"";
    s += "/>";
  }
  return s + "</Relationships>";
}

struct Parts {
  std::map<std::string, std::string> parts;
  Parts& add(std::string name, std::string data) {
    // Adding a name a second time replaces the earlier data, which lets a test override a part
    // docx_parts wrote.
    parts[std::move(name)] = std::move(data);
    return *this;
  }
  std::string zip(bool deflate = true) const {
    std::vector<testing::ZipEntry> entries;
    // The map yields the entries sorted by name, not in the order they were added.
    for (const auto& [n, d] : parts) entries.push_back({n, d, deflate});
    return testing::make_zip(entries);
  }
};

// A Word package whose body holds `body`; the other parts are optional.
inline Parts docx_parts(const std::string& body, const std::string& styles = "",
                        const std::string& numbering = "", const std::string& footnotes = "",
                        std::vector<std::vector<std::string>> document_rels = {}) {
  Parts p;
  p.add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "word/document.xml"}}));
  p.add("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document ") + kWordNsDecl + "><w:body>" +
                                 body + "</w:body></w:document>");
  // An empty fragment means the part is absent, not present with an empty root. A test that wants
  // the empty root adds the part itself.
  if (!styles.empty()) {
    p.add("word/styles.xml", std::string("<w:styles ") + kWordNsDecl + ">" + styles + "</w:styles>");
  }
  if (!numbering.empty()) {
    p.add("word/numbering.xml",
          std::string("<w:numbering ") + kWordNsDecl + ">" + numbering + "</w:numbering>");
  }
  if (!footnotes.empty()) {
    p.add("word/footnotes.xml",
          std::string("<w:footnotes ") + kWordNsDecl + ">" + footnotes + "</w:footnotes>");
  }
  p.add("word/_rels/document.xml.rels", rels_xml(document_rels));
  return p;
}

inline ImportResult<std::string> convert(const std::string& zip, std::uint8_t format) {
  // The importer gets a view of the string's bytes, so the string has to outlive the call.
  return to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, format);
}

inline std::string docx_markdown(const Parts& p) {
  auto r = convert(p.zip(), 1);
  // A failure becomes text too, so a comparison with the expected Markdown prints the reason.
  if (!r) return "ERROR: " + describe_error(r.error());
  return *r;
}

}  // namespace folivex::testing
