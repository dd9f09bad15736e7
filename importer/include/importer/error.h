#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "importer/limits.h"

namespace folivex {

// The kinds of `ImportError`, in declaration order of its variants.
enum class ImportErrorKind : std::uint8_t {
  Unsupported,
  NeedsOcr,
  Malformed,
  Encrypted,
  ResourceLimit,
  MissingPart,
  Io,
  Empty,
};

namespace import_error {

struct Unsupported {
  std::string detail;
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};

struct NeedsOcr {
  std::vector<std::uint32_t> pages;  // human page numbers, producer's order
  std::uint32_t page_count = 0;
  friend bool operator==(const NeedsOcr&, const NeedsOcr&) = default;
};

struct Malformed {
  std::optional<std::string> part;
  std::string detail;
  friend bool operator==(const Malformed&, const Malformed&) = default;
};

struct Encrypted {
  friend bool operator==(const Encrypted&, const Encrypted&) = default;
};

struct ResourceLimit {
  // Points at static storage: the name of an `ImportLimits` field.
  std::string_view limit;
  std::string detail;
  friend bool operator==(const ResourceLimit&, const ResourceLimit&) = default;
};

struct MissingPart {
  std::string part;
  friend bool operator==(const MissingPart&, const MissingPart&) = default;
};

// A platform input/output failure; `message` is the error's own text.
struct Io {
  std::error_code code;
  std::string message;
  friend bool operator==(const Io&, const Io&) = default;
};

// The document holds nothing to show; `detail` says why when the file is
// damaged (cut off before its text), else it is empty.
struct Empty {
  std::string detail;
  friend bool operator==(const Empty&, const Empty&) = default;
};
}  // namespace import_error

// The one error type of the importer. Returned by value, never thrown.
class ImportError {
 public:
  using Variant = std::variant<import_error::Unsupported, import_error::NeedsOcr, import_error::Malformed,
                               import_error::Encrypted, import_error::ResourceLimit,
                               import_error::MissingPart, import_error::Io, import_error::Empty>;

  static ImportError unsupported(std::string detail);
  static ImportError needs_ocr(std::vector<std::uint32_t> pages, std::uint32_t page_count);
  static ImportError malformed(std::string detail);
  static ImportError malformed(std::string part, std::string detail);
  // For callers that carry the part as an optional.
  static ImportError malformed_at(std::optional<std::string> part, std::string detail);
  static ImportError encrypted();
  // `limit` must be a string with static storage duration (a literal).
  static ImportError resource_limit(std::string_view limit, std::string detail);
  static ImportError missing_part(std::string part);
  static ImportError io(std::error_code code);
  static ImportError io(std::string message);
  static ImportError empty(std::string detail = {});

  ImportErrorKind kind() const noexcept { return static_cast<ImportErrorKind>(value_.index()); }
  const Variant& variant() const noexcept { return value_; }

  // The payload when the error is of that variant, else nullptr.
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&value_);
  }

  // Whether the error already says what the file's bytes are ("the file is
  // CSV text"), so that no caller names them a second time.
  bool names_content() const noexcept { return names_content_; }
  ImportError naming_content() && {
    names_content_ = true;
    return std::move(*this);
  }

  friend bool operator==(const ImportError&, const ImportError&) = default;

 private:
  explicit ImportError(Variant v) : value_(std::move(v)) {}
  Variant value_;
  bool names_content_ = false;
};

template <class T>
using ImportResult = std::expected<T, ImportError>;

// The one-line text shown to users.
std::string describe_error(const ImportError& error);

// Pages of a document as users read them: "page 3 of 9", "pages 2-4, 7 of 9"
// or "all 9 pages" (ascending page numbers).
std::string describe_pages(const std::vector<std::uint32_t>& pages, std::uint32_t page_count);

// A diagnostic form with variant and field names; not shown to users.
std::string debug_string(const ImportError& error);
// A text in the debug form's quotes and escapes (\0 \" \\ \n \r \t, \u{..}).
std::string debug_quoted(std::string_view text);

}  // namespace folivex
