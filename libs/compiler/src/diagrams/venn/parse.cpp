/*
 * Turns venn diagram source into a VennModel by recursive descent over a hand-written lexer with
 * one token of lookahead. parse_venn reads the header, then dispatches on the leading token of
 * each statement; the helpers consume the rest and append subsets, texts and styles to the model.
 * Lexer and parser share the model: a finished set or union raises indent_text_allowed, and the
 * lexer reads and clears that flag to decide whether an indented text line belongs to it. Names
 * are trimmed, unquoted and sorted here, so later stages can compare set lists directly. The first
 * error ends the parse and is returned as a CompileError.
 */
#include <algorithm>
#include <limits>

#include "diagrams/venn/venn.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::venn {
namespace {

using K = VennTokenKind;

bool is_word(unsigned char c) { return util::is_word_byte(c); }

// Scans on demand, because the meaning of an indented line depends on a flag the parser may have
// just changed in the shared model. Both the source text and the model must outlive the lexer,
// which holds only a view and a reference.
class Lexer {
 public:
  Lexer(std::string_view source, VennModel& model) : text_(source), model_(model) {}

  std::string_view source() const { return text_; }
  std::size_t token_start() const { return token_start_; }
  std::string_view token_text() const { return token_text_; }

  // Peeks: repeated calls return the same kind until take() clears the cached token.
  K next() {
    if (!peeked_) peeked_ = scan();
    return *peeked_;
  }
  // Call next() first, since the text returned is that of the last scan. The view points into the
  // source, so it stays usable after further tokens are read.
  std::string_view take() {
    peeked_.reset();
    return token_text_;
  }

 private:
  // Stops on the line feed itself, so the newline token is still produced after a comment.
  std::size_t skip_to_line_feed(std::size_t p) const {
    const std::size_t nl = text_.find('\n', p);
    return nl == std::string_view::npos ? text_.size() : nl;
  }

  K scan() {
    token_text_ = {};
    token_start_ = pos_;
    bool line_start = at_line_start_;
    for (;;) {
      token_start_ = pos_;
      if (pos_ >= text_.size()) {
        // The end of input is first reported as eof and on any later scan as end, which gives the
        // two different names in error messages.
        if (end_reported_) return K::end;
        end_reported_ = true;
        return K::eof;
      }
      const auto c = static_cast<unsigned char>(text_[pos_]);
      // Comments first.
      if (c == '%' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '%' &&
          (pos_ + 2 >= text_.size() || text_[pos_ + 2] != '{')) {
        // Neither this skip nor the next one touches the line-start state, so a comment does not
        // by itself close the block of indented texts.
        pos_ = skip_to_line_feed(pos_);
        continue;
      }
      // A character directly followed by two percent signs is dropped together with the rest of
      // the line. That covers a blank before a comment, and also a line feed before one: the line
      // feed that ends the comment then yields the newline token. A closing brace and four-byte
      // characters are exempt.
      if (c != '}') {
        const std::size_t clen = util::decode_utf8(text_, pos_).len;
        if (clen < 4 && text_.substr(pos_ + clen, 2) == "%%") {
          pos_ = skip_to_line_feed(pos_ + clen + 1);
          continue;
        }
      }
      // The local flag carries the line-start state across blanks within this call; the member
      // carries it over from the previous newline token.
      if (line_start || at_line_start_) {
        if (c == ' ' || c == '\t') {
          std::size_t q = pos_;
          while (q < text_.size() && (text_[q] == ' ' || text_[q] == '\t')) ++q;
          // Peeks past the blanks for the word text. It must end at a word boundary, so an
          // indented "textual" is not taken for the keyword.
          if (model_.indent_text_allowed && util::equals_ignore_ascii_case(text_.substr(q, 4), "text") &&
              (q + 4 >= text_.size() || !is_word(static_cast<unsigned char>(text_[q + 4])))) {
            token_text_ = text_.substr(pos_, q - pos_);
            pos_ = q + 4;
            at_line_start_ = false;
            return K::indent_text;
          }
          // The blanks are dropped but the line still counts as just begun, so the first visible
          // character is what settles the flag below.
          pos_ = q;
          line_start = true;
          continue;
        }
        if (c != '\n' && c != '\r') {
          // Any other visible start of a line closes the block. After "set A", the indented lines
          // "text x" and "text y" both attach to A; a following "style" line ends that, and an
          // indented text after it is read as a plain text statement. Blank lines leave the flag
          // alone.
          model_.indent_text_allowed = false;
          at_line_start_ = false;
          line_start = false;
        }
      }
      if (auto k = dispatch(c)) return *k;
      line_start = false;  // skipped blanks or a comment
    }
  }

