// Opens arbitrary bytes as a package and parses every XML-looking entry,
// following relationships of the package root.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "package/archive.h"
#include "package/relationships.h"
#include "package/xml.h"

using namespace folivex::package;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto package = archive::open_package(bytes);
  if (!package) {
    // Not an archive: the bytes still make a fine XML part to parse.
    (void)xml::parse_xml(bytes);
    return 0;
  }

  auto rels = relationships::read_relationships(*package, "_rels/.rels");
  if (rels) {
    for (const auto& [id, rel] : *rels) {
      auto part = relationships::read_related_part(*package, *rels, "", id);
      if (part && *part) (void)xml::parse_xml(*(*part)->bytes);
    }
  }

  // Walk the directory by index through a second reader so every entry name
  // the archive holds is tried, including odd ones.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
  if (!za) {
    if (src) zip_source_free(src);
    zip_error_fini(&error);
    return 0;
  }
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count && i < 64; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (!name) continue;
    auto tree = archive::read_optional_xml_part(*package, name);
    if (tree && *tree) {
      (void)xml::find_descendant((*tree)->root(),
                                 "http://schemas.openxmlformats.org/wordprocessingml/2006/main", "t");
      (void)xml::descendant_text((*tree)->root());
    }
  }
  zip_discard(za);
  zip_error_fini(&error);
  return 0;
}
