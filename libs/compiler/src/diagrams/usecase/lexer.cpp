// The use-case lexer: each token decided by its first byte and a little
// lookahead, in one pass.
#include <array>
#include <optional>
#include <string>

#include "diagrams/usecase/usecase.h"
#include "util/unicode.h"

namespace orvane::diagrams::usecase {
namespace {

using K = UseCaseTokenKind;

// A name's position here is its numeric token kind, since usecase_token_name indexes the table
// directly. A new kind needs its name at the same place as its enumerator, or the names after it
// shift by one.
constexpr std::array<std::string_view, kUseCaseTokenKinds> kNames = {"EOF",
                                                                     "USECASE",
                                                                     "ACTOR",
                                                                     "SYSTEM_BOUNDARY",
                                                                     "END",
                                                                     "DIRECTION",
                                                                     "TD",
                                                                     "TB",
                                                                     "BT",
                                                                     "LR",
                                                                     "RL",
                                                                     "NOTE",
                                                                     "FOR",
                                                                     "JSON",
                                                                     "CLASS_DEF",
                                                                     "CLASS",
                                                                     "STYLE",
                                                                     "INCLUDE",
                                                                     "EXTEND",
                                                                     "TRUE",
                                                                     "FALSE",
                                                                     "IDENTIFIER",
                                                                     "NUMBER",
                                                                     "AT",
                                                                     "COMMA",
                                                                     "COLON",
                                                                     "HASH_COLOR",
                                                                     "CSS_IDENTIFIER",
                                                                     "CSS_ESCAPED_COMMA",
                                                                     "DASH",
                                                                     "DOT",
                                                                     "PERCENT",
                                                                     "CSS_PUNCTUATION",
                                                                     "LABEL_PUNCTUATION",
                                                                     "LABEL_SYMBOL",
                                                                     "PLAIN_STRING",
                                                                     "MARKDOWN_STRING",
                                                                     "UNCLOSED_MARKDOWN_STRING",
                                                                     "COMMENT",
                                                                     "NEWLINE",
                                                                     "ACC_DESCR_BLOCK",
                                                                     "ACC_TITLE_LINE",
                                                                     "ACC_DESCR_LINE",
                                                                     "JSON_DECLARATION_START",
                                                                     "JSON_OBJECT_LITERAL",
                                                                     "UNCLOSED_JSON_OBJECT_LITERAL",
                                                                     "GENERALIZATION",
                                                                     "DEPENDENCY_ARROW",
                                                                     "STEREOTYPE_START",
                                                                     "STEREOTYPE_END",
                                                                     "STEREOTYPE_TEXT",
                                                                     "UNCLOSED_STEREOTYPE_TEXT",
                                                                     "CLASS_SEPARATOR",
                                                                     "FORWARD_SOLID",
                                                                     "BACKWARD_SOLID",
                                                                     "FORWARD_CIRCLE",
                                                                     "BACKWARD_CIRCLE",
                                                                     "FORWARD_CROSS",
                                                                     "BACKWARD_CROSS",
                                                                     "MARKERLESS_SOLID",
                                                                     "METADATA_START",
                                                                     "LBRACE",
                                                                     "RBRACE",
                                                                     "LBRACKET",
                                                                     "RBRACKET",
                                                                     "LPAREN",
                                                                     "RPAREN"};

bool word(unsigned char c) { return util::is_word_byte(c); }
bool hex(unsigned char c) { return util::is_hex_digit(c); }
bool letter(unsigned char c) { return util::is_ascii_alpha(c); }

// Stops at the line break without including it, so a token that runs to the end of a line leaves
// the break for a Newline token of its own.
std::size_t line_end(std::string_view s, std::size_t i) {
  while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
  return i;
}

std::string capped(std::uint64_t n) { return std::to_string(std::min<std::uint64_t>(n, 4294967295u)); }

}  // namespace

// Tokens carry their kind as a plain 16-bit number, so a value outside the table gets "UNKNOWN"
// instead of a read past the array.
std::string_view usecase_token_name(std::uint16_t kind) {
  return kind < kUseCaseTokenKinds ? kNames[kind] : std::string_view("UNKNOWN");
}

CompileError usecase_lexing_error(std::string_view source, std::size_t start, std::size_t skipped) {
  // Both ends are clamped, because substr throws on a start past the end. With start at the end,
  // nothing stands between the arrows and the range is empty.
  start = std::min(start, source.size());
  const std::size_t stop = std::min(start + skipped, source.size());
  std::string m = "Error lexing usecase diagram: unexpected character: ->";
  if (start < source.size() && util::is_char_boundary(source, start))
    m += source.substr(start, util::decode_utf8(source, start).len);
  const std::uint64_t a = util::utf16_length(source.substr(0, start));
  const std::uint64_t b = util::utf16_length(source.substr(0, stop));
  // Line and column of the start, as the parser's messages count them.
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < start; ++i) {
    // A "\r\n" pair counts once, at its "\n". The look ahead stops at start, so when start lies
    // between the two bytes, the "\r" itself counts as the break.
    if (source[i] == '\n' || (source[i] == '\r' && !(i + 1 < start && source[i + 1] == '\n'))) {
      ++line;
      line_start = i + 1;
    }
  }
  const std::uint64_t column = util::is_char_boundary(source, start)
                                   ? util::utf16_length(source.substr(line_start, start - line_start)) + 1
                                   : 1;
  m += "<- at offset: " + capped(a) + ", skipped " + capped(b - a) + " characters. at line " + capped(line) +
       ", column " + capped(column) + " [" + capped(a) + "," + capped(b) + ")";
  return error::usecase_error_at(source, start, kErrorParse, std::move(m));
}

