// OLE compound files (version 3 and 4) held in memory: the directory and
// whole streams, every chain and link walked with cycle and bound guards.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importer/error.h"

namespace folivex::package::cfb {

enum class EntryKind : std::uint8_t { Unknown = 0, Storage = 1, Stream = 2, Root = 5 };

struct DirectoryEntry {
  std::string name;            // UTF-8
  std::size_t name_units = 0;  // UTF-16 code units, without the terminator
  EntryKind kind = EntryKind::Unknown;
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::uint32_t start = 0;
  std::uint64_t size = 0;
};

class CompoundFile {
 public:
  // The error is the reader's own text.
  static std::expected<CompoundFile, std::string> open(std::span<const std::uint8_t> bytes);
  // Header, FAT and directory only: enough to list the entries, not to read
  // small streams.
  static std::expected<CompoundFile, std::string> open_directory(std::span<const std::uint8_t> bytes);

  const std::vector<DirectoryEntry>& entries() const { return entries_; }
  // Indexes of the root storage's children in directory order: shorter names
  // first, then by upper-cased name.
  const std::vector<std::uint32_t>& root_children() const { return root_children_; }
  // A root child by name, ignoring case.
  std::optional<std::uint32_t> find_root_child(std::string_view name) const;
  // The whole stream; `max_bytes` is checked against the declared size first.
  std::expected<std::vector<std::uint8_t>, std::string> read_stream(std::uint32_t entry) const;

 private:
  static std::expected<CompoundFile, std::string> open_impl(std::span<const std::uint8_t> bytes,
                                                            bool directory_only);
  std::expected<std::vector<std::uint32_t>, std::string> chain(std::uint32_t start,
                                                               const std::vector<std::uint32_t>& table,
                                                               std::size_t limit) const;
  // A whole sector, or null when it lies outside the file.
  const std::uint8_t* sector_data(std::uint32_t sector) const;
  std::span<const std::uint8_t> bytes_;
  // The file's last sector zero-padded when the file stops inside it.
  std::vector<std::uint8_t> tail_;
  std::uint64_t tail_offset_ = 0;
  std::uint32_t shift_ = 9;
  std::uint32_t mini_shift_ = 6;
  std::uint32_t cutoff_ = 4096;
  std::size_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint8_t> mini_stream_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::uint32_t> root_children_;
};

// The stream of the root storage named `name` (any case): MissingPart when
// there is no such stream, ResourceLimit above `max_entry_bytes`, Malformed
// "unreadable stream: {}" when its chain is damaged.
ImportResult<std::vector<std::uint8_t>> read_cfb_stream(const CompoundFile& file, std::string_view name);

// True when the bytes begin with the compound-file signature.
bool has_cfb_signature(std::span<const std::uint8_t> bytes);

// The names of the root storage's children in directory order; enough to
// recognise what kind of document a file holds. None when it cannot be opened.
std::optional<std::vector<std::string>> cfb_root_entry_names(std::span<const std::uint8_t> bytes);
ImportResult<std::vector<std::uint8_t>> read_cfb_entry(const CompoundFile& file, std::uint32_t entry);

}  // namespace folivex::package::cfb
