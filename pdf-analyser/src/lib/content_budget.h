#pragma once
// Decoded content that one reading of a document may produce: page and form
// streams together, each stream counted once however many pages draw it (the
// reader keeps what it inflated, so a shared stream is inflated once too).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "object/document.h"

namespace pagesift {

inline constexpr std::uint64_t kDocumentContentBytes = 67'108'864;

inline bool content_white(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Where the white space that ends `data` starts; spaces go eight at a time.
inline std::size_t blank_tail_start(std::string_view data) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
  std::size_t end = data.size();
  while (end > 0) {
    if (end >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, data.data() + end - 8, 8);
      if (word == kSpaces) {
        end -= 8;
        continue;
      }
    }
    if (!content_white(data[end - 1])) break;
    --end;
  }
  return end;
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
  bool counted(std::optional<object::ObjectId> id) const { return id && counted_.contains(*id); }
  // A stream counted already and read again whole: what the document has
  // left bounds it, and it is counted again.
  std::uint64_t allowance_again(std::uint64_t cap) const {
    return std::min(cap, kDocumentContentBytes - std::min(spent_, kDocumentContentBytes));
  }
  void charge_again(std::uint64_t bytes) { spent_ += bytes; }
  // Whether `page` reads a stream that another page counted: a page read
  // twice (the scan that comes back to it) is not counted twice.
  bool read_again(std::optional<object::ObjectId> stream, std::optional<object::ObjectId> page) {
    if (!stream || !page) return false;
    const bool seen = counted_.contains(*stream);
    return read_by_.insert({*stream, *page}).second && seen;
  }

  // A stream read before that is white space alone, or ends in a long run
  // of it: its decoded size and what stands before the run.
  struct Blanks {
    std::uint64_t size = 0;
    std::shared_ptr<const std::string> head;
  };
  const Blanks* blanks(std::optional<object::ObjectId> id) const {
    if (!id) return nullptr;
    const auto it = blanks_.find(*id);
    return it == blanks_.end() ? nullptr : &it->second;
  }
  void note_decoded(std::optional<object::ObjectId> id, std::string_view data) {
    if (!id || data.empty() || blanks_.contains(*id)) return;
    const std::size_t head = blank_tail_start(data);
    if (head != 0) {
      if (data.size() - head < kLongBlanks || head > kLongBlanks || head > kHeadBytes - head_bytes_) return;
      if (data.substr(0, head).find("BI") != std::string_view::npos) return;
      head_bytes_ += head;
    }
    blanks_.emplace(*id, Blanks{data.size(), std::make_shared<const std::string>(data.substr(0, head))});
  }

  // What of such a stream a page must read again after `before`, the
  // content ahead of it: nothing where white space means nothing there
  // (after plain content, or at the end of the page's content when no inline
  // image may be open), else all of it.
  static std::optional<std::string_view> to_read(const Blanks& b, std::string_view before, bool last) {
    if (b.head->empty() && plainly_between_tokens(before)) return std::string_view{};
    if (last && before.find("BI") == std::string_view::npos) return std::string_view{*b.head};
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kLongBlanks = 1 << 20;  // a run worth not reading again
  static constexpr std::size_t kHeadBytes = 16 << 20;  // the heads kept, all together
  std::uint64_t spent_ = 0;
  std::set<object::ObjectId> counted_;
  std::map<object::ObjectId, Blanks> blanks_;
  std::set<std::pair<object::ObjectId, object::ObjectId>> read_by_;  // stream, page
  std::size_t head_bytes_ = 0;
};

}  // namespace pagesift
