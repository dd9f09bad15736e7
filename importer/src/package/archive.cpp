/*
 * Opens a ZIP archive over a memory buffer and inflates its entries on request, holding what the
 * inflater really yields to a per-entry and a whole-archive limit. `open_package` comes first;
 * `read_entry` does the inflating, and the part readers after it add only a policy for absent or
 * broken entries and, for most, XML parsing. Reads consult and fill the package's cache, while
 * `release_entry` empties it and remembers the name so that a second read costs no budget.
 * Failures come back as values, not exceptions. `inflate_bytes` stands apart: it drives zlib
 * directly and touches no package.
 */
#include "package/archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>

#include "base/log.h"
#include "importer/limits.h"

namespace folivex::package::archive {

namespace {

constexpr std::string_view kLogTarget = "folivex::package::archive";
constexpr std::uint64_t kMaxEntryCount = kImportLimits.max_entry_count;
constexpr std::uint64_t kMaxEntryBytes = kImportLimits.max_entry_bytes;
constexpr std::uint64_t kMaxTotalBytes = kImportLimits.max_total_bytes;
constexpr std::size_t kChunk = 64 * 1024;

// Lets a `unique_ptr` own the open entry, so that each early return in `read_entry` closes it.
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The text belongs to the error object, so it is copied into a string before the caller runs
// `zip_error_fini`.
std::string zip_error_text(zip_error_t* error) { return zip_error_strerror(error); }

// A name as libzip's case-blind lookup compares it: ASCII letters folded, up
// to its first NUL.
std::string ascii_folded(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

struct Package::Zip {
  zip_t* archive = nullptr;
  ~Zip() {
    // Read-only: discard never writes, and frees the borrowed-buffer source.
    if (archive) zip_discard(archive);
  }
};

Package::Package(std::unique_ptr<Zip> zip, std::uint64_t entry_count)
    : zip_(std::move(zip)), entry_count_(entry_count) {}
// Defaulted here rather than in the header because destroying the `unique_ptr` needs `Zip` to be a
// complete type.
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

ImportResult<Package> open_package(std::string_view bytes) {
  zip_error_t error;
  // libzip takes empty input for a new, empty archive; no archive is shorter
  // than its end-of-directory record.
  constexpr std::size_t kEndRecordBytes = 22;
  if (bytes.size() < kEndRecordBytes) {
    // The error object is still uninitialised on this path; giving it a code is enough to get
    // libzip's own wording.
    zip_error_init_with_code(&error, ZIP_ER_NOZIP);
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(ImportError::malformed("not a readable zip archive: " + text));
  }
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads it in place and never frees it.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(ImportError::malformed("not a readable zip archive: " + text));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    // A failed open leaves the source with us. After a successful one the archive owns it, and
    // freeing it here would free it twice.
    zip_source_free(source);
    return std::unexpected(ImportError::malformed("not a readable zip archive: " + text));
  }
  zip_error_fini(&error);
  // From here the handle has an owner, so the refusal for too many entries also discards the
  // archive.
  auto zip = std::make_unique<Package::Zip>();
  zip->archive = archive;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // A count of -1 would turn into a huge number in the unsigned cast and trip the limit, so
  // negative counts become 0 first.
  const std::uint64_t entries = count < 0 ? 0 : static_cast<std::uint64_t>(count);
  if (entries > kMaxEntryCount) {
    return std::unexpected(ImportError::resource_limit(
        "max_entry_count", "archive contains " + std::to_string(entries) + " entries"));
  }
  return Package(std::move(zip), entries);
}

// Tries the cache, then the exact name, then the name without regard to case, and inflates only
// when all that finds no cached buffer. A failed read is neither cached nor charged, so asking
// again repeats the work.
ImportResult<std::optional<SharedBytes>> read_entry(Package& package, std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  if (auto it = package.cache_.find(name); it != package.cache_.end()) return it->second;

  const std::string key(name);
  // libzip takes a C string and would see only what precedes the NUL, so "a\0b" could otherwise
  // find an entry named "a".
  if (key.find('\0') != std::string::npos) return std::nullopt;  // no entry name holds NUL
  zip_t* archive = package.zip_->archive;
  // The exact spelling goes first, so that entries differing only in case stay apart when asked
  // for by their own names.
  zip_int64_t index = zip_name_locate(archive, key.c_str(), 0);
  // Part names compare without regard to ASCII case; producers do not
  // always write them as the relationships name them.
  // The stored spelling, when it differs: the entry is charged once however it is asked for.
  std::string stored_name;
  if (index < 0) {
    index = zip_name_locate(archive, key.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    if (const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0)) {
      stored_name = stored;
      // The entry may already be cached under its stored spelling. The asked spelling then becomes
      // a second key to the same buffer, with no inflating and no charge.
      if (auto it = package.cache_.find(stored_name); it != package.cache_.end()) {
        package.cache_.insert_or_assign(key, it->second);
        return it->second;
      }
    }
  }

  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    zip_error_t* error = zip_get_error(archive);
    // An entry libzip reports as nonexistent counts as absent, like a failed lookup; other
    // failures to open it are errors.
    if (zip_error_code_zip(error) == ZIP_ER_NOENT) return std::nullopt;
    return std::unexpected(ImportError::malformed(key, "unreadable archive entry: " + zip_error_text(error)));
  }

