#pragma once
// Decoded content that one reading of a document may produce: page and form
// streams together, each stream counted once however many pages draw it (the
// reader keeps what it inflated, so a shared stream is inflated once too).
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "object/document.h"

namespace pagesift {

inline constexpr std::uint64_t kDocumentContentBytes = 67'108'864;

inline bool content_white(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Content at whose end no string, hexadecimal run or inline image can be
// open, whatever reads it: it holds none of them at all. White space after
// such content stands between tokens, where it means nothing.
inline bool plainly_between_tokens(std::string_view content) {
  return content.find_first_of("(<") == std::string_view::npos &&
         content.find("BI") == std::string_view::npos;
}

class ContentBudget {
 public:
  // Bytes a stream may decode to within `cap`: all of it for a stream counted
  // already, else what the document has left.
  std::uint64_t allowance(std::optional<object::ObjectId> id, std::uint64_t cap) const {
    if (id && counted_.contains(*id)) return cap;
    return std::min(cap, kDocumentContentBytes - std::min(spent_, kDocumentContentBytes));
  }
  void charge(std::optional<object::ObjectId> id, std::uint64_t bytes) {
    if (id && !counted_.insert(*id).second) return;
    spent_ += bytes;
  }
  std::uint64_t spent() const { return spent_; }

  // The decoded size of a stream read before that held white space alone: a
  // page that draws it again after plain content (a stream of blanks shared
  // by every page) need neither decode nor read it.
  std::optional<std::uint64_t> blank(std::optional<object::ObjectId> id) const {
    if (!id) return std::nullopt;
    const auto it = blank_.find(*id);
    if (it == blank_.end()) return std::nullopt;
    return it->second;
  }
  void note_decoded(std::optional<object::ObjectId> id, std::string_view data) {
    if (id && !data.empty() && std::all_of(data.begin(), data.end(), content_white))
      blank_.emplace(*id, data.size());
  }

 private:
  std::uint64_t spent_ = 0;
  std::set<object::ObjectId> counted_;
  std::map<object::ObjectId, std::uint64_t> blank_;
};

}  // namespace pagesift
