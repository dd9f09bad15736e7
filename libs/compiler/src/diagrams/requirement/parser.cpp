// The requirement lexer (modes on a stack, directions found by a pre-scan),
// the record operations and the statement parser.
#include <array>

#include "diagrams/chart_text.h"
#include "diagrams/requirement/requirement.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::requirement {

namespace {

// The index is the token kind, so entry 23 has to stay the name of kind 23. Parser::error and
// requirement_token_name both look names up here. An entry put in the middle would shift all later
// names, and label_of, kKeywords and one error list use the same kinds as plain numbers.
constexpr std::array<std::string_view, 61> kNames = {
    "$end",
    "INVALID",
    "title",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "direction_tb",
    "direction_bt",
    "direction_rl",
    "direction_lr",
    "NEWLINE",
    "EOF",
    "RD",
    "STRUCT_START",
    "STRUCT_STOP",
    "STYLE_SEPARATOR",
    "COLONSEP",
    "ID",
    "TEXT",
    "RISK",
    "VERIFYMTHD",
    "REQUIREMENT",
    "FUNCTIONAL_REQUIREMENT",
    "INTERFACE_REQUIREMENT",
    "PERFORMANCE_REQUIREMENT",
    "PHYSICAL_REQUIREMENT",
    "DESIGN_CONSTRAINT",
    "LOW_RISK",
    "MED_RISK",
    "HIGH_RISK",
    "VERIFY_ANALYSIS",
    "VERIFY_DEMONSTRATION",
    "VERIFY_INSPECTION",
    "VERIFY_TEST",
    "ELEMENT",
    "CONTAINS",
    "COPIES",
    "DERIVES",
    "SATISFIES",
    "VERIFIES",
    "REFINES",
    "TRACES",
    "TYPE",
    "DOCREF",
    "STYLE",
    "CLASSDEF",
    "CLASS",
    "ALPHA",
    "COLON",
    "SEMICOLON",
    "PERCENT",
    "MINUS",
    "BRKT",
    "END_ARROW_L",
    "END_ARROW_R",
    "LINE",
    "qString",
    "unqString",
    "COMMA",
};

// Labels of the requirement keywords, risks, verifications and
// relationship words, by token kind.
std::string_view label_of(std::uint8_t k) {
  // Each table is indexed by the kind minus the first kind of its group, so its order must follow
  // the kinds: kind 25 reads req[2], "Interface Requirement". Kind 36, the element keyword, lies
  // between two groups and gets the empty string.
  static constexpr std::array<std::string_view, 6> req = {"Requirement",           "Functional Requirement",
                                                          "Interface Requirement", "Performance Requirement",
                                                          "Physical Requirement",  "Design Constraint"};
  static constexpr std::array<std::string_view, 3> risk = {"Low", "Medium", "High"};
  static constexpr std::array<std::string_view, 4> verify = {"Analysis", "Demonstration", "Inspection",
                                                             "Test"};
  static constexpr std::array<std::string_view, 7> rel = {"contains", "copies",  "derives", "satisfies",
                                                          "verifies", "refines", "traces"};
  if (k >= 23 && k <= 28) return req[k - 23];
  if (k >= 29 && k <= 31) return risk[k - 29];
  if (k >= 32 && k <= 35) return verify[k - 32];
  if (k >= 37 && k <= 43) return rel[k - 37];
  return "";
}

struct Keyword {
  std::string_view word;
  std::uint8_t kind;
};
// The words are in lower case because step_initial lowers the source word before comparing. It
// compares whole words, so the order of the entries does not change the result. The longest,
// "performancerequirement", has 22 bytes, the limit that step_initial tests first; a longer
// keyword would need that limit raised too.
constexpr std::array<Keyword, 31> kKeywords = {{
    {"id", 19},
    {"low", 29},
    {"text", 20},
    {"risk", 21},
    {"high", 31},
    {"test", 35},
    {"type", 44},
    {"style", 46},
    {"class", 48},
    {"medium", 30},
    {"copies", 38},
    {"traces", 43},
    {"docref", 45},
    {"element", 36},
    {"derives", 39},
    {"refines", 42},
    {"analysis", 32},
    {"contains", 37},
    {"verifies", 41},
    {"classdef", 47},
    {"satisfies", 40},
    {"inspection", 34},
    {"requirement", 23},
    {"verifymethod", 22},
    {"demonstration", 33},
    {"designconstraint", 28},
    {"requirementdiagram", 14},
    {"physicalrequirement", 27},
    {"interfacerequirement", 25},
    {"functionalrequirement", 24},
    {"performancerequirement", 26},
}};

// Besides \n and \r this accepts the byte sequences E2 80 A8 and E2 80 A9, the UTF-8 forms of
// U+2028 and U+2029. The caller must pass p < s.size(), since s[p] is read without a test.
bool is_line_terminator_at(std::string_view s, std::size_t p) {
  const auto c = static_cast<unsigned char>(s[p]);
  if (c == '\n' || c == '\r') return true;
  return c == 0xE2 && p + 2 < s.size() && static_cast<unsigned char>(s[p + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[p + 2]) == 0xA8 || static_cast<unsigned char>(s[p + 2]) == 0xA9);
}

// Modes: 3 reads statements, 5 the rest of a style, class or classDef line, 4 the inside of double
// quotes, 1 the braces of accDescr, 0 the one-line description and 2 the accTitle value. The stack
// holds the modes to return to, so a quoted string goes back to 3 or 5, whichever opened it.
struct Lexer {
  std::string_view src;
  std::size_t pos = 0;
  int mode = 3;
  std::vector<int> stack;
  std::vector<RequirementToken> tokens;
  // One list per direction code, in the order of the codes table in pre_scan. starts[i][k] and
  // ends[i][k] describe the same match, and the offsets ascend because the scan runs forward.
  std::array<std::vector<std::size_t>, 4> starts, ends;
  // cursors[i] counts the entries of starts[i] that are not past line_end. As pos never moves
  // back, neither do the cursors, so looking up directions costs linear time over the whole
  // source.
  std::array<std::size_t, 4> cursors{};
  // The end of the line that holds pos, kept so that direction_rule does not search for it again
  // at each token. It counts only while line_valid is set and pos has not passed it.
  std::size_t line_end = 0;
  bool line_valid = false;
  bool any_direction = false;