// Each turn of the loop skips blanks, picks a branch by the byte at p, and either pushes tokens
// and moves p past them or returns an error, which drops the tokens gathered so far. Token bounds
// are byte offsets, end exclusive. Longer forms are tried before their prefixes, such as "<--"
// before "<".
std::expected<std::vector<error::UsecaseToken>, CompileError> tokenize_usecase(std::string_view s) {
  std::vector<error::UsecaseToken> out;
  // True at the start of the source and right after a Newline token. Blanks push nothing and leave
  // it alone, so an indented "%%" or "accTitle" still counts as first on its line.
  bool line_start = true;
  bool descr_block_failed = false;  // no "}" after an "accDescr {": later ones are not tried
  std::size_t p = 0;
  // Every token but the closing Eof ones goes through here, which keeps line_start in step with
  // the last token.
  auto push = [&](K k, std::size_t a, std::size_t b) {
    out.push_back({a, b, static_cast<std::uint16_t>(k)});
    line_start = k == K::Newline;
  };
  // Near the end of the source substr comes back short and the comparison is false, so callers
  // need no length check. i may equal s.size() but not pass it, as substr would throw.
  auto at = [&](std::size_t i, std::string_view w) { return s.substr(i, w.size()) == w; };
  auto blanks = [&](std::size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
  };
  while (p < s.size()) {
    p = blanks(p);
    if (p >= s.size()) break;
    const std::size_t a = p;
    const auto c = static_cast<unsigned char>(s[p]);
    if (letter(c) || c == '_') {
      // Both words are eight bytes long, hence p + 8. The next non-blank byte must be ":" or "{",
      // so "accTitles:" fails on its "s" and is read as a plain word.
      if (line_start && c == 'a' && (at(p, "accTitle") || at(p, "accDescr")) && p + 8 < s.size()) {
        const bool title = at(p, "accTitle");
        const std::size_t q = blanks(p + 8);
        if (q < s.size() && s[q] == ':') {
          const std::size_t e = line_end(s, q);
          push(title ? K::AccTitleLine : K::AccDescrLine, a, e);
          p = e;
          continue;
        }
        if (!title && q < s.size() && s[q] == '{' && !descr_block_failed) {
          // The block may span lines and ends at the first "}", with no nesting or escapes.
          const std::size_t close = s.find('}', q);
          if (close != std::string_view::npos) {
            push(K::AccDescrBlock, a, close + 1);
            p = close + 1;
            continue;
          }
          // This search ran to the end of the source and p only moves forward, so a later one
          // would fail too. The flag avoids scanning the rest again for every such line.
          descr_block_failed = true;
        }
      }
      // Matches "json name@{" as a whole, with blanks allowed around the "@". The steps work on q,
      // so a mismatch leaves p alone and the text is read as an ordinary word. `json cfg @
      // {"a":1}` gives a JsonDeclarationStart of bytes 0 to 11 and a JsonObjectLiteral of 11 to
      // 18.
      if (c == 'j' && at(p, "json")) {
        std::size_t q = p + 4;
        const std::size_t after = blanks(q);
        bool ok = after > q;
        q = after;
        const std::size_t name = q;
        while (ok && q < s.size() && word(static_cast<unsigned char>(s[q]))) ++q;
        ok = ok && q > name;
        if (ok) q = blanks(q);
        ok = ok && q < s.size() && s[q] == '@';
        if (ok) q = blanks(q + 1);
        ok = ok && q < s.size() && s[q] == '{';
        if (ok) {
          push(K::JsonDeclarationStart, a, q);
          std::size_t depth = 0, i = q;
          bool str = false, closed = false;
          // q is on the opening brace, so depth is 1 after the first turn, and a "}" met at depth
          // 1 is its partner. Braces inside strings are not counted, and a backslash there hides
          // the next byte.
          for (; i < s.size(); ++i) {
            const char d = s[i];
            if (str) {
              if (d == '\\')
                ++i;
              else if (d == '"')
                str = false;
            } else if (d == '"') {
              str = true;
            } else if (d == '{') {
              ++depth;
            } else if (d == '}') {
              if (depth == 1) {
                closed = true;
                ++i;
                break;
              }
              --depth;
            }
          }
          i = std::min(i, s.size());
          // Without a partner the literal takes everything to the end of the source; the lexer
          // itself reports no error.
          push(closed ? K::JsonObjectLiteral : K::UnclosedJsonObjectLiteral, q, closed ? i : s.size());
          p = closed ? i : s.size();
          continue;
        }
      }
      // Tested before the word scan, which would stop at the "-" and then join both halves into a
      // CssIdentifier.
      if (at(p, "usecase-beta")) {
        push(K::Usecase, a, p + 12);
        p += 12;
        continue;
      }
      std::size_t e = p + 1;
      while (e < s.size() && word(static_cast<unsigned char>(s[e]))) ++e;
      const std::string_view w = s.substr(p, e - p);
      static constexpr std::pair<std::string_view, K> kWords[] = {{"actor", K::Actor},
                                                                  {"systemBoundary", K::SystemBoundary},
                                                                  {"end", K::End},
                                                                  {"direction", K::Direction},
                                                                  {"TD", K::Td},
                                                                  {"TB", K::Tb},
                                                                  {"BT", K::Bt},
                                                                  {"LR", K::Lr},
                                                                  {"RL", K::Rl},
                                                                  {"note", K::Note},
                                                                  {"for", K::For},
                                                                  {"json", K::Json},
                                                                  {"classDef", K::ClassDef},
                                                                  {"class", K::Class},
                                                                  {"style", K::Style},
                                                                  {"true", K::True},
                                                                  {"false", K::False}};
      std::optional<K> kind;
      for (const auto& [kw, k] : kWords)
        if (w == kw) kind = k;
      // Folds only the source word, so kw must be given in lower case. "Include" matches this way,
      // while the words in the table need their exact case: "td" is an Identifier.
      auto iequals = [&](std::string_view kw) {
        if (w.size() != kw.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
          if (util::ascii_lower(w[i]) != kw[i]) return false;
        return true;
      };
      if (!kind && iequals("include")) kind = K::Include;
      if (!kind && iequals("extend")) kind = K::Extend;
      // A keyword is settled before the hyphen join below, so "end-user" gives End, Dash and
      // Identifier, while "front-user" is one CssIdentifier.
      if (kind) {
        push(*kind, a, e);
        p = e;
        continue;
      }
      // Only a word that is just "o" or "x" can be an arrow end: "x--b" gives BackwardCross and
      // Identifier, but in "box--b" the dashes are read on their own.
      if ((w == "o" || w == "x") && at(e, "--")) {
        push(w == "o" ? K::BackwardCircle : K::BackwardCross, a, e + 2);
        p = e + 2;
        continue;
      }
      K k = K::Identifier;
      // A hyphen joins only when a word byte follows, so "a-" leaves its hyphen for a Dash token
      // and "a--b" leaves both for the arrow branch.
      while (e + 1 < s.size() && s[e] == '-' && word(static_cast<unsigned char>(s[e + 1]))) {
        e += 2;
        while (e < s.size() && word(static_cast<unsigned char>(s[e]))) ++e;
        k = K::CssIdentifier;
      }
      push(k, a, e);
      p = e;
      continue;
    }
    // Only a fraction makes a Number: "1.5", ".5" or "1.5px", with the letters part of the token.
    // Plain digits such as "12" or "12px" become an Identifier. A leading "." has a digit after it
    // here, so it always returns from the fraction case.
    if (util::is_ascii_digit(c) ||
        (c == '.' && p + 1 < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[p + 1])))) {
      std::size_t d = p;
      while (d < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[d]))) ++d;
      if (d < s.size() && s[d] == '.' && d + 1 < s.size() &&
          util::is_ascii_digit(static_cast<unsigned char>(s[d + 1]))) {
        d += 1;
        while (d < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[d]))) ++d;
        while (d < s.size() && letter(static_cast<unsigned char>(s[d]))) ++d;
        push(K::Number, a, d);
        p = d;
        continue;
      }
      std::size_t e = p;
      while (e < s.size() && word(static_cast<unsigned char>(s[e]))) ++e;
      push(K::Identifier, a, e);
      p = e;
      continue;
    }
    if (c == '\n' || c == '\r') {
      const std::size_t n = c == '\r' && at(p + 1, "\n") ? 2 : 1;
      push(K::Newline, a, p + n);
      p += n;
      continue;
    }
    if (c == '%') {
      // "%%" is a comment only as the first thing on a line; elsewhere it gives two Percent
      // tokens.
      if (line_start && at(p, "%%")) {
        const std::size_t e = line_end(s, p);
        push(K::Comment, a, e);
        p = e;
      } else {
        push(K::Percent, a, p + 1);
        ++p;
      }
      continue;
    }
    if (c == '"' && at(p + 1, "`")) {
      // The search starts past the opening backtick, so that one cannot serve as the closing one
      // too. Unlike a plain string, this form may span lines.
      const std::size_t close = s.find("`\"", p + 2);
      if (close == std::string_view::npos) {
        push(K::UnclosedMarkdownString, a, s.size());
        p = s.size();
      } else {
        push(K::MarkdownString, a, close + 2);
        p = close + 2;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t le = line_end(s, p + 1);
      const std::size_t close = s.find(static_cast<char>(c), p + 1);
      // A plain string must close on its own line, at the next quote of the same kind. There are
      // no escapes, and the other kind of quote is ordinary text inside it.
      if (close == std::string_view::npos || close >= le) {
        // The quotes that follow the opening one and have no partner of
        // their own kind later on the line are skipped with it.
        std::size_t skipped = 1;
        // In a line holding just "'x the single quote has no partner either, so skipped becomes 2
        // and the scan stops at x. A quote that could open a plain or Markdown string is not
        // skipped.
        for (std::size_t i = p + 1; i < le; ++i) {
          const char q = s[i];
          if (q != '"' && q != '\'') break;
          if (q == '"' && at(i + 1, "`")) break;
          const std::size_t partner = s.find(q, i + 1);
          if (partner != std::string_view::npos && partner < le) break;
          ++skipped;
        }
        return std::unexpected(usecase_lexing_error(s, p, skipped));
      }
      push(K::PlainString, a, close + 1);
      p = close + 1;
      continue;
    }
    if (c == '-') {
      std::size_t e = p;
      while (e < s.size() && s[e] == '-') ++e;
      // Two or more dashes before ">" make a ForwardSolid of any length, but "o", "x" and "|>"
      // bind only to exactly two. "->" gives Dash and LabelPunctuation.
      const std::size_t n = e - p;
      if (n == 1) {
        push(K::Dash, a, e);
      } else if (e < s.size() && s[e] == '>') {
        push(K::ForwardSolid, a, ++e);
      } else if (n == 2 && e < s.size() && s[e] == 'o') {
        push(K::ForwardCircle, a, ++e);
      } else if (n == 2 && e < s.size() && s[e] == 'x') {
        push(K::ForwardCross, a, ++e);
      } else if (n == 2 && at(e, "|>")) {
        e += 2;
        push(K::Generalization, a, e);
      } else {
        push(K::MarkerlessSolid, a, e);
      }
      p = e;
      continue;
    }
    if (c == '<') {
      if (at(p, "<--")) {
        std::size_t e = p + 1;
        while (e < s.size() && s[e] == '-') ++e;
        push(K::BackwardSolid, a, e);
        p = e;
        continue;
      }
      // The whole stereotype is read in this turn, because the main loop would split its text into
      // words. "<<>>" gives a start and an end with no text between.
      if (at(p, "<<")) {
        push(K::StereotypeStart, a, p + 2);
        p += 2;
        if (at(p, ">>")) {
          push(K::StereotypeEnd, p, p + 2);
          p += 2;
          continue;
        }
        // A line break right after "<<" is an error, and the whole run of break bytes counts as
        // skipped: 4 for two "\r\n" pairs.
        if (p < s.size() && (s[p] == '\n' || s[p] == '\r')) {
          std::size_t e = p;
          while (e < s.size() && (s[e] == '\n' || s[e] == '\r')) ++e;
          return std::unexpected(usecase_lexing_error(s, p, e - p));
        }
        const std::size_t le = line_end(s, p);
        // Cutting the source at le keeps the search on this line, and cutting from 0 keeps close
        // an offset into s.
        const std::size_t close = s.substr(0, le).find(">>", p);
        // Blank text is treated like a missing ">>": the rest of the line, a closing ">>"
        // included, becomes UnclosedStereotypeText.
        if (close != std::string_view::npos && !util::js_trim(s.substr(p, close - p)).empty()) {
          push(K::StereotypeText, p, close);
          push(K::StereotypeEnd, close, close + 2);
          p = close + 2;
        } else if (le > p) {
          push(K::UnclosedStereotypeText, p, le);
          p = le;
        }
        continue;
      }
      push(K::LabelPunctuation, a, p + 1);
      ++p;
      continue;
    }
    if (c == '.') {
      if (at(p, "..>")) {
        push(K::DependencyArrow, a, p + 3);
        p += 3;
      } else {
        push(K::Dot, a, p + 1);
        ++p;
      }
      continue;
    }
    if (c == ':') {
      const std::size_t n = at(p, ":::") ? 3 : 1;
      push(n == 3 ? K::ClassSeparator : K::Colon, a, p + n);
      p += n;
      continue;
    }
    if (c == '@') {
      // With a blank between them, "@" and "{" come out as At and LBrace instead.
      const std::size_t n = at(p, "@{") ? 2 : 1;
      push(n == 2 ? K::MetadataStart : K::At, a, p + n);
      p += n;
      continue;
    }
    if (c == '#') {
      // Takes as many hex digits as follow, without checking their number; a bare "#" is
      // CssPunctuation.
      std::size_t e = p + 1;
      while (e < s.size() && hex(static_cast<unsigned char>(s[e]))) ++e;
      push(e > p + 1 ? K::HashColor : K::CssPunctuation, a, e);
      p = e;
      continue;
    }
    if (c == '\\') {
      const std::size_t n = at(p, "\\,") ? 2 : 1;
      push(n == 2 ? K::CssEscapedComma : K::LabelPunctuation, a, p + n);
      p += n;
      continue;
    }
    // Each case but the default sets this. The default pushes its own token and continues the
    // outer loop, so the push after the switch always has a value.
    K single;
    switch (c) {
      case ',':
        single = K::Comma;
        break;
      case '(':
        single = K::LParen;
        break;
      case ')':
        single = K::RParen;
        break;
      case '[':
        single = K::LBracket;
        break;
      case ']':
        single = K::RBracket;
        break;
      case '{':
        single = K::LBrace;
        break;
      case '}':
        single = K::RBrace;
        break;
      case '!':
      case '$':
      case '&':
      case '*':
      case '+':
      case '/':
      case '=':
      case '?':
      case '^':
      case '~':
      case '|':
        single = K::CssPunctuation;
        break;
      case ';':
      case '>':
      case '`':
        single = K::LabelPunctuation;
        break;
      default: {
        // Control bytes and every non-ASCII byte form label symbols.
        std::size_t e = p;
        // Runs are taken whole, so a multi-byte character is not split between tokens: three
        // characters of three bytes each give one LabelSymbol of nine bytes.
        while (e < s.size()) {
          const auto b = static_cast<unsigned char>(s[e]);
          if (!((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b >= 0x7F)) break;
          ++e;
        }
        push(K::LabelSymbol, a, std::max(e, p + 1));
        p = std::max(e, p + 1);
        continue;
      }
    }
    push(single, a, p + 1);
    ++p;
  }
  // Three empty Eof tokens at the end let a reader look two tokens past the first one without a
  // bounds check. An empty source gives just these three.
  for (int i = 0; i < 3; ++i) out.push_back({s.size(), s.size(), static_cast<std::uint16_t>(K::Eof)});
  return out;
}

}  // namespace orvane::diagrams::usecase
