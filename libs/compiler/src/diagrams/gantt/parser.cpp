// The gantt grammar: a state-machine lexer over the whole text, then a
// statement loop that fills the chart.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagrams/gantt/gantt.h"
#include "error/errors.h"
#include "text/entities.h"
#include "text/url_policy.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::gantt {
namespace {

// Token kinds. The numbers matter: they index kNames and are tested as ranges in
// is_statement_start, so a new kind has to keep all three in step.
enum Kind : std::uint8_t {
  kEnd = 0,
  kInvalid = 1,
  kOpenDirective = 2,
  kAccTitle = 3,
  kAccTitleValue = 4,
  kAccDescr = 5,
  kAccDescrValue = 6,
  kAccDescrMulti = 7,
  kNL = 8,
  kHref = 9,
  kCallbackName = 10,
  kCallbackArgs = 11,
  kClick = 12,
  kGantt = 13,
  kDateFormat = 14,
  kInclusive = 15,
  kTopAxis = 16,
  kAxisFormat = 17,
  kTickInterval = 18,
  kIncludes = 19,
  kExcludes = 20,
  kTodayMarker = 21,
  // Tuesday to Sunday use 23 to 28 without enumerators of their own. The lexer adds the day's
  // index in kDays, so Friday, index 4, is 26.
  kWeekdayMonday = 22,
  kWeekendFriday = 29,
  kWeekendSaturday = 30,
  kDate = 31,
  kTitle = 32,
  kAccDescription = 33,
  kSection = 34,
  kTaskTxt = 35,
  kTaskData = 36,
  kColon = 37,
  kEOF = 38
};

// Names shown in error messages, indexed by Kind. The first entry stands for kEnd and is also the
// name used when no token is left.
constexpr std::array<std::string_view, 39> kNames = {"1",
                                                     "INVALID",
                                                     "open_directive",
                                                     "acc_title",
                                                     "acc_title_value",
                                                     "acc_descr",
                                                     "acc_descr_value",
                                                     "acc_descr_multiline_value",
                                                     "NL",
                                                     "href",
                                                     "callbackname",
                                                     "callbackargs",
                                                     "click",
                                                     "gantt",
                                                     "dateFormat",
                                                     "inclusiveEndDates",
                                                     "topAxis",
                                                     "axisFormat",
                                                     "tickInterval",
                                                     "includes",
                                                     "excludes",
                                                     "todayMarker",
                                                     "weekday_monday",
                                                     "weekday_tuesday",
                                                     "weekday_wednesday",
                                                     "weekday_thursday",
                                                     "weekday_friday",
                                                     "weekday_saturday",
                                                     "weekday_sunday",
                                                     "weekend_friday",
                                                     "weekend_saturday",
                                                     "date",
                                                     "title",
                                                     "accDescription",
                                                     "section",
                                                     "taskTxt",
                                                     "taskData",
                                                     ":",
                                                     "EOF"};

// The expected-token list as error messages print it. It is kept by hand beside
// is_statement_start, which makes the actual decision.
constexpr std::string_view kStatementStart =
    "'EOF', 'SPACE', 'NL', 'weekday_monday', 'weekday_tuesday', 'weekday_wednesday', 'weekday_thursday', "
    "'weekday_friday', 'weekday_saturday', 'weekday_sunday', 'weekend_friday', 'weekend_saturday', "
    "'dateFormat', 'inclusiveEndDates', 'topAxis', 'axisFormat', 'tickInterval', 'excludes', 'includes', "
    "'todayMarker', 'title', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'section', 'taskTxt', "
    "'click'";
// Any edit that changes the length of this message text stops the build.
static_assert(kStatementStart.size() == 402);

// Monday first, to match the token numbers. The chart's excluded_weekdays array starts at Sunday
// instead.
constexpr std::array<std::string_view, 7> kDays = {"monday", "tuesday",  "wednesday", "thursday",
                                                   "friday", "saturday", "sunday"};

// A slice of the source with its kind. The text is a view, so the source must outlive every token;
// start is a byte offset, from which errors find their line.
struct Token {
  Kind kind;
  std::string_view text;
  std::size_t start;
};

// True for the kinds that may begin a statement, with kEOF among them. kDate, kAccDescription,
// kColon and kOpenDirective are lexed but absent here, so meeting one between statements is a
// parse error.
bool is_statement_start(Kind k) {
  return k == 3 || k == 5 || k == 7 || k == 8 || k == 12 || (k >= 14 && k <= 30) || k == 32 || k == 34 ||
         k == 35 || k == 38;
}

// ECMAScript white space at pos: its byte length, 0 when none.
std::size_t ws_len(std::string_view s, std::size_t pos) {
  // Returning 0 at the end of the text is what stops the loops that skip white space.
  if (pos >= s.size()) return 0;
  const auto d = util::decode_utf8(s, pos);
  return util::is_js_whitespace(d.cp) ? d.len : 0;
}

// Removes ECMAScript white space from both ends, including characters of more than one byte.
std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = ws_len(s, 0);
    if (!n) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Steps back over continuation bytes to the lead byte, because ws_len has to decode the last
    // character from its start.
    std::size_t k = s.size() - 1;
    while (k > 0 && util::is_continuation(static_cast<unsigned char>(s[k]))) --k;
    if (!ws_len(s, k)) break;
    s = s.substr(0, k);
  }
  return s;
}

