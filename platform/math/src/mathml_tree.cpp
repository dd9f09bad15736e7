// MathML text to the formula arena: a small XML reader (elements, attributes,
// text, character references; comments, declarations and processing
// instructions skipped) with an explicit stack, then the structure checks
// that give warnings.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/utf8.h"
#include "platform_math/mathml_layout.h"

namespace ostrel::platform::math {
namespace {

// These are the four white space characters of XML. The no-break space is not among them, so
// collapse() keeps the U+00A0 that the TeX converter writes at the ends of a text.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Bytes from 0x80 up count as name characters, so a name in UTF-8 can be scanned byte by byte
// without decoding it.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool is_token(std::string_view tag) {
  return tag == "mi" || tag == "mn" || tag == "mo" || tag == "mtext" || tag == "ms";
}

// Decodes character references; false on a malformed one.
bool decode_text(std::string_view raw, std::string& out) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '&') {
      out += c;
      continue;
    }
    size_t end = raw.find(';', i);
    // At most 11 characters may stand between the ampersand and the semicolon, so a bare ampersand
    // is not paired with a semicolon far down the text. The longest code point, "&#x10FFFF;", has
    // 8 there.
    if (end == std::string_view::npos || end - i > 12) return false;
    std::string_view ref = raw.substr(i + 1, end - i - 1);
    if (ref == "amp")
      out += '&';
    else if (ref == "lt")
      out += '<';
    else if (ref == "gt")
      out += '>';
    else if (ref == "quot")
      out += '"';
    else if (ref == "apos")
      out += '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
      unsigned long value = 0;
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      // Both "&#;" and "&#x;" end here; without the test they would pass the loop with value 0 and
      // no digit read.
      if (digits.empty()) return false;
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else
          return false;
        value = value * (hex ? 16 : 10) + v;
        // Testing after each digit keeps value from overflowing on a long run of digits: it is at
        // most 0x10FFFF before the next step, and sixteen times that plus 15 still fits 32 bits.
        if (value > 0x10FFFF) return false;
      }
      // Zero and the surrogates D800 to DFFF are not characters in XML, and a surrogate has no
      // valid UTF-8 form to append.
      if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
      base::append_utf8(out, static_cast<char32_t>(value));
    } else {
      return false;
    }
    // The index is left on the semicolon; the loop's own increment then steps past it.
    i = end;
  }
  return true;
}

