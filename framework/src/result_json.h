#pragma once
// A strict reader for the core's result documents. Pages run to many
// megabytes of one string, so strings are copied in runs rather than byte by
// byte.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::result_json {

struct Value {
  enum class Kind : unsigned char { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;                                    // a string's value
  std::vector<Value> items;                            // an array's values
  std::vector<std::pair<std::string, Value>> members;  // an object's, in order

  // The member's value (the last one when a name repeats), or null.
  const Value* find(std::string_view name) const;
  Value* find(std::string_view name) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(name));
  }
};

// Nesting deeper than this is refused; result documents are a few levels deep.
constexpr int kMaxDepth = 256;

// The document's value, or none when it is not JSON (RFC 8259, UTF-8, an
// optional byte order mark in front).
std::optional<Value> parse(std::string_view text);

}  // namespace ostrel::result_json