  zip_stat_t st;
  zip_stat_init(&st);
  // Stays 0 when the archive states no size; the entry is still read, with the loop below as the
  // limit check.
  std::uint64_t declared = 0;
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    declared = st.size;
  }
  if (declared > kMaxEntryBytes) {
    return std::unexpected(ImportError::resource_limit(
        "max_entry_bytes", key + " declares " + std::to_string(declared) + " decompressed bytes"));
  }

  // Either spelling may be the one recorded at release. An entry already paid for gets the full
  // entry limit instead of what is left of the total.
  const bool charged =
      package.released_.contains(key) || (!stored_name.empty() && package.released_.contains(stored_name));
  // Comparing before subtracting keeps the unsigned difference from wrapping. If the limits were
  // 100 per entry and 250 in total, with 200 spent, 50 would remain and the cap would be 50.
  const std::uint64_t remaining = charged ? kMaxEntryBytes
                                          : (package.decompressed_total_ >= kMaxTotalBytes
                                                 ? 0
                                                 : kMaxTotalBytes - package.decompressed_total_);
  const std::uint64_t cap = std::min(remaining, kMaxEntryBytes);

  // The declared size only sizes the first allocation; the count that
  // matters is what actually comes out of the inflater.
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, cap) + 1));
  // The loop may take one byte more than the cap, which tells a full entry from an oversized one.
  // With a cap of 100, an entry of 100 bytes ends on a read of 0, while a larger one brings `out`
  // to 101 and fails the check after the loop.
  while (out.size() <= cap) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, cap + 1 - out.size()));
    const std::size_t old = out.size();
    out.resize(old + want);
    const zip_int64_t got = zip_fread(file.get(), out.data() + old, want);
    if (got < 0) {
      std::string text = zip_error_text(zip_file_get_error(file.get()));
      return std::unexpected(ImportError::malformed(key, "corrupt archive entry: " + text));
    }
    // A read may return less than asked; trimming to what arrived lets the next round append
    // without a gap.
    out.resize(old + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  if (out.size() > cap) {
    // Names the limit that set the cap: the entry limit if a full entry allowance remained,
    // otherwise the archive total.
    if (remaining >= kMaxEntryBytes) {
      return std::unexpected(
          ImportError::resource_limit("max_entry_bytes", key + " exceeds the decompression cap"));
    }
    return std::unexpected(ImportError::resource_limit(
        "max_total_bytes", key + " exceeds the archive's remaining decompression budget"));
  }
  if (!charged) package.decompressed_total_ += out.size();
  // Cached entries live for the whole conversion; a small part must not keep
  // the 64 KiB read chunk as capacity.
  out.shrink_to_fit();
  auto bytes = std::make_shared<const std::string>(std::move(out));
  package.cache_.insert_or_assign(key, bytes);
  // Without this second key, a later read by the stored name would inflate and charge the same
  // entry again.
  if (!stored_name.empty()) package.cache_.insert_or_assign(stored_name, bytes);
  return bytes;
}

// Forgets both the asked and the stored spelling and marks both as charged. A name that is not
// cached is left unmarked, since nothing shows it was paid for. Anyone still holding the buffer
// keeps it alive through their own pointer.
void release_entry(Package& package, std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  auto it = package.cache_.find(name);
  if (it == package.cache_.end()) return;
  const SharedBytes bytes = it->second;
  package.released_.insert(std::string(name));
  package.cache_.erase(it);
  // The stored spelling of a name asked for in another case holds the same bytes.
  if (!package.folded_names_built_) {
    package.folded_names_built_ = true;
    zip_t* archive = package.zip_->archive;
    // Index order with `try_emplace` lets the first name win: for entries "A.xml" and then
    // "a.xml", the key "a.xml" maps to "A.xml".
    for (std::uint64_t i = 0; i < package.entry_count_; ++i) {
      if (const char* stored = zip_get_name(archive, i, 0)) {
        package.folded_names_.try_emplace(ascii_folded(stored), stored);
      }
    }
  }
  const auto found = package.folded_names_.find(ascii_folded(name));
  if (found == package.folded_names_.end()) return;
  // Compares buffers, not just names: two entries that differ only in case fold alike, and
  // releasing one must leave the other cached. If the asked name was the stored one, it is already
  // gone and the lookup fails.
  if (auto s = package.cache_.find(found->second); s != package.cache_.end() && s->second == bytes) {
    package.released_.insert(found->second);
    package.cache_.erase(s);
  }
}

