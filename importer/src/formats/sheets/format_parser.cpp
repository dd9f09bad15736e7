#include <algorithm>
#include <charconv>

#include "formats/sheets/number_format.h"
#include "text/unicode.h"

namespace folivex::formats::sheets {

namespace {

using Kind = FormatToken::Kind;

char32_t lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool iequals_at(std::u32string_view s, std::size_t pos, std::string_view word) {
  if (s.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(s[pos + i]) != static_cast<char32_t>(word[i])) return false;
  }
  return true;
}

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) text::append_utf8(out, c);
  return out;
}

std::u32string_view trim32(std::u32string_view s) {
  while (!s.empty() && text::is_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && text::is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> parse_double(std::u32string_view s) {
  std::string a;
  for (char32_t c : s) {
    if (c > 0x7F) return std::nullopt;
    a.push_back(static_cast<char>(c));
  }
  if (a.empty()) return std::nullopt;
  const char* b = a.data();
  if (*b == '+') ++b;
  double v = 0;
  auto r = std::from_chars(b, a.data() + a.size(), v);
  if (r.ec != std::errc() || r.ptr != a.data() + a.size()) return std::nullopt;
  return v;
}

bool all_digits(std::u32string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return c >= '0' && c <= '9'; });
}

// Reads one bracket's content into the section state; false on failure.
struct SectionState {
  std::vector<FormatToken> tokens;
  std::vector<char> date_letters;
  bool general = false;
  std::size_t general_pos = 0;
  bool elapsed = false;
  std::optional<FormatCondition> condition;

  std::size_t literal_length() const {
    std::size_t n = 0;
    for (const FormatToken& t : tokens) {
      n += t.kind == Kind::Literal ? text::count_chars(t.text) : 1;
    }
    return n;
  }
};

bool read_bracket(std::u32string_view content, SectionState& st) {
  if (content.empty()) return false;
  const char32_t first = content.front();
  if (first == '$') {
    std::u32string_view rest = content.substr(1);
    const std::size_t dash = rest.find(U'-');
    if (dash != std::u32string_view::npos) rest = rest.substr(0, dash);
    if (!rest.empty()) {
      FormatToken t;
      t.kind = Kind::Literal;
      t.text = utf8(rest);
      st.tokens.push_back(std::move(t));
    }
    return true;
  }
  if (first == '<' || first == '=' || first == '>') {
    if (st.condition) return false;
    FormatCondition c;
    std::size_t len = 1;
    if (content.size() >= 2 && content[1] == '=' && first == '<') {
      c.op = ConditionOp::Le, len = 2;
    } else if (content.size() >= 2 && content[1] == '=' && first == '>') {
      c.op = ConditionOp::Ge, len = 2;
    } else if (content.size() >= 2 && content[1] == '>' && first == '<') {
      c.op = ConditionOp::Ne, len = 2;
    } else {
      c.op = first == '<' ? ConditionOp::Lt : first == '>' ? ConditionOp::Gt : ConditionOp::Eq;
    }
    auto v = parse_double(trim32(content.substr(len)));
    if (!v) return false;
    c.operand = *v;
    st.condition = c;
    return true;
  }
  const char32_t l = lower(first);
  if ((l == 'h' || l == 'm' || l == 's') &&
      std::all_of(content.begin(), content.end(), [l](char32_t c) { return lower(c) == l; })) {
    st.date_letters.push_back(static_cast<char>(l));
    st.elapsed = true;
    return true;
  }
  std::string name;
  for (char32_t c : content) {
    if (c > 0x7F) return false;
    name.push_back(static_cast<char>(lower(c)));
  }
  static constexpr std::string_view kColours[] = {"red",   "blue",  "cyan",   "black",
                                                  "green", "white", "yellow", "magenta"};
  for (std::string_view k : kColours) {
    if (name == k) return true;
  }
  if (name.starts_with("color")) {
    std::u32string_view n = trim32(content.substr(5));
    if (!n.empty() && n.front() == '+') n.remove_prefix(1);
    if (!all_digits(n) || n.size() > 3) return false;
    unsigned v = 0;
    for (char32_t c : n) v = v * 10 + (c - '0');
    return v >= 1 && v <= 56;
  }
  return false;
}