// ASCII case-insensitive match at a position. A true result also guarantees that the whole word
// fits, so callers may look at the position right after it.
bool iequal_at(std::string_view s, std::size_t pos, std::string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (util::ascii_lower(s[pos + i]) != util::ascii_lower(word[i])) return false;
  return true;
}

// The end of the text counts as a boundary.
bool word_boundary(std::string_view s, std::size_t pos) {
  return pos >= s.size() || !util::is_word_byte(static_cast<unsigned char>(s[pos]));
}

std::size_t skip_ws(std::string_view s, std::size_t pos) {
  while (std::size_t n = ws_len(s, pos)) pos += n;
  return pos;
}

// Position of the first stop character, or the end of the text when there is none, so an
// unterminated value runs to the end.
std::size_t find_from(std::string_view s, std::size_t pos, std::string_view stops) {
  const std::size_t p = s.find_first_of(stops, pos);
  return p == std::string_view::npos ? s.size() : p;
}

// One keyword of the table below. The stops are the characters that end its value; they stay
// outside the token and are lexed next.
struct KeywordRow {
  std::string_view word;
  Kind kind;
  bool has_value;
  std::string_view stops;
};

// Most values end at "#" or ";" as well as at a line feed. Titles and sections keep both
// characters, and todayMarker keeps "#", so a colour such as #f00 survives in it.
constexpr std::array<KeywordRow, 12> kKeywords = {{
    {"axisFormat", kAxisFormat, true, "#\n;"},
    {"accDescription", kAccDescription, true, "#\n;"},
    {"gantt", kGantt, false, ""},
    {"dateFormat", kDateFormat, true, "#\n;"},
    {"inclusiveEndDates", kInclusive, false, ""},
    {"includes", kIncludes, true, "#\n;"},
    {"topAxis", kTopAxis, false, ""},
    {"tickInterval", kTickInterval, true, "#\n;"},
    {"todayMarker", kTodayMarker, true, "\n;"},
    {"title", kTitle, true, "\n"},
    {"excludes", kExcludes, true, "#\n;"},
    {"section", kSection, true, "\n"},
}};

// Every state but Initial is entered after a keyword and falls back to Initial once its value or
// closing character is read.
enum class State : std::uint8_t {
  Initial,
  TitleValue,
  DescrValue,
  DescrBlock,
  CallbackName,
  CallbackArgs,
  Click,
  Link
};