  // The token at the current byte, or nothing when the input was skipped.
  std::optional<K> dispatch(unsigned char c) {
    const std::size_t p = pos_;
    if (c == '\n' || c == '\r') {
      // A run of line breaks becomes one token, so blank lines without spaces cost the parser
      // nothing extra.
      std::size_t q = p;
      while (q < text_.size() && (text_[q] == '\n' || text_[q] == '\r')) ++q;
      return emit(K::newline, q, [&] { at_line_start_ = true; });
    }
    if (c == '%') {
      // Reached for the form with an opening brace, which the comment test in scan() leaves out;
      // it is skipped to the end of the line as well.
      if (text_.substr(p, 2) == "%%") {
        pos_ = skip_to_line_feed(p);
        at_line_start_ = false;
        return std::nullopt;
      }
      // An invalid token leaves pos_ where it is, and token_start_ marks the offending byte for
      // the error.
      return K::invalid;
    }
    if (c == ' ' || c == '\t') {
      std::size_t q = p;
      while (q < text_.size() && (text_[q] == ' ' || text_[q] == '\t')) ++q;
      pos_ = q;
      at_line_start_ = false;
      return std::nullopt;
    }
    if (util::is_ascii_alpha(c) || c == '_') return word();
    if (c == '[') return bracket();
    if (util::is_ascii_digit(c) || c == '.') return number(p, p);
    // The sign is part of the token: digits are searched from the byte after it, while the token
    // text starts at the sign.
    if (c == '+' || c == '-') return number(p, p + 1);
    if (c == '"') {
      const std::size_t e = text_.find('"', p + 1);
      if (e == std::string_view::npos) return K::invalid;
      // The quotes stay in the token text; normalize_venn_identifier removes them later. A string
      // may span lines, as only the closing quote is searched for.
      return emit(K::string, e + 1);
    }
    if (c == '#') {
      std::size_t q = p + 1;
      // Takes at most eight hex digits and needs at least three: "#12" is invalid, while a ninth
      // digit is left for the next token.
      while (q < text_.size() && q - p - 1 < 8 && util::is_hex_digit(static_cast<unsigned char>(text_[q])))
        ++q;
      if (q - p - 1 < 3) return K::invalid;
      return emit(K::hexcolor, q);
    }
    if (c == ',') return emit(K::comma, p + 1);
    if (c == ':') return emit(K::colon, p + 1);
    return K::invalid;
  }

  // Sets the token text from pos_ up to end and then advances, so pos_ must still be at the
  // token's first byte when this is called.
  template <class F = void (*)()>
  K emit(
      K kind, std::size_t end, F after = [] {}) {
    token_text_ = text_.substr(pos_, end - pos_);
    pos_ = end;
    after();
    return kind;
  }

  // Accepts "5", "1.5" and ".5". A dot counts only when a digit follows, so "5." gives the number
  // 5 and leaves the dot to the next scan.
  K number(std::size_t start, std::size_t p) {
    std::size_t q = p;
    while (q < text_.size() && util::is_ascii_digit(static_cast<unsigned char>(text_[q]))) ++q;
    const bool int_digits = q > p;
    if (q + 1 < text_.size() && text_[q] == '.' &&
        util::is_ascii_digit(static_cast<unsigned char>(text_[q + 1]))) {
      ++q;
      while (q < text_.size() && util::is_ascii_digit(static_cast<unsigned char>(text_[q]))) ++q;
    } else if (!int_digits) {
      return K::invalid;
    }
    pos_ = start;
    return emit(K::numeric, q);
  }

