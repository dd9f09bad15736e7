#pragma once
// The analyser's one view of PDF objects. Everything the analyser reads from a
// PDF goes through these types; the object library behind them (qpdf) is seen
// nowhere else. No call throws: failures of the library are contained here and
// come back as errors, empty objects or false.
//
// This header is also compiled as C++17: the library's own headers do not
// build in clang's C++20 mode, so its one translation unit uses C++17.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagesift::object {

// Decoded bytes that the reader may produce for one object stream while it
// loads or resolves objects.
inline constexpr std::size_t kObjectStreamDecodeLimit = 8'388'608;
// The text of one object stored in the file (its stream data aside) that
// the reader may parse: no more than an object stream may hold.
inline constexpr std::size_t kObjectTextLimit = kObjectStreamDecodeLimit;
// The values (numbers, names, strings, arrays, ...) of one such object: twice
// those of the longest width array a font can use (65,536 glyphs of five
// values each), and a page tree's flat list of 170,000 pages.
inline constexpr std::size_t kObjectValueLimit = 524'288;

// The bytes a document reads from, and what keeps them alive: a shared copy,
// or nothing when the caller keeps its own buffer alive for as long as the
// document lives (the reader reads lazily, so it reads them until then).
class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::shared_ptr<const std::string> owned)  // NOLINT(google-explicit-constructor)
      : owner_(std::move(owned)), view_(owner_ ? std::string_view(*owner_) : std::string_view()) {}
  static SharedBytes borrowed(std::string_view view) {
    SharedBytes b;
    b.view_ = view;
    return b;
  }
  std::string_view operator*() const { return view_; }
  const std::string_view* operator->() const { return &view_; }
  void remove_prefix(std::size_t n) { view_.remove_prefix(n); }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view view_;
};

struct ObjectId {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  friend bool operator==(const ObjectId& a, const ObjectId& b) {
    return a.number == b.number && a.generation == b.generation;
  }
  friend bool operator!=(const ObjectId& a, const ObjectId& b) { return !(a == b); }
  friend bool operator<(const ObjectId& a, const ObjectId& b) {
    return a.number != b.number ? a.number < b.number : a.generation < b.generation;
  }
};

enum class ReaderErrorKind : std::uint8_t {
  Unimplemented,        // a feature the reader lacks
  AlreadyEncrypted,     // the document is encrypted and cannot be read so
  Decryption,           // decryption failed
  WrongPassword,        // the password does not open the file
  UnsupportedSecurity,  // a security handler the reader lacks
  Syntax,               // a syntax error of the file
  Structure,            // damaged container: offsets, cross-reference data, object streams
  Io,                   // input/output of the platform
  Other,
};

struct ReaderError {
  ReaderErrorKind kind = ReaderErrorKind::Other;
  std::string message;
};

enum class DecodeFailure : std::uint8_t { None, LimitExceeded, Failed };

struct Decoded {
  std::optional<std::string> data;  // absent on failure
  DecodeFailure failure = DecodeFailure::None;
};

enum class ObjectKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Real,
  String,
  Name,
  Array,
  Dictionary,
  Stream,
  Other,
};