// After a skipped error the caller gets the same empty value as for an absent entry;
// `diagnose_unusable_part` can tell them apart.
ImportResult<std::optional<SharedBytes>> read_optional_part(Package& package, std::string_view name) {
  auto result = read_entry(package, name);
  if (result || result.error().kind() == ImportErrorKind::ResourceLimit) return result;
  ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget,
                    "skipping unreadable part " + std::string(name) + ": " + describe_error(result.error()));
  return std::optional<SharedBytes>();
}

ImportResult<std::optional<xml::XmlTree>> read_optional_xml_part(Package& package, std::string_view name) {
  auto bytes = read_optional_part(package, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::optional<xml::XmlTree>();
  // The three dereferences go through the result, the optional and the shared pointer.
  auto tree = xml::parse_xml(***bytes);
  if (tree) return std::optional<xml::XmlTree>(std::move(*tree));
  if (tree.error().kind() == ImportErrorKind::ResourceLimit) return std::unexpected(std::move(tree.error()));
  ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget,
                    "skipping corrupt part " + std::string(name) + ": " + describe_error(tree.error()));
  return std::optional<xml::XmlTree>();
}

// Repeats the read and the parse to see which step fails first, so it is meant for after a
// failure; the read is free if the bytes are still cached.
PartProblem diagnose_unusable_part(Package& package, std::string_view name) {
  auto bytes = read_entry(package, name);
  if (!bytes) return {PartFault::Unreadable, describe_error(bytes.error())};
  if (!*bytes) return {PartFault::Missing, {}};
  auto tree = xml::parse_xml(***bytes);
  if (!tree) return {PartFault::NotXml, describe_error(tree.error())};
  return {PartFault::Unreadable, {}};
}

ImportResult<xml::XmlTree> read_xml_part(Package& package, std::string_view name) {
  auto bytes = read_entry(package, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::unexpected(ImportError::missing_part(std::string(name)));
  return xml::parse_xml(***bytes);
}

ImportResult<xml::XmlTree> read_xml_part_cutting_deep(Package& package, std::string_view name) {
  auto bytes = read_entry(package, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::unexpected(ImportError::missing_part(std::string(name)));
  return xml::parse_xml_cutting_deep(***bytes);
}

std::optional<std::string> inflate_bytes(std::string_view compressed, std::size_t limit) {
  z_stream zs{};
  // Negative window bits select raw deflate, with no zlib or gzip header and no checksum.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out;
  std::size_t in_pos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && in_pos < compressed.size()) {
      // `avail_in` is a `uInt`, which can be narrower than `size_t`, so long input is fed in
      // pieces of at most 1 GiB.
      const std::size_t take = std::min<std::size_t>(compressed.size() - in_pos, 1u << 30);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + in_pos));
      zs.avail_in = static_cast<uInt>(take);
      in_pos += take;
    }
    // One byte of head room past the limit tells "too large" from "exactly".
    const std::size_t left = limit - out.size();
    // With a limit of 10 and 10 bytes out, `left` is 0 and `room` is 1; a byte landing there makes
    // 11 and ends the loop. That exit also keeps `limit - out.size()` from wrapping.
    const std::size_t room = left >= kChunk ? kChunk : left + 1;
    const std::size_t old = out.size();
    out.resize(old + room);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + old);
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(old + room - zs.avail_out);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    if (out.size() > limit) break;
    // Input used up with output room to spare means the stream is cut short. If the output was
    // full, zlib may still hold pending bytes, so another round is due.
    if (rc == Z_OK && zs.avail_in == 0 && in_pos >= compressed.size() && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  // Only a stream that reached its end marker counts; input after that marker is ignored.
  if (rc != Z_STREAM_END || out.size() > limit) return std::nullopt;
  return out;
}

}  // namespace folivex::package::archive
