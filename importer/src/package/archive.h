#pragma once
// The ZIP package of one conversion: entries are inflated on demand under the
// importer's decompression budget and cached as shared immutable buffers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "importer/error.h"
#include "package/xml.h"

namespace folivex::package::archive {

using SharedBytes = std::shared_ptr<const std::string>;

struct PackageTestAccess;

// Borrows the archive bytes for its whole life. One package, one thread.
class Package {
 public:
  Package(Package&&) noexcept;
  Package& operator=(Package&&) noexcept;
  ~Package();

  std::uint64_t entry_count() const { return entry_count_; }
  // Bytes charged against `max_total_bytes` so far.
  std::uint64_t decompressed_total() const { return decompressed_total_; }

 private:
  struct Zip;
  explicit Package(std::unique_ptr<Zip> zip, std::uint64_t entry_count);

  friend ImportResult<Package> open_package(std::string_view bytes);
  friend ImportResult<std::optional<SharedBytes>> read_entry(Package& package, std::string_view name);
  friend void release_entry(Package& package, std::string_view name);
  friend struct PackageTestAccess;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::unique_ptr<Zip> zip_;
  std::uint64_t entry_count_ = 0;
  std::unordered_map<std::string, SharedBytes, Hash, std::equal_to<>> cache_;
  // Entries charged and then released: read again, they are not charged again.
  std::unordered_set<std::string, Hash, std::equal_to<>> released_;
  // Each name in ASCII lower case to the first entry's stored name that
  // matches it so, built on the first release.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> folded_names_;
  bool folded_names_built_ = false;
  std::uint64_t decompressed_total_ = 0;
};

ImportResult<Package> open_package(std::string_view bytes);

// The entry's bytes, none when the archive has no such entry, or an error.
// Leading "/" are ignored. Charges the package's budget once per entry.
ImportResult<std::optional<SharedBytes>> read_entry(Package& package, std::string_view name);

// Drops the cached bytes of an entry its reader is done with (a slide or a
// chapter, once parsed), so that a large document does not hold all of its
// parts at once. A later read inflates it again, charged once all the same.
void release_entry(Package& package, std::string_view name);

// Like `read_entry`, but an unreadable entry is logged and skipped; only
// resource limits are errors.
ImportResult<std::optional<SharedBytes>> read_optional_part(Package& package, std::string_view name);

// An optional part parsed as XML: unreadable or unparseable parts are logged
// and skipped; resource limits are errors.
ImportResult<std::optional<xml::XmlTree>> read_optional_xml_part(Package& package, std::string_view name);

// Why `read_optional_xml_part` gave nothing for a part, for a reader's
// warning about what it left out.
enum class PartFault { Missing, Unreadable, NotXml };
struct PartProblem {
  PartFault fault = PartFault::Missing;
  std::string detail;  // the read or parse error in words; empty when missing
};
PartProblem diagnose_unusable_part(Package& package, std::string_view name);

// A required XML part: absent is `MissingPart`; read and parse errors pass on.
ImportResult<xml::XmlTree> read_xml_part(Package& package, std::string_view name);
// As read_xml_part, parsed with `parse_xml_cutting_deep`.
ImportResult<xml::XmlTree> read_xml_part_cutting_deep(Package& package, std::string_view name);

// Inflates raw deflate data, producing at most `limit` bytes; none when the
// data is corrupt or would inflate beyond the limit.
std::optional<std::string> inflate_bytes(std::string_view compressed, std::size_t limit);

}  // namespace folivex::package::archive