// The kind of a date-time section from its recorded letters.
void classify_date(const std::vector<char>& letters, bool elapsed, FormatSection& s) {
  s.kind = SectionKind::DateTime;
  s.elapsed = elapsed;
  if (elapsed) {
    s.has_time = true;
    s.has_date = false;
    return;
  }
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char c = letters[i];
    bool time = c == 'a' || c == 'h' || c == 's';
    if (c == 'm') {
      time = (i > 0 && letters[i - 1] == 'h') || (i + 1 < letters.size() && letters[i + 1] == 's');
    }
    (time ? s.has_time : s.has_date) = true;
  }
}

bool finish_number(SectionState& st, FormatSection& s) {
  std::vector<FormatToken> kept;
  DigitPart part = DigitPart::Integer;
  bool fraction = false;
  bool exponent = false;
  bool fixed = false;
  for (std::size_t i = 0; i < st.tokens.size(); ++i) {
    FormatToken& t = st.tokens[i];
    switch (t.kind) {
      case Kind::Digit:
        if (fixed) return false;
        t.part = part;
        kept.push_back(std::move(t));
        break;
      case Kind::Point:
        if (part != DigitPart::Integer) return false;
        part = DigitPart::Decimal;
        kept.push_back(std::move(t));
        break;
      case Kind::Percent:
        ++s.percent_count;
        kept.push_back(std::move(t));
        break;
      case Kind::Exponent:
        if (exponent || fraction) return false;
        exponent = true;
        s.scientific = true;
        part = DigitPart::Exponent;
        kept.push_back(std::move(t));
        break;
      case Kind::DigitRun:
        return false;
      case Kind::Slash: {
        const bool ends_in_digit =
            !kept.empty() && kept.back().kind == Kind::Digit && kept.back().part == DigitPart::Integer;
        if (!fraction && part == DigitPart::Integer && ends_in_digit) {
          for (auto it = kept.rbegin(); it != kept.rend() && it->kind == Kind::Digit; ++it) {
            it->part = DigitPart::Numerator;
          }
          fraction = true;
          part = DigitPart::Denominator;
          kept.push_back(std::move(t));
          if (i + 1 < st.tokens.size() && st.tokens[i + 1].kind == Kind::DigitRun) {
            std::string_view digits = st.tokens[i + 1].text;
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            std::uint64_t v = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
            FormatToken lit;
            lit.kind = Kind::Literal;
            lit.text = st.tokens[i + 1].text;
            kept.push_back(std::move(lit));
            s.fixed_denominator = v;
            s.denominator = Denominator::Fixed;
            fixed = true;
            ++i;
          }
        } else {
          push_literal_char(kept, U'/');
        }
        break;
      }
      default:
        kept.push_back(std::move(t));
        break;
    }
  }
  // Commas against the first and last placeholder of any part.
  std::size_t first = kept.size();
  std::size_t last = kept.size();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].kind == Kind::Digit) {
      if (first == kept.size()) first = i;
      last = i;
    }
  }
  std::vector<FormatToken> out;
  out.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    FormatToken& t = kept[i];
    if (t.kind == Kind::Comma) {
      if (first != kept.size() && i > last) {
        ++s.scale_count;
        continue;
      }
      if (first != kept.size() && i > first && i < last) {
        s.grouping = true;
        continue;
      }
      push_literal_char(out, U',');
      continue;
    }
    out.push_back(std::move(t));
  }
  for (const FormatToken& t : out) {
    if (t.kind != Kind::Digit) continue;
    switch (t.part) {
      case DigitPart::Integer:
        ++s.integer_count;
        s.integer_placeholders += t.placeholder;
        break;
      case DigitPart::Decimal:
        ++s.decimal_count;
        s.decimal_placeholders += t.placeholder;
        break;
      case DigitPart::Exponent:
        ++s.exponent_count;
        s.exponent_placeholders += t.placeholder;
        break;
      case DigitPart::Numerator:
        ++s.numerator_count;
        s.numerator_placeholders += t.placeholder;
        break;
      case DigitPart::Denominator:
        ++s.denominator_count;
        s.denominator_placeholders += t.placeholder;
        break;
    }
  }
  if (exponent && s.exponent_count == 0) return false;
  if (s.numerator_count > 0) {
    if (s.denominator_count == 0 && !fixed) return false;
    if (!fixed) s.denominator = Denominator::Placeholder;
  }
  s.kind = SectionKind::Number;
  s.tokens = std::move(out);
  return true;
}

}  // namespace