// Turns the text into tokens, trying the numbered rules in order at each position. Every pass must
// advance or change state, or the loop would not end. Text that no other rule takes becomes task
// text, so bad input mostly shows up as a parse error later.
std::vector<Token> lex(std::string_view s) {
  std::vector<Token> out;
  State state = State::Initial;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto push = [&](Kind k, std::size_t a, std::size_t b) { out.push_back({k, s.substr(a, b - a), a}); };
  while (i < n) {
    const char c = s[i];
    switch (state) {
      case State::TitleValue: {
        // The line feed is left in place and becomes a kNL token. "#" and ";" do not end this
        // value.
        const std::size_t e = find_from(s, i, "\n");
        push(kAccTitleValue, i, e);
        i = e;
        state = State::Initial;
        continue;
      }
      case State::DescrValue: {
        const std::size_t e = find_from(s, i, "\n");
        push(kAccDescrValue, i, e);
        i = e;
        state = State::Initial;
        continue;
      }
      case State::DescrBlock:
        // The brace gives no token of its own, so an empty block leaves no trace in the token
        // list. A block that is never closed runs to the end of the text.
        if (c == '}') {
          ++i;
          state = State::Initial;
        } else {
          const std::size_t e = find_from(s, i, "}");
          push(kAccDescrMulti, i, e);
          i = e;
        }
        continue;
      case State::CallbackName:
        if (c == '(') {
          i = skip_ws(s, i + 1);
          // Empty parentheses yield no kCallbackArgs token, so "call f()" reaches the parser as a
          // name alone.
          if (i < n && s[i] == ')') {
            ++i;
            state = State::Initial;
          } else {
            state = State::CallbackArgs;
          }
        } else {
          const std::size_t e = find_from(s, i, "(");
          push(kCallbackName, i, e);
          i = e;
        }
        continue;
      case State::CallbackArgs:
        if (c == ')') {
          ++i;
          state = State::Initial;
        } else {
          const std::size_t e = find_from(s, i, ")");
          push(kCallbackArgs, i, e);
          i = e;
        }
        continue;
      case State::Click:
        // The id list ends at the first white space, so several ids must be written "a,b" with no
        // blank between them. The href or call that follows is read back in Initial.
        if (std::size_t w = ws_len(s, i)) {
          i += w;
          state = State::Initial;
        } else {
          std::size_t e = i;
          while (e < n && !ws_len(s, e)) e += util::decode_utf8(s, e).len;
          push(kClick, i, e);
          i = e;
        }
        continue;
      case State::Link:
        // An empty pair of quotes produces no kHref token, and the parser then reports a click
        // that lacks its target.
        if (c == '"') {
          ++i;
          state = State::Initial;
        } else {
          const std::size_t e = find_from(s, i, "\"");
          push(kHref, i, e);
          i = e;
        }
        continue;
      case State::Initial:
        break;
    }
    const char d = i + 1 < n ? s[i + 1] : '\0';
    // 1. Comments and directives.
    if (c == '%' && d == '%') {
      if (i + 2 < n && s[i + 2] == '{') {
        // Lexing stops here without kEOF or kEnd. The parser never gets that far, because neither
        // of these two kinds can start a statement.
        push(kOpenDirective, i, i + 3);
        out.push_back({kInvalid, s.substr(i, 0), i});
        return out;
      }
      i = find_from(s, i, "\n");
      continue;
    }
    if (c == '%') {
      // Unlike the "%%" case, the line feeds after the line are consumed as well, so no kNL
      // follows.
      i = find_from(s, i, "\n");
      while (i < n && s[i] == '\n') ++i;
      continue;
    }
    // A line feed before "%" stays a line break (skipping "to the next
    // newline" from it would not move).
    if (c != '}' && c != '\n' && d == '%' && i + 1 < n) {
      // The character before the "%" is dropped with the rest of the line. This applies only where
      // a token would start; a "%" further inside task text is kept.
      i = find_from(s, i, "\n");
      continue;
    }
    // 2. Newlines.
    if (c == '\n') {
      std::size_t e = i;
      while (e < n && s[e] == '\n') ++e;
      push(kNL, i, e);
      i = e;
      continue;
    }
    // 3. White space.
    if (ws_len(s, i)) {
      // This also crosses line feeds, so a line break after trailing blanks gives no kNL. That
      // does no harm, since statements need no separator token.
      i = skip_ws(s, i);
      continue;
    }
    const char lc = util::ascii_lower(c);
    // 4. Words that switch state.
    if (lc == 'a') {
      if (iequal_at(s, i, "accTitle")) {
        std::size_t p = skip_ws(s, i + 8);
        if (p < n && s[p] == ':') {
          push(kAccTitle, i, i + 8);
          // The skip can pass line feeds, so the value may begin on a later line. If the text ends
          // here, no value token is made and the parser reports it as expected.
          i = skip_ws(s, p + 1);
          state = State::TitleValue;
          continue;
        }
      }
      // Also matches the beginning of "accDescription". With neither ":" nor "{" next, control
      // falls through to the keyword table, which has a row for that word.
      if (iequal_at(s, i, "accDescr")) {
        std::size_t p = skip_ws(s, i + 8);
        if (p < n && s[p] == ':') {
          push(kAccDescr, i, i + 8);
          i = skip_ws(s, p + 1);
          state = State::DescrValue;
          continue;
        }
        if (p < n && s[p] == '{') {
          i = skip_ws(s, p + 1);
          state = State::DescrBlock;
          continue;
        }
      }
    } else if (lc == 'c') {
      if (iequal_at(s, i, "call") && ws_len(s, i + 4)) {
        i = skip_ws(s, i + 4);
        state = State::CallbackName;
        continue;
      }
      if (iequal_at(s, i, "click") && ws_len(s, i + 5)) {
        i = skip_ws(s, i + 5);
        state = State::Click;
        continue;
      }
    } else if (lc == 'h') {
      if (iequal_at(s, i, "href") && ws_len(s, i + 4)) {
        // Without an opening quote this is no link, and the word goes on to be read as ordinary
        // task text.
        std::size_t p = skip_ws(s, i + 4);
        if (p < n && s[p] == '"') {
          i = p + 1;
          state = State::Link;
          continue;
        }
      }
    } else if (lc == 'w') {
      const bool weekday = iequal_at(s, i, "weekday"), weekend = iequal_at(s, i, "weekend");
      if ((weekday || weekend) && ws_len(s, i + 7)) {
        const std::size_t p = skip_ws(s, i + 7);
        bool matched = false;
        for (std::size_t k = 0; k < kDays.size(); ++k) {
          // A weekend can start only on Friday or Saturday, indexes 4 and 5. Any other day leaves
          // the line to be read as task text.
          if (weekend && k != 4 && k != 5) continue;
          if (iequal_at(s, p, kDays[k]) && word_boundary(s, p + kDays[k].size())) {
            const Kind kind = weekday ? static_cast<Kind>(kWeekdayMonday + k)
                                      : (k == 4 ? kWeekendFriday : kWeekendSaturday);
            // One token covers the keyword and the day. The kind alone carries the day, so the
            // parser never looks at the text again.
            push(kind, i, p + kDays[k].size());
            i = p + kDays[k].size();
            matched = true;
            break;
          }
        }
        if (matched) continue;
      }
    }
    // 5. Keyword table.
    bool matched = false;
    // The first row that matches wins. A row whose conditions fail is passed over, and with no
    // match the word is treated as text.
    for (const KeywordRow& row : kKeywords) {
      if (util::ascii_lower(row.word[0]) != lc || !iequal_at(s, i, row.word)) continue;
      const std::size_t after = i + row.word.size();
      if (!row.has_value) {
        // Keeps a longer word such as "topAxisLabel" from being read as the keyword.
        if (!word_boundary(s, after)) continue;
        push(row.kind, i, after);
        i = after;
        matched = true;
        break;
      }
      // Exactly one white space character separates keyword and value, and a line feed counts: a
      // keyword that ends its line takes the next line as its value.
      const std::size_t w = ws_len(s, after);
      if (!w) continue;
      const std::size_t e = find_from(s, after + w, row.stops);
      // A keyword with an empty value is not a keyword, so "title " alone on a line becomes task
      // text and then fails for want of task data.
      if (e == after + w) continue;
      push(row.kind, i, e);
      i = e;
      matched = true;
      break;
    }
    if (matched) continue;
    // 6. A date at the start of a token.
    if (util::is_ascii_digit(static_cast<unsigned char>(c)) && i + 10 <= n) {
      // Only the shape is tested, four digits, two and two with dashes between. Month and day
      // ranges are not checked.
      const std::string_view v = s.substr(i, 10);
      bool ok = true;
      for (std::size_t k = 0; k < 10 && ok; ++k)
        ok = (k == 4 || k == 7) ? v[k] == '-' : util::is_ascii_digit(static_cast<unsigned char>(v[k]));
      if (ok && word_boundary(s, i + 10)) {
        // No statement starts with kDate, so a task whose text begins with such a date is a parse
        // error. Dates after the colon are not affected, being part of the task data.
        push(kDate, i, i + 10);
        i += 10;
        continue;
      }
    }
    // 7. Task data.
    if (c == ':') {
      // The token keeps its leading colon, which add_task removes. Data ends before "#" or ";",
      // and whatever follows is lexed as a new token.
      const std::size_t e = find_from(s, i, "\n#;");
      // With nothing after it, the colon becomes kColon, which the parser accepts nowhere.
      if (e > i + 1)
        push(kTaskData, i, e);
      else
        push(kColon, i, i + 1);
      i = e > i + 1 ? e : i + 1;
      continue;
    }
    // 8. Task text.
    std::size_t e = i + util::decode_utf8(s, i).len;
    // Task text keeps "#", ";" and trailing blanks, since only a line feed or a colon ends it.
    e = find_from(s, e, "\n:");
    push(kTaskTxt, i, e);
    i = e;
  }
  // Two end tokens: kEOF is an ordinary statement to the parser, and kEnd is what must follow it.
  out.push_back({kEOF, s.substr(n, 0), n});
  out.push_back({kEnd, s.substr(n, 0), n});
  return out;
}