  void push_mode(int m) {
    stack.push_back(mode);
    mode = m;
  }
  // With an empty stack the mode stays as it is, so a stray pop cannot leave the lexer without a
  // mode.
  void pop_mode() {
    if (stack.empty()) return;
    mode = stack.back();
    stack.pop_back();
  }
  // The text is a view into src. It is set only when both ends fall on character boundaries, so a
  // token never carries half of a UTF-8 sequence; the kind and the offset are stored either way.
  void token(std::uint8_t kind, std::size_t start, std::size_t end) {
    RequirementToken t;
    t.kind = kind;
    t.offset = static_cast<std::uint32_t>(start);
    if (util::is_char_boundary(src, start) && util::is_char_boundary(src, end))
      t.text = src.substr(start, end - start);
    tokens.push_back(t);
  }
  // Finds each "direction" that is followed by whitespace and one of four codes, in any letter
  // case, before lexing starts. direction_rule can then tell whether one lies further along the
  // line without scanning ahead from each token.
  void pre_scan() {
    static constexpr std::array<std::string_view, 4> codes = {"tb", "bt", "rl", "lr"};
    std::size_t p = 0;
    while (p < src.size()) {
      if (p + 9 <= src.size() && util::is_char_boundary(src, p) && util::is_char_boundary(src, p + 9) &&
          util::equals_ignore_ascii_case(src.substr(p, 9), "direction")) {
        const std::size_t q = util::skip_js_whitespace(src, p + 9);
        // q > p + 9 demands at least one whitespace character, so "directionTB" is no match. The
        // bound on q + 2 keeps the two-byte code inside the source.
        if (q > p + 9 && q + 2 <= src.size() && util::is_char_boundary(src, q + 2)) {
          bool hit = false;
          for (std::size_t i = 0; i < 4; ++i)
            if (util::equals_ignore_ascii_case(src.substr(q, 2), codes[i])) {
              starts[i].push_back(p);
              ends[i].push_back(q + 2);
              any_direction = true;
              hit = true;
            }
          if (hit) {
            // Resumes behind the match, so recorded matches do not overlap.
            p = q + 2;
            continue;
          }
        }
      }
      ++p;
    }
  }
  // Takes the rest of the line as one direction token when a recorded match starts at or after pos
  // on this line, even with other text before it. For "foo direction LR" at offset 0 the match
  // starts at 4, and the token covers bytes 0 to 16. It returns false and leaves pos alone when
  // there is none.
  bool direction_rule() {
    if (!any_direction || is_line_terminator_at(src, pos)) return false;
    if (!line_valid || line_end < pos) {
      std::size_t e = pos;
      while (e < src.size() && !is_line_terminator_at(src, e)) ++e;
      line_end = e;
      line_valid = true;
    }
    // The codes are tried in table order, not in source order. In "direction LR direction TB" the
    // tb list is asked first and has a match at 13, so the whole line becomes a TB token.
    for (std::size_t i = 0; i < 4; ++i) {
      while (cursors[i] < starts[i].size() && starts[i][cursors[i]] <= line_end) ++cursors[i];
      if (cursors[i] == 0) continue;
      // The last match up to line_end is enough: if it starts before pos, so do all the earlier
      // ones in this ascending list.
      const std::size_t k = cursors[i] - 1;
      if (starts[i][k] >= pos) {
        std::size_t n = src.find('\n', ends[i][k]);
        if (n == std::string_view::npos) n = src.size();
        // Adding i to the kind works only while the codes in pre_scan keep the order of the four
        // direction kinds: tb, bt, rl, lr.
        token(static_cast<std::uint8_t>(kDirectionTb + i), pos, n);
        pos = n;
        return true;
      }
    }
    return false;
  }
  // False when lexing stops (an invalid byte, or a comment at the end).
  bool step_initial();
  bool step_style();
  void run();
};

// Lexes one token, or skips one stretch of blanks or comment, at pos, which must be below
// src.size(). The order of the rules matters: the accessibility keywords and the title come before
// direction_rule, so a direction named in their text is not taken as a statement, and
// direction_rule comes before the word rule, which would otherwise split the line into names.
bool Lexer::step_initial() {
  const std::size_t p = pos;
  const auto b = static_cast<unsigned char>(src[p]);
  if ((b | 0x20) == 'a' && p + 2 < src.size() && (src[p + 1] | 0x20) == 'c' && (src[p + 2] | 0x20) == 'c') {
    if (auto m = util::match_keyword_then(src, p, "accTitle", ':'); m.matched) {
      push_mode(2);
      token(kAccTitle, p, m.end);
      pos = m.end;
      return true;
    }
    if (auto m = util::match_keyword_then(src, p, "accDescr", ':'); m.matched) {
      push_mode(0);
      token(kAccDescr, p, m.end);
      pos = m.end;
      return true;
    }
    if (auto m = util::match_keyword_then(src, p, "accDescr", '{'); m.matched) {
      // No token is written for the opener. The parser sees only the kAccDescrMultiline text that
      // run() produces in mode 1.
      push_mode(1);
      pos = m.end;
      return true;
    }
  } else if ((b | 0x20) == 't' && p + 5 <= src.size() &&
             util::equals_ignore_ascii_case(src.substr(p + 1, 4), "itle") && p + 5 < src.size() &&
             util::is_js_whitespace_at(src, p + 5)) {
    // One whitespace character is stepped over by its decoded length, since it may take several
    // bytes. The title then ends before a newline, '#' or ';', and an empty one falls through to
    // the rules below.
    const std::size_t s = p + 5 + util::decode_utf8(src, p + 5).len;
    std::size_t t = src.find_first_of("\n#;", s);
    if (t == std::string_view::npos) t = src.size();
    if (t > s) {
      token(kTitle, p, t);
      pos = t;
      return true;
    }
  }
  if (direction_rule()) return true;
  if (b == '\n' || (b == '\r' && p + 1 < src.size() && src[p + 1] == '\n')) {
    // A run of \n and \r\n becomes a single token, so blank lines between statements cost the
    // parser one step. A lone \r ends the run and is skipped as whitespace by the next rule.
    std::size_t q = p;
    while (true) {
      if (q < src.size() && src[q] == '\n')
        ++q;
      else if (q + 1 < src.size() && src[q] == '\r' && src[q + 1] == '\n')
        q += 2;
      else
        break;
    }
    token(kNewline, p, q);
    pos = q;
    return true;
  }
  if ((b >= 9 && b <= 13) || b == ' ' || (b >= 0x80 && util::is_js_whitespace_at(src, p))) {
    pos = util::skip_js_whitespace(src, p);
    return true;
  }
  if (b == '#' || b == '%') {
    // The newline that ends a comment is left in place, so it still yields the kNewline the
    // grammar asks for. A comment without one runs to the end of the source and lexing ends
    // normally, with kEof.
    const std::size_t n = src.find('\n', p);
    if (n == std::string_view::npos) {
      pos = src.size();
      return true;
    }
    pos = n;
    return true;
  }
  if (util::is_word_byte(b)) {
    std::size_t w = p;
    while (w < src.size() && util::is_word_byte(static_cast<unsigned char>(src[w]))) ++w;
    // Longer words cannot be in kKeywords, so they go straight to the name rule without a lowered
    // copy.
    if (w - p <= 22) {
      std::string lower(src.substr(p, w - p));
      for (char& c : lower) c = util::ascii_lower(c);
      for (const Keyword& k : kKeywords)
        if (k.word == lower) {
          token(k.kind, p, w);
          pos = w;
          // The rest of such a line has its own tokens: '#' opens a comment in mode 3 but is part
          // of a colour in mode 5.
          if (k.kind == kStyle || k.kind == kClass || k.kind == kClassDef) push_mode(5);
          return true;
        }
    }
    // An unquoted name may hold spaces: it runs from the first word to the next separator and is
    // then trimmed, so "my req {" gives "my req". Only its first word was checked against the
    // keywords, so a name that begins with one, such as "test bench", yields the keyword token
    // first.
    std::size_t u = src.find_first_of("\n\r,-:<=>{", w);
    if (u == std::string_view::npos) u = src.size();
    RequirementToken t;
    t.kind = kUnqString;
    t.offset = static_cast<std::uint32_t>(p);
    t.text = util::js_trim(src.substr(p, u - p));
    tokens.push_back(t);
    pos = u;
    return true;
  }
  switch (b) {
    case '"':
      push_mode(4);
      pos = p + 1;
      return true;
    case ',':
      token(kComma, p, p + 1);
      pos = p + 1;
      return true;
    case '-': {
      const std::size_t n = p + 1 < src.size() && src[p + 1] == '>' ? 2 : 1;
      token(n == 2 ? kEndArrowR : kLine, p, p + n);
      pos = p + n;
      return true;
    }
    case ':': {
      // The longer form has to be tested first, or ":::" would come out as three kColonSep tokens.
      const std::size_t n = src.substr(p).starts_with(":::") ? 3 : 1;
      token(n == 3 ? kStyleSeparator : kColonSep, p, p + n);
      pos = p + n;
      return true;
    }
    case '<':
      if (p + 1 < src.size() && src[p + 1] == '-') {
        token(kEndArrowL, p, p + 2);
        pos = p + 2;
        return true;
      }
      break;
    case '{':
    case '}':
      token(b == '{' ? kStructStart : kStructStop, p, p + 1);
      pos = p + 1;
      return true;
    default:
      break;
  }
  // The token is empty and only marks the offset. Returning false makes run() stop at once, so
  // this is the last token and Parser::error turns it into a lexical error at that place.
  token(kInvalid, p, p);
  return false;
}

// Lexes one token of a style, class or classDef line. Words become kAlpha without a keyword
// lookup, so "style" or "text" can serve as a name here, and single spaces are dropped.
bool Lexer::step_style() {
  const std::size_t p = pos;
  const auto b = static_cast<unsigned char>(src[p]);
  if (util::is_word_byte(b)) {
    std::size_t w = p;
    while (w < src.size() && util::is_word_byte(static_cast<unsigned char>(src[w]))) ++w;
    token(kAlpha, p, w);
    pos = w;
    return true;
  }
  std::uint8_t k = 0;
  switch (b) {
    // The line end returns to the mode before and writes no token. The parser therefore sees the
    // next statement directly after the last item and needs no kNewline there.
    case '\n':
      pop_mode();
      pos = p + 1;
      return true;
    case ' ':
      pos = p + 1;
      return true;
    case '"':
      push_mode(4);
      pos = p + 1;
      return true;
    case '#':
      k = kBrkt;
      break;
    case '%':
      k = kPercent;
      break;
    case ',':
      k = kComma;
      break;
    case '-':
      k = kMinus;
      break;
    case ':':
      k = kColon;
      break;
    case ';':
      k = kSemicolon;
      break;
    default:
      token(kInvalid, p, p);
      return false;
  }
  token(k, p, p + 1);
  pos = p + 1;
  return true;
}

// Drives the mode loop until the source is used up or a step reports an invalid byte. Each pass
// moves pos forward or leaves the current mode, which is what makes the loop end.
void Lexer::run() {
  pre_scan();
  while (pos < src.size()) {
    switch (mode) {
      case 3:
        if (!step_initial()) return;
        break;
      case 5:
        if (!step_style()) return;
        break;
      case 4:
        // The opening quote was consumed by the rule that pushed this mode, so a quote here is the
        // closing one. An empty pair of quotes therefore produces no token. Without a closing
        // quote the string takes the rest of the source.
        if (src[pos] == '"') {
          pop_mode();
          ++pos;
        } else {
          std::size_t q = src.find('"', pos);
          if (q == std::string_view::npos) q = src.size();
          token(kQString, pos, q);
          pos = q;
        }
        break;
      case 1:
        if (src[pos] == '}') {
          pop_mode();
          ++pos;
        } else {
          std::size_t q = src.find('}', pos);
          if (q == std::string_view::npos) q = src.size();
          token(kAccDescrMultiline, pos, q);
          pos = q;
        }
        break;
      default: {  // 0 and 2
        // The mode is saved before the pop because the token kind depends on it. Popping first
        // also lets a value that is empty, with pos already at the newline, make progress: mode 3
        // reads that newline next.
        const int m = mode;
        pop_mode();
        std::size_t q = src.find('\n', pos);
        if (q == std::string_view::npos) q = src.size();
        token(m == 2 ? kAccTitleValue : kAccDescrValue, pos, q);
        pos = q;
        break;
      }
    }
  }
  // The closing token depends on the mode in which the source ran out. Only mode 3 yields kEof,
  // the one token on which Parser::run succeeds; a source that ends inside a string or a
  // description gets an empty value token instead. kEnd follows in all cases.
  const std::size_t n = src.size();
  switch (mode) {
    case 3:
      token(kEof, n, n);
      break;
    case 0:
      token(kAccDescrValue, n, n);
      break;
    case 1:
      token(kAccDescrMultiline, n, n);
      break;
    case 2:
      token(kAccTitleValue, n, n);
      break;
    case 4:
      token(kQString, n, n);
      break;
    default:
      break;
  }
  token(kEnd, n, n);
}

// ---- record operations ----

CompileError limit_error() {
  CompileError e =
      CompileError::make(kErrorRefused, "Requirement diagram applies too many style declarations.");
  e.kind = "requirement";
  return e;
}

// Points into a record of d.requirements or d.elements, so it must not be kept across anything
// that adds to those vectors.
struct Box {
  std::vector<std::string>* classes;
  std::vector<std::string>* styles;
};

// Requirements are searched before elements, so a requirement hides an element of the same name.
// An unknown name gives nullopt and is left to the caller.
std::optional<Box> resolve(RequirementDiagram& d, const std::string& name) {
  if (auto it = d.requirement_index.find(name); it != d.requirement_index.end())
    return Box{&d.requirements[it->second].classes, &d.requirements[it->second].css_styles};
  if (auto it = d.element_index.find(name); it != d.element_index.end())
    return Box{&d.elements[it->second].classes, &d.elements[it->second].css_styles};
  return std::nullopt;
}

std::vector<std::string> split_items(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const std::string& item : items) {
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final piece is flushed as well.
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty item gives one empty
    // piece.
    for (std::size_t i = 0; i <= item.size(); ++i)
      if (i == item.size() || item[i] == ',') {
        out.push_back(item.substr(start, i - start));
        start = i + 1;
      }
  }
  return out;
}

