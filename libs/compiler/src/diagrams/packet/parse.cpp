/*
 * Turns packet source text into rows of blocks and passes them on to the renderer. parse_packet
 * tokenizes with the packet_rules table, then reads every field into a list before it checks or
 * places any of them, so a syntax error anywhere is reported ahead of a bad bit range. The second
 * pass walks that list in source order, because each field must start right after the end of the
 * one before it. Fields that cross a row boundary are cut there into several blocks.
 */
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/packet/packet.h"
#include "util/js_number.h"
#include "util/lexer.h"
#include "util/token_stream.h"

namespace orvane::diagrams::packet {
namespace {

using util::TokenRule;

// The values are positions in the list that packet_rules builds, and the parser compares them with
// a token's rule, so the two must change together. The directive and comment rules at the end of
// that list have no name here because the parser does not test for them.
enum Row : std::uint16_t {
  kPacketBeta = 0,
  kPacket,
  kDash,
  kPlus,
  kColon,
  kAccDescr,
  kAccTitle,
  kTitle,
  kInt,
  kString,
  kNewline,
  kWhitespace,
  kYaml,
};

// Returns the position after the match. A leading zero ends the number at once, so "07" yields "0"
// and then "7". A run followed by a dot gives up its last digit: "12." matches just "1", and "1."
// does not match.
std::optional<std::size_t> match_int(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !util::is_ascii_digit(static_cast<unsigned char>(s[p]))) return std::nullopt;
  if (s[p] == '0') return p + 1;
  std::size_t q = p;
  while (q < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[q]))) ++q;
  if (q < s.size() && s[q] == '.') {
    if (q - p == 1) return std::nullopt;
    return q - 1;
  }
  return q;
}

// Built once on the first call and kept for the life of the program, so the pointer given to each
// TokenStream stays valid. The "-" rule lists kYaml, an index into this same list, as its longer
// alternative.
const std::vector<TokenRule>& packet_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto word = [](std::string_view t, TokenRule::Kind k, std::vector<std::uint16_t> alts = {}) {
      TokenRule r;
      r.kind = k;
      r.text = t;
      r.name = t;
      r.longer_alternatives = std::move(alts);
      return r;
    };
    TokenRule num;
    num.kind = TokenRule::Kind::matcher;
    num.matcher = match_int;
    num.name = "INT";
    num.first_bytes = "0123456789";
    return std::vector<TokenRule>{word("packet-beta", TokenRule::Kind::literal),
                                  word("packet", TokenRule::Kind::keyword),
                                  word("-", TokenRule::Kind::literal, {kYaml}),
                                  word("+", TokenRule::Kind::literal),
                                  word(":", TokenRule::Kind::literal),
                                  util::acc_descr_rule(),
                                  util::acc_title_rule(),
                                  util::title_rule(),
                                  num,
                                  util::string_rule(),
                                  util::newline_rule(),
                                  util::whitespace_rule(),
                                  util::yaml_rule(),
                                  util::directive_rule(),
                                  util::comment_rule()};
  }();
  return rules;
}

struct Field {
  // Set for the "+8" form, which uses bit_count alone; otherwise start is used, and end too if
  // has_end is set.
  bool relative = false;
  double bit_count = 0;
  bool has_end = false;
  double end = 0;
  double start = 0;
  std::string label;
};

// Writes texts and numbers in turn, so three texts with 8 and 3 give "Packet block 8 - 3 is
// invalid..."; numbers left over after the last text are ignored.
CompileError number_message(std::initializer_list<std::string_view> texts,
                            std::initializer_list<double> nums) {
  std::string m;
  auto n = nums.begin();
  for (std::string_view t : texts) {
    m += t;
    if (n != nums.end()) util::js_number_to_string(m, *n++);
  }
  CompileError e = CompileError::make(kErrorContent, std::move(m));
  e.kind = "packet";
  return e;
}

