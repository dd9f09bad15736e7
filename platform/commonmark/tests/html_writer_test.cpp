/*
 * Checks the HTML writer by comparing its complete output for short, hand-built event sequences
 * with exact strings, newlines included. The cases cover blocks, tables, images and links, refused
 * destinations and footnotes. Most go through render, which feeds a vector to the by-value
 * push_html overload; the destination table also calls is_safe_destination directly. Exact
 * comparison means that a change in attribute order or in line breaks fails here too.
 */
#include <gtest/gtest.h>

#include "platform_commonmark/commonmark.h"

namespace ostrel::platform::commonmark {
namespace {

// The callback hands out copies and answers nullopt at the end of the vector, which is what stops
// the writer.
std::string render(std::vector<Event> events) {
  size_t i = 0;
  std::string out;
  push_html(out, [&]() -> std::optional<Event> {
    if (i == events.size()) return std::nullopt;
    return events[i++];
  });
  return out;
}

Event text(std::string t) { return Event::leaf(EventKind::Text, std::move(t)); }

TEST(HtmlWriter, StandardBlocks) {
  Event ol = Event::start_of(Tag::List);
  // Any first number other than 1 has to appear as a start attribute.
  ol.start = 3;
  // Carries no start number on purpose of the case: the closing </ol> must come from what the
  // writer remembered at the list's start.
  Event ol_end = Event::end_of(Tag::List);
  EXPECT_EQ(render({ol, Event::start_of(Tag::Item), text("a"), Event::end_of(Tag::Item), ol_end}),
            "<ol start=\"3\">\n<li>a</li>\n</ol>\n");
  // A loose item: the paragraph starts on its own line after <li>.
  EXPECT_EQ(render({Event::start_of(Tag::List), Event::start_of(Tag::Item), Event::start_of(Tag::Paragraph),
                    text("a<&\">"), Event::end_of(Tag::Paragraph), Event::end_of(Tag::Item),
                    Event::end_of(Tag::List)}),
            "<ul>\n<li>\n<p>a&lt;&amp;&quot;&gt;</p>\n</li>\n</ul>\n");
  Event h = Event::start_of(Tag::Heading);
  h.level = 2;
  Event he = Event::end_of(Tag::Heading);
  // The closing tag takes its level from this event; left at the default 0 it would read </h0>.
  he.level = 2;
  // The heading already ends in a newline, so the rule must not add a blank line before itself.
  EXPECT_EQ(render({h, text("t"), he, Event::leaf(EventKind::Rule)}), "<h2>t</h2>\n<hr />\n");
}

TEST(HtmlWriter, TablesWithAlignment) {
  Event table = Event::start_of(Tag::Table);
  // Left and center are swapped against the enum order, so using the column number as the
  // alignment would be noticed.
  table.alignments = {Alignment::None, Alignment::Center, Alignment::Left, Alignment::Right};
  // Wraps each text in its own cell, all inside one head or row container. The texts are taken by
  // value, so moving out of them leaves the caller's data alone.
  const auto row = [](Tag tag, std::vector<std::string> texts) {
    std::vector<Event> out{Event::start_of(tag)};
    for (auto& t : texts) {
      out.push_back(Event::start_of(Tag::TableCell));
      out.push_back(text(std::move(t)));
      out.push_back(Event::end_of(Tag::TableCell));
    }
    out.push_back(Event::end_of(tag));
    return out;
  };
  std::vector<Event> ev{table};
  for (auto& e : row(Tag::TableHead, {"a", "b", "c", "d"})) ev.push_back(e);
  // A row longer than the alignments: its last cell has none.
  for (auto& e : row(Tag::TableRow, {"1", "2", "3", "4", "5"})) ev.push_back(e);
  ev.push_back(Event::end_of(Tag::Table));
  EXPECT_EQ(render(ev),
            "<table><thead><tr><th>a</th><th style=\"text-align: center\">b</th><th style=\"text-align: "
            "left\">c</th><th style=\"text-align: right\">d</th></tr></thead><tbody>\n"
            "<tr><td>1</td><td style=\"text-align: center\">2</td><td style=\"text-align: left\">3</td><td "
            "style=\"text-align: right\">4</td><td>5</td></tr>\n</tbody></table>\n");
}

TEST(HtmlWriter, ImagesTakeAltTextAndKeepDataUris) {
  Event img = Event::start_of(Tag::Image);
  // The "+", "/" and "=" of base64 must reach src unchanged.
  img.text = "data:image/png;base64,iVBO+/w==";
  img.title = "Math \"formula\"";
  EXPECT_EQ(
      render({img, text("x<y"), Event::leaf(EventKind::Code, "c"), Event::end_of(Tag::Image)}),
      "<img src=\"data:image/png;base64,iVBO+/w==\" alt=\"x&lt;yc\" title=\"Math &quot;formula&quot;\" />");
  Event link = Event::start_of(Tag::Link);
  // Covers both kinds of escaping: the space, double quote and angle brackets are percent-encoded,
  // "&" and the single quote become entities, and "é" becomes its two UTF-8 bytes, %C3%A9.
  link.text = "http://a.b/c d\"<>&'é";
  EXPECT_EQ(render({link, text("l"), Event::end_of(Tag::Link)}),
            "<a href=\"http://a.b/c%20d%22%3C%3E&amp;&#x27;%C3%A9\">l</a>");
}

TEST(HtmlWriter, UnsafeDestinationsBecomeEmpty) {
  // Each URL has two expected answers because raster data URIs pass for images but not for links.
  struct Case {
    const char* url;
    bool link_safe, image_safe;
  } cases[] = {
      {"https://example.com/", true, true},
      {"mailto:a@b.c", true, true},
      {"#top", true, true},
      {"javascript:alert(1)", false, false},
      {"JaVaScRiPt:alert(1)", false, false},
      {"  java\tscr\nipt:alert(1)", false, false},
      {"\x01javascript:x", false, false},
      {"vbscript:msgbox", false, false},
      {"FILE:///etc/passwd", false, false},
      {"data:text/html,<script>", false, false},
      {"data:image/png;base64,AA", false, true},
      {"DATA:IMAGE/WEBP;base64,AA", false, true},
      {"data:image/jpeg,x", false, true},
      {"data:image/gif;base64,AA", false, true},
      {"data:image/svg+xml,<svg/>", false, false},
      {"data:image/png", false, false},
      {"javascript", true, true},  // a relative path, not a scheme
  };
  // Streaming the URL into the assertion names the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(is_safe_destination(c.url, false), c.link_safe) << c.url;
    EXPECT_EQ(is_safe_destination(c.url, true), c.image_safe) << c.url;
  }
  // From here on the writer itself is tested: a refused destination empties the attribute and
  // nothing else, so title and content stay.
  Event link = Event::start_of(Tag::Link);
  link.text = "javascript:alert(1)";
  link.title = "t";
  EXPECT_EQ(render({link, text("l"), Event::end_of(Tag::Link)}), "<a href=\"\" title=\"t\">l</a>");
  Event img = Event::start_of(Tag::Image);
  img.text = "file:///etc/passwd";
  // With no title set, the attribute is left out altogether.
  EXPECT_EQ(render({img, text("a"), Event::end_of(Tag::Image)}), "<img src=\"\" alt=\"a\" />");
}

TEST(HtmlWriter, FootnotesNumberedByFirstUse) {
  // The reference comes first and takes number 1; the definition of the same name must reuse it.
  // The newline before the div appears because "</sup>" does not end a line.
  Event ref = Event::leaf(EventKind::FootnoteReference, "b");
  Event def = Event::start_of(Tag::FootnoteDefinition);
  def.text = "b";
  EXPECT_EQ(
      render({ref, def, text("x"), Event::end_of(Tag::FootnoteDefinition)}),
      "<sup class=\"footnote-reference\"><a href=\"#b\">1</a></sup>\n<div class=\"footnote-definition\" "
      "id=\"b\"><sup class=\"footnote-definition-label\">1</sup>x</div>\n");
}

}  // namespace
}  // namespace ostrel::platform::commonmark