// Counts the declarations copied onto boxes over the whole diagram; reaching kStyleBudget exactly
// is still allowed. The callers charge before they copy, which bounds the growth when many boxes
// share a long class.
bool charge(RequirementDiagram& d, std::size_t n) {
  d.style_count += n;
  return d.style_count <= kStyleBudget;
}

// Adds the class names to each known box and copies over the declarations these classes have so
// far. Names without a box are skipped.
std::expected<void, CompileError> apply_classes(RequirementDiagram& d, const std::vector<std::string>& names,
                                                const std::vector<std::string>& classes) {
  if (classes.empty()) return {};
  for (const std::string& n : names) {
    auto box = resolve(d, n);
    if (!box) continue;
    for (const std::string& c : classes) {
      std::vector<std::string> copy;
      if (auto it = d.class_def_index.find(c); it != d.class_def_index.end())
        copy = d.class_defs[it->second].styles;
      // The name is recorded even if the class has no definition yet. define_classes looks for it
      // later and adds the declarations then, so classDef may come after its use.
      box->classes->push_back(c);
      if (!charge(d, copy.size())) return std::unexpected(limit_error());
      box->styles->insert(box->styles->end(), copy.begin(), copy.end());
    }
  }
  return {};
}

// Adds the declarations to each named class, creating it if needed, and passes them on to the
// boxes that already carry the class. A repeated classDef extends the class and does not replace
// it.
std::expected<void, CompileError> define_classes(RequirementDiagram& d, const std::vector<std::string>& names,
                                                 const std::vector<std::string>& items) {
  const std::vector<std::string> decls = split_items(items);
  for (const std::string& name : names) {
    auto it = d.class_def_index.find(name);
    if (it == d.class_def_index.end()) {
      d.class_defs.push_back(RequirementClassDef{name, {}, {}});
      it = d.class_def_index.emplace(name, d.class_defs.size() - 1).first;
    }
    // The reference is taken after the push_back above, which may have moved the vector's records.
    RequirementClassDef& c = d.class_defs[it->second];
    for (const std::string& decl : decls) {
      if (decl.find("color") != std::string::npos) {
        std::string t = decl;
        if (auto f = t.find("fill"); f != std::string::npos) t.replace(f, 4, "bgFill");
        c.text_styles.push_back(std::move(t));
      }
      c.styles.push_back(decl);
    }
    // Only the new declarations are appended, since the box received the older ones when the class
    // was applied or last extended. A box that lists the class twice still gets them once here.
    auto style_box = [&](std::vector<std::string>& classes, std::vector<std::string>& styles) -> bool {
      if (std::find(classes.begin(), classes.end(), name) == classes.end()) return true;
      if (!charge(d, decls.size())) return false;
      styles.insert(styles.end(), decls.begin(), decls.end());
      return true;
    };
    for (Requirement& r : d.requirements)
      if (!style_box(r.classes, r.css_styles)) return std::unexpected(limit_error());
    for (RequirementElement& e : d.elements)
      if (!style_box(e.classes, e.css_styles)) return std::unexpected(limit_error());
  }
  return {};
}

