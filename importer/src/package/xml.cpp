#include "package/xml.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/log.h"
#include "importer/limits.h"
#include "package/text.h"
#include "package/xml_encoding.h"

namespace folivex::package::xml {
namespace {

using detail::AttrRec;
using detail::kNone;
using detail::NodeRec;
using detail::Storage;
using ostrel::base::LogLevel;

constexpr std::string_view kLogTarget = "folivex::package::xml";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr std::uint64_t kMaxNodes = kImportLimits.max_xml_nodes;
constexpr std::size_t kMaxDepth = kImportLimits.max_xml_depth;
// Pool offsets are 32-bit and lenient conversion may triple invalid bytes.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

struct NamedReference {
  std::string_view name;
  char32_t code_point;
};

constexpr NamedReference kNamedReferences[] = {
    {"lt", 60},      {"gt", 62},      {"amp", 38},     {"apos", 39},     {"quot", 34},    {"shy", 173},
    {"reg", 174},    {"deg", 176},    {"yen", 165},    {"nbsp", 160},    {"copy", 169},   {"bull", 8226},
    {"sect", 167},   {"para", 182},   {"uuml", 252},   {"ouml", 246},    {"auml", 228},   {"euro", 8364},
    {"cent", 162},   {"mdash", 8212}, {"ndash", 8211}, {"lsquo", 8216},  {"rsquo", 8217}, {"ldquo", 8220},
    {"rdquo", 8221}, {"trade", 8482}, {"laquo", 171},  {"raquo", 187},   {"times", 215},  {"szlig", 223},
    {"aring", 229},  {"aelig", 230},  {"pound", 163},  {"hellip", 8230}, {"middot", 183}, {"divide", 247},
    {"plusmn", 177}, {"frac12", 189}, {"frac14", 188}, {"eacute", 233},  {"egrave", 232}, {"agrave", 224},
    {"ccedil", 231}, {"oslash", 248},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Parses digits (an optional leading "+") in `radix` into a 32-bit value.
bool parse_u32(std::string_view digits, unsigned radix, std::uint32_t& out) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = unsigned(c - '0');
    else if (radix == 16 && c >= 'a' && c <= 'f')
      d = unsigned(c - 'a' + 10);
    else if (radix == 16 && c >= 'A' && c <= 'F')
      d = unsigned(c - 'A' + 10);
    else
      return false;
    v = v * radix + d;
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool is_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// A reference in character data: the lenient name resolved through the
// numeric forms and the fixed table, else kept literally.
void append_text_reference(std::string& out, std::string_view raw_name) {
  std::string name;
  append_lossy_utf8(name, raw_name);
  if (!name.empty() && name[0] == '#') {
    std::string_view rest = std::string_view(name).substr(1);
    unsigned radix = 10;
    if (!rest.empty() && (rest[0] == 'x' || rest[0] == 'X')) {
      radix = 16;
      rest.remove_prefix(1);
    }
    std::uint32_t cp;
    if (parse_u32(rest, radix, cp) && is_scalar(cp)) {
      append_utf8(out, cp);
      return;
    }
  } else {
    for (const auto& r : kNamedReferences) {
      if (r.name == name) {
        append_utf8(out, r.code_point);
        return;
      }
    }
  }
  out += '&';
  out += name;
  out += ';';
}

// Attribute values: the five XML entities and numeric references; any other
// ampersand makes the whole value fail so the raw text is kept.
bool unescape_attribute(std::string_view raw, std::string& out) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      return true;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t semi = raw.find(';', amp + 1);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
    if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "amp")
      out += '&';
    else if (name == "apos")
      out += '\'';
    else if (name == "quot")
      out += '"';
    else if (name.starts_with('#')) {
      std::string_view digits = name.substr(1);
      unsigned radix = 10;
      if (digits.starts_with('x')) {
        radix = 16;
        digits.remove_prefix(1);
      }
      std::uint32_t cp;
      if (!parse_u32(digits, radix, cp) || cp == 0 || !is_scalar(cp)) return false;
      append_utf8(out, cp);
    } else {
      return false;
    }
    i = semi + 1;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one code point of valid UTF-8 at `i`, advancing it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t cp = c & (0x3F >> (len - 1));
  for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
  i += len;
  return cp;
}

struct RawAttribute {
  std::string_view key;
  std::string_view value;
};

// Open-addressing set of attribute keys for one tag, reused across tags.
class KeySet {
 public:
  // True when `key` was not yet present in the current generation.
  bool insert(std::string_view key) {
    if (++count_ * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t h = std::hash<std::string_view>{}(key)&mask;
    while (slots_[h].generation == generation_) {
      if (slots_[h].key == key) {
        --count_;
        return false;
      }
      h = (h + 1) & mask;
    }
    slots_[h] = {key, generation_};
    return true;
  }
  void clear() {
    ++generation_;
    count_ = 0;
  }

 private:
  struct Slot {
    std::string_view key;
    std::uint64_t generation = 0;
  };
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const auto& s : old) {
      if (s.generation != generation_) continue;
      std::size_t h = std::hash<std::string_view>{}(s.key) & mask;
      while (slots_[h].generation == generation_) h = (h + 1) & mask;
      slots_[h] = s;
    }
  }
  std::vector<Slot> slots_;
  std::uint64_t generation_ = 1;
  std::size_t count_ = 0;
};

