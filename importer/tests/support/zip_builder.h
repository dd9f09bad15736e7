#pragma once
// Builds ZIP archives in memory (libzip) for the importer's tests and
// benchmarks.

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folivex::testing {

struct ZipEntry {
  std::string name;
  std::string_view data;  // must outlive make_zip
  bool deflate = true;
  // Level 1 keeps building the large test entries fast; 0 is libzip's default.
  std::uint32_t level = 1;
};

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error("zip_open_from_source");
  for (const auto& e : entries) {
    zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             e.deflate ? e.level : 0);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(size), '\0');
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&error);
  return out;
}

// An archive of stored entries (their bytes stand in the archive as they are).
inline std::string build_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> stored;
  stored.reserve(entries.size());
  for (const auto& [name, data] : entries) stored.push_back({name, data, false});
  return make_zip(stored);
}

// The entries of an archive, in order, with their uncompressed bytes.
inline std::vector<std::pair<std::string, std::string>> read_zip(const std::string& zip) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!za) throw std::runtime_error("zip_open_from_source");
  std::vector<std::pair<std::string, std::string>> entries;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) throw std::runtime_error("zip_stat");
    std::string data(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f || zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size))
      throw std::runtime_error("zip_fread");
    zip_fclose(f);
    entries.emplace_back(st.name, std::move(data));
  }
  zip_discard(za);
  zip_error_fini(&error);
  return entries;
}

// The archive again with one entry removed (`data` absent) or replaced.
inline std::string zip_with(const std::string& zip, const std::string& name,
                            const std::optional<std::string>& data) {
  const auto entries = read_zip(zip);
  std::vector<ZipEntry> kept;
  for (const auto& [n, d] : entries) {
    if (n != name) {
      kept.push_back({n, d});
    } else if (data) {
      kept.push_back({n, *data});
    }
  }
  return make_zip(kept);
}

// Overwrites the uncompressed size that the central directory declares for
// the entry at position `index`.
inline void patch_declared_size(std::string& zip, std::size_t index, std::uint32_t size) {
  std::size_t pos = 0;
  for (std::size_t seen = 0;; ++seen) {
    pos = zip.find(std::string("PK\x01\x02", 4), pos);
    if (pos == std::string::npos) throw std::runtime_error("central entry not found");
    if (seen == index) break;
    pos += 4;
  }
  std::memcpy(zip.data() + pos + 24, &size, 4);  // little-endian host
}

}  // namespace folivex::testing