// A read position over the tokens. It holds a reference, so the vector must outlive it and stay
// unchanged while token pointers are in use.
struct Stream {
  std::string_view source;
  const std::vector<Token>& tokens;
  std::size_t cursor = 0;
  // Null once the cursor passes the last token, which callers have to test for.
  const Token* current() const { return cursor < tokens.size() ? &tokens[cursor] : nullptr; }
};

CompileError gantt_parse_error(const Stream& st, std::string_view expected) {
  const Token* t = st.current();
  const std::string_view name = t ? kNames[t->kind] : std::string_view("1");
  std::string message = "Expecting " + std::string(expected) + ", got '" + std::string(name) + "'";
  // With no token left, the error is placed at the end of the source.
  return error::parse_error_at_line("gantt", st.source, t ? t->start : st.source.size(), message, false);
}

// Checks the next token without consuming it. The extra text only lengthens the error message with
// tokens that could also have come here; it does not make them acceptable.
std::expected<void, CompileError> expect_statement_start(const Stream& st, std::string_view extra) {
  const Token* t = st.current();
  if (t && is_statement_start(t->kind)) return {};
  return std::unexpected(gantt_parse_error(st, std::string(kStatementStart) + std::string(extra)));
}

// Adds the words of a comma- or space-separated text to the list, in lower case and in order,
// leaving out those already present. Given a list holding "monday" and the text "Monday, Friday",
// only "friday" is added.
std::vector<std::string> merge_word_list(std::vector<std::string> list, std::string_view text) {
  const std::string lower = util::from_utf16(util::unicode_lower16(util::to_utf16(text)));
  std::string_view rest = lower;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t w;
    if (rest[i] == ',') {
      ++i;
      continue;
    }
    if ((w = ws_len(rest, i))) {
      i += w;
      continue;
    }
    std::size_t e = i;
    while (e < rest.size() && rest[e] != ',' && !ws_len(rest, e)) e += util::decode_utf8(rest, e).len;
    std::string word(rest.substr(i, e - i));
    bool present = false;
    for (const auto& x : list) present = present || x == word;
    if (!present) list.push_back(std::move(word));
    i = e;
  }
  return list;
}