struct Binding {
  std::string_view prefix;  // empty: the default namespace
  std::uint32_t ns;         // 0: unbound
};

struct Frame {
  std::uint32_t node;
  std::uint32_t last_child;
  std::uint32_t binding_mark;
};

class Parser {
 public:
  Parser(std::string_view doc, Storage& out, bool html, bool cut_deep = false)
      : doc_(doc), s_(out), html_(html), cut_deep_(cut_deep) {
    requires_budget_ = doc.size() * 2 + 4096;
  }

  std::optional<ImportError> run();

 private:
  std::optional<ImportError> unparseable(std::string message) {
    return ImportError::malformed("unparseable xml: " + message);
  }
  std::optional<ImportError> count_node() {
    if (++node_count_ > kMaxNodes) {
      return ImportError::resource_limit("max_xml_nodes",
                                         "part exceeds " + std::to_string(kMaxNodes) + " xml nodes");
    }
    return std::nullopt;
  }

  std::uint32_t pool_append(std::string_view bytes, bool lenient) {
    const auto offset = static_cast<std::uint32_t>(s_.pool.size());
    if (!lenient || is_valid_utf8(bytes))
      s_.pool.append(bytes);
    else
      append_lossy_utf8(s_.pool, bytes);
    return offset;
  }
  std::uint32_t pool_length(std::uint32_t offset) const {
    return static_cast<std::uint32_t>(s_.pool.size() - offset);
  }

  void link_child(std::uint32_t child) {
    Frame& f = frames_.back();
    if (f.last_child == kNone)
      s_.nodes[f.node].first_child = child;
    else
      s_.nodes[f.last_child].next_sibling = child;
    f.last_child = child;
  }

  // Adds text to the innermost open element, merging with a text that ends it.
  void append_text(std::string_view bytes, bool lenient) {
    Frame& f = frames_.back();
    if (f.last_child != kNone) {
      NodeRec& last = s_.nodes[f.last_child];
      if (last.text) {
        if (std::size_t{last.offset} + last.length != s_.pool.size()) {
          // Keep the text contiguous so it can grow in place.
          const std::string copy = s_.pool.substr(last.offset, last.length);
          last.offset = pool_append(copy, false);
        }
        pool_append(bytes, lenient);
        last.length = pool_length(last.offset);
        return;
      }
    }
    NodeRec rec;
    rec.text = true;
    rec.offset = pool_append(bytes, lenient);
    rec.length = pool_length(rec.offset);
    const auto index = static_cast<std::uint32_t>(s_.nodes.size());
    s_.nodes.push_back(rec);
    link_child(index);
  }

  std::uint32_t intern(std::string_view raw) {
    auto it = interned_.find(raw);
    if (it != interned_.end()) return it->second;
    std::string uri = lossy_utf8(raw);
    if (auto normal = normalize_strict_namespace(uri)) uri = std::move(*normal);
    s_.namespaces.push_back(std::move(uri));
    const auto id = static_cast<std::uint32_t>(s_.namespaces.size());
    interned_.emplace(raw, id);
    return id;
  }

  std::uint32_t resolve_prefix(std::string_view prefix) {
    if (bindings_.size() <= kLinearBindings) {
      for (std::size_t i = bindings_.size(); i-- > 0;) {
        if (bindings_[i].prefix == prefix) return bindings_[i].ns;
      }
    } else if (auto it = in_scope_.find(prefix); it != in_scope_.end() && !it->second.empty()) {
      return it->second.back();
    }
    if (prefix == "xml") return intern(kXmlNs);
    return 0;
  }

