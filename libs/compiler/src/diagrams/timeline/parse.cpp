/*
 * Turns timeline source into a model and passes that to the renderer. lex_timeline splits the text
 * into tokens, and parse_timeline walks them once, where a period joins the latest section and an
 * event the latest period. The first problem found ends parsing with an error. compile_timeline
 * then fixes the direction or leaves it to a retry helper.
 */
#include <array>

#include "diagrams/chart_text.h"
#include "diagrams/timeline/timeline.h"
#include "error/errors.h"
#include "layout/direction_retry.h"
#include "util/unicode.h"

namespace orvane::diagrams::timeline {
namespace {

// The shared list lexer works with its own end, EOF and newline kinds, so the timeline's numbers
// must equal them.
static_assert(kEnd == util::kListEnd && kEof == util::kListEof && kNewline == util::kListNewline);

using util::after_keyword;
using util::find_any;
using util::keyword_at;
using util::keyword_line;
using util::whitespace_len;

// Indexed by token kind, so the order must follow the token enum.
constexpr std::array<std::string_view, 16> kNames{"$end",
                                                  "EOF",
                                                  "INVALID",
                                                  "NEWLINE",
                                                  "timeline",
                                                  "timeline_lr",
                                                  "timeline_td",
                                                  "title",
                                                  "acc_title",
                                                  "acc_title_value",
                                                  "acc_descr",
                                                  "acc_descr_value",
                                                  "acc_descr_multiline_value",
                                                  "section",
                                                  "period",
                                                  "event"};

// The end of the source counts as no word byte, so a keyword may be the last text.
bool word_byte_at(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_word_byte(static_cast<unsigned char>(s[p]));
}

}  // namespace

std::string_view timeline_token_name(std::uint16_t kind) { return kind < kNames.size() ? kNames[kind] : ""; }

// The callback pushes what it finds at p and returns where lexing resumes. Rules are tried in
// order and the period rule takes whatever is left, so a rule placed after it would never run.
util::TokenList lex_timeline(std::string_view s) {
  const std::size_t end = s.size();
  return util::lex_token_list(s, [&](util::TokenList& t, std::size_t p) {
    auto push = [&](std::size_t to, std::uint16_t kind) {
      t.push(p, s.substr(p, to - p), kind);
      return to;
    };
    const char c = s[p];
    if (keyword_at(s, p, "timeline")) {
      std::size_t q = p + 8;
      while (q < end && (s[q] == ' ' || s[q] == '\t')) ++q;
      // A direction needs a gap before it and no word byte after it. In "timeline lr" q is 9 and
      // the token ends at 11; in "timeline lrx" the byte at 11 fails the test, so a plain header
      // is pushed and "lrx" is left for the next call.
      if (q > p + 8 && !word_byte_at(s, q + 2)) {
        if (keyword_at(s, q, "lr")) return push(q + 2, kTimelineLr);
        if (keyword_at(s, q, "td")) return push(q + 2, kTimelineTd);
      }
      if (!word_byte_at(s, p + 8)) return push(p + 8, kTimeline);
    }
    if (const std::size_t e = keyword_line(s, p, "title", "\n")) return push(e, kTitle);
    // The helper pushes its own tokens; getting p back unchanged means nothing matched.
    if (const std::size_t q = util::lex_acc_statement(s, end, p, t, kAccTitle); q != p) return q;
    if (const std::size_t e = keyword_line(s, p, "section", ":\n")) return push(e, kSection);
    // An event needs whitespace after its colon, and only another such colon or a newline ends it.
    // So ": met at 10:30 : left" gives two events, the first keeping its "10:30". A colon with no
    // gap or no body becomes an invalid token, which the parser reports.
    if (c == ':') {
      const std::size_t ws = whitespace_len(s, p + 1);
      const std::size_t body = p + 1 + ws;
      std::size_t e = body;
      if (ws > 0 && body < end) {
        while (e < end && s[e] != '\n' && !(s[e] == ':' && whitespace_len(s, e + 1) > 0)) ++e;
      }
      if (e > body) return push(e, kEvent);
      return push(p + 1, kInvalid);
    }
    // Here a colon ends the text even without whitespace after it: "10:30" gives the period "10"
    // and then an invalid colon. A space before the colon stays in the period text.
    return push(find_any(s, p, "\n#:"), kPeriod);
  });
}

namespace {

CompileError parse_error(std::string_view source, const util::TokenList& t, std::size_t i,
                         std::string_view expected) {
  return util::token_list_error("timeline", source, t, i, expected, timeline_token_name);
}

}  // namespace

std::expected<TimelineModel, CompileError> parse_timeline(std::string_view source,
                                                          const std::optional<std::string>& front_title) {
  const util::TokenList t = lex_timeline(source);
  TimelineModel m;
  m.title = front_title;
  const std::uint16_t first = t.kinds[0];
  if (first != kTimeline && first != kTimelineLr && first != kTimelineTd)
    return std::unexpected(parse_error(source, t, 0, "'timeline', 'timeline_lr', 'timeline_td'"));
  if (first == kTimelineTd) m.direction = "TD";
  std::string current_section;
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
        // The value is the next token. Stepping i over it keeps the loop from meeting it alone and
        // rejecting it.
        if (i + 1 < t.kinds.size()) m.acc_title = std::string(util::js_trim(t.texts[++i]));
        break;
      case kAccDescr:
        if (i + 1 < t.kinds.size()) m.acc_descr = chart::finish_acc_descr(util::js_trim(t.texts[++i]));
        break;
      case kAccDescrMultiline:
        m.acc_descr = chart::finish_acc_descr(util::js_trim(text));
        break;
      case kSection:
        current_section = after_keyword(text, 7);
        m.sections.push_back(current_section);
        break;
      case kPeriod: {
        TimelinePeriod period;
        period.section = current_section;
        period.text = std::string(text);
        // The index, not the name, ties a period to its section, so two sections with the same
        // name stay apart. Periods before the first section get kNoSection.
        period.section_index = m.sections.empty() ? kNoSection : m.sections.size() - 1;
        m.periods.push_back(std::move(period));
        break;
      }
      case kEvent: {
        if (m.periods.empty()) {
          CompileError e = CompileError::make(kErrorContent, "An event needs a time period before it.");
          e.kind = "timeline";
          return std::unexpected(std::move(e));
        }
        // A newline or a section line in between does not detach an event: it still joins the last
        // period, even one from the section before.
        m.periods.back().events.push_back(after_keyword(text, 1));
        break;
      }
      default:
        return std::unexpected(parse_error(source, t, i,
                                           "'EOF', 'SPACE', 'NEWLINE', 'title', 'acc_title', 'acc_descr', "
                                           "'acc_descr_multiline_value', 'section', 'period', 'event'"));
    }
  }
  // The token list always ends in "$end", which the default case reports.
  return m;
}

CompileResult compile_timeline(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&) {
  auto m = parse_timeline(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  const bool td = m->direction == "TD";
  const std::optional<std::string_view> direction = td ? std::nullopt : std::optional<std::string_view>("LR");
  // A "td" header is drawn vertically, once. A plain header and "lr" both take the retry path,
  // where the helper picks the value of vertical; drawing only reads the model, so it can be
  // repeated.
  RenderedTimeline r = td ? render_timeline(*m, ctx.config, options, true)
                          : layout::render_with_direction_retry(direction, options, [&](bool vertical) {
                              return render_timeline(*m, ctx.config, options, vertical);
                            });
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.kind = "timeline";
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::timeline