  // Tries the title, then the keywords, then colours, and falls back to an identifier. The order
  // matters because every keyword would also match as an identifier.
  K word() {
    const std::size_t p = pos_;
    // Matches without regard to ASCII case and requires a word boundary, so "settings" is an
    // identifier and not "set" plus a rest.
    auto keyword = [&](std::string_view kw) {
      return util::equals_ignore_ascii_case(text_.substr(p, kw.size()), kw) &&
             (p + kw.size() >= text_.size() || !is_word(static_cast<unsigned char>(text_[p + kw.size()])));
    };
    if (util::equals_ignore_ascii_case(text_.substr(p, 5), "title")) {
      const char32_t after = util::char_at_byte(text_, p + 5);
      if (util::is_js_whitespace(after)) {
        const std::size_t s = p + 5 + util::decode_utf8(text_, p + 5).len;
        if (s < text_.size()) {
          // The title runs to a line feed, hash or semicolon, and the token keeps the keyword in
          // front; parse_venn cuts it off. With nothing after the blank, the word falls through
          // and becomes an identifier.
          std::size_t e = text_.find_first_of("\n#;", s);
          if (e == std::string_view::npos) e = text_.size();
          if (e > s) return emit(K::title, e);
        }
      }
    }
    if (keyword("venn-beta")) return emit(K::venn, p + 9);
    if (keyword("set")) return emit(K::set, p + 3);
    if (keyword("union")) return emit(K::union_kw, p + 5);
    if (keyword("text")) return emit(K::text, p + 4);
    if (keyword("style")) return emit(K::style, p + 5);
    if (util::equals_ignore_ascii_case(text_.substr(p, 3), "rgb")) {
      std::size_t q = p + 3;
      int count = 3;
      K kind = K::rgbcolor;
      if (q < text_.size() && (text_[q] == 'a' || text_[q] == 'A')) {
        ++q;
        count = 4;
        kind = K::rgbacolor;
      }
      // A colour is one token, so its commas cannot be mistaken for the commas between style
      // declarations. If the arguments do not fit, as in "rgb(1,2)", only the letters are taken,
      // as an identifier.
      if (auto e = colour_args(q, count)) return emit(kind, *e);
    }
    std::size_t q = p + 1;
    while (q < text_.size() && (is_word(static_cast<unsigned char>(text_[q])) || text_[q] == '-')) ++q;
    return emit(K::identifier, q);
  }

  std::size_t skip_ws(std::size_t q) const {
    while (q < text_.size()) {
      const auto d = util::decode_utf8(text_, q);
      if (!util::is_js_whitespace(d.cp)) break;
      q += d.len;
    }
    return q;
  }

  // Checks for exactly count arguments made of digits and dots, with blanks allowed around them,
  // and returns the offset after the closing parenthesis. Other characters, such as a percent
  // sign, make it fail.
  std::optional<std::size_t> colour_args(std::size_t q, int count) const {
    if (q >= text_.size() || text_[q] != '(') return std::nullopt;
    ++q;
    for (int i = 0; i < count; ++i) {
      q = skip_ws(q);
      const std::size_t s = q;
      while (q < text_.size() &&
             (util::is_ascii_digit(static_cast<unsigned char>(text_[q])) || text_[q] == '.'))
        ++q;
      if (q == s) return std::nullopt;
      q = skip_ws(q);
      const char want = i + 1 < count ? ',' : ')';
      if (q >= text_.size() || text_[q] != want) return std::nullopt;
      ++q;
    }
    return q;
  }