// Gives NaN for text that does not parse. A NaN start is unequal to any expected position, so the
// contiguity check refuses it.
double to_number(std::string_view t) {
  return util::parse_js_number(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

std::expected<PacketDiagram, CompileError> parse_packet(std::string_view source,
                                                        const util::ConfigValue& config,
                                                        const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, packet_rules(), "packet");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), source, "packet", &packet_rules()};
  auto row_at = [&] { return st.tokens[st.cursor].rule; };
  auto skip_newlines = [&] {
    while (row_at() == kNewline) ++st.cursor;
  };
  skip_newlines();
  // Either keyword may open the diagram. No line break is demanded after it, so a title or field
  // can follow on the same line.
  if (row_at() == kPacketBeta) {
    ++st.cursor;
  } else if (auto t = util::expect_token(st, kPacket); !t) {
    return std::unexpected(t.error());
  }
  chart::HeadingTexts heads;
  std::vector<Field> fields;
  while (row_at() != util::kEndRule) {
    const std::uint16_t r = row_at();
    const std::string_view text = st.text(st.tokens[st.cursor]);
    if (r == kNewline) {
      ++st.cursor;
      continue;
    }
    if (heads.take(r, text, {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
    } else if (r == kInt || r == kPlus) {
      Field f;
      ++st.cursor;
      if (r == kInt) {
        f.start = to_number(text);
        if (row_at() == kDash) {
          ++st.cursor;
          auto e = util::expect_token(st, kInt);
          if (!e) return std::unexpected(e.error());
          f.has_end = true;
          f.end = to_number(*e);
        }
      } else {
        f.relative = true;
        auto n = util::expect_token(st, kInt);
        if (!n) return std::unexpected(n.error());
        f.bit_count = to_number(*n);
      }
      if (auto c = util::expect_token(st, kColon); !c) return std::unexpected(c.error());
      auto s = util::expect_token(st, kString);
      if (!s) return std::unexpected(s.error());
      f.label = util::unquote_string_literal(*s);
      fields.push_back(std::move(f));
    } else {
      return std::unexpected(util::expected_but_found_error(st, "a field, a title, or a line break"));
    }
    // Each title or field must end its line, which keeps two fields from sharing one.
    if (row_at() != kNewline && row_at() != util::kEndRule)
      return std::unexpected(util::expected_but_found_error(st, "a line break or the end of input"));
    skip_newlines();
  }

  PacketDiagram d;
  // A value below 1 is ignored and leaves the default of 32; others are capped at 4096 and rounded
  // down, so 12.7 becomes 12.
  if (auto v = chart::number_key(chart::section(config, "packet"), "bitsPerRow"); v && *v >= 1)
    d.bits_per_row = std::floor(std::min(*v, 4096.0));
  const double bpr = d.bits_per_row;
  // Starting at -1 makes the first expected bit 0. k is the 1-based number of the row being
  // filled, so that row ends at k * bpr - 1, which is 31 for the first row of 32.
  double prev_end = -1, k = 1;
  std::vector<PacketBlock> row;
  // Once this is false no more blocks are stored, but the loop goes on so that the remaining
  // fields are still validated.
  bool placing = true;
  auto close_row = [&] {
    d.rows.push_back(std::move(row));
    // A moved-from vector has unspecified contents, so it is cleared before reuse.
    row.clear();
    k += 1;
  };
  for (const Field& f : fields) {
    // An end equal to the start passes and makes a one-bit field.
    if (!f.relative && f.has_end && f.end < f.start)
      return std::unexpected(number_message(
          {"Packet block ", " - ", " is invalid. End must be greater than start."}, {f.start, f.end}));
    // Gaps and overlaps both fail here: after a field ending at 15, an absolute start must be
    // exactly 16.
    const double expected = prev_end + 1;
    const double start = f.relative ? expected : f.start;
    if (start != expected)
      return std::unexpected(
          number_message({"Packet block ", " - ", " is not contiguous. It should start from ", "."},
                         {start, f.has_end ? f.end : start, expected}));
    // A count of zero would put the end one bit before the start.
    if (f.relative && f.bit_count == 0)
      return std::unexpected(
          number_message({"Packet block ", " is invalid. Cannot have a zero bit field."}, {start}));
    // A "+8" field that starts at 16 ends at 23; a lone position ends where it starts.
    const double end = f.relative ? start + f.bit_count - 1 : f.has_end ? f.end : start;
    if (placing && (d.rows.size() >= kMaxRows || static_cast<double>(row.size()) > bpr + 1)) placing = false;
    if (placing) {
      double row_last = k * bpr - 1;
      if (end <= row_last) {
        row.push_back({f.label, f.relative ? f.bit_count : end - start + 1, end, start});
        if (end == row_last) close_row();
      } else {
        // The field runs past this row. With 32 bits per row, 30-70 becomes 30-31, 32-63 and 64-70
        // with bit counts 1, 31 and 6, each one less than its width, which marks them as parts of
        // a split field.
        row.push_back({f.label, row_last - start, row_last, start});
        close_row();
        double s = row_last + 1;
        row_last = k * bpr - 1;
        // The row limit also bounds this loop, so a field with a huge end cannot run on without
        // stopping.
        while (d.rows.size() < kMaxRows) {
          if (end <= row_last) {
            row.push_back({f.label, end - s, end, s});
            if (end == row_last) close_row();
            break;
          }
          row.push_back({f.label, row_last - s, row_last, s});
          close_row();
          s = row_last + 1;
          row_last = k * bpr - 1;
        }
        if (d.rows.size() >= kMaxRows) placing = false;
      }
    }
    prev_end = end;
  }
  // Keeps the last row when it is only partly filled; a full one was already stored by close_row.
  // With no fields there are no rows at all.
  if (!row.empty() && d.rows.size() < kMaxRows) d.rows.push_back(std::move(row));
  if (heads.acc_descr) d.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  d.acc_title = chart::finish_acc_title(heads.acc_title);
  d.title = chart::choose_title(heads.title, front_title);
  return d;
}

CompileResult compile_packet(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy&) {
  auto d = parse_packet(ctx.source, ctx.config, ctx.front_matter_title);
  if (!d) return std::unexpected(d.error());
  return render_packet_fitted(*d, ctx.config, options);
}

}  // namespace orvane::diagrams::packet
