#include "detector/text_quality.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <string>

#include "base/utf8.h"
#include "lib/text_stats.h"

namespace pagesift {
namespace {

constexpr const char* kGarbledFlag = "suspected_garbled_text";

// Calls `f` with each character in turn; the text is never copied, as one
// item may hold a whole page of one shown string.
template <class F>
void each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

bool is_alphanumeric(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

std::string_view trim(std::string_view text) {
  // Trim by byte positions of the first and last non-space characters.
  std::size_t start = 0;
  std::size_t pos = 0;
  std::size_t end = 0;
  bool seen = false;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (!is_unicode_space(c)) {
      if (!seen) start = pos;
      seen = true;
      end = pos + len;
    }
    pos += len;
  }
  if (!seen) return {};
  return text.substr(start, end - start);
}

struct ReplacementCount {
  std::uint64_t count = 0;
  std::uint64_t longest_run = 0;
};

struct ReplacementTally {
  ReplacementCount r;
  std::uint64_t run = 0;
  void add(char32_t c) {
    if (c == 0xFFFD) {
      ++r.count;
      r.longest_run = std::max(r.longest_run, ++run);
    } else {
      run = 0;
    }
  }
};

struct PageTextTally {
  std::uint64_t chars = 0;
  std::uint64_t replacement_chars = 0;
  std::uint64_t replacement_items = 0;
  std::uint64_t longest_replacement_run = 0;
  TextStats stats;
};

}  // namespace

bool text_looks_garbled(std::string_view text) {
  std::uint64_t good = 0;
  std::uint64_t bad = 0;
  char32_t c = 0;
  std::uint64_t run = 0;
  const auto end_run = [&] {
    if (run == 0) return;
    if (run >= 3 && (c == '.' || c == '_' || c == 0xB7)) return;
    if (!is_unicode_space(c) && c != '#' && c != '*' && c != '-' && c != '|') {
      if (is_alphanumeric(c)) {
        good += run;
      } else {
        bad += run;
      }
    }
  };
  each_char(text, [&](char32_t next) {
    if (run > 0 && next == c) {
      ++run;
      return;
    }
    end_run();
    c = next;
    run = 1;
  });
  end_run();
  const std::uint64_t total = good + bad;
  return total >= 50 && 2 * good < total;
}

bool looks_like_dollar_garbage(std::string_view text) {
  const std::size_t dollars = static_cast<std::size_t>(std::count(text.begin(), text.end(), '$'));
  if (dollars < 11) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t seams = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '$' && letter(text[i - 1]) && letter(text[i + 1])) ++seams;
  }
  return 2 * seams > dollars || seams > 20;
}

ItemTextVerdict classify_item_text(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return ItemTextVerdict::Clean;
  if (looks_like_dollar_garbage(trimmed)) return ItemTextVerdict::Garbled;
  std::uint64_t n = 0;
  std::uint64_t p = 0;
  std::uint64_t run = 0;
  std::uint64_t longest = 0;
  each_char(trimmed, [&](char32_t c) {
    if (is_unicode_space(c)) {
      run = 0;
      return;
    }
    ++n;
    if (is_private_use(c)) {
      ++p;
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  });
  if (p > 0 && (longest >= 3 || (2 * p >= n && p != 1 && n >= 5))) return ItemTextVerdict::Garbled;
  if (string_is_garbled(trimmed)) return ItemTextVerdict::Garbled;
  std::uint64_t w = 0;
  std::uint64_t c1 = 0;
  const auto end_word = [&] {
    const bool garbled = w >= 5 && c1 >= 2 && 20 * c1 >= w;
    w = 0;
    c1 = 0;
    return garbled;
  };
  bool garbled_word = false;
  ReplacementTally replacements;
  each_char(trimmed, [&](char32_t c) {
    replacements.add(c);
    if (garbled_word) return;
    if (is_unicode_space(c)) {
      garbled_word = end_word();
      return;
    }
    ++w;
    if (c >= 0x80 && c <= 0x9F) ++c1;
  });
  if (garbled_word || end_word()) return ItemTextVerdict::Garbled;
  const ReplacementCount& r = replacements.r;
  if (r.count >= 3 || r.longest_run >= 2) return ItemTextVerdict::ReplacementChars;
  return ItemTextVerdict::Clean;
}

GarbledPages detect_garbled_pages(std::span<const TextItem> items) {
  std::map<std::uint32_t, PageTextTally> tallies;
  PageFlags flags;
  for (const TextItem& item : items) {
    if (item.kind != ItemKind::Content) continue;
    PageTextTally& tally = tallies[item.page];
    ReplacementTally replacements;
    each_char(item.text, [&](char32_t c) {
      tally.chars += is_unicode_space(c) ? 0 : 1;
      replacements.add(c);
    });
    tally.stats.add_text(item.text);
    switch (classify_item_text(item.text)) {
      case ItemTextVerdict::Garbled:
        add_page_flag(flags, item.page, kGarbledFlag);
        break;
      case ItemTextVerdict::ReplacementChars: {
        const ReplacementCount& r = replacements.r;
        tally.replacement_chars += r.count;
        tally.replacement_items += 1;
        tally.longest_replacement_run = std::max(tally.longest_replacement_run, r.longest_run);
        break;
      }
      case ItemTextVerdict::Clean:
        break;
    }
  }
  for (const auto& [page, t] : tallies) {
    if (flags.contains(page)) continue;
    bool flagged = false;
    if (t.replacement_chars > 0 && t.chars > 0) {
      if (t.chars <= 80 && t.longest_replacement_run >= 2) {
        flagged = true;
      } else {
        // Saturates instead of wrapping on absurd counts.
        const std::uint64_t ratio =
            t.replacement_chars > UINT64_MAX / 10000 ? UINT64_MAX : t.replacement_chars * 10000 / t.chars;
        if (t.replacement_items >= 3) {
          flagged = ratio >= 250;
        } else {
          flagged =
              (t.replacement_chars >= 12 && ratio >= 500) || (t.longest_replacement_run >= 8 && ratio >= 250);
        }
      }
    }
    if (!flagged) flagged = t.stats.looks_garbled();
    if (flagged) add_page_flag(flags, page, kGarbledFlag);
  }
  GarbledPages out;
  for (const auto& [page, list] : flags) out.pages.push_back(page);
  out.any = !out.pages.empty();
  out.flags = std::move(flags);
  return out;
}

}  // namespace pagesift