// Adds the clickable class to each listed task. Ids are matched exactly, and unknown ones are
// ignored, so a click line affects only tasks defined above it.
void mark_clickable(GanttChart& chart, std::string_view ids) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = ids.find(',', pos);
    const std::string piece(
        ids.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (auto it = chart.task_index.find(piece); it != chart.task_index.end())
      chart.tasks[it->second].classes.push_back("clickable");
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
}

void set_link(GanttChart& chart, std::string_view ids, std::string_view href) {
  // Entities are decoded first so that the sanitizer sees the text as it will be stored.
  const std::string url = text::sanitize_url(text::decoded(href));
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = ids.find(',', pos);
    const std::string piece(
        ids.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (chart.task_index.contains(piece)) {
      bool found = false;
      // A task has at most one link; a later click line replaces the address and keeps the entry's
      // place.
      for (auto& l : chart.links)
        if (l.task_id == piece) {
          l.url = url;
          found = true;
        }
      if (!found) chart.links.push_back({piece, url});
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  mark_clickable(chart, ids);
}

void set_acc_description(GanttChart& chart, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      out += '\n';
      ++i;
      while (std::size_t w = ws_len(text, i)) i += w;
      continue;
    }
    out += text[i++];
  }
  chart.acc_description = std::move(out);
}

