/*
 * Implements a tagged value tree that is copied, released, compared and printed with explicit
 * stacks, so nesting depth does not use up the call stack. Object members sit in a vector in
 * ECMAScript property order: array-index keys ascending, then the other keys as they were first
 * added. object_set keeps that order on every insertion, while ObjectBuilder collects members
 * through a hash index and sorts once in finish. Lookups rely on keys being matched exactly, and a
 * repeated key replaces the value without moving the member.
 */
#include "util/config_value.h"

#include <algorithm>
#include <utility>

#include "util/js_number.h"

namespace orvane::util {
namespace {

// Copies the scalar payload and sizes the containers; children are filled
// by the caller's explicit stack.
void copy_shallow(ConfigValue& dst, const ConfigValue& src) {
  dst.tag = src.tag;
  dst.boolean = src.boolean;
  dst.number = src.number;
  dst.string = src.string;
  // Clearing before resizing makes each child a fresh null value. No later step resizes these
  // containers, so the child pointers that deep_copy stacks stay valid.
  dst.array.clear();
  dst.object.clear();
  dst.array.resize(src.array.size());
  dst.object.resize(src.object.size());
  for (std::size_t i = 0; i < src.object.size(); ++i) dst.object[i].key = src.object[i].key;
}

// Each stack entry pairs a destination node, already sized by its parent's copy_shallow, with its
// source node. The order of visits is irrelevant because each pair fills its own slot.
void deep_copy(ConfigValue& dst, const ConfigValue& src) {
  std::vector<std::pair<ConfigValue*, const ConfigValue*>> stack{{&dst, &src}};
  while (!stack.empty()) {
    auto [d, s] = stack.back();
    stack.pop_back();
    copy_shallow(*d, *s);
    for (std::size_t i = 0; i < s->array.size(); ++i) stack.emplace_back(&d->array[i], &s->array[i]);
    for (std::size_t i = 0; i < s->object.size(); ++i)
      stack.emplace_back(&d->object[i].value, &s->object[i].value);
  }
}

// Moves descendants into one flat list so that each node is destroyed with empty containers. The
// destructor of a node calls this function again, and the early return ends that nested call at
// once.
void release_children(ConfigValue& v) {
  if (v.array.empty() && v.object.empty()) return;
  std::vector<ConfigValue> pending;
  auto take = [&pending](ConfigValue& x) {
    for (auto& c : x.array) pending.push_back(std::move(c));
    for (auto& e : x.object) pending.push_back(std::move(e.value));
    x.array.clear();
    x.object.clear();
  };
  take(v);
  while (!pending.empty()) {
    ConfigValue last = std::move(pending.back());
    pending.pop_back();
    // Takes the children out before `last` goes out of scope, otherwise its destructor would have
    // to release the subtree itself.
    take(last);
  }
}

}  // namespace

ConfigValue::ConfigValue() = default;
// The source keeps its tag while its containers are emptied, so a moved-from object still answers
// true to is_object().
ConfigValue::ConfigValue(ConfigValue&& other) noexcept = default;
ConfigValue::ConfigValue(const ConfigValue& other) { deep_copy(*this, other); }
ConfigValue ConfigValue::make_null() { return {}; }

ConfigValue& ConfigValue::operator=(const ConfigValue& other) {
  if (this != &other) {
    // The full copy is made before this tree is touched, so other may be one of its own
    // descendants.
    ConfigValue tmp(other);
    *this = std::move(tmp);
  }
  return *this;
}

ConfigValue& ConfigValue::operator=(ConfigValue&& other) noexcept {
  if (this != &other) {
    // other may live inside this tree: take it out before releasing.
    ConfigValue tmp(std::move(other));
    release_children(*this);
    tag = tmp.tag;
    boolean = tmp.boolean;
    number = tmp.number;
    string = std::move(tmp.string);
    array = std::move(tmp.array);
    object = std::move(tmp.object);
  }
  return *this;
}

ConfigValue::~ConfigValue() { release_children(*this); }

ConfigValue ConfigValue::make_bool(bool b) {
  ConfigValue v;
  v.tag = Tag::boolean;
  v.boolean = b;
  return v;
}
ConfigValue ConfigValue::make_number(double d) {
  ConfigValue v;
  v.tag = Tag::number;
  v.number = d;
  return v;
}
ConfigValue ConfigValue::make_string(std::string s) {
  ConfigValue v;
  v.tag = Tag::string;
  v.string = std::move(s);
  return v;
}
ConfigValue ConfigValue::make_array(std::vector<ConfigValue> items) {
  ConfigValue v;
  v.tag = Tag::array;
  v.array = std::move(items);
  return v;
}
ConfigValue ConfigValue::make_object() {
  ConfigValue v;
  v.tag = Tag::object;
  return v;
}

const ConfigValue* ConfigValue::find(std::string_view key) const {
  if (tag != Tag::object) return nullptr;
  for (const auto& e : object)
    if (e.key == key) return &e.value;
  return nullptr;
}
ConfigValue* ConfigValue::find(std::string_view key) {
  // Casting const away is valid because this overload is called on a non-const object.
  return const_cast<ConfigValue*>(std::as_const(*this).find(key));
}

bool is_array_index_key(std::string_view key) {
  // Ten digits at most also means the sum below cannot overflow 64 bits. "4294967294" passes and
  // "4294967295" does not.
  if (key.empty() || key.size() > 10) return false;
  if (key.size() > 1 && key[0] == '0') return false;
  std::uint64_t v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v <= 4294967294ULL;
}

namespace {
// Requires a key that is_array_index_key has accepted; neither digits nor length are checked here.
std::uint64_t index_value(std::string_view key) {
  std::uint64_t v = 0;
  for (char c : key) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}
}  // namespace

// Replacing keeps the member's position; a new plain key goes to the end. The tag of obj is
// neither checked nor changed, and an insertion can invalidate pointers obtained from find.
void object_set(ConfigValue& obj, std::string key, ConfigValue value) {
  for (auto& e : obj.object) {
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  auto pos = obj.object.end();
  // A new index key goes before the first plain key or larger index. With "1", "5", "a" present,
  // "3" lands before "5" and "7" lands before "a".
  if (is_array_index_key(key)) {
    const std::uint64_t k = index_value(key);
    for (auto it = obj.object.begin(); it != obj.object.end(); ++it) {
      if (!is_array_index_key(it->key) || index_value(it->key) > k) {
        pos = it;
        break;
      }
    }
  }
  obj.object.insert(pos, ConfigEntry{std::move(key), std::move(value)});
}

ObjectBuilder::ObjectBuilder(std::vector<ConfigEntry> existing) : entries_(std::move(existing)) {
  index_.reserve(entries_.size());
  // emplace ignores a key it already holds, so with duplicates the first member is the one found,
  // as in ConfigValue::find.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

void ObjectBuilder::set(std::string key, ConfigValue value) {
  // The key is copied into the index here because it is still needed for the entry below. The
  // stored position is the current size, which is where push_back will place the new member.
  auto [it, inserted] = index_.try_emplace(key, entries_.size());
  if (!inserted) {
    entries_[it->second].value = std::move(value);
    return;
  }
  entries_.push_back(ConfigEntry{std::move(key), std::move(value)});
}

// The pointer refers into entries_, so a later set that adds a member can invalidate it, and
// finish does.
ConfigValue* ObjectBuilder::find(const std::string& key) {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

ConfigValue ObjectBuilder::finish() {
  // Array-index keys first in ascending order, the rest in insertion order:
  // the order repeated object_set calls produce.
  std::stable_partition(entries_.begin(), entries_.end(),
                        [](const ConfigEntry& e) { return is_array_index_key(e.key); });
  auto first_plain = std::find_if(entries_.begin(), entries_.end(),
                                  [](const ConfigEntry& e) { return !is_array_index_key(e.key); });
  // Only the index keys are sorted, by number and not by text: "10", "b", "2", "a" ends as "2",
  // "10", "b", "a".
  std::sort(entries_.begin(), first_plain, [](const ConfigEntry& a, const ConfigEntry& b) {
    return index_value(a.key) < index_value(b.key);
  });
  ConfigValue v = ConfigValue::make_object();
  v.object = std::move(entries_);
  // Positions in index_ no longer match after the reordering, so both containers are emptied,
  // which also lets the builder start a new object.
  entries_.clear();
  index_.clear();
  return v;
}

// Compares pairs of nodes and stops at the first difference. Member order counts: two objects with
// the same members in a different order are unequal.
bool config_value_eq(const ConfigValue& a, const ConfigValue& b) {
  std::vector<std::pair<const ConfigValue*, const ConfigValue*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->tag != y->tag) return false;
    switch (x->tag) {
      case ConfigValue::Tag::array:
        if (x->array.size() != y->array.size()) return false;
        for (std::size_t i = 0; i < x->array.size(); ++i) stack.emplace_back(&x->array[i], &y->array[i]);
        break;
      case ConfigValue::Tag::boolean:
        if (x->boolean != y->boolean) return false;
        break;
      case ConfigValue::Tag::null:
        break;
      case ConfigValue::Tag::number:
        // NaN is unequal even to itself, so a tree holding one does not equal its own copy; 0 and
        // -0 are equal.
        if (!(x->number == y->number)) return false;
        break;
      case ConfigValue::Tag::object:
        if (x->object.size() != y->object.size()) return false;
        for (std::size_t i = 0; i < x->object.size(); ++i) {
          if (x->object[i].key != y->object[i].key) return false;
          stack.emplace_back(&x->object[i].value, &y->object[i].value);
        }
        break;
      case ConfigValue::Tag::string:
        if (x->string != y->string) return false;
        break;
    }
  }
  return true;
}

// Appends the text ECMAScript String() gives for such a value. A null root prints "null", but a
// null inside an array prints nothing, so [1,[2,null],{}] becomes "1,2,,[object Object]".
void value_to_js_string(std::string& out, const ConfigValue& root) {
  // Arrays flatten into one comma list; an explicit stack of (array, next
  // index) keeps deep nesting off the call stack.
  struct Frame {
    const ConfigValue* array;
    std::size_t next;
  };
  auto scalar = [&out](const ConfigValue& v) {
    switch (v.tag) {
      case ConfigValue::Tag::boolean:
        out += v.boolean ? "true" : "false";
        break;
      case ConfigValue::Tag::null:
        out += "null";
        break;
      case ConfigValue::Tag::number:
        js_number_to_string(out, v.number);
        break;
      case ConfigValue::Tag::object:
        out += "[object Object]";
        break;
      case ConfigValue::Tag::string:
        out += v.string;
        break;
      case ConfigValue::Tag::array:
        break;
    }
  };
  if (!root.is_array()) {
    scalar(root);
    return;
  }
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.array->array.size()) {
      stack.pop_back();
      continue;
    }
    const ConfigValue& item = f.array->array[f.next];
    // The comma is written before the item is inspected, so nulls and empty arrays still take up a
    // place in the list.
    if (f.next > 0) out += ',';
    // Must come before the push below, which may reallocate the stack and leave f dangling.
    ++f.next;
    if (item.is_array()) {
      stack.push_back({&item, 0});
    } else if (!item.is_null()) {
      scalar(item);
    }
  }
}

std::string value_js_string(const ConfigValue& v) {
  std::string s;
  value_to_js_string(s, v);
  return s;
}

}  // namespace orvane::util