  // Sets the token text itself instead of using emit, because the brackets and quotes are left out
  // of it. In the quoted form the closing quote must be followed at once by the bracket; the plain
  // form may contain no quote and may not be empty.
  K bracket() {
    const std::size_t p = pos_;
    if (p + 1 < text_.size() && text_[p + 1] == '"') {
      const std::size_t e = text_.find('"', p + 2);
      if (e == std::string_view::npos || e + 1 >= text_.size() || text_[e + 1] != ']') return K::invalid;
      token_text_ = text_.substr(p + 2, e - p - 2);
      pos_ = e + 2;
      return K::bracket_label;
    }
    const std::size_t e = text_.find_first_of("]\"", p + 1);
    if (e == std::string_view::npos || text_[e] == '"' || e == p + 1) return K::invalid;
    token_text_ = util::js_trim(text_.substr(p + 1, e - p - 1));
    pos_ = e + 1;
    return K::bracket_label;
  }

  std::string_view text_;
  VennModel& model_;
  std::string_view token_text_;
  std::size_t pos_ = 0;
  std::size_t token_start_ = 0;
  bool end_reported_ = false;
  bool at_line_start_ = false;
  std::optional<K> peeked_;
};

// Reports the token that is next in line, so it must be called before that token is taken. An
// unreadable character gets no list of expected tokens.
CompileError parse_error(Lexer& lx, std::string_view expected) {
  const K k = lx.next();
  if (k == K::invalid) return error::parse_error_at_line("venn", lx.source(), lx.token_start(), "", true);
  std::string m = "Expecting ";
  m += expected;
  m += ", got '";
  m += venn_token_name(k);
  m += "'";
  return error::parse_error_at_line("venn", lx.source(), lx.token_start(), m, false);
}

CompileError model_error(std::string m) {
  CompileError e = CompileError::make(kErrorContent, std::move(m));
  e.kind = "venn";
  return e;
}

constexpr std::string_view kIdOrString = "'IDENTIFIER', 'STRING'";

// Reads one or more names separated by commas, so a trailing comma is an error. Strings still
// carry their quotes here.
std::expected<std::vector<std::string>, CompileError> identifier_list(Lexer& lx) {
  std::vector<std::string> ids;
  for (;;) {
    const K k = lx.next();
    if (k != K::identifier && k != K::string) return std::unexpected(parse_error(lx, kIdOrString));
    ids.emplace_back(lx.take());
    if (lx.next() != K::comma) break;
    lx.take();
  }
  return ids;
}

// Makes its checks before it changes the model, so a rejected union leaves no trace. The members
// of a union must already have been declared by earlier set statements.
std::expected<void, CompileError> add_venn_subset(VennModel& m, const std::vector<std::string>& ids,
                                                  std::optional<std::string_view> label,
                                                  std::optional<std::string_view> size, bool is_union) {
  if (is_union && ids.size() < 2) return std::unexpected(model_error("union requires multiple identifiers"));
  if (is_union) {
    std::string missing;
    bool any = false;
    for (const std::string& id : ids) {
      std::string n = normalize_venn_identifier(id);
      if (m.declared_sets.contains(n)) continue;
      if (any) missing += ", ";
      missing += n;
      any = true;
    }
    if (any) return std::unexpected(model_error("unknown set identifier: " + missing));
  }
  VennSubset s;
  s.sets = normalized_venn_set_list(ids);
  // Indented text lines that follow attach to this list.
  m.current_sets = s.sets;
  if (s.sets.size() == 1) m.declared_sets.insert(s.sets[0]);
  if (label && !label->empty()) s.label = normalize_venn_identifier(*label);
  if (size) {
    s.size = util::parse_js_number(*size).value_or(std::numeric_limits<double>::quiet_NaN());
  } else {
    // The default size shrinks with the square of the number of names: 10 for a set, 2.5 for a
    // union of two, about 1.11 for three.
    const double n = static_cast<double>(ids.size());
    s.size = 10 / (n * n);
  }
  m.subsets.push_back(std::move(s));
  m.indent_text_allowed = true;
  return {};
}

// Does not check that the list was declared; the renderer drops a text whose list has no region.
void add_venn_text(VennModel& m, const std::vector<std::string>& ids, std::string_view id,
                   std::optional<std::string_view> label) {
  VennText t;
  t.id = normalize_venn_identifier(id);
  if (label && !label->empty()) t.label = normalize_venn_identifier(*label);
  t.sets = normalized_venn_set_list(ids);
  m.texts.push_back(std::move(t));
}

// Reads the optional label and then the optional size, in that order. Both are copied out and
// passed on as views that live for the call.
std::expected<void, CompileError> subset_tail(Lexer& lx, VennModel& m, const std::vector<std::string>& ids,
                                              bool is_union) {
  std::optional<std::string> label, size;
  if (lx.next() == K::bracket_label) label = std::string(lx.take());
  if (lx.next() == K::colon) {
    lx.take();
    if (lx.next() != K::numeric) return std::unexpected(parse_error(lx, "'NUMERIC'"));
    size = std::string(lx.take());
  }
  return add_venn_subset(m, ids, label, size, is_union);
}

std::expected<void, CompileError> text_tail(Lexer& lx, VennModel& m, const std::vector<std::string>& ids) {
  const K k = lx.next();
  if (k != K::numeric && k != K::identifier && k != K::string)
    return std::unexpected(parse_error(lx, "'NUMERIC', 'IDENTIFIER', 'STRING'"));
  const std::string id(lx.take());
  std::optional<std::string> label;
  // A bracket label is accepted after a name or string but not after a number. It would then
  // remain unread and be rejected by the statement loop.
  if (k != K::numeric && lx.next() == K::bracket_label) label = std::string(lx.take());
  add_venn_text(m, ids, id, label);
  return {};
}

// Reads target names and then comma-separated property and value pairs, such as "style A,B
// fill:red, stroke:#333". The style is stored once all pairs have been read.
std::expected<void, CompileError> style_statement(Lexer& lx, VennModel& m) {
  auto ids = identifier_list(lx);
  if (!ids) return std::unexpected(ids.error());
  VennStyle st;
  for (;;) {
    if (lx.next() != K::identifier) return std::unexpected(parse_error(lx, "'IDENTIFIER'"));
    const std::string property(lx.take());
    if (lx.next() != K::colon) return std::unexpected(parse_error(lx, "'COLON'"));
    lx.take();
    std::string value;
    if (lx.next() == K::string) {
      value = std::string(lx.take());
    } else {
      bool any = false;
      // An unquoted value is a run of tokens joined by single spaces, whatever blanks stood
      // between them. Keywords are not part of the run, so a value that needs one must be quoted.
      for (K k = lx.next();
           k == K::numeric || k == K::hexcolor || k == K::rgbcolor || k == K::rgbacolor || k == K::identifier;
           k = lx.next()) {
        if (any) value += ' ';
        value += lx.take();
        any = true;
      }
      if (!any)
        return std::unexpected(
            parse_error(lx, "'NUMERIC', 'IDENTIFIER', 'STRING', 'HEXCOLOR', 'RGBCOLOR', 'RGBACOLOR'"));
    }
    value = normalize_venn_identifier(value);
    // A repeated property overwrites the earlier value but keeps its place in the list.
    auto it = std::find_if(st.declarations.begin(), st.declarations.end(),
                           [&](const VennStyleDeclaration& d) { return d.property == property; });
    if (it != st.declarations.end())
      it->value = std::move(value);
    else
      st.declarations.push_back({property, std::move(value)});
    if (lx.next() != K::comma) break;
    lx.take();
  }
  st.targets = normalized_venn_set_list(*ids);
  m.styles.push_back(std::move(st));
  return {};
}

}  // namespace