// Token text: leading and trailing white space removed, inner runs collapsed.
std::string collapse(std::string_view text) {
  std::string out;
  // A run of white space is only remembered here and written as one space when another character
  // follows. A trailing run is therefore never written, and a leading one is dropped because out
  // is still empty: "  a \n b " becomes "a b".
  bool pending = false;
  for (char c : text) {
    if (is_space(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

bool is_arabic(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x0870 && c <= 0x089F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10E60 && c <= 0x10E7F) || (c >= 0x10EC0 && c <= 0x10EFF) || (c >= 0x1EE00 && c <= 0x1EEFF);
}

// Adds warnings to the formula and changes nothing else: a document with wrong structure still
// parses. It expects the child lists to be complete, and it looks at each node once in document
// order.
void check_structure(MathFormula& f) {
  // The views point at string literals, so the set can live for the whole program; it is built on
  // the first call.
  static const std::unordered_set<std::string_view> known = {"math",
                                                             "mrow",
                                                             "mstyle",
                                                             "merror",
                                                             "mpadded",
                                                             "mphantom",
                                                             "msqrt",
                                                             "mroot",
                                                             "mfrac",
                                                             "msub",
                                                             "msup",
                                                             "msubsup",
                                                             "munder",
                                                             "mover",
                                                             "munderover",
                                                             "mtable",
                                                             "mtr",
                                                             "mtd",
                                                             "mi",
                                                             "mn",
                                                             "mo",
                                                             "mtext",
                                                             "ms",
                                                             "mspace",
                                                             "semantics",
                                                             "annotation",
                                                             "annotation-xml",
                                                             "menclose",
                                                             "mmultiscripts",
                                                             "mprescripts",
                                                             "none"};
  auto warn = [&](const std::string& element, std::string message) {
    f.warnings.push_back({element, std::move(message)});
  };
  // Parent of each node, from the child lists.
  std::vector<int> parent(f.nodes.size(), -1);
  for (size_t i = 0; i < f.nodes.size(); ++i)
    for (uint32_t c : f.nodes[i].children) parent[c] = static_cast<int>(i);
  for (size_t i = 0; i < f.nodes.size(); ++i) {
    const MathNode& n = f.nodes[i];
    const std::string& tag = n.tag;
    // The root has parent -1 and gets an empty name here, which matches none of the parent names
    // tested below.
    std::string_view up = parent[i] >= 0 ? std::string_view(f.nodes[parent[i]].tag) : "";
    // Direct children of an annotation, and the second and later children of semantics, hold other
    // notations, so they are not held to the rules below. Index 0 exists here because node i is
    // itself in that parent's list.
    if (up == "annotation" || up == "annotation-xml" ||
        (up == "semantics" && f.nodes[parent[i]].children[0] != i))
      continue;
    // An unknown element gets this one warning and none of the checks below, but its children are
    // still visited as nodes of their own.
    if (!known.contains(tag)) {
      warn(tag, "unknown element");
      continue;
    }
    if (tag == "math" && i != 0) warn(tag, "math is only valid as the root element");
    if (tag == "mtr" && up != "mtable") warn(tag, "mtr is only valid inside mtable");
    if (tag == "mtd" && up != "mtr") warn(tag, "mtd is only valid inside mtr");
    if (tag == "mtable")
      for (uint32_t c : n.children)
        if (f.nodes[c].tag != "mtr") warn(f.nodes[c].tag, "only mtr is valid inside mtable");
    if (is_token(tag) && !n.children.empty()) warn(tag, "a token element holds only text");
    // Elements that are not tokens keep their raw text, which includes the line breaks and
    // indentation between child tags. Collapsing it first lets such white space pass and leaves
    // only visible text to warn about.
    if (!is_token(tag) && tag != "annotation" && !collapse(n.text).empty())
      warn(tag, "text is only valid inside token elements");
    // Zero means that the element has no fixed number of children. An mfrac with one child gives
    // want = 2 against a size of 1, and so the warning "mfrac needs exactly 2 children".
    size_t want = 0;
    if (tag == "mfrac" || tag == "mroot" || tag == "msub" || tag == "msup" || tag == "munder" ||
        tag == "mover")
      want = 2;
    else if (tag == "msubsup" || tag == "munderover")
      want = 3;
    if (want && n.children.size() != want)
      warn(tag, tag + " needs exactly " + std::to_string(want) + " children");
    if (tag == "semantics" && n.children.empty()) warn(tag, "semantics needs a child");
    if ((tag == "mprescripts" || tag == "none") && up != "mmultiscripts")
      warn(tag, tag + " is only valid inside mmultiscripts");
    if ((tag == "mprescripts" || tag == "none") && !n.children.empty())
      warn(tag, tag + " is an empty element");
    if (tag == "mmultiscripts") {
      size_t pre = 0, post = 0, marks = 0;
      // Child 0 is the base, so counting starts at 1. Scripts before the mprescripts mark count as
      // post, those after it as pre: base, a, b, mprescripts, c, d gives post 2, pre 2 and marks
      // 1, which is accepted.
      for (size_t k = 1; k < n.children.size(); ++k) {
        if (f.nodes[n.children[k]].tag == "mprescripts")
          ++marks;
        else
          ++(marks ? pre : post);
      }
      // Only the first complaint that applies is given, since the pair counts mean little without
      // a base or with two marks.
      if (n.children.empty() || f.nodes[n.children[0]].tag == "mprescripts")
        warn(tag, "mmultiscripts needs a base");
      else if (marks > 1)
        warn(tag, "mmultiscripts holds at most one mprescripts");
      else if (pre % 2 || post % 2)
        warn(tag, "mmultiscripts needs its scripts in pairs");
    }
  }
}

}  // namespace

// A linear search in source order, so of two attributes with the same name the first is found. The
// pointer leads into this node's own list and lasts only while that list is unchanged; a missing
// name gives nullptr, which is not the same as an empty value.
const std::string* MathNode::attribute(std::string_view name) const {
  for (auto& [k, v] : attributes)
    if (k == name) return &v;
  return nullptr;
}

std::string_view math_error_message(MathError error) {
  switch (error) {
    case MathError::FontUnreadable:
      return "math font could not be read";
    case MathError::NoMathTable:
      return "font has no usable MATH table";
    case MathError::MalformedXml:
      return "MathML is not well-formed";
    case MathError::NotMath:
      return "MathML root element is not math";
    case MathError::TooLarge:
      return "MathML exceeds max_mathml_bytes";
    case MathError::TooDeep:
      return "MathML nesting exceeds max_depth";
    case MathError::TooManyNodes:
      return "MathML exceeds max_nodes";
  }
  return "MathML error";
}

// Reads the source in one pass with i as the cursor: each turn of the loop consumes one run of
// text, one skipped construct or one tag. Nodes go into a flat vector in document order and refer
// to their children by index. The first error ends the parse, and no partial formula is returned.
std::expected<MathFormula, MathError> parse_mathml(std::string_view s) {
  if (s.size() > mathml_limits.max_mathml_bytes) return std::unexpected(MathError::TooLarge);
  // With valid UTF-8 assured, the byte searches below for '<', '>' and quotes cannot hit the
  // middle of a character, because ASCII bytes never occur inside a longer sequence.
  if (!base::is_valid_utf8(s)) return std::unexpected(MathError::MalformedXml);
  MathFormula f;
  // The open elements, outermost first, held as indices. Pointers or references would dangle when
  // push_back moves the nodes to a larger buffer.
  std::vector<uint32_t> stack;
  std::string raw_text;
  auto malformed = std::unexpected(MathError::MalformedXml);
  size_t i = 0;
  bool root_closed = false;
  while (i < s.size()) {
    if (s[i] != '<') {
      size_t end = s.find('<', i);
      if (end == std::string_view::npos) end = s.size();
      std::string_view raw = s.substr(i, end - i);
      std::string text;
      if (!decode_text(raw, text)) return malformed;
      if (stack.empty()) {
        if (!collapse(text).empty()) return malformed;
      } else {
        // Text is appended, not assigned, so the pieces on either side of a comment or a child
        // element join up: "a", a comment and "b" give "ab".
        f.nodes[stack.back()].text += text;
      }
      i = end;
      continue;
    }
    // Comments and CDATA sections must be tested before the plain "<!" below, which is a prefix of
    // both.
    if (s.compare(i, 4, "<!--") == 0) {
      // The search starts behind the opening four characters, so that their own dashes cannot
      // serve as part of the closing mark.
      size_t end = s.find("-->", i + 4);
      if (end == std::string_view::npos) return malformed;
      i = end + 3;
      continue;
    }
    if (s.compare(i, 2, "<?") == 0) {
      size_t end = s.find("?>", i + 2);
      if (end == std::string_view::npos) return malformed;
      i = end + 2;
      continue;
    }
    if (s.compare(i, 9, "<![CDATA[") == 0) {
      size_t end = s.find("]]>", i + 9);
      if (end == std::string_view::npos || stack.empty()) return malformed;
      // The content of a CDATA section is copied as it stands, with no decoding: an ampersand
      // there is only an ampersand.
      f.nodes[stack.back()].text += s.substr(i + 9, end - i - 9);
      i = end + 3;
      continue;
    }
    if (s.compare(i, 2, "<!") == 0) {
      // A declaration may stand only before the first element. It ends at the next '>', so a
      // DOCTYPE with an internal subset leaves "]>" behind, which is then refused as text outside
      // the root.
      if (!f.nodes.empty()) return malformed;
      size_t end = s.find('>', i + 2);
      if (end == std::string_view::npos) return malformed;
      i = end + 1;
      continue;
    }
    if (s.compare(i, 2, "</") == 0) {
      size_t j = i + 2;
      while (j < s.size() && is_name_char(s[j])) ++j;
      std::string_view name = s.substr(i + 2, j - i - 2);
      while (j < s.size() && is_space(s[j])) ++j;
      if (j >= s.size() || s[j] != '>' || stack.empty() || f.nodes[stack.back()].tag != name)
        return malformed;
      stack.pop_back();
      // Once the root is closed, white space, comments and processing instructions may still
      // follow, but another start tag is malformed.
      if (stack.empty()) root_closed = true;
      i = j + 1;
      continue;
    }
    // Start tag.
    size_t j = i + 1;
    while (j < s.size() && is_name_char(s[j])) ++j;
    if (j == i + 1) return malformed;
    if (root_closed) return malformed;
    // Both limits are tested before the node is added, so exactly max_nodes nodes and max_depth
    // open levels are allowed. An empty element written with a slash counts for both, although it
    // is never pushed on the stack.
    if (f.nodes.size() >= mathml_limits.max_nodes) return std::unexpected(MathError::TooManyNodes);
    if (stack.size() >= mathml_limits.max_depth) return std::unexpected(MathError::TooDeep);
    MathNode node;
    node.tag = std::string(s.substr(i + 1, j - i - 1));
    if (auto colon = node.tag.find(':'); colon != std::string::npos)
      node.tag = node.tag.substr(colon + 1);  // m:mi and the like
    bool self_closing = false;
    // Reads attributes until the tag closes; on leaving the loop j stands just past the closing
    // '>'.
    while (true) {
      while (j < s.size() && is_space(s[j])) ++j;
      if (j >= s.size()) return malformed;
      if (s[j] == '>') {
        ++j;
        break;
      }
      if (s[j] == '/') {
        if (j + 1 >= s.size() || s[j + 1] != '>') return malformed;
        self_closing = true;
        j += 2;
        break;
      }
      size_t k = j;
      while (k < s.size() && is_name_char(s[k])) ++k;
      if (k == j) return malformed;
      std::string key(s.substr(j, k - j));
      while (k < s.size() && is_space(s[k])) ++k;
      if (k >= s.size() || s[k] != '=') return malformed;
      ++k;
      while (k < s.size() && is_space(s[k])) ++k;
      if (k >= s.size() || (s[k] != '"' && s[k] != '\'')) return malformed;
      char quote = s[k];
      // The value runs to the next quote of the same kind, so the other kind may stand inside it
      // unescaped.
      size_t end = s.find(quote, k + 1);
      if (end == std::string_view::npos) return malformed;
      std::string_view raw = s.substr(k + 1, end - k - 1);
      if (raw.find('<') != std::string_view::npos) return malformed;
      std::string value;
      if (!decode_text(raw, value)) return malformed;
      node.attributes.emplace_back(std::move(key), std::move(value));
      j = end + 1;
    }
    // The index is taken before the push and entered in the parent's list first, so a parent
    // always has a lower index than its children, and a child list keeps source order.
    uint32_t index = static_cast<uint32_t>(f.nodes.size());
    if (stack.empty() && index != 0) return malformed;
    if (!stack.empty()) f.nodes[stack.back()].children.push_back(index);
    f.nodes.push_back(std::move(node));
    // An element closed in its own tag never becomes the open element. When it is the root there
    // will be no end tag either, so root_closed has to be set here.
    if (!self_closing)
      stack.push_back(index);
    else if (stack.empty())
      root_closed = true;
    i = j;
  }
  if (!stack.empty() || f.nodes.empty()) return malformed;
  // This comes after the test for well-formedness, so a broken document with another root reports
  // MalformedXml and not NotMath.
  if (f.nodes[0].tag != "math") return std::unexpected(MathError::NotMath);
  for (auto& n : f.nodes) {
    for (size_t p = 0; p < n.text.size();) {
      size_t len = 0;
      char32_t c = base::decode_utf8(n.text, p, &len);
      if (is_arabic(c)) f.has_arabic = true;
      // Moving on by at least one byte makes sure that the loop ends even if the decoder reports a
      // length of 0.
      p += std::max<size_t>(len, 1);
    }
    // Only token text is collapsed for good; other elements keep their raw text, which
    // check_structure() collapses for itself when it looks for stray characters.
    if (is_token(n.tag)) n.text = collapse(n.text);
  }
  check_structure(f);
  return f;
}

}  // namespace ostrel::platform::math
