// In-memory ZIP archives for the entry tests (stored entries, libzip).
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace folivex::testing {

// Builds an archive in memory from name and data pairs, storing each entry uncompressed and
// reading the finished bytes back from the libzip source.
inline std::string build_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close releases the archive's reference to the source; this extra one keeps the source
  // alive for reading afterwards.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    // libzip reads the caller's bytes only at zip_close, so `entries` must stay unchanged until
    // then.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  }
  zip_close(za);
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(size), '\0');
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

}  // namespace folivex::testing