// The table is indexed by the enumerator's value, so its order must follow VennTokenKind exactly.
// These names appear in error messages.
std::string_view venn_token_name(VennTokenKind kind) {
  static constexpr std::string_view names[] = {
      "$end",     "INVALID",   "EOF",         "NEWLINE", "VENN",          "TITLE",   "SET",
      "UNION",    "TEXT",      "INDENT_TEXT", "STYLE",   "BRACKET_LABEL", "NUMERIC", "HEXCOLOR",
      "RGBCOLOR", "RGBACOLOR", "IDENTIFIER",  "STRING",  "COMMA",         "COLON",
  };
  return names[static_cast<std::size_t>(kind)];
}

// Trims first and then removes one pair of quotes; blanks inside the quotes are kept. The length
// test leaves a lone quote character untouched.
std::string normalize_venn_identifier(std::string_view text) {
  std::string_view t = util::js_trim(text);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return std::string(t);
}

// Sorting makes "B,A" and "A,B" the same list, which the renderer relies on for its lookup keys.
// Order is by UTF-16 code units as in JavaScript, which differs from byte order: a character
// stored as a surrogate pair sorts before U+FF5E. Duplicates are kept.
std::vector<std::string> normalized_venn_set_list(const std::vector<std::string>& ids) {
  std::vector<std::pair<std::u16string, std::string>> keyed;
  keyed.reserve(ids.size());
  for (const std::string& id : ids) {
    std::string n = normalize_venn_identifier(id);
    // The move is just a cast at this point, so the key is built from the intact string before the
    // pair takes it over.
    keyed.emplace_back(util::to_utf16(n), std::move(n));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::expected<VennModel, CompileError> parse_venn(std::string_view source,
                                                  const std::optional<std::string>& front_title) {
  VennModel m;
  if (front_title && !front_title->empty()) m.title = *front_title;
  // The lexer keeps a reference to m, so both must stay in this scope while tokens are read.
  Lexer lx(source, m);
  while (lx.next() == K::newline) lx.take();
  if (lx.next() != K::venn) return std::unexpected(parse_error(lx, "'VENN'"));
  lx.take();
  for (;;) {
    const K k = lx.next();
    if (k == K::eof) break;
    if (k == K::newline) {
      lx.take();
      continue;
    }
    if (k == K::title) {
      const std::string_view t = lx.take();
      // Drops the five letters of the keyword and the one whitespace character after it, whose
      // length varies in UTF-8. The lexer guarantees that something follows. A title statement
      // replaces the front matter title, and the last one wins.
      m.title = std::string(t.substr(5 + util::decode_utf8(t, 5).len));
      continue;
    }
    if (k == K::set) {
      lx.take();
      const K id = lx.next();
      if (id != K::identifier && id != K::string) return std::unexpected(parse_error(lx, kIdOrString));
      const std::vector<std::string> ids{std::string(lx.take())};
      if (auto ok = subset_tail(lx, m, ids, false); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (k == K::union_kw) {
      lx.take();
      auto ids = identifier_list(lx);
      if (!ids) return std::unexpected(ids.error());
      if (auto ok = subset_tail(lx, m, *ids, true); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (k == K::text) {
      lx.take();
      auto ids = identifier_list(lx);
      if (!ids) return std::unexpected(ids.error());
      if (auto ok = text_tail(lx, m, *ids); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (k == K::indent_text) {
      lx.take();
      // Copied rather than referenced, as the list is stored separately in the text entry. The
      // lexer produces this token after a set or union has raised the flag, and that same step
      // fills current_sets.
      const std::vector<std::string> ids = m.current_sets.value_or(std::vector<std::string>{});
      if (auto ok = text_tail(lx, m, ids); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (k == K::style) {
      lx.take();
      if (auto ok = style_statement(lx, m); !ok) return std::unexpected(ok.error());
      continue;
    }
    return std::unexpected(
        parse_error(lx, "'EOF', 'NEWLINE', 'TITLE', 'SET', 'UNION', 'TEXT', 'INDENT_TEXT', 'STYLE'"));
  }
  return m;
}

CompileResult compile_venn(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&) {
  auto m = parse_venn(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(m.error());
  return render_venn(*m, options);
}

}  // namespace orvane::diagrams::venn