// The value after the keyword and its one separator: the first character
// at or past that UTF-16 offset.
std::string keyword_value(std::string_view token, std::size_t units) {
  // Counts UTF-16 units, so a character from 0x10000 up counts as two. White space beyond the
  // single separator stays in the value.
  std::size_t i = 0, u = 0;
  while (i < token.size() && u < units) {
    const auto d = util::decode_utf8(token, i);
    u += d.cp >= 0x10000 ? 2 : 1;
    i += d.len;
  }
  return std::string(token.substr(i));
}

CompileError task_error(std::string_view text, std::string_view tail) {
  CompileError e =
      CompileError::make(kErrorContent, "Task \"" + std::string(trim(text)) + "\"" + std::string(tail));
  e.kind = "gantt";
  return e;
}

// Reads leading flags, then interprets the remaining one to three fields from the right: the last
// is the end or duration, the one before it the start, and a third the id. ":done, a1, 2024-01-05,
// 3d" sets done and gives id a1, start 2024-01-05 and end 3d.
std::expected<void, CompileError> add_task(GanttChart& chart, std::string_view text, std::string_view data) {
  std::vector<std::string_view> fields;
  // Drops the colon; a kTaskData token has at least one character after it.
  std::string_view rest = data.substr(1);
  while (true) {
    const std::size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  GanttTask task;
  std::size_t first = 0;
  while (first < fields.size()) {
    // Flags count only at the front. The first field that is not a flag ends the search, and a
    // flag word after it is an ordinary field.
    const std::string_view f = trim(fields[first]);
    if (f == "active")
      task.active = true;
    else if (f == "done")
      task.done = true;
    else if (f == "crit")
      task.crit = true;
    else if (f == "milestone")
      task.milestone = true;
    else if (f == "vert")
      task.vert = true;
    else
      break;
    ++first;
  }
  const std::size_t count = fields.size() - first;
  // Reached when the line holds flags and nothing else, such as ":done". An empty field still
  // counts as one.
  if (count == 0) return std::unexpected(task_error(text, " needs a duration or an end date."));
  if (count > 3)
    return std::unexpected(
        task_error(text, " has too many fields. A task takes an id, a start, and an end or duration."));
  if (count == 3) {
    task.id = trim(fields[first]);
  } else {
    // The counter moves only for tasks without an id of their own, so the first of these is
    // "task1" wherever it stands.
    ++chart.auto_id_counter;
    task.id = "task";
    util::format_u64(task.id, chart.auto_id_counter);
  }
  if (count >= 2) task.start_spec = std::string(trim(fields[fields.size() - 2]));
  task.end_spec = trim(fields.back());
  task.raw_data = data;
  task.text = text;
  task.section = chart.current_section;
  // Must be read before last_task_id is replaced below, or the task would name itself as its
  // predecessor. The first task has none.
  task.prev_task_id = chart.last_task_id;
  // Vert tasks leave the counter alone, so the numbers of the others have no gaps.
  if (!task.vert) task.order = static_cast<std::int32_t>(chart.order_counter++);
  chart.last_task_id = task.id;
  // The size before the push is the new task's position, and the id must be used before the task
  // is moved away.
  chart.task_index[task.id] = chart.tasks.size();
  chart.tasks.push_back(std::move(task));
  return {};
}

}  // namespace

