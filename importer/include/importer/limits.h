#pragma once

#include <cstdint>

namespace folivex {

// The importer's resource bounds. They are fixed: nothing reads them from
// options. A check that fails reports `ImportError::resource_limit` with the
// field's own name as the limit text.
struct ImportLimits {
  std::uint64_t max_entry_count;           // entries of one ZIP archive
  std::uint64_t max_entry_bytes;           // decompressed bytes of one entry or stream
  std::uint64_t max_total_bytes;           // decompressed bytes of one archive
  std::uint64_t max_asset_total_bytes;     // picture bytes held by one conversion
  std::uint64_t max_records;               // binary records examined by one reading
  std::uint64_t max_record_depth;          // nested binary record containers
  std::uint64_t max_grid_slots;            // grid positions of one workbook
  std::uint64_t max_expansion;             // extra table positions created by spans
  std::uint64_t max_expansion_text_bytes;  // text duplicated by repeated cells
  std::uint64_t max_repeat_weight;         // content weight copied by table repetition, per conversion
  std::uint64_t max_xml_nodes;             // nodes of one parsed XML part
  std::uint64_t max_xml_depth;             // element nesting of one XML part
  std::uint64_t max_markdown_bytes;        // Markdown one document may produce
  std::uint64_t max_object_depth;          // embedded documents inside embedded documents
};

inline constexpr ImportLimits kImportLimits{
    .max_entry_count = 100000,
    .max_entry_bytes = 134217728,        // 128 MiB
    .max_total_bytes = 536870912,        // 512 MiB
    .max_asset_total_bytes = 134217728,  // 128 MiB
    .max_records = 16000000,
    .max_record_depth = 64,
    .max_grid_slots = 4000000,
    .max_expansion = 4000000,
    .max_expansion_text_bytes = 67108864,  // 64 MiB
    .max_repeat_weight = 4000000,
    .max_xml_nodes = 2000000,
    .max_xml_depth = 256,
    .max_markdown_bytes = 268435456,  // 256 MiB
    // Past a few levels of embedded documents only their pictures show.
    .max_object_depth = 4,
};

}  // namespace folivex
