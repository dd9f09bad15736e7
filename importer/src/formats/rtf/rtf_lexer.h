// Tokens of RTF text. Works on bytes; decoding happens in the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace folivex::formats::rtf {

enum class TokenKind : std::uint8_t {
  ControlWord,
  GroupStart,
  GroupEnd,
  ControlSymbol,
  HexByte,
  TextByte,
  Binary,
  End
};

struct RtfToken {
  TokenKind kind = TokenKind::End;
  std::string_view name;              // control word; borrowed from the input
  std::optional<std::int32_t> param;  // control word
  std::uint8_t byte = 0;              // control symbol, hex byte, text byte
  std::string_view data;              // binary data
};

class RtfLexer {
 public:
  explicit RtfLexer(std::string_view input) : in_(input) {}
  RtfToken next_token();
  std::size_t position() const { return pos_; }

 private:
  // Moves to the `}` that closes the current group (or the end).
  void skip_to_group_end();
  std::string_view in_;
  std::size_t pos_ = 0;
};

// The character a control word stands for ("bullet", "emdash", "rquote" ...), if it is one.
std::optional<char32_t> character_word(std::string_view name);

// Contents of every group whose first control word (after an optional `\*`)
// is `word`, in the order the groups close.
std::vector<std::string_view> find_destination_groups(std::string_view input, std::string_view word);
// The same for several words in one pass; one list per word.
std::vector<std::vector<std::string_view>> find_destination_groups(std::string_view input,
                                                                   std::span<const std::string_view> words);

}  // namespace folivex::formats::rtf