// Runs one statement per pass and writes it into the chart. The first token must be the gantt
// keyword, so even a kNL before it is an error. After a failure the chart keeps the statements
// already applied.
std::expected<void, CompileError> parse_gantt(std::string_view source, GanttChart& chart) {
  const std::vector<Token> tokens = lex(source);
  Stream st{source, tokens};
  if (tokens.empty() || tokens[0].kind != kGantt) return std::unexpected(gantt_parse_error(st, "'gantt'"));
  st.cursor = 1;
  while (true) {
    const Token* t = st.current();
    if (!t || !is_statement_start(t->kind)) return std::unexpected(gantt_parse_error(st, kStatementStart));
    const Token tok = *t;
    ++st.cursor;
    if (tok.kind == kEOF) {
      if (st.current() && st.current()->kind == kEnd) return {};
      return std::unexpected(gantt_parse_error(st, kStatementStart));
    }
    if (tok.kind == kNL) continue;
    // Each statement calls this before it changes the chart, so a syntax error in the token after
    // it is reported first and the statement has no effect.
    auto next_ok = [&](std::string_view extra) { return expect_statement_start(st, extra); };
    switch (tok.kind) {
      case kAccTitle:
      case kAccDescr: {
        const Kind want = tok.kind == kAccTitle ? kAccTitleValue : kAccDescrValue;
        const Token* v = st.current();
        if (!v || v->kind != want)
          return std::unexpected(
              gantt_parse_error(st, want == kAccTitleValue ? "'acc_title_value'" : "'acc_descr_value'"));
        ++st.cursor;
        if (auto r = next_ok(""); !r) return r;
        if (want == kAccTitleValue)
          chart.acc_title = std::string(trim(v->text));
        else
          set_acc_description(chart, trim(v->text));
        break;
      }
      case kAccDescrMulti:
        if (auto r = next_ok(""); !r) return r;
        set_acc_description(chart, trim(tok.text));
        break;
      case kTaskTxt: {
        const Token* v = st.current();
        if (!v || v->kind != kTaskData) return std::unexpected(gantt_parse_error(st, "'taskData'"));
        ++st.cursor;
        if (auto r = next_ok(""); !r) return r;
        // Runs after the check on the next token, so a syntax error there takes precedence over a
        // wrong field count in this task.
        if (auto r = add_task(chart, tok.text, v->text); !r) return r;
        break;
      }
      case kClick: {
        const Token* a = st.current();
        // A click takes up to three tokens: a link with an optional callback after it, or a
        // callback with optional arguments and then an optional link. Both lookaheads are null
        // when the list is too short.
        const Token* b = st.cursor + 1 < tokens.size() ? &tokens[st.cursor + 1] : nullptr;
        const Token* c = st.cursor + 2 < tokens.size() ? &tokens[st.cursor + 2] : nullptr;
        auto is = [](const Token* x, Kind k) { return x && x->kind == k; };
        std::size_t used = 0;
        std::string_view extra;
        bool clickable = false;
        const Token* link = nullptr;
        if (is(a, kHref)) {
          link = a;
          if (is(b, kCallbackName)) {
            clickable = true;
            // The count of tokens to consume. The text set beside it names the optional tokens
            // that could still have followed, for the error message.
            used = is(c, kCallbackArgs) ? 3 : 2;
            extra = used == 3 ? "" : ", 'callbackargs'";
          } else {
            used = 1;
            extra = ", 'callbackname'";
          }
        } else if (is(a, kCallbackName)) {
          clickable = true;
          if (is(b, kHref)) {
            link = b;
            used = 2;
          } else if (is(b, kCallbackArgs)) {
            if (is(c, kHref)) {
              link = c;
              used = 3;
            } else {
              used = 2;
              extra = ", 'href'";
            }
          } else {
            used = 1;
            extra = ", 'callbackargs', 'href'";
          }
        } else {
          return std::unexpected(gantt_parse_error(st, "'callbackname', 'href'"));
        }
        st.cursor += used;
        if (auto r = next_ok(extra); !r) return r;
        // Callback name and arguments are not stored; a callback shows up in the chart only as the
        // clickable class.
        if (clickable) mark_clickable(chart, tok.text);
        if (link) set_link(chart, tok.text, link->text);
        break;
      }
      default: {
        if (auto r = next_ok(""); !r) return r;
        switch (tok.kind) {
          case kDateFormat:
            // The offset is the keyword's length plus one separator: ten letters and one give 11.
            // The other calls follow the same rule, as with 6 for title.
            chart.date_format = keyword_value(tok.text, 11);
            break;
          case kInclusive:
            chart.inclusive_end_dates = true;
            break;
          case kTopAxis:
            chart.top_axis = true;
            break;
          case kAxisFormat:
            chart.axis_format = keyword_value(tok.text, 11);
            break;
          case kTickInterval:
            chart.tick_interval = keyword_value(tok.text, 13);
            break;
          case kIncludes:
            // Repeated lines add to the list, while most other settings keep only the last value.
            chart.includes = merge_word_list(std::move(chart.includes), keyword_value(tok.text, 9));
            break;
          case kExcludes:
            chart.excludes = merge_word_list(std::move(chart.excludes), keyword_value(tok.text, 9));
            break;
          case kTodayMarker:
            chart.today_marker = keyword_value(tok.text, 12);
            break;
          case kWeekendFriday:
            chart.weekend = "friday";
            break;
          case kWeekendSaturday:
            chart.weekend = "saturday";
            break;
          case kTitle:
            chart.title = keyword_value(tok.text, 6);
            break;
          case kSection:
            // Tasks copy this name as they are added, so it covers those that follow until the
            // next section line.
            chart.current_section = keyword_value(tok.text, 8);
            chart.sections.push_back(chart.current_section);
            break;
          default:
            // Turns the token number back into a day: 26 minus 22 is 4, "friday".
            if (tok.kind >= kWeekdayMonday && tok.kind < kWeekdayMonday + 7)
              chart.weekday = std::string(kDays[tok.kind - kWeekdayMonday]);
            break;
        }
      }
    }
  }
}

}  // namespace orvane::diagrams::gantt
