#pragma once
// The sequence lexer: a scanner with start conditions (a mode and a stack of
// saved modes), so keywords only count where the mode allows them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::diagrams::sequence {

namespace tok {
inline constexpr std::uint8_t end = 0, lex_failure = 1, invalid = 2, newline = 3, sd = 4, create = 5, box = 6,
                              rest_of_line = 7, kw_end = 8, autonumber = 9, num = 10, off = 11, activate = 12,
                              deactivate = 13, title = 14, legacy_title = 15, acc_title = 16,
                              acc_title_value = 17, acc_descr = 18, acc_descr_value = 19,
                              acc_descr_multiline_value = 20, loop = 21, rect = 22, opt = 23, alt = 24,
                              par = 25, par_over = 26, critical = 27, brk = 28, option = 29, and_ = 30,
                              else_ = 31, participant = 32, as = 33, participant_actor = 34, destroy = 35,
                              note = 36, over = 37, links = 38, link = 39, properties = 40, details = 41,
                              comma = 42, left_of = 43, right_of = 44, plus = 45, minus = 46, circle = 47,
                              actor = 48, config_start = 49, config_content = 50, config_end = 51, txt = 52,
                              solid_open_arrow = 53, stick_arrow_bottom_reverse_dotted = 78;
}  // namespace tok

struct SequenceToken {
  std::string_view text;
  std::size_t pos = 0;
  std::uint8_t kind = 0;
};

std::string_view sequence_token_name(std::uint8_t kind);

enum class LexMode : std::uint8_t {
  initial = 0,
  id = 1,
  alias = 2,
  line = 3,
  config = 4,
  acc_title = 5,
  acc_descr = 6,
  acc_descr_block = 7
};

struct SequenceLexer {
  std::string_view source;
  std::size_t pos = 0;
  LexMode mode = LexMode::initial;
  std::vector<LexMode> stack;
  std::vector<SequenceToken> tokens;
  bool line_end_known = false;
  std::size_t line_end = 0;
};

// One rule at the current position; false only for the lexical failure of
// the name mode.
bool sequence_lex_step(SequenceLexer& lx);

// The whole source into tokens, ending with the end tokens of the last mode
// (or with the failure token).
std::vector<SequenceToken> tokenize_sequence(std::string_view source);

}  // namespace orvane::diagrams::sequence