  void bind(std::string_view prefix, std::uint32_t ns) {
    bindings_.push_back({prefix, ns});
    in_scope_[prefix].push_back(ns);
  }

  void unbind_to(std::size_t mark) {
    while (bindings_.size() > mark) {
      in_scope_[bindings_.back().prefix].pop_back();
      bindings_.pop_back();
    }
  }

  std::optional<ImportError> parse_text(std::string_view text);
  std::optional<ImportError> start_tag(std::string_view content, bool empty);
  std::optional<ImportError> end_tag(std::string_view name);
  std::optional<ImportError> html_end_tag(std::string_view name);
  bool is_html_void(const NodeRec& rec) const;
  std::string_view open_html_name(std::size_t frame) const;
  void close_frames_to(std::size_t frame);
  void close_implied(std::string_view qname);
  std::optional<ImportError> declare(std::string_view key, std::string_view value);
  void rewrite_requires(AttrRec& attr);

  std::string_view doc_;
  Storage& s_;
  std::vector<Frame> frames_;
  std::size_t skipping_ = 0;  // open elements inside one left out for its depth
  // Declarations in scope, innermost last; the map answers lookups once so
  // many are in scope that scanning them would cost more than hashing.
  static constexpr std::size_t kLinearBindings = 16;
  std::vector<Binding> bindings_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> in_scope_;
  std::vector<RawAttribute> raw_attrs_;
  KeySet keys_;
  std::unordered_map<std::string_view, std::uint32_t> interned_;
  std::uint64_t node_count_ = 0;
  std::size_t requires_budget_;
  bool html_;
  bool cut_deep_;
  bool repaired_ = false;
};

std::optional<ImportError> Parser::parse_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const void* hit = std::memchr(text.data() + i, '&', text.size() - i);
    const std::size_t amp =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
    if (amp > i) {
      if (auto e = count_node()) return e;
      append_text(text.substr(i, amp - i), true);
    }
    if (amp == text.size()) break;
    const std::size_t stop = text.find_first_of(";&", amp + 1);
    if (html_ && (stop == std::string_view::npos || text[stop] != ';')) {
      if (auto e = count_node()) return e;
      append_text("&", false);
      i = amp + 1;
      continue;
    }
    if (stop == std::string_view::npos || text[stop] != ';') {
      return unparseable("unterminated character or entity reference at byte " +
                         std::to_string(static_cast<std::size_t>(text.data() - doc_.data()) + amp));
    }
    if (auto e = count_node()) return e;
    std::string resolved;
    append_text_reference(resolved, text.substr(amp + 1, stop - amp - 1));
    append_text(resolved, false);
    i = stop + 1;
  }
  return std::nullopt;
}

std::optional<ImportError> Parser::declare(std::string_view key, std::string_view value) {
  if (key == "xmlns") {
    if (value == kXmlNs || value == kXmlnsNs) return unparseable("reserved namespace bound as default");
    bind(std::string_view(), value.empty() ? 0u : intern(value));
    return std::nullopt;
  }
  const std::string_view prefix = key.substr(6);
  if (prefix == "xml") {
    if (value != kXmlNs) return unparseable("prefix xml bound to another namespace");
    return std::nullopt;
  }
  if (prefix == "xmlns") return unparseable("prefix xmlns cannot be declared");
  if (prefix.empty()) return unparseable("empty namespace prefix declared");
  if (value.empty()) return unparseable("prefix " + lossy_utf8(prefix) + " bound to an empty namespace");
  if (value == kXmlNs || value == kXmlnsNs) {
    return unparseable("reserved namespace bound to prefix " + lossy_utf8(prefix));
  }
  bind(prefix, intern(value));
  return std::nullopt;
}

void Parser::rewrite_requires(AttrRec& attr) {
  const std::string value(s_.slice(attr.value_offset, attr.value_length));
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    // Skip white space, then take a token up to the next white space.
    std::size_t start = i;
    while (start < value.size()) {
      std::size_t next = start;
      if (!is_unicode_space(next_code_point(value, next))) break;
      start = next;
    }
    std::size_t end = start;
    while (end < value.size()) {
      std::size_t next = end;
      if (is_unicode_space(next_code_point(value, next))) break;
      end = next;
    }
    i = end;
    if (end == start) continue;
    const std::string_view token = std::string_view(value).substr(start, end - start);
    const std::string_view prefix = token.substr(0, token.find(':'));
    if (!out.empty()) out += ' ';
    const std::uint32_t ns = prefix.empty() ? 0 : resolve_prefix(prefix);
    if (ns != 0)
      out += s_.namespaces[ns - 1];
    else
      out += token;
  }
  if (out.size() > requires_budget_) {
    // Many tokens naming long URIs would multiply the part's size.
    ostrel::base::log(LogLevel::Debug, kLogTarget, "keeping oversized Requires list unresolved");
    return;
  }
  requires_budget_ -= out.size();
  attr.value_offset = pool_append(out, false);
  attr.value_length = pool_length(attr.value_offset);
}

