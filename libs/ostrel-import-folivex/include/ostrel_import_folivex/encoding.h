#pragma once
// Text decoding for conversion input: UTF-8 checks, lossy UTF-8 and UTF-16,
// Windows-1252 as browsers decode it, and the CSV transcoding built on them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::import_folivex::encoding {

// UTF-8 text and the number of U+FFFD that decoding had to put in.
struct DecodedText {
  std::string text;
  std::size_t replacements = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::span<const std::uint8_t> bytes);

// Each maximal ill-formed subsequence becomes one U+FFFD.
DecodedText decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Unpaired surrogates and a final odd byte each become one U+FFFD.
DecodedText decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian);

// Every byte maps to one character; the five unassigned bytes of 0x80-0x9F
// map to the C1 controls of the same value.
std::string decode_windows_1252(std::span<const std::uint8_t> bytes);

// Unicode scalar values in valid UTF-8 text.
std::size_t count_characters(std::string_view utf8);

struct TranscodedCsv {
  std::string text;
  // "UTF-16 LE", "UTF-16 BE" or "Windows-1252" when the encoding was guessed.
  std::optional<std::string_view> label;
  std::size_t replacements = 0;
};

// Byte-order marks first, then UTF-8 as it is, else Windows-1252.
TranscodedCsv transcode_csv(std::span<const std::uint8_t> bytes);

// The warnings a successful import of this text carries, in order.
std::vector<std::string> csv_warnings(const TranscodedCsv& csv);

}  // namespace ostrel::import_folivex::encoding