class Object {
 public:
  Object();  // null
  ~Object();
  Object(const Object&);
  Object& operator=(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(Object&&) noexcept;

  // Kinds look through indirect references (a dangling one is Null).
  ObjectKind kind() const noexcept;
  bool is_null() const noexcept { return kind() == ObjectKind::Null; }
  bool is_integer() const noexcept { return kind() == ObjectKind::Integer; }
  bool is_number() const noexcept { return kind() == ObjectKind::Integer || kind() == ObjectKind::Real; }
  bool is_string() const noexcept { return kind() == ObjectKind::String; }
  bool is_name() const noexcept { return kind() == ObjectKind::Name; }
  bool is_array() const noexcept { return kind() == ObjectKind::Array; }
  bool is_dictionary() const noexcept { return kind() == ObjectKind::Dictionary; }
  bool is_stream() const noexcept { return kind() == ObjectKind::Stream; }

  // The identifier when this handle is an indirect reference.
  std::optional<ObjectId> reference() const noexcept;

  std::int64_t integer_value() const noexcept;
  // Integers and finite reals.
  std::optional<double> number_value() const noexcept;
  // A name with its leading slash ("/P"); empty when not a name.
  std::string name() const noexcept;
  // The bytes of a string object (decrypted); empty when not a string.
  std::string string_bytes() const noexcept;

  std::size_t array_size() const noexcept;
  Object array_item(std::size_t index) const noexcept;

  // Dictionary lookups; on a stream they read the stream's dictionary. Keys
  // carry their slash ("/Type").
  Object get(std::string_view key) const noexcept;
  bool has(std::string_view key) const noexcept;
  // The keys of a dictionary (or a stream's dictionary), with their slashes.
  std::vector<std::string> keys() const noexcept;
  bool set(std::string_view key, const Object& value) noexcept;

  // The stream's data with its filters applied; at most `limit` bytes.
  Decoded decode(std::size_t limit) const noexcept;

  // New direct objects.
  static Object integer(std::int64_t value) noexcept;
  static Object integer_array(const std::vector<std::int64_t>& values) noexcept;

  struct Impl;

 private:
  explicit Object(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
  friend struct ObjectAccess;
};

class Document;
struct LoadResult;

enum class XrefKind : std::uint8_t { Free, InFile, Compressed };

// One cross-reference entry: in the file at `offset`, or the `index`th object
// of the object stream `container`.
struct XrefEntry {
  ObjectId id;
  XrefKind kind = XrefKind::Free;
  std::uint64_t offset = 0;
  std::uint32_t container = 0;
  std::uint32_t index = 0;
};

class Document {
 public:
  // Loads from memory. The document keeps the bytes alive (the reader reads
  // lazily). `recover` lets the reader rebuild damaged cross-reference data
  // itself; without it the first damage is an error.
  static LoadResult load(SharedBytes bytes, std::optional<std::string_view> password, bool recover) noexcept;

  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  bool is_encrypted() const noexcept;
  // From now on the reader mends objects as it reads them (a stream whose
  // /Length is wrong is cut at its "endstream"). Loading itself stays strict,
  // so that the container repairs get their chance first.
  void mend_objects_on_read() noexcept;
  // Page objects in page-tree order (page number = index + 1); empty when the
  // page tree cannot be read.
  std::vector<ObjectId> pages() const noexcept;
  Object page(std::uint32_t page_number) const noexcept;
  Object catalog() const noexcept;
  Object trailer() const noexcept;
  Object object(ObjectId id) const noexcept;
  // Objects the cross-reference data gives, and the highest object number declared.
  std::size_t object_count() const noexcept;
  std::uint32_t highest_object_number() const noexcept;
  // Every object of the table, in object order (resolves them all).
  std::vector<std::pair<ObjectId, Object>> all_objects() const noexcept;
  // Objects that the reader could read (resolves them all).
  std::size_t loaded_object_count() const noexcept;
  // The cross-reference table in object order, read once per document.
  const std::vector<XrefEntry>& xref_entries() const noexcept;
  std::optional<XrefEntry> xref_entry(ObjectId id) const noexcept;
  // Objects stored in the file itself whose text (up to the next object of
  // the table) holds `key`: a superset of the streams whose dictionary has the
  // key, found from the bytes without reading every object. Streams cannot
  // live in object streams, so none is missed.
  std::vector<ObjectId> stream_candidates(std::string_view key) const noexcept;
  // Reads `text` as one object and puts it in the table under `id`.
  bool replace_object(ObjectId id, const std::string& text) noexcept;
  // Objects whose text passes kObjectTextLimit: read as null, never parsed.
  const std::vector<ObjectId>& objects_over_limit() const noexcept;
  // Objects of more than kObjectValueLimit values: likewise.
  const std::vector<ObjectId>& objects_over_value_limit() const noexcept;

  struct Impl;

 private:
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct LoadResult {
  std::optional<Document> document;  // absent on failure
  ReaderError error;
};

}  // namespace pagesift::object
