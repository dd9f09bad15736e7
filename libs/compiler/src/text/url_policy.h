#pragma once
// Link and image URL policy: neutralising URLs, scheme allow-lists and link
// markup.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::text {

// Borrowed views into the compile's options; null means absent.
struct UrlPolicy {
  const std::vector<std::string>* image_schemes = nullptr;
  const std::string* link_rel = nullptr;
  const std::vector<std::string>* link_schemes = nullptr;
  bool images = true;
  bool links = true;
};

struct LinkRecord {
  std::string url;
  std::string companion;
  bool flag = false;
};

std::string sanitize_url(std::string_view url);
// The URL when its scheme is allowed (or it has none), else nothing. A null
// list means the default for the caller's use.
std::optional<std::string_view> filter_url_by_scheme(std::string_view url,
                                                     const std::vector<std::string>& schemes);
const std::vector<std::string>& default_image_schemes();
const std::vector<std::string>& default_link_schemes();
std::string write_link_attributes(std::string_view inner, std::string_view url, std::string_view companion,
                                  std::vector<LinkRecord>& links, const UrlPolicy& policy,
                                  std::string_view extra_attributes);
std::string link_rel_value(const std::string* link_rel);
std::string blank_url();

// The cleaning steps, on UTF-16 code units.
std::u16string strip_url_control_chars(std::u16string_view s);
std::u16string decode_numeric_url_refs(std::u16string_view s);
std::u16string strip_url_ctrl_entities(std::u16string_view s);
std::u16string strip_url_whitespace_escapes(std::u16string_view s);
// ECMAScript decodeURIComponent; a malformed escape leaves the input as is.
std::u16string decode_uri_component(std::u16string_view s);

// HTTP URL normalisation.
std::optional<std::string> normalize_http_url(std::string_view url);
std::optional<std::string> parse_url_host(std::string_view host);
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part);
std::size_t count_path_segments(std::string_view path);
// RFC 3492 on code points; nothing on overflow or bad input.
std::optional<std::string> punycode_encode(std::u32string_view input);
std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace orvane::text