// Puts the declarations directly on the named boxes. An unknown name ends the statement without an
// error: boxes named before it keep their styles, those after it get none.
std::expected<void, CompileError> apply_styles(RequirementDiagram& d, const std::vector<std::string>& names,
                                               const std::vector<std::string>& items) {
  for (const std::string& n : names) {
    auto box = resolve(d, n);
    if (!box) return {};
    for (const std::string& item : items) {
      const std::vector<std::string> pieces = split_items({item});
      if (!charge(d, pieces.size())) return std::unexpected(limit_error());
      box->styles->insert(box->styles->end(), pieces.begin(), pieces.end());
    }
  }
  return {};
}

// ---- parser ----

struct Parser {
  std::string_view src;
  std::vector<RequirementToken> tokens;
  std::size_t cursor = 0;

  // Past the last token this reads as kEnd, so lookahead needs no bounds check. That happens when
  // lexing stopped early, as no kEnd is written then.
  std::uint8_t kind() const { return cursor < tokens.size() ? tokens[cursor].kind : std::uint8_t{kEnd}; }
  std::string_view text() const { return cursor < tokens.size() ? tokens[cursor].text : std::string_view(); }

  // Builds the message from the kinds a to b inclusive, then those in more, then the kind found,
  // for example: Expecting 'STRUCT_START', 'STYLE_SEPARATOR', got 'NEWLINE'. The position is the
  // current token's offset, so call it before moving the cursor on.
  CompileError error(std::uint8_t a, std::uint8_t b, std::initializer_list<std::uint8_t> more = {}) const {
    const bool past = cursor >= tokens.size();
    const std::size_t at = past ? src.size() : tokens[cursor].offset;
    // An invalid byte is reported as such, without the list of expected tokens, whatever the
    // grammar wanted at that point.
    if (!past && tokens[cursor].kind == kInvalid)
      return error::parse_error_at_line("requirement", src, at, "", true);
    std::string msg = "Expecting ";
    bool first = true;
    auto add = [&](std::uint8_t k) {
      if (!first) msg += ", ";
      first = false;
      msg += "'";
      msg += kNames[k];
      msg += "'";
    };
    for (unsigned k = a; k <= b; ++k) add(static_cast<std::uint8_t>(k));
    for (std::uint8_t k : more) add(k);
    msg += ", got '";
    msg += kNames[past ? 0 : tokens[cursor].kind];
    msg += "'";
    return error::parse_error_at_line("requirement", src, at, msg, false);
  }

