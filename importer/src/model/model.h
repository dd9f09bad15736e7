// The document model that every reader builds and the Markdown renderer reads:
// a plain tree of values, owned top-down, with no sharing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_store.h"

// Names readers may know these things by: an "anchor" inline is `Bookmark`;
// a heading's "anchor" is `Heading::id`; a text run's fourth style flag is
// `code` (readers whose fourth flag is double strike leave it off); an image
// "target" is `src` plus, for a registered asset, `asset`; "notes by id" is
// the `notes` list, first non-empty note of an id winning; a table's
// "header-row count" is `Table::header_rows`. Table building lives in
// tables/table_builder.h, list and style helpers in model/lists.h.
namespace folivex::model {

// One-byte flag of a text run or a character style: off, on, or not set
// (inherit from the style chain). Only "on" shows in the output.
using TriState = std::uint8_t;
inline constexpr TriState kOff = 0;
inline constexpr TriState kOn = 1;
inline constexpr TriState kUnset = 2;
constexpr bool is_on(TriState t) { return t == kOn; }
constexpr TriState tri(bool b) { return b ? kOn : kOff; }

// 0 bullet, 1 decimal, 2 lower letter, 3 upper letter, 4 lower roman, 5 upper roman, 6 ordinal.
using ListNumberStyle = std::uint8_t;
inline constexpr ListNumberStyle kBullet = 0;
inline constexpr ListNumberStyle kDecimal = 1;
inline constexpr ListNumberStyle kLowerLetter = 2;
inline constexpr ListNumberStyle kUpperLetter = 3;
inline constexpr ListNumberStyle kLowerRoman = 4;
inline constexpr ListNumberStyle kUpperRoman = 5;
inline constexpr ListNumberStyle kOrdinal = 6;  // 1st, 2nd, 3rd

using assets::Asset;
using assets::AssetRef;

struct Inline;
struct Block;
using Inlines = std::vector<Inline>;
using Blocks = std::vector<Block>;

// An optional text one pointer wide, for the rarely set texts of blocks and
// images: a document can hold millions of them, and `std::optional` would
// widen every block and inline by 32 bytes. Reads like `std::optional`.
class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::nullopt_t) {}  // NOLINT: implicit on purpose
  OptionalText(std::string text)   // NOLINT: implicit on purpose
      : text_(std::make_unique<std::string>(std::move(text))) {}
  OptionalText(const char* text) : OptionalText(std::string(text)) {}  // NOLINT: implicit on purpose
  OptionalText(std::optional<std::string> text) {                      // NOLINT: implicit on purpose
    if (text) text_ = std::make_unique<std::string>(std::move(*text));
  }
  OptionalText(const OptionalText& other)
      : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(const OptionalText& other) {
    if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
    return *this;
  }
  OptionalText& operator=(OptionalText&&) noexcept = default;
  ~OptionalText() = default;

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string* operator->() { return text_.get(); }
  const std::string& value() const {
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::string value_or(std::string_view fallback) const { return text_ ? *text_ : std::string(fallback); }
  void reset() { text_.reset(); }
  std::string& emplace(std::string text = {}) {
    text_ = std::make_unique<std::string>(std::move(text));
    return *text_;
  }
  operator std::optional<std::string>() const {  // NOLINT: implicit on purpose
    return text_ ? std::optional<std::string>(*text_) : std::nullopt;
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const OptionalText& a, std::string_view b) { return a.has_value() && *a == b; }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  std::unique_ptr<std::string> text_;
};

// ---------------------------------------------------------------- inlines

struct Text {
  std::string text;
  TriState bold = kOff;
  TriState italic = kOff;
  TriState strike = kOff;
  // Written as a code span. Readers whose fourth style flag is double strike
  // leave this off.
  TriState code = kOff;
};

enum class LinkKind : std::uint8_t {
  Url,       // an external reference with a URI scheme
  Path,      // any other external reference (a relative file name)
  Internal,  // a bookmark name or heading id of this document, without "#"
};

struct LinkTarget {
  LinkKind kind = LinkKind::Url;
  std::string text;
  friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

struct Link {
  LinkTarget target;
  Inlines children;
};

// `src` is what the Markdown writes as the destination: an external address,
// or the name of a registered asset (then `asset` holds its index too).
struct Image {
  std::string alt;
  OptionalText src;
  std::optional<std::size_t> asset;

