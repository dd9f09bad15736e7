#pragma once
// Whether extracted text is usable or garbage (private-use glyph codes,
// Latin-1 debris, runs of dollar signs, replacement characters).
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/text_item.h"
#include "pagesift/analyser.h"

namespace pagesift {

enum class ItemTextVerdict : std::uint8_t { ReplacementChars, Garbled, Clean };

// The test that flagged a page.
enum class GarbledReason : std::uint8_t {
  GarbledRuns,
  ReplacementCharacters,
  LetterFrequencies,
  CaseChanges
};
const char* garbled_reason_name(GarbledReason reason);

struct GarbledPages {
  std::vector<std::uint32_t> pages;
  PageFlags flags;
  bool any = false;
  std::map<std::uint32_t, GarbledReason> reasons;  // the test that flagged each page
  // Pages kept without their garbled runs, and those runs' item indices
  // (ascending within a page).
  std::vector<std::uint32_t> partly_garbled;
  std::vector<std::size_t> left_out;
};

bool text_looks_garbled(std::string_view text);
bool looks_like_dollar_garbage(std::string_view text);
// A code item (set in a monospaced font) skips the letters-against-symbols
// ratio: program text is symbol-heavy by nature.
ItemTextVerdict classify_item_text(std::string_view text, bool code = false);
// Items set in a font of `corroborated` (base-font names whose letters a
// second source in the file bears out) take no part in the letter
// statistics: those cannot tell names and codes from a substitution.
GarbledPages detect_garbled_pages(std::span<const TextItem> items,
                                  const std::set<std::string>& corroborated = {});
// Whether a page was flagged by the letter statistics alone.
bool flagged_by_letter_statistics(const GarbledPages& garbled);

}  // namespace pagesift
