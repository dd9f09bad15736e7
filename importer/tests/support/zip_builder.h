#pragma once
// Builds ZIP archives in memory (libzip) for the importer's tests and
// benchmarks.

#include <zip.h>
#include <zlib.h>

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

// A deflated entry written without holding its text: `pad_bytes` copies of
// `pad` between `prefix` and `suffix`. Each piece ends with a full flush, so
// the one compressed megabyte of padding can be repeated as it is.
struct RawZipEntry {
  std::string name;
  std::string compressed;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

inline RawZipEntry padded_entry(std::string name, const std::string& prefix, char pad,
                                std::uint64_t pad_bytes, const std::string& suffix) {
  z_stream zs{};
  if (deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  auto piece = [&](const std::string& in, int flush) {
    std::string out(deflateBound(&zs, in.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, flush);
    if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(out.size() - zs.avail_out);
    return out;
  };
  RawZipEntry e{std::move(name), {}, 0, 0};
  const std::string chunk(std::size_t{1} << 20, pad);
  const std::uint32_t chunk_crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
  auto add_crc = [&](const std::string& text) {
    const uLong c = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    e.crc = static_cast<std::uint32_t>(crc32_combine(e.crc, c, static_cast<z_off_t>(text.size())));
    e.size += text.size();
  };
  e.compressed = piece(prefix, Z_FULL_FLUSH);
  add_crc(prefix);
  const std::string block = piece(chunk, Z_FULL_FLUSH);
  for (std::uint64_t left = pad_bytes; left > 0;) {
    if (left >= chunk.size()) {
      e.compressed += block;
      e.crc = static_cast<std::uint32_t>(crc32_combine(e.crc, chunk_crc, static_cast<z_off_t>(chunk.size())));
      e.size += chunk.size();
      left -= chunk.size();
    } else {
      const std::string rest(static_cast<std::size_t>(left), pad);
      e.compressed += piece(rest, Z_FULL_FLUSH);
      add_crc(rest);
      left = 0;
    }
  }
  e.compressed += piece(suffix, Z_FINISH);
  add_crc(suffix);
  deflateEnd(&zs);
  return e;
}

// A ZIP archive of deflated entries, written field by field.
inline std::string make_raw_zip(const std::vector<RawZipEntry>& entries) {
  std::string out, central;
  auto put = [](std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const RawZipEntry& e : entries) {
    const std::uint64_t offset = out.size();
    for (std::string* s : {&out, &central}) {
      const bool c = s == &central;
      put(*s, c ? 0x02014b50 : 0x04034b50, 4);
      if (c) put(*s, 20, 2);
      put(*s, 20, 2);  // version needed
      put(*s, 0, 2);   // flags
      put(*s, 8, 2);   // deflate
      put(*s, 0, 4);   // time and date
      put(*s, e.crc, 4);
      put(*s, e.compressed.size(), 4);
      put(*s, e.size, 4);
      put(*s, e.name.size(), 2);
      put(*s, 0, 2);  // extra field
      if (c) {
        put(*s, 0, 2);  // comment
        put(*s, 0, 2);  // disk
        put(*s, 0, 2);  // internal attributes
        put(*s, 0, 4);  // external attributes
        put(*s, offset, 4);
      }
      *s += e.name;
    }
    out += e.compressed;
  }
  const std::uint64_t cd_offset = out.size();
  out += central;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, central.size(), 4);
  put(out, cd_offset, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace folivex::testing