bool FormatCondition::holds(double v) const {
  switch (op) {
    case ConditionOp::Lt:
      return v < operand;
    case ConditionOp::Le:
      return v <= operand;
    case ConditionOp::Gt:
      return v > operand;
    case ConditionOp::Ge:
      return v >= operand;
    case ConditionOp::Eq:
      return v == operand;
    case ConditionOp::Ne:
      return v != operand;
  }
  return false;
}

void push_literal_char(std::vector<FormatToken>& tokens, char32_t c) {
  if (tokens.empty() || tokens.back().kind != Kind::Literal) {
    FormatToken t;
    t.kind = Kind::Literal;
    tokens.push_back(std::move(t));
  }
  text::append_utf8(tokens.back().text, c);
}

std::optional<FormatSection> parse_format_section(std::u32string_view s) {
  SectionState st;
  const std::size_t n = s.size();
  std::size_t i = 0;
  auto push = [&](Kind k) {
    FormatToken t;
    t.kind = k;
    st.tokens.push_back(std::move(t));
  };
  while (i < n) {
    const char32_t c = s[i];
    switch (c) {
      case ' ':
      case '$':
      case '(':
      case ')':
      case '+':
      case '-':
      case ':':
        push_literal_char(st.tokens, c);
        ++i;
        break;
      case '"': {
        const std::size_t close = s.find(U'"', i + 1);
        if (close == std::u32string_view::npos) return std::nullopt;
        for (std::size_t j = i + 1; j < close; ++j) push_literal_char(st.tokens, s[j]);
        i = close + 1;
        break;
      }
      case '#':
      case '0':
      case '?': {
        FormatToken t;
        t.kind = Kind::Digit;
        t.placeholder = static_cast<char>(c);
        st.tokens.push_back(std::move(t));
        ++i;
        break;
      }
      case '%':
        push(Kind::Percent), ++i;
        break;
      case ',':
        push(Kind::Comma), ++i;
        break;
      case '.':
        push(Kind::Point), ++i;
        break;
      case '/':
        push(Kind::Slash), ++i;
        break;
      case '@':
        push(Kind::TextPlaceholder), ++i;
        break;
      case '*':
        if (i + 1 >= n) return std::nullopt;
        i += 2;
        break;
      case '_':
        if (i + 1 >= n) return std::nullopt;
        push(Kind::Space);
        i += 2;
        break;
      case '\\':
        if (i + 1 >= n) return std::nullopt;
        push_literal_char(st.tokens, s[i + 1]);
        i += 2;
        break;
      case 'E':
      case 'e': {
        if (i + 1 >= n || (s[i + 1] != '+' && s[i + 1] != '-')) return std::nullopt;
        FormatToken t;
        t.kind = Kind::Exponent;
        t.plus = s[i + 1] == '+';
        st.tokens.push_back(std::move(t));
        i += 2;
        break;
      }
      case 'A':
      case 'a':
        if (n - i >= 5 && iequals_at(s, i, "am/pm")) {
          i += 5;
        } else if (n - i >= 3 && iequals_at(s, i, "a/p")) {
          i += 3;
        } else {
          return std::nullopt;
        }
        st.date_letters.push_back('a');
        break;
      case 'D':
      case 'd':
      case 'H':
      case 'h':
      case 'M':
      case 'm':
      case 'S':
      case 's':
      case 'Y':
      case 'y': {
        const char32_t l = lower(c);
        st.date_letters.push_back(static_cast<char>(l));
        while (i < n && lower(s[i]) == l) ++i;
        break;
      }
      case 'G':
      case 'g':
        if (!iequals_at(s, i, "general")) return std::nullopt;
        if (!st.general) {
          st.general = true;
          st.general_pos = st.literal_length();
        }
        i += 7;
        break;
      case '[': {
        const std::size_t close = s.find(U']', i + 1);
        if (close == std::u32string_view::npos) return std::nullopt;
        if (!read_bracket(s.substr(i + 1, close - i - 1), st)) return std::nullopt;
        i = close + 1;
        break;
      }
      default:
        if (c >= '1' && c <= '9') {
          FormatToken t;
          t.kind = Kind::DigitRun;
          while (i < n && s[i] >= '0' && s[i] <= '9') t.text.push_back(static_cast<char>(s[i++]));
          st.tokens.push_back(std::move(t));
          break;
        }
        return std::nullopt;
    }
  }

  FormatSection sec;
  sec.condition = st.condition;
  if (st.general) {
    std::u32string joined;
    for (const FormatToken& t : st.tokens) {
      if (t.kind == Kind::Literal) {
        for (char32_t ch : text::decode(t.text)) joined.push_back(ch);
      } else if (t.kind == Kind::Space) {
        joined.push_back(U' ');
      } else {
        return std::nullopt;
      }
    }
    const std::size_t pos = std::min(st.general_pos, joined.size());
    sec.kind = SectionKind::General;
    sec.prefix = utf8(std::u32string_view(joined).substr(0, pos));
    sec.suffix = utf8(std::u32string_view(joined).substr(pos));
    return sec;
  }
  if (!st.date_letters.empty()) {
    for (const FormatToken& t : st.tokens) {
      if (t.kind == Kind::DigitRun || t.kind == Kind::Exponent || t.kind == Kind::TextPlaceholder) {
        return std::nullopt;
      }
    }
    classify_date(st.date_letters, st.elapsed, sec);
    return sec;
  }
  const bool text_section = std::any_of(st.tokens.begin(), st.tokens.end(),
                                        [](const FormatToken& t) { return t.kind == Kind::TextPlaceholder; });
  if (text_section) {
    std::vector<FormatToken> out;
    for (FormatToken& t : st.tokens) {
      switch (t.kind) {
        case Kind::Digit:
        case Kind::Point:
        case Kind::DigitRun:
        case Kind::Exponent:
        case Kind::Slash:
          return std::nullopt;
        case Kind::Percent:
          push_literal_char(out, U'%');
          break;
        case Kind::Comma:
          push_literal_char(out, U',');
          break;
        default:
          out.push_back(std::move(t));
          break;
      }
    }
    sec.kind = SectionKind::Text;
    sec.tokens = std::move(out);
    return sec;
  }
  if (!finish_number(st, sec)) return std::nullopt;
  return sec;
}

