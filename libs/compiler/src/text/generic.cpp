/*
 * Rewrites tildes as angle brackets one comma-separated piece at a time, rejoining two pieces when
 * a single pair of tildes spans the comma between them. Separately, it finds the end of an
 * accessibility description token, using a flag held by the caller so that a failed brace search
 * is not repeated.
 */
#include "text/generic.h"

#include <algorithm>
#include <vector>

#include "util/lexer.h"

namespace orvane::text {
namespace {

// Pairs tildes from the outside in: A~B~C~~ gives A<B<C>>. With an odd count one stays literal,
// the first if it opens the text, otherwise the middle one; ~A~B~ gives ~A<B>.
std::string process(std::string_view t) {
  std::string s(t);
  std::vector<std::size_t> tildes;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '~') tildes.push_back(i);
  if (tildes.size() < 2) return s;
  std::size_t from = 0;
  if (tildes.size() % 2 == 1 && s[0] == '~') from = 1;
  const std::size_t k = tildes.size() - from;
  for (std::size_t i = 0; i < k / 2; ++i) {
    s[tildes[from + i]] = '<';
    s[tildes[from + k - 1 - i]] = '>';
  }
  return s;
}

std::size_t tilde_count(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '~'));
}

}  // namespace

std::string expand_generic_markers(std::string_view text) {
  if (text.find('~') == std::string_view::npos) return std::string(text);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') {
      pieces.push_back(text.substr(start, i - start));
      pieces.push_back(text.substr(i, 1));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  std::vector<std::string> out;
  std::vector<std::string_view> raw_out;  // the unprocessed text of each output entry
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool comma = pieces[i] == ",";
    if (comma && i > 0 && i + 1 < pieces.size() && !out.empty() && tilde_count(raw_out.back()) == 1 &&
        tilde_count(pieces[i + 1]) == 1) {
      // Map~K,V~ arrives as Map~K, a comma and V~. Neither side has a pair of its own, so they are
      // processed together and replace the entry already emitted for Map~K.
      const std::string joined = std::string(raw_out.back()) + "," + std::string(pieces[i + 1]);
      out.pop_back();
      raw_out.pop_back();
      out.push_back(process(joined));
      raw_out.push_back(std::string_view());  // a joined entry is not joined again
      ++i;
      continue;
    }
    out.push_back(process(pieces[i]));
    raw_out.push_back(pieces[i]);
  }
  std::string result;
  for (const auto& p : out) result += p;
  return result;
}

std::optional<std::size_t> match_acc_descr_token(std::string_view s, std::size_t pos,
                                                 std::uint64_t& unterminated) {
  auto start = util::scan_acc_descr_start(s, pos);
  if (!start) return std::nullopt;
  if (!start->block) return start->pos;
  // After one failed search a later block start has no closing brace either, so it is refused
  // without rescanning. This holds while the lexer moves forward through one source.
  if (unterminated) return std::nullopt;
  const std::size_t close = s.find('}', start->pos);
  if (close == std::string_view::npos) {
    unterminated = 1;
    return std::nullopt;
  }
  return close + 1;
}

}  // namespace orvane::text
