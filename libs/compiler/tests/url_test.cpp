// URL neutralisation, HTTP normalisation and the link policy.
#include <gtest/gtest.h>

#include "test_util.h"
#include "text/url_policy.h"
#include "util/unicode.h"

namespace orvane::text {
namespace {

// Refused input becomes "about:blank" instead of an error, so callers get a usable string in both
// cases.
TEST(SanitizeUrl, RefusesScriptSchemesAndCleans) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", "about:blank"},
      {"   ", "about:blank"},
      {"javascript:alert(1)", "about:blank"},
      {"JaVaScRiPt:alert(1)", "about:blank"},
      {"java\tscript:alert(1)", "about:blank"},
      {"&#106;avascript:alert(1)", "about:blank"},
      {"javascript&colon;alert(1)", "about:blank"},
      {"%6A%61vascript:x", "about:blank"},
      {"data:text/html,x", "about:blank"},
      {"vbscript:x", "about:blank"},
      {"database:x", "about:blank"},
      {"./page", "./page"},
      {"/a\\b", "/a\\b"},
      {"//evil.com", "//evil.com"},
      {"mailto:someone@x.org", "mailto:someone@x.org"},
      {"app://a\\b", "app://a/b"},
      {"HTTPS://EXAMPLE.com/a/./b/../c", "https://example.com/a/c"},
      {"http://h:80/x", "http://h:80/x"},
      {"https://a b.com", "about:blank"},
      {"page.html", "page.html"},
      {"%252541", "%41"},
      {"&#38;#38;#106;avascript:x", "about:blank"},
      {"&#38;#38;#38;#104;ttp://H/", "http://h/"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_url(c.in), c.out) << c.in;
  // Every pass decodes one layer of nested references; 40 layers are more
  // than the 32 passes allow.
  std::string deep = "&";
  // Each pass turns the leading "&#38;" into "&", using up one of the 40 pieces, so "h" would
  // appear only on pass 41. Running out of passes gives a refusal, not a half-decoded URL.
  for (int i = 0; i < 40; ++i) deep += "#38;";
  deep += "#104;ttp://x/";
  EXPECT_EQ(sanitize_url(deep), "about:blank");
}

TEST(NormalizeHttpUrl, Table) {
  struct Case {
    std::string_view in;
    // An empty optional means the URL is refused, so one comparison covers both outcomes.
    std::optional<std::string> out;
  };
  // The default port and an empty port are dropped, and 65536 is just past the largest port. With
  // two @ signs the last one ends the user part and the earlier one is encoded. "%41" stays as it
  // is in a path but is decoded in a host, where a decoded space is refused. "0x7f.1" is an IPv4
  // address whose last part fills the remaining three bytes: 127.0.0.1. A host ending in a numeric
  // label must be a valid IPv4 address, so "h.123" fails. The split literal keeps the "c" of
  // "cher" out of the \xBC escape.
  const Case cases[] = {
      {"HTTPS://H/a/./b/../c", "https://h/a/c"},
      {"http:h", "http://h/"},
      {"http://h", "http://h/"},
      {"http://h:80/x", "http://h/x"},
      {"https://h:8443/x", "https://h:8443/x"},
      {"http://h:65536/", std::nullopt},
      {"http://h:8a/", std::nullopt},
      {"http://h:/x", "http://h/x"},
      {"http://u:@h/", "http://u@h/"},
      {"http://:@h/", "http://h/"},
      {"http://a@b@h/", "http://a%40b@h/"},
      {"http://h/a b\"\xC3\xA9/%41", "http://h/a%20b%22%C3%A9/%41"},
      {"http://[::1]/", std::nullopt},
      {"http://a%20b/", std::nullopt},
      {"http://%41b/", "http://ab/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://192.168.0.1./", "http://192.168.0.1/"},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://256.1.1.1/", std::nullopt},
      {"http://h.123/", std::nullopt},
      {"http://b\xC3\xBC"
       "cher.de/",
       "http://xn--bcher-kva.de/"},
      {"http://xn--zz!/", std::nullopt},
      {"http://xn--abc-/", std::nullopt},
      {"http://xn--/", std::nullopt},
      {"http://xn--bcher-kva.de/", "http://xn--bcher-kva.de/"},
      {"http://h?a b#x", "http://h/?a%20b#x"},
      {"http://h/?'#'", "http://h/?%27#'"},
      {"http://h/a/..", "http://h/"},
      {"ftp://h/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_http_url(c.in), c.out) << c.in;
}

TEST(Punycode, RoundTripsAndRefuses) {
  // ASCII characters come first, then a hyphen, then the digits that place the others. The second
  // sample has no ASCII characters and so no hyphen.
  auto enc = punycode_encode(U"m\u00FCnchen");
  ASSERT_TRUE(enc);
  EXPECT_EQ(*enc, "mnchen-3ya");
  EXPECT_EQ(*punycode_decode("mnchen-3ya"), U"m\u00FCnchen");
  EXPECT_EQ(*punycode_encode(U"\u4F8B\u3048"), "r8jz45g");
  // The digit 9 stands for 35, above the largest threshold of 26, so the encoded number has no
  // final digit and the input is refused.
  EXPECT_FALSE(punycode_decode("99999999999"));
}

TEST(DecodeUriComponent, MatchesNode) {
  // Both columns are JSON string literals, so a row can carry tabs and control characters as
  // escapes. The decoder works on UTF-16, so input and result are converted on the way in and out.
  for (const auto& [in, out] : testing::read_tsv("tests/data/decode_uri_component.tsv")) {
    const std::u16string got = decode_uri_component(util::to_utf16(testing::json_unquote(in)));
    EXPECT_EQ(util::from_utf16(got), testing::json_unquote(out)) << in;
  }
}

TEST(SchemeFilter, AllowList) {
  const std::vector<std::string> http{"http", "https"};
  const std::vector<std::string> none;
  const std::vector<std::string> caps{"HTTP"};
  EXPECT_TRUE(filter_url_by_scheme("#section", http));
  EXPECT_TRUE(filter_url_by_scheme("./page", http));
  EXPECT_TRUE(filter_url_by_scheme("page.html", http));
  EXPECT_TRUE(filter_url_by_scheme("HTTP://x", http));
  EXPECT_FALSE(filter_url_by_scheme("ftp://host", http));
  EXPECT_FALSE(filter_url_by_scheme("//host", http));
  EXPECT_FALSE(filter_url_by_scheme("\\\\host", http));
  EXPECT_FALSE(filter_url_by_scheme("http://x", none));
  EXPECT_TRUE(filter_url_by_scheme("page", none));
  EXPECT_FALSE(filter_url_by_scheme("http://x", caps));
}

TEST(LinkAttributes, PolicyAndEscaping) {
  std::vector<LinkRecord> links;
  UrlPolicy policy;
  // The href is escaped, the extra attribute text is inserted as given between href and rel, and
  // the link is recorded with its companion id.
  EXPECT_EQ(write_link_attributes("<g/>", "https://x/?a=\"b\"&c", "n1", links, policy, " target=\"_blank\""),
            "<a href=\"https://x/?a=&quot;b&quot;&amp;c\" target=\"_blank\" rel=\"noopener\"><g/></a>");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].companion, "n1");
  const std::string empty;
  // The policy holds a pointer, so the string has to outlive its use. An empty string removes the
  // rel attribute, while the unset default gave "noopener".
  policy.link_rel = &empty;
  EXPECT_EQ(write_link_attributes("t", "http://x", "", links, policy, ""), "<a href=\"http://x\">t</a>");
  policy.links = false;
  EXPECT_EQ(write_link_attributes("t", "http://x", "", links, policy, ""), "t");
  policy.links = true;
  EXPECT_EQ(write_link_attributes("t", "ftp://x", "", links, policy, ""), "t");
  // Only the two links actually written were recorded; the disabled one and the ftp one returned
  // their body unchanged and left no record.
  EXPECT_EQ(links.size(), 2u);
}

}  // namespace
}  // namespace orvane::text