std::optional<NumberFormat> parse_number_format(std::string_view code) {
  const std::vector<char32_t> chars = text::decode(code);
  std::vector<std::u32string> sections(1);
  const std::size_t n = chars.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    std::u32string& cur = sections.back();
    if (c == ';') {
      sections.emplace_back();
      if (sections.size() > 4) return std::nullopt;
      continue;
    }
    if (c == '"' || c == '[') {
      const char32_t close = c == '"' ? U'"' : U']';
      std::size_t j = i + 1;
      while (j < n && chars[j] != close) ++j;
      if (j >= n) return std::nullopt;
      cur.append(chars.begin() + static_cast<std::ptrdiff_t>(i),
                 chars.begin() + static_cast<std::ptrdiff_t>(j) + 1);
      i = j;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 >= n) return std::nullopt;
      cur.push_back(c);
      cur.push_back(chars[++i]);
      continue;
    }
    cur.push_back(c);
  }
  NumberFormat f;
  for (const std::u32string& s : sections) {
    auto sec = parse_format_section(s);
    if (!sec) return std::nullopt;
    f.sections.push_back(std::move(*sec));
  }
  std::size_t conditions = 0;
  for (std::size_t i = 0; i < f.sections.size(); ++i) {
    const FormatSection& s = f.sections[i];
    if (s.condition) ++conditions;
    if (s.kind == SectionKind::Text && (i + 1 != f.sections.size() || s.condition)) return std::nullopt;
  }
  if (conditions > 2) return std::nullopt;
  if (f.sections.size() == 4) {
    const FormatSection& last = f.sections[3];
    if (last.kind != SectionKind::Text && !(last.kind == SectionKind::Number && last.tokens.empty())) {
      return std::nullopt;
    }
  }
  return f;
}

}  // namespace folivex::formats::sheets