  // 1 applied, 0 no match; an error otherwise.
  std::expected<bool, CompileError> acc_statement(RequirementDiagram& d) {
    const std::uint8_t k = kind();
    if (k == kAccTitle || k == kAccDescr) {
      ++cursor;
      const std::uint8_t want = k == kAccTitle ? kAccTitleValue : kAccDescrValue;
      // After the keyword the lexer emits the value token next, so this check fails only on a
      // broken token stream. A later statement overwrites the value of an earlier one.
      if (kind() != want) return std::unexpected(error(want, want));
      const std::string_view v = text();
      ++cursor;
      if (k == kAccTitle)
        d.acc_title = std::string(util::js_trim(v));
      else
        d.acc_descr = chart::finish_acc_descr(util::js_trim(v));
      return true;
    }
    if (k == kAccDescrMultiline) {
      d.acc_descr = chart::finish_acc_descr(util::js_trim(text()));
      ++cursor;
      return true;
    }
    return false;
  }
  // Reads one or more names separated by commas and stops at the first token after a name that is
  // no comma. This is how "class a,b big" splits: the first call returns a and b, the second reads
  // "big".
  std::expected<std::vector<std::string>, CompileError> id_list() {
    std::vector<std::string> out;
    while (true) {
      const std::uint8_t k = kind();
      if (cursor >= tokens.size() || (k != kQString && k != kUnqString && k != kAlpha))
        return std::unexpected(error(kQString, kUnqString, {kAlpha}));
      out.emplace_back(text());
      ++cursor;
      if (kind() != kComma) return out;
      ++cursor;
    }
  }
  // Reads declarations separated by commas, joining neighbouring tokens into one string.
  // "fill:#f9f,stroke:#333" gives "fill:#f9f" and "stroke:#333". Spaces were dropped by the lexer,
  // so they are missing from the result.
  std::expected<std::vector<std::string>, CompileError> style_list() {
    std::vector<std::string> out;
    auto item_kind = [](std::uint8_t k) {
      return k == kAlpha || k == kColon || k == kSemicolon || k == kMinus || k == kBrkt;
    };
    while (true) {
      if (cursor >= tokens.size() || !item_kind(kind()))
        return std::unexpected(error(kAlpha, kSemicolon, {kMinus, kBrkt}));
      std::string item;
      while (cursor < tokens.size() && item_kind(kind())) item += tokens[cursor++].text;
      out.push_back(std::move(item));
      if (kind() != kComma) return out;
      ++cursor;
    }
  }
  // Reads "{" or ":::" with class names and "{", then the newline that must follow. nullopt means
  // that no ":::" was given.
  std::expected<std::optional<std::vector<std::string>>, CompileError> block_opener() {
    std::optional<std::vector<std::string>> classes;
    if (kind() == kStructStart) {
      ++cursor;
    } else if (kind() == kStyleSeparator) {
      ++cursor;
      auto c = id_list();
      if (!c) return std::unexpected(c.error());
      classes = std::move(*c);
      if (kind() != kStructStart) return std::unexpected(error(kStructStart, kStructStart));
      ++cursor;
    } else {
      return std::unexpected(error(kStructStart, kStructStart, {kStyleSeparator}));
    }
    if (kind() != kNewline) return std::unexpected(error(kNewline, kNewline));
    ++cursor;
    return classes;
  }
  std::expected<void, CompileError> block_body(RequirementDiagram& d, bool element) {
    std::vector<std::pair<std::uint8_t, std::string>> pairs;
    while (true) {
      const std::uint8_t k = kind();
      if (k == kNewline) {
        ++cursor;
        continue;
      }
      if (k == kStructStop && cursor < tokens.size()) {
        ++cursor;
        // The pairs are written back to front, so the first of several equal keys wins: with "id:
        // 1" and then "id: 2", 2 is stored first and 1 overwrites it. Nothing reaches the pending
        // fields before the closing brace.
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
          std::string* field = nullptr;
          switch (it->first) {
            case kId:
              field = &d.pending_id;
              break;
            case kText:
              field = &d.pending_text;
              break;
            case kRisk:
              field = &d.pending_risk;
              break;
            case kVerifyMethod:
              field = &d.pending_verify_method;
              break;
            case kType:
              field = &d.pending_element_type;
              break;
            default:
              field = &d.pending_doc_ref;
              break;
          }
          *field = it->second;
        }
        return {};
      }
      // Requirements and elements accept different keys. The range test relies on the id, text,
      // risk and verify method kinds being neighbours, 19 to 22.
      const bool field_ok = element ? (k == kType || k == kDocRef) : (k >= kId && k <= kVerifyMethod);
      if (!field_ok || cursor >= tokens.size())
        return std::unexpected(element ? error(kType, kDocRef, {kNewline, kStructStop})
                                       : error(kId, kVerifyMethod, {kNewline, kStructStop}));
      ++cursor;
      if (kind() != kColonSep) return std::unexpected(error(kColonSep, kColonSep));
      ++cursor;
      const std::uint8_t v = kind();
      std::string value;
      if (k == kRisk) {
        if (v < kLowRisk || v > kHighRisk) return std::unexpected(error(kLowRisk, kHighRisk));
        // Stores the display label, not the source spelling, so "HIGH" and "high" both become
        // "High".
        value = label_of(v);
      } else if (k == kVerifyMethod) {
        if (v < kVerifyAnalysis || v > kVerifyTest)
          return std::unexpected(error(kVerifyAnalysis, kVerifyTest));
        value = label_of(v);
      } else {
        if (v != kQString && v != kUnqString) return std::unexpected(error(kQString, kUnqString));
        value = text();
      }
      ++cursor;
      pairs.emplace_back(k, std::move(value));
      // Each field needs its own line, so a closing brace on the same line as a value is an error.
      if (kind() != kNewline) return std::unexpected(error(kNewline, kNewline));
      ++cursor;
    }
  }

  // Accepts accessibility statements, then the diagram keyword with a newline, then statements
  // until kEof. On an error d keeps what was read up to that point.
  std::expected<void, CompileError> run(RequirementDiagram& d) {
    while (true) {
      auto a = acc_statement(d);
      if (!a) return std::unexpected(a.error());
      if (!*a) break;
      if (kind() == kNewline) ++cursor;
    }
    if (kind() != kRd || cursor >= tokens.size())
      return std::unexpected(error(kRd, kRd, {kAccTitle, kAccDescr, kAccDescrMultiline}));
    ++cursor;
    if (kind() != kNewline) return std::unexpected(error(kNewline, kNewline));
    ++cursor;
    while (true) {
      const std::uint8_t k = cursor < tokens.size() ? kind() : std::uint8_t{kEnd};
      if (k == kNewline) {
        ++cursor;
      } else if (k == kEof) {
        return {};
      } else if (k == kAccTitle || k == kAccDescr || k == kAccDescrMultiline) {
        auto a = acc_statement(d);
        if (!a) return std::unexpected(a.error());
      } else if (k >= kDirectionTb && k <= kDirectionLr) {
        static constexpr std::string_view codes[] = {"TB", "BT", "RL", "LR"};
        d.direction = codes[k - kDirectionTb];
        ++cursor;
      } else if ((k >= kRequirement && k <= kDesignConstraint) || k == kElement) {
        const bool element = k == kElement;
        const std::string label(label_of(k));
        ++cursor;
        if (kind() != kQString && kind() != kUnqString) return std::unexpected(error(kQString, kUnqString));
        const std::string name(text());
        ++cursor;
        auto classes = block_opener();
        if (!classes) return std::unexpected(classes.error());
        if (auto b = block_body(d, element); !b) return std::unexpected(b.error());
        if (element) {
          // The first definition of a name wins. The body of a repeated one has been parsed and
          // checked but is dropped.
          if (!d.element_index.contains(name)) {
            RequirementElement e;
            e.name = name;
            e.element_type = std::move(d.pending_element_type);
            e.doc_ref = std::move(d.pending_doc_ref);
            d.elements.push_back(std::move(e));
            d.element_index.emplace(name, d.elements.size() - 1);
          }
          // Cleared in both cases: a dropped duplicate must not leave its values for the next
          // element, and a moved-from string has no defined content.
          d.pending_element_type.clear();
          d.pending_doc_ref.clear();
        } else {
          if (!d.requirement_index.contains(name)) {
            Requirement r;
            r.name = name;
            r.type_label = label;
            r.id = std::move(d.pending_id);
            r.text = std::move(d.pending_text);
            r.risk = std::move(d.pending_risk);
            r.verify_method = std::move(d.pending_verify_method);
            d.requirements.push_back(std::move(r));
            d.requirement_index.emplace(name, d.requirements.size() - 1);
          }
          d.pending_id.clear();
          d.pending_text.clear();
          d.pending_risk.clear();
          d.pending_verify_method.clear();
        }
        // Runs after the record exists because apply_classes finds it by name. Classes given on a
        // repeated block thus still reach the first definition.
        if (*classes)
          if (auto r = apply_classes(d, {name}, **classes); !r) return r;
      } else if (k == kStyle || k == kClassDef || k == kClass) {
        ++cursor;
        auto names = id_list();
        if (!names) return std::unexpected(names.error());
        if (k == kClass) {
          auto classes = id_list();
          if (!classes) return std::unexpected(classes.error());
          if (auto r = apply_classes(d, *names, *classes); !r) return r;
        } else {
          auto items = style_list();
          if (!items) return std::unexpected(items.error());
          auto r = k == kStyle ? apply_styles(d, *names, *items) : define_classes(d, *names, *items);
          if (!r) return r;
        }
      } else if (k == kQString || k == kUnqString) {
        const std::string first(text());
        ++cursor;
        const std::uint8_t n = kind();
        if (n == kStyleSeparator && cursor < tokens.size()) {
          ++cursor;
          auto classes = id_list();
          if (!classes) return std::unexpected(classes.error());
          if (auto r = apply_classes(d, {first}, *classes); !r) return r;
        } else if ((n == kLine || n == kEndArrowL) && cursor < tokens.size()) {
          ++cursor;
          if (kind() < kContains || kind() > kTraces) return std::unexpected(error(kContains, kTraces));
          const std::string rel(label_of(kind()));
          ++cursor;
          // The two forms are "a - contains -> b" and "a <- contains - b", so the opening token
          // decides which closing token is due.
          const std::uint8_t close = n == kLine ? kEndArrowR : kLine;
          if (kind() != close) return std::unexpected(error(close, close));
          ++cursor;
          if (kind() != kQString && kind() != kUnqString) return std::unexpected(error(kQString, kUnqString));
          const std::string second(text());
          ++cursor;
          // The backward form swaps the names, so "a <- copies - b" stores the same record as "b -
          // copies -> a".
          if (n == kLine)
            d.relationships.push_back({rel, first, second});
          else
            d.relationships.push_back({rel, second, first});
        } else {
          return std::unexpected(error(kStyleSeparator, kStyleSeparator, {kEndArrowL, kLine}));
        }
      } else {
        return std::unexpected(error(kNewline, kEof,
                                     {kAccTitle, kAccDescr, kAccDescrMultiline, 8, 9, 10, 11, 23, 24, 25, 26,
                                      27, 28, kElement, kClassDef, kClass, kStyle, kUnqString, kQString}));
      }
    }
  }
};

}  // namespace

std::string_view requirement_token_name(std::uint8_t kind) {
  return kind < kNames.size() ? kNames[kind] : "INVALID";
}

std::vector<RequirementToken> lex_requirement_diagram(std::string_view source) {
  Lexer lx;
  lx.src = source;
  lx.run();
  // The tokens are a member of a local object, which a plain return would copy.
  return std::move(lx.tokens);
}

// The tokens view source, which must stay alive during the call. Names and values are copied into
// strings before they are stored.
std::expected<void, CompileError> parse_requirement_diagram(std::string_view source, RequirementDiagram& d) {
  Parser p;
  p.src = source;
  p.tokens = lex_requirement_diagram(source);
  return p.run(d);
}

}  // namespace orvane::diagrams::requirement
