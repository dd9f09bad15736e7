#pragma once
// Extended autolinks: bare web addresses, URLs and e-mail addresses.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mdp::detail {

struct AutolinkMatch {
  size_t start = 0;  // byte range [start, end) of the link text in the searched text
  size_t end = 0;
  std::string url;
};

// The e-mail pass of text post-processing: the first e-mail autolink in `text`
// at or after `from`, or nothing.
std::optional<AutolinkMatch> find_email_autolink(std::string_view text, size_t from, bool lenient);

// State shared by the inline matchers of one inline text.
struct AutolinkScan {
  bool lenient = false;
  size_t no_autolink_before = 0;  // no match may start at a position below this
  // Where the next space-class byte and the next "](" lie, searched from
  // `*_from` on; matches are tried left to right, so each search is reused.
  size_t next_space = 0;
  size_t next_space_from = 0;
  size_t next_link_close = 0;
  size_t next_link_close_from = 0;
  bool searched = false;
};

// A "www." address starting at `pos`.
std::optional<AutolinkMatch> match_www_autolink(std::string_view text, size_t pos, AutolinkScan& scan);
// A scheme URL whose ":" is at `colon`; the scheme letters lie at or after
// `scheme_floor`.
std::optional<AutolinkMatch> match_url_autolink(std::string_view text, size_t colon, size_t scheme_floor,
                                                AutolinkScan& scan);

// (valid, length) of the domain at the start of `text`.
std::pair<bool, size_t> validate_domain(std::string_view text, bool allow_short);
// The final length of a candidate link of `length` bytes at the start of `text`.
size_t trim_autolink_end(std::string_view text, size_t length, bool lenient);

}  // namespace mdp::detail
