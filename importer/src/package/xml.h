#pragma once
// Parsed XML parts. `parse_xml` turns the bytes of one part into an immutable
// tree kept in flat arrays; `XmlNode` is a cheap handle into it. Nothing here
// recurses, so deep trees are safe on small stacks.

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importer/error.h"

namespace folivex::package::xml {

inline constexpr std::string_view kMarkupCompatibilityNs =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

namespace detail {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct NodeRec {
  std::uint32_t first_child = kNone;
  std::uint32_t next_sibling = kNone;
  std::uint32_t offset = 0;  // element: name; text: content (both in the pool)
  std::uint32_t length = 0;
  std::uint32_t attr_begin = 0;
  std::uint32_t attr_count = 0;
  std::uint32_t ns = 0;  // 0: no namespace, else index + 1 into `namespaces`
  bool text = false;
  bool cut = false;  // a child nesting too deep was left out
};

struct AttrRec {
  std::uint32_t name_offset, name_length;
  std::uint32_t value_offset, value_length;
  std::uint32_t ns;
};

struct Storage {
  std::vector<NodeRec> nodes;
  std::vector<AttrRec> attrs;
  std::vector<std::string> namespaces;
  std::string pool;
  std::uint32_t cut_nodes = 0;

  std::string_view slice(std::uint32_t offset, std::uint32_t length) const {
    return std::string_view(pool).substr(offset, length);
  }
  std::optional<std::string_view> ns(std::uint32_t id) const {
    if (id == 0) return std::nullopt;
    return std::string_view(namespaces[id - 1]);
  }
};

}  // namespace detail

// One attribute: local name, namespace (only prefixed attributes have one)
// and value with references resolved.
struct XmlAttribute {
  std::string_view name;
  std::optional<std::string_view> namespace_uri;
  std::string_view value;
};

class XmlNode;

class ChildRange {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = XmlNode;

    iterator() = default;
    iterator(const detail::Storage* s, std::uint32_t i) : s_(s), i_(i) {}
    XmlNode operator*() const;
    iterator& operator++() {
      i_ = s_->nodes[i_].next_sibling;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const detail::Storage* s_ = nullptr;
    std::uint32_t i_ = detail::kNone;
  };

  ChildRange() = default;
  ChildRange(const detail::Storage* s, std::uint32_t first) : s_(s), first_(first) {}
  iterator begin() const { return iterator(s_, first_); }
  iterator end() const { return iterator(s_, detail::kNone); }
  bool empty() const { return first_ == detail::kNone; }