std::optional<ImportError> Parser::start_tag(std::string_view content, bool empty) {
  if (html_) {
    std::size_t n = 0;
    while (n < content.size() && !is_space(content[n])) ++n;
    close_implied(content.substr(0, n));
  }
  if (!empty && frames_.size() - 1 >= kMaxDepth) {
    if (cut_deep_) {
      NodeRec& parent = s_.nodes[frames_.back().node];
      if (!parent.cut) ++s_.cut_nodes;
      parent.cut = true;
      skipping_ = 1;
      return std::nullopt;
    }
    return ImportError::resource_limit("max_xml_depth",
                                       "element nesting exceeds " + std::to_string(kMaxDepth));
  }
  if (auto e = count_node()) return e;

  std::size_t i = 0;
  while (i < content.size() && !is_space(content[i])) ++i;
  const std::string_view qname = content.substr(0, i);

  // Collect the attributes first: declarations may follow the names they bind.
  raw_attrs_.clear();
  keys_.clear();
  const std::uint32_t binding_mark = static_cast<std::uint32_t>(bindings_.size());
  const bool debug = ostrel::base::log_enabled();
  auto drop = [&](std::string_view why) {
    if (debug) {
      ostrel::base::log(LogLevel::Debug, kLogTarget, "dropping undecodable attribute: " + lossy_utf8(why));
    }
  };
  while (true) {
    while (i < content.size() && is_space(content[i])) ++i;
    if (i >= content.size()) break;
    const std::size_t key_start = i;
    while (i < content.size() && !is_space(content[i]) && content[i] != '=') ++i;
    const std::string_view key = content.substr(key_start, i - key_start);
    while (i < content.size() && is_space(content[i])) ++i;
    if (i >= content.size() || content[i] != '=') {
      drop(std::string("attribute ") + std::string(key) + " has no value");
      continue;
    }
    ++i;
    while (i < content.size() && is_space(content[i])) ++i;
    if (i >= content.size()) {
      drop(std::string("attribute ") + std::string(key) + " has no value");
      break;
    }
    const char quote = content[i];
    if (quote != '"' && quote != '\'') {
      drop(std::string("attribute ") + std::string(key) + " has an unquoted value");
      while (i < content.size() && !is_space(content[i])) ++i;
      continue;
    }
    const std::size_t close = content.find(quote, i + 1);
    if (close == std::string_view::npos) {
      drop(std::string("attribute ") + std::string(key) + " has an unterminated value");
      break;
    }
    const std::string_view value = content.substr(i + 1, close - i - 1);
    i = close + 1;
    if (!keys_.insert(key)) {
      drop(std::string("duplicate attribute ") + std::string(key));
      continue;
    }
    if (key == "xmlns" || key.starts_with("xmlns:")) {
      if (auto e = declare(key, value)) return e;
      continue;
    }
    raw_attrs_.push_back({key, value});
  }

  NodeRec rec;
  const std::size_t colon = qname.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  rec.offset = pool_append(local, true);
  rec.length = pool_length(rec.offset);
  rec.ns = resolve_prefix(prefix);
  rec.attr_begin = static_cast<std::uint32_t>(s_.attrs.size());
  for (const auto& a : raw_attrs_) {
    AttrRec attr{};
    const std::size_t c = a.key.find(':');
    const std::string_view local_key = c == std::string_view::npos ? a.key : a.key.substr(c + 1);
    attr.ns = c == std::string_view::npos ? 0 : resolve_prefix(a.key.substr(0, c));
    attr.name_offset = pool_append(local_key, true);
    attr.name_length = pool_length(attr.name_offset);
    attr.value_offset = static_cast<std::uint32_t>(s_.pool.size());
    bool ok = is_valid_utf8(a.value);
    if (ok && a.value.find('&') == std::string_view::npos) {
      s_.pool.append(a.value);
    } else if (ok) {
      std::string unescaped;
      ok = unescape_attribute(a.value, unescaped);
      if (ok) s_.pool.append(unescaped);
    }
    if (!ok) append_lossy_utf8(s_.pool, a.value);
    attr.value_length = pool_length(attr.value_offset);
    s_.attrs.push_back(attr);
  }
  rec.attr_count = static_cast<std::uint32_t>(s_.attrs.size() - rec.attr_begin);

  if (rec.ns != 0 && s_.slice(rec.offset, rec.length) == "Choice" &&
      s_.namespaces[rec.ns - 1] == kMarkupCompatibilityNs) {
    for (std::uint32_t k = rec.attr_begin; k < rec.attr_begin + rec.attr_count; ++k) {
      AttrRec& attr = s_.attrs[k];
      if (s_.slice(attr.name_offset, attr.name_length) == "Requires") {
        rewrite_requires(attr);
        break;
      }
    }
  }

  if (html_ && !empty && is_html_void(rec)) empty = true;
  const auto index = static_cast<std::uint32_t>(s_.nodes.size());
  s_.nodes.push_back(rec);
  link_child(index);
  if (empty)
    unbind_to(binding_mark);
  else
    frames_.push_back({index, kNone, binding_mark});
  return std::nullopt;
}

