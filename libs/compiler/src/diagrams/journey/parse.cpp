/*
 * Turns journey source text into a JourneyModel and compiles that model to an SVG result. The
 * source is split into parallel lists of token texts and kinds, then parse_journey walks them once
 * by index, carrying the current section into the tasks that follow it. A syntax error ends
 * parsing with a message built from the token at fault. compile_journey then draws the wide row
 * first, because its width decides whether the stacked form is tried.
 */
#include <array>

#include "diagrams/chart_text.h"
#include "diagrams/journey/journey.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::journey {
namespace {

// parse_journey compares kinds that the shared lexer helpers emit with this enum, so the shared
// values must be equal.
static_assert(kEnd == util::kListEnd && kEof == util::kListEof && kNewline == util::kListNewline);

using util::after_keyword;
using util::find_any;
using util::keyword_at;
using util::keyword_line;
using util::whitespace_len;

// Indexed directly by JourneyTokenKind, so the order here must follow the enum; the names are
// handed to the error builder.
constexpr std::array<std::string_view, 15> kNames{"$end",
                                                  "EOF",
                                                  "INVALID",
                                                  "NEWLINE",
                                                  "journey",
                                                  "title",
                                                  "acc_title",
                                                  "acc_title_value",
                                                  "acc_descr",
                                                  "acc_descr_value",
                                                  "acc_descr_multiline_value",
                                                  "section",
                                                  "taskName",
                                                  "taskData",
                                                  ":"};

CompileError parse_error(std::string_view source, const util::TokenList& t, std::size_t i,
                         std::string_view expected) {
  return util::token_list_error("journey", source, t, i, expected, journey_token_name);
}

// Expects data to start with the colon the lexer leaves on a kTaskData token. For "Tea: 5: Me,
// Cat" the name is "Tea", the score text is " 5" and the people are "Me" and "Cat"; text after a
// third colon would be dropped.
JourneyTask make_task(std::string_view name, std::string_view data, const std::string& section) {
  JourneyTask task;
  task.name = std::string(name);
  task.section = section;
  data.remove_prefix(1);
  std::string_view score = data;
  const std::size_t colon = data.find(':');
  if (colon != std::string_view::npos) {
    score = data.substr(0, colon);
    std::string_view people = data.substr(colon + 1);
    if (const std::size_t second = people.find(':'); second != std::string_view::npos)
      people = people.substr(0, second);
    while (true) {
      const std::size_t comma = people.find(',');
      // An empty list still yields one empty name, as in "Tea: 5:"; the renderer leaves empty
      // names out.
      task.people.emplace_back(util::js_trim(people.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      people.remove_prefix(comma + 1);
    }
  }
  task.score = util::js_string_to_number(score);
  return task;
}

}  // namespace

std::string_view journey_token_name(std::uint16_t kind) { return kind < kNames.size() ? kNames[kind] : ""; }

util::TokenList lex_journey(std::string_view s) {
  const std::size_t end = s.size();
  return util::lex_token_list(s, [&](util::TokenList& t, std::size_t p) {
    auto push = [&](std::size_t to, std::uint16_t kind) {
      t.push(p, s.substr(p, to - p), kind);
      return to;
    };
    const char c = s[p];
    if (keyword_at(s, p, "journey") &&
        !(p + 7 < end && util::is_word_byte(static_cast<unsigned char>(s[p + 7]))))
      return push(p + 7, kJourney);
    // Titles may contain a colon, but a section name ends at one. The order of these tests matters
    // because the last rule takes any other text as a task name.
    if (const std::size_t e = keyword_line(s, p, "title", "\n#;")) return push(e, kTitle);
    if (const std::size_t q = util::lex_acc_statement(s, end, p, t, kAccTitle); q != p) return q;
    if (const std::size_t e = keyword_line(s, p, "section", "\n#:;")) return push(e, kSection);
    if (c == ':') {
      // A colon with nothing usable after it becomes kColon, which the parser rejects; otherwise
      // the data runs to the end of the line, '#' or ';', further colons included.
      if (p + 1 < end && std::string_view("\n#;").find(s[p + 1]) == std::string_view::npos)
        return push(find_any(s, p + 1, "\n#;"), kTaskData);
      return push(p + 1, kColon);
    }
    if (c == ';') return push(p + 1, kInvalid);
    return push(find_any(s, p, "\n#:;"), kTaskName);
  });
}

std::expected<JourneyModel, CompileError> parse_journey(std::string_view source,
                                                        const std::optional<std::string>& front_title) {
  const util::TokenList t = lex_journey(source);
  JourneyModel m;
  m.title = front_title;
  if (t.kinds[0] != kJourney) return std::unexpected(parse_error(source, t, 0, "'journey'"));
  std::string section;
  for (std::size_t i = 1; i < t.kinds.size(); ++i) {
    const std::string_view text = t.texts[i];
    switch (t.kinds[i]) {
      case kNewline:
        break;
      case kEof:
        return m;
      case kTitle:
        m.title = after_keyword(text, 5);
        break;
      case kAccTitle:
        // The value is a token of its own; stepping over it here keeps it from reaching the
        // default case, which would report it as an error.
        ++i;
        if (i < t.kinds.size()) m.acc_title = std::string(util::js_trim(t.texts[i]));
        break;
      case kAccDescr:
        ++i;
        if (i < t.kinds.size()) m.acc_descr = chart::finish_acc_descr(util::js_trim(t.texts[i]));
        break;
      case kAccDescrMultiline:
        m.acc_descr = chart::finish_acc_descr(util::js_trim(text));
        break;
      case kSection:
        // Tasks before the first section line keep an empty section name.
        section = after_keyword(text, 7);
        m.sections.push_back(section);
        break;
      case kTaskName:
        if (i + 1 >= t.kinds.size() || t.kinds[i + 1] != kTaskData)
          return std::unexpected(parse_error(source, t, i + 1, "'taskData'"));
        m.tasks.push_back(make_task(text, t.texts[i + 1], section));
        ++i;
        break;
      default:
        return std::unexpected(parse_error(source, t, i,
                                           "'EOF', 'SPACE', 'NEWLINE', 'title', 'acc_title', 'acc_descr', "
                                           "'acc_descr_multiline_value', 'section', 'taskName'"));
    }
  }
  return m;
}

CompileResult compile_journey(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto m = parse_journey(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  JourneyDrawing d = choose_journey_drawing(render_journey(*m, options), *m, options);
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "journey";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::journey
