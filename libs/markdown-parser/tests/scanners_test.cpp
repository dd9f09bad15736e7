/*
 * Calls the scanners directly on short strings and compares how many bytes they match, without
 * building a document. Scanners that return an optional length share one table-driven helper,
 * while link destinations and HTML block starts have richer results and bring their own case
 * tables. A length may be shorter than the input, which shows where a scanner stops, and nullopt
 * means that the construct does not match at all.
 */
#include "scanners/scanners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mdp::detail {
namespace {

using Scan = std::optional<size_t> (*)(std::string_view);

struct ScanCase {
  std::string text;
  std::optional<size_t> length;
};

// All rows of a table fail on the same source line, so the message carries the scanner's name and
// the input. EXPECT lets the remaining rows run after a failure.
void check_scanner(const char* name, Scan scan, const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scan(c.text), c.length) << name << ": " << c.text;
  }
}

TEST(Scanners, LinkDestinations) {
  struct Case {
    std::string text;
    bool ok;
    std::string destination;
    size_t consumed;
    bool angle;
  };
  // In angle form `consumed` includes both brackets, so "<a b>" gives 5 for a destination of 3
  // bytes, and backslashes stay in the destination unprocessed. In the bare form an unmatched ")"
  // ends the destination: "a(b(c))d)" stops after 8 bytes, and a lone ")" succeeds with nothing
  // consumed. Parentheses may nest 32 deep; 33 fail.
  for (const Case& c : std::vector<Case>{
           {"<a b>rest", true, "a b", 5, true},
           {"<a\\>b>", true, "a\\>b", 6, true},
           {"<>", true, "", 2, true},
           {"<a<b>", false, "", 0, false},
           {"<a\nb>", false, "", 0, false},
           {"<open", false, "", 0, false},
           {"/url \"title\"", true, "/url", 4, false},
           {"a(b(c))d)", true, "a(b(c))d", 8, false},
           {"a(b", false, "", 0, false},
           {"a\\)b)", true, "a\\)b", 4, false},
           {")", true, "", 0, false},
           {"end", true, "end", 3, false},
           {"a\x01", true, "a", 1, false},
           {"\x01", false, "", 0, false},
           {std::string(32, '(') + std::string(32, ')'), true, std::string(32, '(') + std::string(32, ')'),
            64, false},
           {std::string(33, '(') + std::string(33, ')'), false, "", 0, false},
       }) {
    auto result = scan_link_destination(c.text);
    // Must be an ASSERT: the lines below dereference the result, which is empty for rejected
    // inputs.
    ASSERT_EQ(result.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(result->destination, c.destination) << c.text;
    EXPECT_EQ(result->consumed, c.consumed) << c.text;
    EXPECT_EQ(result->angle, c.angle) << c.text;
  }
}

TEST(Scanners, LinkTitles) {
  // The length includes both delimiters, and the first unescaped closing one ends the title, so
  // "'it''s'" gives 4. In the parenthesised form an inner "(" is rejected unless a backslash
  // precedes it.
  check_scanner("title", scan_link_title,
                {{"\"a \\\" b\" x", 8},
                 {"'it''s'", 4},
                 {"(a)b", 3},
                 {"(a(b)", std::nullopt},
                 {"(a\\(b)", 6},
                 {"\"open", std::nullopt},
                 {"x", std::nullopt},
                 {"", std::nullopt}});
}

TEST(Scanners, RawHtmlConstructs) {
  // Lengths count from after "<!" or "<?".
  check_scanner("comment", scan_html_comment,
                {{"-->", 3},
                 {"--->", 4},
                 {"---->", 5},
                 {"-- a -- b -->x", 13},
                 {"-- x", std::nullopt},
                 {"-x-->", std::nullopt}});
  check_scanner("processing instruction", scan_html_processing_instruction,
                {{"php echo 1; ?>x", 14}, {"?>", 2}, {"php", std::nullopt}});
  // The name must be in upper case and followed by whitespace and more. The lower-case row fails
  // here, although scan_html_block_start accepts "<!doctype html>" as type 4.
  check_scanner("declaration", scan_html_declaration,
                {{"DOCTYPE html>", 13},
                 {"ELEMENT\tbr EMPTY>", 17},
                 {"doctype html>", std::nullopt},
                 {"DOCTYPE>", std::nullopt},
                 {"DOCTYPE html", std::nullopt}});
  // The CDATA keyword matches in either case, and "]]" without a ">" right after it is content, so
  // the first row runs on to byte 16.
  check_scanner("cdata", scan_html_cdata,
                {{"[CDATA[ x ]] ]]>", 16},
                 {"[cdata[]]>", 10},
                 {"[CDATA[x", std::nullopt},
                 {"[CDAT[x]]>", std::nullopt}});
}

TEST(Scanners, Tags) {
  // One line break between the parts of a tag is allowed, a blank line is not. Attributes need
  // whitespace between them, and the slash of a self-closing tag must stand directly before ">".
  check_scanner("open tag", scan_open_tag,
                {{"<a>", 3},
                 {"<bab>x", 5},
                 {"<c2c/>", 6},
                 {"<a  />", 6},
                 {"<b2\ndata=\"foo\" >", 16},
                 {"<a foo=\"bar\" bam = 'baz <em>\"</em>'\n_boolean zoop:33=zoop:33 />", 63},
                 {"<responsive-image src=\"foo.jpg\" />", 34},
                 {"<33>", std::nullopt},
                 {"<__>", std::nullopt},
                 {"<a h*#ref=\"hi\">", std::nullopt},
                 {"<a href=\"hi'>", std::nullopt},
                 {"<a href=hi'>", std::nullopt},
                 {"<a href='x'title='y'>", std::nullopt},
                 {"<a\n\nb>", std::nullopt},
                 {"<a/ >", std::nullopt},
                 {"<a", std::nullopt}});
  // Whitespace may follow the name of a closing tag, but attributes may not.
  check_scanner("closing tag", scan_closing_tag,
                {{"</a>", 4},
                 {"</foo >", 7},
                 {"</a\n>", 5},
                 {"</a href=\"foo\">", std::nullopt},
                 {"</>", std::nullopt}});
}

TEST(Scanners, AngleAutolinks) {
  // The input starts after "<" and the length includes the closing ">". A scheme has 2 to 32
  // characters: "a1:x>" matches and "a:x>" does not, 32 letters plus ":x>" give 35, and 33 letters
  // fail.
  check_scanner("uri", scan_autolink_uri,
                {{"http://foo.bar.baz>", 19},
                 {"a1:x>", 5},
                 {"a:x>", std::nullopt},
                 {"MAILTO:FOO@BAR.BAZ>", 19},
                 {"irc://foo.bar:2233/baz>", 23},
                 {"http://foo.bar/baz bim>", std::nullopt},
                 {"localhost:5001/foo>", 19},
                 {"http://a<b>", std::nullopt},
                 {"m:abc>", std::nullopt},
                 {std::string(32, 'a') + ":x>", 35},
                 {std::string(33, 'a') + ":x>", std::nullopt},
                 {"http://x", std::nullopt}});
  // A domain label holds up to 63 characters, so 2 + 63 + 1 = 66 bytes match and one more letter
  // fails. Labels may not be empty, nor begin or end with a hyphen.
  check_scanner("email", scan_autolink_email,
                {{"foo@bar.example.com>", 20},
                 {"foo+special@Bar.baz-bar0.com>", 29},
                 {"foo\\+@bar.example.com>", std::nullopt},
                 {"a@b-.c>", std::nullopt},
                 {"a@-b.c>", std::nullopt},
                 {"a@b.>", std::nullopt},
                 {"@b.c>", std::nullopt},
                 {"a@" + std::string(63, 'b') + ">", 66},
                 {"a@" + std::string(64, 'b') + ">", std::nullopt}});
}

TEST(Scanners, HtmlBlockStartsAndEnds) {
  struct Case {
    std::string line;
    bool type7;
    std::optional<int> type;
  };
  // `type7` tells the scanner whether a type 7 start is allowed: `<a href="x">` alone on its line
  // gives 7 with it and nothing without it. Type 7 also needs the rest of the line to be blank,
  // which rules out "<del> *x*". Names are compared whole, so "<pre-x>" is not taken for "<pre>"
  // and falls through to type 7.
  for (const Case& c : std::vector<Case>{
           {"<pre>\n", true, 1},
           {"<SCRIPT type=\"x\">", true, 1},
           {"<textarea", false, 1},
           {"<pref>", false, std::nullopt},
           {"<!-- c", false, 2},
           {"<?php", false, 3},
           {"<!DOCTYPE html>", false, 4},
           {"<!doctype html>", false, 4},
           {"<![CDATA[", false, 5},
           {"<div>", false, 6},
           {"</DIV>", false, 6},
           {"<table/>", false, 6},
           {"<td\n", false, 6},
           {"<search>", false, 6},
           {"<divx>", false, std::nullopt},
           {"<a href=\"x\">  \n", true, 7},
           {"<a href=\"x\">", false, std::nullopt},
           {"</ins>", true, 7},
           {"<del> *x*", true, std::nullopt},
           {"<pre-x>", true, 7},
           {"<a", true, std::nullopt},
           {"<", true, std::nullopt},
           {"text", true, std::nullopt},
       }) {
    EXPECT_EQ(scan_html_block_start(c.line, c.type7), c.type) << c.line;
  }
  // A type 1 block ends at a closing tag found anywhere in the line and in either case.
  EXPECT_TRUE(scan_html_block_end(1, "x </STYLE> y"));
  EXPECT_TRUE(scan_html_block_end(1, "</pre>"));
  EXPECT_FALSE(scan_html_block_end(1, "</p re>"));
  EXPECT_TRUE(scan_html_block_end(2, "a -->"));
  EXPECT_TRUE(scan_html_block_end(3, "?>"));
  EXPECT_TRUE(scan_html_block_end(4, ">"));
  EXPECT_TRUE(scan_html_block_end(5, "]]>"));
  EXPECT_FALSE(scan_html_block_end(5, "]]"));
  // Types 6 and 7 end at a blank line under CommonMark, so even a matching closing tag in the line
  // gives false.
  EXPECT_FALSE(scan_html_block_end(6, "</div>"));
  EXPECT_FALSE(scan_html_block_end(7, "x"));
}

}  // namespace
}  // namespace mdp::detail