bool Parser::is_html_void(const NodeRec& rec) const {
  static constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  if (rec.ns != 0 && s_.namespaces[rec.ns - 1] != kXhtmlNs) return false;
  const std::string_view name = s_.slice(rec.offset, rec.length);
  return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

// The local name of an open HTML element; empty for the root and for
// elements of other vocabularies, which implied end tags never close.
std::string_view Parser::open_html_name(std::size_t frame) const {
  if (frame == 0) return {};
  const NodeRec& rec = s_.nodes[frames_[frame].node];
  if (rec.ns != 0 && s_.namespaces[rec.ns - 1] != kXhtmlNs) return {};
  return s_.slice(rec.offset, rec.length);
}

void Parser::close_frames_to(std::size_t frame) {
  while (frames_.size() > frame) {
    unbind_to(frames_.back().binding_mark);
    frames_.pop_back();
  }
}

template <std::size_t N>
bool name_in(std::string_view name, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), name) != std::end(set);
}

// HTML's optional end tags: a start tag that cannot sit inside an open p,
// li, dt/dd, table row or cell, or option closes it, so unclosed paragraphs
// and items come out as siblings instead of nesting ever deeper.
void Parser::close_implied(std::string_view qname) {
  if (qname.find(':') != std::string_view::npos) return;
  const std::uint32_t default_ns = resolve_prefix(std::string_view());
  if (default_ns != 0 && s_.namespaces[default_ns - 1] != kXhtmlNs) return;
  const std::string_view name = qname;

  static constexpr std::string_view kClosesP[] = {
      "address", "article",  "aside",      "blockquote", "center", "details", "dialog", "dir",     "div",
      "dl",      "fieldset", "figcaption", "figure",     "footer", "form",    "h1",     "h2",      "h3",
      "h4",      "h5",       "h6",         "header",     "hgroup", "hr",      "li",     "dd",      "dt",
      "listing", "main",     "menu",       "nav",        "ol",     "p",       "pre",    "section", "summary",
      "table",   "ul",       "xmp",        "plaintext",  "search"};
  static constexpr std::string_view kButtonScope[] = {"applet", "caption", "html",   "table",    "td",
                                                      "th",     "marquee", "object", "template", "button"};
  // Elements that stop the search for an open li, dt or dd.
  static constexpr std::string_view kSpecial[] = {
      "applet",   "article", "aside",   "blockquote", "body",     "button",  "caption",  "center",
      "colgroup", "dd",      "details", "dir",        "dl",       "dt",      "fieldset", "figcaption",
      "figure",   "footer",  "form",    "h1",         "h2",       "h3",      "h4",       "h5",
      "h6",       "header",  "hgroup",  "html",       "li",       "listing", "main",     "marquee",
      "menu",     "nav",     "object",  "ol",         "pre",      "section", "select",   "summary",
      "table",    "tbody",   "td",      "template",   "textarea", "tfoot",   "th",       "thead",
      "tr",       "ul",      "xmp",     "search"};
  static constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
  static constexpr std::string_view kCells[] = {"td", "th"};
  static constexpr std::string_view kRowParts[] = {"tr", "td", "th"};
  static constexpr std::string_view kSectionParts[] = {"thead", "tbody", "tfoot",   "tr",
                                                       "td",    "th",    "caption", "colgroup"};
  static constexpr std::string_view kSections[] = {"table", "tbody", "thead", "tfoot"};
  static constexpr std::string_view kRowScope[] = {"table", "tbody", "thead", "tfoot", "tr"};
  static constexpr std::string_view kTable[] = {"table"};

  const std::size_t top = frames_.size() - 1;
  // Closes the element above the nearest enclosing `scope` element when that
  // element is one of `parts`.
  auto close_inside = [&](const auto& scope, const auto& parts) {
    for (std::size_t k = top; k >= 1; --k) {
      const std::string_view open = open_html_name(k);
      if (open.empty()) return;
      if (name_in(open, scope)) {
        if (k < top && name_in(open_html_name(k + 1), parts)) close_frames_to(k + 1);
        return;
      }
    }
  };
  // Closes the nearest open element named in `targets`, unless a special
  // element other than address, div or p comes first.
  auto close_item = [&](const auto& targets) {
    for (std::size_t k = top; k >= 1; --k) {
      const std::string_view open = open_html_name(k);
      if (open.empty()) return;
      if (name_in(open, targets)) {
        close_frames_to(k);
        return;
      }
      if (name_in(open, kSpecial)) return;
    }
  };

  if (name == "li") {
    static constexpr std::string_view kLi[] = {"li"};
    close_item(kLi);
  } else if (name == "dt" || name == "dd") {
    static constexpr std::string_view kDefinition[] = {"dt", "dd"};
    close_item(kDefinition);
  } else if (name == "tr") {
    close_inside(kSections, kRowParts);
    return;
  } else if (name == "td" || name == "th") {
    close_inside(kRowScope, kCells);
    return;
  } else if (name == "thead" || name == "tbody" || name == "tfoot" || name == "caption" ||
             name == "colgroup") {
    close_inside(kTable, kSectionParts);
    return;
  } else if (name == "option" || name == "optgroup") {
    if (open_html_name(frames_.size() - 1) == "option") close_frames_to(frames_.size() - 1);
    if (name == "optgroup" && open_html_name(frames_.size() - 1) == "optgroup") {
      close_frames_to(frames_.size() - 1);
    }
    return;
  }
  if (!name_in(name, kClosesP)) return;
  for (std::size_t k = frames_.size() - 1; k >= 1; --k) {
    const std::string_view open = open_html_name(k);
    if (open.empty() || name_in(open, kButtonScope)) break;
    if (open == "p") {
      close_frames_to(k);
      break;
    }
  }
  if (name_in(name, kHeadings) && name_in(open_html_name(frames_.size() - 1), kHeadings)) {
    close_frames_to(frames_.size() - 1);
  }
}

