#include "json.h"

#include <algorithm>

namespace ostrel::ffi {

JsonObject::JsonObject() = default;
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;
JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;

JsonObject& JsonObject::set(std::string key, JsonValue value) {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key,
                                   [](const JsonMember& m, const std::string& k) { return m.key < k; });
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, JsonMember{std::move(key), std::move(value)});
  }
  return *this;
}

std::string write_json(const JsonValue& document) {
  // An explicit work list instead of recursion: each entry is a value to
  // write, a member key to write, or punctuation.
  struct Task {
    const JsonValue* value = nullptr;
    const std::string* key = nullptr;
    char punctuation = 0;
  };
  std::string out;
  std::vector<Task> work{{&document, nullptr, 0}};
  while (!work.empty()) {
    const Task task = work.back();
    work.pop_back();
    if (task.punctuation != 0) {
      out += task.punctuation;
    } else if (task.key != nullptr) {
      write_json_string(out, *task.key);
      out += ':';
    } else if (const auto* b = std::get_if<bool>(&task.value->data)) {
      out += *b ? "true" : "false";
    } else if (const auto* s = std::get_if<std::string>(&task.value->data)) {
      write_json_string(out, *s);
    } else if (const auto* a = std::get_if<JsonArray>(&task.value->data)) {
      out += '[';
      work.push_back({nullptr, nullptr, ']'});
      for (std::size_t i = a->size(); i-- > 0;) {
        work.push_back({&(*a)[i], nullptr, 0});
        if (i > 0) work.push_back({nullptr, nullptr, ','});
      }
    } else {
      const auto& members = std::get<JsonObject>(task.value->data).members();
      out += '{';
      work.push_back({nullptr, nullptr, '}'});
      for (std::size_t i = members.size(); i-- > 0;) {
        work.push_back({&members[i].value, nullptr, 0});
        work.push_back({nullptr, &members[i].key, 0});
        if (i > 0) work.push_back({nullptr, nullptr, ','});
      }
    }
  }
  return out;
}

}  // namespace ostrel::ffi
