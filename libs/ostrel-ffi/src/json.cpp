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

namespace {

// Walks the document in writing order, handing `sink` punctuation and literal
// text (`raw`) and strings to quote (`quoted`). An explicit work list instead
// of recursion: each entry is a value to write, a member key, or punctuation.
template <class Sink>
void walk(const JsonValue& document, Sink& sink) {
  struct Task {
    const JsonValue* value = nullptr;
    const std::string* key = nullptr;
    char punctuation = 0;
  };
  std::vector<Task> work{{&document, nullptr, 0}};
  while (!work.empty()) {
    const Task task = work.back();
    work.pop_back();
    if (task.punctuation != 0) {
      sink.raw(std::string_view(&task.punctuation, 1));
    } else if (task.key != nullptr) {
      sink.quoted(*task.key);
      sink.raw(":");
    } else if (const auto* b = std::get_if<bool>(&task.value->data)) {
      sink.raw(*b ? "true" : "false");
    } else if (const auto* s = std::get_if<std::string>(&task.value->data)) {
      sink.quoted(*s);
    } else if (const auto* a = std::get_if<JsonArray>(&task.value->data)) {
      sink.raw("[");
      work.push_back({nullptr, nullptr, ']'});
      for (std::size_t i = a->size(); i-- > 0;) {
        work.push_back({&(*a)[i], nullptr, 0});
        if (i > 0) work.push_back({nullptr, nullptr, ','});
      }
    } else {
      const auto& members = std::get<JsonObject>(task.value->data).members();
      sink.raw("{");
      work.push_back({nullptr, nullptr, '}'});
      for (std::size_t i = members.size(); i-- > 0;) {
        work.push_back({&members[i].value, nullptr, 0});
        work.push_back({nullptr, &members[i].key, 0});
        if (i > 0) work.push_back({nullptr, nullptr, ','});
      }
    }
  }
}

struct Measure {
  std::size_t size = 0;
  void raw(std::string_view text) { size += text.size(); }
  void quoted(std::string_view text) { size += base::json_string_size(text); }
};

struct Write {
  std::string& out;
  void raw(std::string_view text) { out += text; }
  void quoted(std::string_view text) { write_json_string(out, text); }
};

}  // namespace

std::string write_json(const JsonValue& document) {
  // Measured first, so a page many megabytes long is written into one
  // allocation of its size instead of regrowing past twice that.
  Measure measure;
  walk(document, measure);
  std::string out;
  out.reserve(measure.size);
  Write write{out};
  walk(document, write);
  return out;
}

}  // namespace ostrel::ffi
