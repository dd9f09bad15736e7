#pragma once
// Content streams as operations. Operands live in one flat list per content
// (containers followed by their elements), so parsing allocates per string,
// not per object, and walks nesting with an explicit stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagesift::extractor {

inline constexpr std::size_t kMaxContentBytes = 67'108'864;
inline constexpr std::size_t kMaxOperations = 1'000'000;
inline constexpr std::size_t kMaxOperandNesting = 32;
inline constexpr std::uint64_t kMaxDocumentOperations = 50'000'000;

enum class OperandKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Real,
  Name,
  String,
  Array,
  Dictionary,
  Reference
};

struct Operand {
  OperandKind kind = OperandKind::Null;
  bool boolean = false;
  std::int64_t integer = 0;  // also the object number of a reference
  float real = 0;            // integers converted; the generation of a reference
  std::string text;          // name without its slash, or string bytes
  std::uint32_t span = 0;    // entries of a container that follow it

  bool is_number() const { return kind == OperandKind::Integer || kind == OperandKind::Real; }
  bool is_name() const { return kind == OperandKind::Name; }
  bool is_string() const { return kind == OperandKind::String; }
};

struct Operation {
  std::string op;
  std::uint32_t first = 0;  // first operand entry
  std::uint32_t end = 0;    // one past the last operand entry
};

struct ContentOps {
  std::vector<Operand> operands;
  std::vector<Operation> operations;

  // Indices of the operation's top-level operands.
  void top_level(const Operation& op, std::vector<std::uint32_t>& out) const;
  // Indices of a container's direct elements.
  void elements(std::uint32_t container, std::vector<std::uint32_t>& out) const;
  // The value of a dictionary operand's key (without slash), or none.
  const Operand* lookup(std::uint32_t dictionary, std::string_view key) const;
};

enum class DecodedKind : std::uint8_t { Operations, TooManyOperations, TooDeep, Failed };

struct DecodedContent {
  DecodedKind kind = DecodedKind::Operations;
  ContentOps content;
  std::string message;         // for Failed
  std::size_t operations = 0;  // as counted, at most one over the maximum
  // Parsed, and nothing (string, run, image, container, operands) open at
  // the end: content after it reads the same as on its own.
  bool closed = false;
};

// Comments replaced by one space each; strings and hexadecimal runs kept.
std::string strip_content_comments(std::string_view bytes);
// Whether stripping ends outside strings and hexadecimal runs.
bool comments_close(std::string_view bytes);

// Operators of the content as a cheap scan counts them (true, false and null
// are operands; an inline image counts once).
std::size_t count_content_operations(std::string_view bytes, std::size_t stop_above);

// Counts first, then parses; content over `max_operations` is not parsed.
DecodedContent decode_content_streams(std::string_view bytes, std::size_t max_operations);

// The parser alone.
bool parse_content(std::string_view bytes, ContentOps& out, std::string& error);

}  // namespace pagesift::extractor