  static Image without_target(std::string alt);
  static Image external(std::string alt, std::string address);
  static Image from_asset(std::string alt, const AssetRef& ref);
};

struct Bookmark {
  std::string name;
};

struct NoteRef {
  std::string id;
};

struct LineBreak {};

struct Math {
  std::string tex;
};

struct Checkbox {
  bool checked = false;
};

struct Inline {
  using Variant = std::variant<Text, Link, Image, Bookmark, NoteRef, LineBreak, Math, Checkbox>;
  Variant value;

  Inline() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Inline>)
  Inline(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose
  Inline(const Inline&) = default;
  Inline(Inline&&) noexcept = default;
  Inline& operator=(const Inline& other);
  Inline& operator=(Inline&& other) noexcept;
  ~Inline();

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
};

// ---------------------------------------------------------------- blocks

struct Heading {
  Inlines inlines;
  OptionalText id;         // explicit anchor name internal links may target
  std::uint8_t level = 1;  // 0 reads as 1, above 6 as 6
};

struct Paragraph {
  Inlines inlines;
};

struct ListItem {
  Blocks blocks;
  std::optional<std::string> label;  // literal marker replacing the generated one
};

struct List {
  std::vector<ListItem> items;
  std::uint64_t start = 1;
  ListNumberStyle style = kBullet;
};

struct CellSlot {
  Blocks blocks;
  std::uint32_t colspan = 1;  // 0 only for filler cells of the table builder
  std::uint32_t rowspan = 1;
};

struct CoveredSlot {
  std::size_t row = 0;  // position of the cell whose span covers this slot
  std::size_t col = 0;
  friend bool operator==(const CoveredSlot&, const CoveredSlot&) = default;
};

using TableSlot = std::variant<CellSlot, CoveredSlot>;
using TableRow = std::vector<TableSlot>;

struct Table {
  std::vector<TableRow> rows;
  std::size_t header_rows = 0;
  // The flag the reader finished the grid with (covered slots kept as content
  // when trimming trailing rows). The renderer does not read it.
  std::uint8_t flag = 0;
};

struct Quote {
  Blocks blocks;
};

struct CodeBlock {
  std::string text;
  OptionalText language;
};

struct Rule {};

struct MathBlock {
  std::string tex;
};

struct Block {
  using Variant = std::variant<Heading, Paragraph, List, Table, Quote, CodeBlock, Rule, MathBlock>;
  Variant value;

  Block() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Block>)
  Block(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose
  Block(const Block&) = default;
  Block(Block&&) noexcept = default;
  Block& operator=(const Block& other);
  Block& operator=(Block&& other) noexcept;
  // Deep trees are taken apart with an explicit stack, so that releasing a
  // model never recurses as deep as the document nests.
  ~Block();

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
};

struct Note {
  std::string id;  // readers may produce the same id more than once
  Blocks blocks;
  bool endnote = false;
};

struct Document {
  Blocks blocks;
  std::vector<Note> notes;    // in the order the reader met them
  std::vector<Asset> assets;  // not read by the Markdown renderer
  // What the reader knows it left out, told to the user beside the Markdown.
  std::vector<std::string> warnings;
};

// ---------------------------------------------------------------- queries

// True when the inline shows nothing; a run is blank when each inline is.
bool inlines_blank(const Inline& inl);
bool inlines_blank(const Inlines& run);
// Appends the plain text of the run.
void inlines_plain_text(const Inlines& run, std::string& out);
std::string block_plain_text(const Block& block);
// Text-size measure (UTF-8 bytes) that expansion budgets charge.
std::uint64_t inlines_text_bytes(const Inlines& run);
std::uint64_t item_text_bytes(std::uint64_t total, const Block& block);
std::uint64_t blocks_text_bytes(const Blocks& blocks);
std::uint64_t items_text_bytes(const Blocks& item_blocks);
bool inline_has_backtick(const Inline& inl);

// Convenience constructors used by readers and tests.
Inline plain(std::string text);
Block paragraph(Inlines inlines);
Block paragraph_text(std::string text);

}  // namespace folivex::model
