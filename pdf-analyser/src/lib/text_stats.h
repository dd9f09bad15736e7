#pragma once
// Letter statistics that tell text in a scrambled font encoding (right word
// shapes, wrong letters) from real text.
#include <array>
#include <cstdint>
#include <string_view>

namespace pagesift {

// The letter test that judged a text letter-substituted.
enum class LetterSign : std::uint8_t { None, LetterFrequencies, CaseChanges };
const char* letter_sign_name(LetterSign sign);  // null for None

struct TextStats {
  std::array<std::uint32_t, 26> letter_counts{};
  std::uint64_t letters = 0;
  std::uint64_t vowels = 0;
  std::uint64_t accented = 0;
  std::uint64_t other_letters = 0;
  std::uint64_t pairs = 0;
  // Small letter then capital, but for the humps of camel-cased names.
  std::uint64_t case_changes = 0;

  void add_text(std::string_view text);
  bool looks_garbled() const { return garbled_sign() != LetterSign::None; }
  LetterSign garbled_sign() const;
  // The name of that test ("case changes", "letter frequencies"), or null.
  const char* garbled_reason() const { return letter_sign_name(garbled_sign()); }
  double english_similarity() const;
  double sorted_similarity() const;
};

// Mojibake: Latin-1 debris and C1 controls instead of text.
bool string_is_garbled(std::string_view text);
// The Latin-1 and C1 debris half of `string_is_garbled`, without its
// letters-against-symbols ratio.
bool has_latin1_debris(std::string_view text);

// Unicode White_Space.
bool is_unicode_space(char32_t c);

// Empty after trimming Unicode white space.
bool is_blank(std::string_view text);

}  // namespace pagesift
