#pragma once
// The small JSON model of the result documents. Objects keep their members
// sorted by key in byte order, whatever order they are set in; the writer is
// compact and escapes only what the documents' readers require.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"

namespace ostrel::ffi {

struct JsonValue;
struct JsonMember;

class JsonObject {
 public:
  // Defined where JsonMember is complete.
  JsonObject();
  ~JsonObject();
  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;

  // Adds the member, or replaces the value of an existing key.
  JsonObject& set(std::string key, JsonValue value);
  const std::vector<JsonMember>& members() const { return members_; }

 private:
  std::vector<JsonMember> members_;
};

using JsonArray = std::vector<JsonValue>;

struct JsonValue {
  std::variant<bool, std::string, JsonArray, JsonObject> data;

  JsonValue(bool b) : data(b) {}
  JsonValue(std::string s) : data(std::move(s)) {}
  JsonValue(std::string_view s) : data(std::string(s)) {}
  JsonValue(const char* s) : data(std::string(s)) {}
  JsonValue(JsonArray a) : data(std::move(a)) {}
  JsonValue(JsonObject o) : data(std::move(o)) {}
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// Appends the string with quotation marks: only the quotation mark, the
// reverse solidus and U+0000-U+001F are escaped; other bytes pass as they are.
using base::write_json_string;

// Compact text of the whole document.
std::string write_json(const JsonValue& document);

}  // namespace ostrel::ffi