std::optional<ImportError> Parser::html_end_tag(std::string_view name) {
  const std::size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  std::size_t match = frames_.size();
  while (match-- > 1) {
    const NodeRec& rec = s_.nodes[frames_[match].node];
    if (s_.slice(rec.offset, rec.length) == local) break;
  }
  if (match == 0) {
    // A stray end tag (or the end tag of a void element) closes nothing.
    repaired_ = true;
    return std::nullopt;
  }
  if (match + 1 != frames_.size()) repaired_ = true;
  while (frames_.size() > match) {
    unbind_to(frames_.back().binding_mark);
    frames_.pop_back();
  }
  return std::nullopt;
}

std::optional<ImportError> Parser::end_tag(std::string_view name) {
  if (html_) return html_end_tag(name);
  if (frames_.size() == 1) {
    return unparseable("end tag </" + lossy_utf8(name) + "> without an open element");
  }
  const Frame f = frames_.back();
  frames_.pop_back();
  unbind_to(f.binding_mark);
  const std::size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  const NodeRec& rec = s_.nodes[f.node];
  if (s_.slice(rec.offset, rec.length) != local) repaired_ = true;
  return std::nullopt;
}

std::optional<ImportError> Parser::run() {
  if (doc_.size() > kMaxInputBytes) return unparseable("part too large");
  // Office markup averages a node per 20 to 30 bytes; untouched reserve is
  // address space only.
  s_.nodes.reserve(std::min<std::size_t>(doc_.size() / 16, kMaxNodes) + 4);
  s_.attrs.reserve(std::min<std::size_t>(doc_.size() / 32, kMaxNodes) + 4);
  s_.pool.reserve(doc_.size() / 2 + 16);
  s_.nodes.push_back(NodeRec{});  // the synthetic root
  frames_.push_back({0, kNone, 0});

  const std::size_t n = doc_.size();
  std::size_t pos = 0;
  while (pos < n) {
    if (doc_[pos] != '<') {
      const void* hit = std::memchr(doc_.data() + pos, '<', n - pos);
      const std::size_t lt = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - doc_.data()) : n;
      if (skipping_ == 0) {
        if (auto e = parse_text(doc_.substr(pos, lt - pos))) return e;
      }
      pos = lt;
      continue;
    }
    const std::string_view rest = doc_.substr(pos);
    if (rest.size() < 2) return unparseable("unexpected end of input after '<'");
    const char c = rest[1];
    if (c == '/') {
      const std::size_t gt = rest.find('>', 2);
      if (gt == std::string_view::npos) return unparseable("unclosed end tag at byte " + std::to_string(pos));
      std::string_view name = rest.substr(2, gt - 2);
      while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
      if (skipping_ > 0) {
        --skipping_;
      } else if (auto e = end_tag(name)) {
        return e;
      }
      pos += gt + 1;
    } else if (c == '?') {
      const std::size_t end = rest.find("?>", 2);
      if (end == std::string_view::npos) {
        return unparseable("unclosed processing instruction at byte " + std::to_string(pos));
      }
      pos += end + 2;
    } else if (c == '!') {
      if (rest.starts_with("<!--")) {
        const std::size_t end = rest.find("-->", 4);
        if (end == std::string_view::npos)
          return unparseable("unclosed comment at byte " + std::to_string(pos));
        pos += end + 3;
      } else if (rest.starts_with("<![CDATA[")) {
        const std::size_t end = rest.find("]]>", 9);
        if (end == std::string_view::npos)
          return unparseable("unclosed CDATA section at byte " + std::to_string(pos));
        if (skipping_ == 0) {
          if (auto e = count_node()) return e;
          append_text(rest.substr(9, end - 9), true);
        }
        pos += end + 3;
      } else if (rest.size() >= 9 && std::equal(rest.begin() + 2, rest.begin() + 9, "DOCTYPE",
                                                [](char a, char b) { return (a & ~0x20) == b; })) {
        std::size_t i = 9, depth = 0;
        char quote = 0;
        for (; i < rest.size(); ++i) {
          const char d = rest[i];
          if (quote) {
            if (d == quote) quote = 0;
          } else if (d == '"' || d == '\'') {
            quote = d;
          } else if (d == '[') {
            ++depth;
          } else if (d == ']') {
            if (depth) --depth;
          } else if (d == '>' && depth == 0) {
            break;
          }
        }
        if (i >= rest.size())
          return unparseable("unclosed document type declaration at byte " + std::to_string(pos));
        pos += i + 1;
      } else {
        return unparseable("unknown markup declaration at byte " + std::to_string(pos));
      }
    } else {
      // Find the tag's end; '>' inside quoted values does not count.
      std::size_t i = 1;
      char quote = 0;
      for (; i < rest.size(); ++i) {
        const char d = rest[i];
        if (quote) {
          const void* q = std::memchr(rest.data() + i, quote, rest.size() - i);
          if (!q) {
            i = rest.size();
            break;
          }
          i = static_cast<std::size_t>(static_cast<const char*>(q) - rest.data());
          quote = 0;
        } else if (d == '"' || d == '\'') {
          quote = d;
        } else if (d == '>') {
          break;
        }
      }
      if (i >= rest.size()) return unparseable("unclosed start tag at byte " + std::to_string(pos));
      std::string_view content = rest.substr(1, i - 1);
      const bool empty = content.ends_with('/');
      if (empty) content.remove_suffix(1);
      if (skipping_ > 0) {
        if (!empty) ++skipping_;
      } else if (auto e = start_tag(content, empty)) {
        return e;
      }
      pos += i + 1;
    }
  }
  const bool unclosed = frames_.size() > 1;
  if (unclosed || repaired_) {
    ostrel::base::log(LogLevel::Warn, kLogTarget,
                      "recovered malformed xml (unclosed or mismatched elements)");
  }
  return std::nullopt;
}