 private:
  const detail::Storage* s_ = nullptr;
  std::uint32_t first_ = detail::kNone;
};

class AttributeRange {
 public:
  AttributeRange() = default;
  AttributeRange(const detail::Storage* s, std::uint32_t begin, std::uint32_t count)
      : s_(s), begin_(begin), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  XmlAttribute operator[](std::size_t i) const {
    const auto& a = s_->attrs[begin_ + i];
    return {s_->slice(a.name_offset, a.name_length), s_->ns(a.ns), s_->slice(a.value_offset, a.value_length)};
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlAttribute;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = XmlAttribute;
    iterator() = default;
    iterator(const AttributeRange* r, std::size_t i) : r_(r), i_(i) {}
    XmlAttribute operator*() const { return (*r_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const AttributeRange* r_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  const detail::Storage* s_ = nullptr;
  std::uint32_t begin_ = 0;
  std::uint32_t count_ = 0;
};

// A node of a parsed tree: an element or a text. Valid while its tree lives.
class XmlNode {
 public:
  XmlNode() = default;
  XmlNode(const detail::Storage* s, std::uint32_t i) : s_(s), i_(i) {}

  bool is_element() const { return !rec().text; }
  bool is_text() const { return rec().text; }
  // Local name of an element (prefix removed); empty for text and the root.
  std::string_view name() const {
    return is_element() ? s_->slice(rec().offset, rec().length) : std::string_view();
  }
  std::optional<std::string_view> namespace_uri() const { return s_->ns(rec().ns); }
  // The character data of a text node; empty for elements.
  std::string_view text() const {
    return is_text() ? s_->slice(rec().offset, rec().length) : std::string_view();
  }
  AttributeRange attributes() const { return AttributeRange(s_, rec().attr_begin, rec().attr_count); }
  ChildRange children() const { return ChildRange(s_, rec().first_child); }
  // Whether a child that nested deeper than the depth bound was left out
  // here (only `parse_xml_cutting_deep` leaves any out).
  bool cut() const { return rec().cut; }

  // An element in that namespace with that local name.
  bool is(std::string_view namespace_uri, std::string_view local_name) const {
    const auto& r = rec();
    return !r.text && r.ns != 0 && s_->namespaces[r.ns - 1] == namespace_uri &&
           s_->slice(r.offset, r.length) == local_name;
  }

  bool operator==(const XmlNode& o) const { return s_ == o.s_ && i_ == o.i_; }

 private:
  const detail::NodeRec& rec() const { return s_->nodes[i_]; }
  const detail::Storage* s_ = nullptr;
  std::uint32_t i_ = 0;
};

inline XmlNode ChildRange::iterator::operator*() const { return XmlNode(s_, i_); }

// The parsed part. The root is a synthetic element with an empty name whose
// children are the part's top-level nodes. Moving the tree keeps nodes valid.
class XmlTree {
 public:
  explicit XmlTree(std::unique_ptr<detail::Storage> storage) : storage_(std::move(storage)) {}
  XmlNode root() const { return XmlNode(storage_.get(), 0); }
  std::size_t node_count() const { return storage_->nodes.size(); }
  // Elements that lost a child nesting too deep.
  std::size_t cut_count() const { return storage_->cut_nodes; }

 private:
  std::unique_ptr<detail::Storage> storage_;
};

// Parses one part. Unclosed and mismatched elements are repaired (with one
// warning); unreadable XML is `Malformed`; the node and depth bounds give
// `ResourceLimit`.
ImportResult<XmlTree> parse_xml(std::string_view bytes);

// As `parse_xml`, but an element that would nest deeper than the depth bound
// is left out with all it holds, and its parent is marked `cut`: a reader
// that can lose one part of a document for the limit decides what goes.
ImportResult<XmlTree> parse_xml_cutting_deep(std::string_view bytes);

// As `parse_xml`, but recovers the way an HTML reader does from markup that
// is not well-formed: an end tag closes the innermost open element of its
// name (and what is open inside it) and is ignored when none is open, HTML
// void elements never open, and a bare "&" is text.
ImportResult<XmlTree> parse_html_xml(std::string_view bytes);

// The Transitional form of a Strict Office Open XML URI, or none when `uri`
// is not a Strict one.
std::optional<std::string> normalize_strict_namespace(std::string_view uri);

// The element nodes among `nodes`, in order.
std::vector<XmlNode> element_children(ChildRange nodes);

// Pre-order walk: seed `stack` with the start node's children in reverse
// order (or use `seed_descendants`); each call yields the next node.
std::optional<XmlNode> descendants_next(std::vector<XmlNode>& stack);
void seed_descendants(std::vector<XmlNode>& stack, XmlNode start);

// Element lookups. Matching is by namespace URI and local name, never prefix;
// elements without namespace never match.
std::optional<XmlNode> find_child(XmlNode element, std::string_view namespace_uri,
                                  std::string_view local_name);
std::optional<XmlNode> find_descendant(XmlNode element, std::string_view namespace_uri,
                                       std::string_view local_name);
// The attribute in that namespace, else the unqualified one of that name.
std::optional<std::string_view> attribute(XmlNode element, std::string_view namespace_uri,
                                          std::string_view local_name);
// The first attribute of that local name, whatever its namespace.
std::optional<std::string_view> attribute_any_namespace(XmlNode element, std::string_view local_name);
// All descendant text nodes concatenated in document order.
std::string descendant_text(XmlNode element);

// Picks the branch of an `mc:AlternateContent` whose requirements the reader
// understands: the first fitting Choice, else the first Fallback, else none.
std::optional<XmlNode> select_alternate_content(ChildRange children,
                                                std::span<const std::string_view> supported);

}  // namespace folivex::package::xml