ImportResult<XmlTree> parse_with(std::string_view bytes, bool html, bool cut_deep = false) {
  std::string decoded;
  const std::string_view doc = decode_part_bytes(bytes, decoded);
  auto storage = std::make_unique<Storage>();
  Parser parser(doc, *storage, html, cut_deep);
  if (auto error = parser.run()) return std::unexpected(std::move(*error));
  return XmlTree(std::move(storage));
}

}  // namespace

ImportResult<XmlTree> parse_xml(std::string_view bytes) { return parse_with(bytes, false); }

ImportResult<XmlTree> parse_html_xml(std::string_view bytes) { return parse_with(bytes, true); }

ImportResult<XmlTree> parse_xml_cutting_deep(std::string_view bytes) {
  return parse_with(bytes, false, true);
}

std::optional<std::string> normalize_strict_namespace(std::string_view uri) {
  constexpr std::string_view kStrict = "http://purl.oclc.org/ooxml/";
  if (uri.size() < 27 || !uri.starts_with(kStrict)) return std::nullopt;
  const std::string_view rest = uri.substr(kStrict.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string out = "http://schemas.openxmlformats.org/";
  out += rest.substr(0, slash);
  out += "/2006/";
  out += rest.substr(slash + 1);
  return out;
}

std::vector<XmlNode> element_children(ChildRange nodes) {
  std::vector<XmlNode> out;
  out.reserve(4);
  for (XmlNode n : nodes) {
    if (n.is_element()) out.push_back(n);
  }
  return out;
}

std::optional<XmlNode> descendants_next(std::vector<XmlNode>& stack) {
  if (stack.empty()) return std::nullopt;
  const XmlNode node = stack.back();
  stack.pop_back();
  if (node.is_element()) {
    const std::size_t mark = stack.size();
    for (XmlNode child : node.children()) stack.push_back(child);
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return node;
}

void seed_descendants(std::vector<XmlNode>& stack, XmlNode start) {
  const std::size_t mark = stack.size();
  for (XmlNode child : start.children()) stack.push_back(child);
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

std::optional<XmlNode> find_child(XmlNode element, std::string_view namespace_uri,
                                  std::string_view local_name) {
  for (XmlNode child : element.children()) {
    if (child.is(namespace_uri, local_name)) return child;
  }
  return std::nullopt;
}

std::optional<XmlNode> find_descendant(XmlNode element, std::string_view namespace_uri,
                                       std::string_view local_name) {
  std::vector<XmlNode> stack;
  seed_descendants(stack, element);
  while (auto node = descendants_next(stack)) {
    if (node->is(namespace_uri, local_name)) return node;
  }
  return std::nullopt;
}

std::optional<std::string_view> attribute(XmlNode element, std::string_view namespace_uri,
                                          std::string_view local_name) {
  std::optional<std::string_view> unqualified;
  for (const XmlAttribute a : element.attributes()) {
    if (a.name != local_name) continue;
    if (a.namespace_uri) {
      if (*a.namespace_uri == namespace_uri) return a.value;
    } else if (!unqualified) {
      unqualified = a.value;
    }
  }
  return unqualified;
}

std::optional<std::string_view> attribute_any_namespace(XmlNode element, std::string_view local_name) {
  for (const XmlAttribute a : element.attributes()) {
    if (a.name == local_name) return a.value;
  }
  return std::nullopt;
}

std::string descendant_text(XmlNode element) {
  std::string out;
  std::vector<XmlNode> stack;
  seed_descendants(stack, element);
  while (auto node = descendants_next(stack)) {
    if (node->is_text()) out += node->text();
  }
  return out;
}

std::optional<XmlNode> select_alternate_content(ChildRange children,
                                                std::span<const std::string_view> supported) {
  for (XmlNode child : children) {
    if (!child.is(kMarkupCompatibilityNs, "Choice")) continue;
    const auto requires_list = attribute(child, kMarkupCompatibilityNs, "Requires");
    if (!requires_list) return child;
    bool all = true;
    const std::string_view v = *requires_list;
    std::size_t i = 0;
    while (i < v.size() && all) {
      std::size_t next = i;
      if (is_unicode_space(next_code_point(v, next))) {
        i = next;
        continue;
      }
      std::size_t end = i;
      while (end < v.size()) {
        std::size_t step = end;
        if (is_unicode_space(next_code_point(v, step))) break;
        end = step;
      }
      const std::string_view token = v.substr(i, end - i);
      all = std::find(supported.begin(), supported.end(), token) != supported.end();
      i = end;
    }
    if (all) return child;
  }
  for (XmlNode child : children) {
    if (child.is(kMarkupCompatibilityNs, "Fallback")) return child;
  }
  return std::nullopt;
}

}  // namespace folivex::package::xml
