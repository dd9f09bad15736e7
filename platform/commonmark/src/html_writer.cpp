/*
 * Turns a pulled stream of CommonMark events into HTML appended to the caller's string, in one
 * pass and without building a tree. Both push_html overloads end in Writer::run, which gives each
 * event to handle; that passes container events on to start and end and writes leaf events itself.
 * An image's start pulls further events from the same source to build its alt text. State carried
 * between events covers open lists, the current table, footnote numbers and whether the output
 * ends in a newline. Starts and ends have to be balanced for the tags to nest.
 */
#include <string_view>
#include <unordered_map>

#include "platform_commonmark/commonmark.h"

#include "base/html.h"

namespace ostrel::platform::commonmark {

void escape_html(std::string& out, std::string_view text) { base::append_html_escaped(out, text); }

void escape_href(std::string& out, std::string_view url) {
  base::append_href_escaped(out, url, base::HrefBrackets::keep);
}

bool is_safe_destination(std::string_view url, bool image) {
  // The scheme as a browser reads it: leading spaces and controls dropped,
  // tabs and line breaks inside ignored, letters in either case.
  size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  std::string scheme;
  // Sixteen characters are more than the longest scheme compared below needs, so long URLs are not
  // copied whole. "  java\tscript:x" yields "javascript:".
  for (; i < url.size() && scheme.size() < 16; ++i) {
    char c = url[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    scheme += c;
    // The colon stays in scheme, which keeps a relative path named "javascript" apart from the
    // scheme, and i stays on the colon for the media type loop.
    if (c == ':') break;
  }
  if (scheme == "javascript:" || scheme == "vbscript:" || scheme == "file:") return false;
  if (scheme != "data:") return true;
  if (!image) return false;
  std::string type;
  // The ++i steps over the colon. "data:image/png;base64,AA" collects "image/png" and stops on the
  // semicolon.
  for (++i; i < url.size() && url[i] != ';' && url[i] != ',' && type.size() < 16; ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    type += c;
  }
  // A type must be ended by a separator, so "data:image/png" runs off the end and is refused. A
  // type cut at 16 characters equals none of the four names.
  return i < url.size() &&
         (type == "image/png" || type == "image/gif" || type == "image/jpeg" || type == "image/webp");
}

namespace {

// One Writer serves one push_html call, so footnote numbers start again at 1 with each call.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void run(EventPull& events) {
    while (const Event* e = events.next()) handle(*e, events);
  }

 private:
  // Empty input returns early because back() needs a character and because writing nothing must
  // leave the newline flag as it was.
  void write(std::string_view s) {
    if (s.empty()) return;
    out_.append(s);
    end_newline_ = s.back() == '\n';
  }
  // The flag is taken from the raw text. Escaping straight into out_ elsewhere bypasses it, which
  // holds up because a write of markup follows and sets it again.
  void text(std::string_view s) {
    if (s.empty()) return;
    escape_html(out_, s);
    end_newline_ = s.back() == '\n';
  }
  // Starts a block on its own line without adding blank ones: after "</p>\n" it writes nothing,
  // after "<li>" one newline.
  void newline_before() {
    if (!end_newline_) write("\n");
  }
  // References and definitions share this map. The size is read before the insertion, and a known
  // name keeps its number: b, a, b gives 1, 2, 1.
  uint64_t footnote_number(const std::string& name) {
    auto [it, fresh] = footnotes_.try_emplace(name, footnotes_.size() + 1);
    (void)fresh;
    return it->second;
  }

  // Alt text of an image: only the text of the nested events, nested images
  // included, until the image's own end.
  void alt_text(EventPull& events) {
    // The image whose start was just handled counts as the first level; one nested image takes
    // depth to 2, and its end back to 1.
    int depth = 1;
    while (const Event* e = events.next()) {
      if (e->kind == EventKind::Start && e->tag == Tag::Image) ++depth;
      // The decrement comes last so that it runs for image ends only.
      if (e->kind == EventKind::End && e->tag == Tag::Image && --depth == 0) return;
      switch (e->kind) {
        case EventKind::Text:
        case EventKind::Code:
        case EventKind::InlineMath:
        case EventKind::DisplayMath:
          escape_html(out_, e->text);
          break;
        case EventKind::SoftBreak:
        case EventKind::HardBreak:
          out_ += ' ';
          break;
        // Other kinds, raw HTML and emphasis among them, add nothing, so no tag ends up inside the
        // alt attribute.
        default:
          break;
      }
    }
  }

  void handle(const Event& e, EventPull& events) {
    switch (e.kind) {
      case EventKind::Start:
        start(e, events);
        break;
      case EventKind::End:
        end(e);
        break;
      case EventKind::Text:
        text(e.text);
        break;
      case EventKind::Code:
        write("<code>");
        text(e.text);
        write("</code>");
        break;
      case EventKind::InlineMath:
        write("<span class=\"math math-inline\">");
        text(e.text);
        write("</span>");
        break;
      case EventKind::DisplayMath:
        write("<span class=\"math math-display\">");
        text(e.text);
        write("</span>");
        break;
      case EventKind::Html:
        // Raw HTML goes out unescaped, but through write, so a block after it still knows whether
        // a newline is needed.
        write(e.text);
        break;
      case EventKind::FootnoteReference: {
        write("<sup class=\"footnote-reference\"><a href=\"#");
        escape_html(out_, e.text);
        write("\">" + std::to_string(footnote_number(e.text)) + "</a></sup>");
        break;
      }
      case EventKind::SoftBreak:
        write("\n");
        break;
      case EventKind::HardBreak:
        write("<br />\n");
        break;
      case EventKind::Rule:
        newline_before();
        write("<hr />\n");
        break;
      case EventKind::TaskListMarker:
        write(e.checked ? "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n"
                        : "<input disabled=\"\" type=\"checkbox\"/>\n");
        break;
    }
  }

  void start(const Event& e, EventPull& events) {
    switch (e.tag) {
      case Tag::Paragraph:
        newline_before();
        write("<p>");
        break;
      case Tag::Heading:
        newline_before();
        write("<h" + std::to_string(e.level) + ">");
        break;
      case Tag::BlockQuote:
        newline_before();
        if (e.alert) {
          // The names are indexed by the AlertKind value and must keep the order of that enum.
          static constexpr const char* kNames[] = {"note", "tip", "important", "warning", "caution"};
          write(std::string("<blockquote class=\"markdown-alert-") + kNames[static_cast<int>(*e.alert)] +
                "\">\n");
        } else {
          write("<blockquote>\n");
        }
        break;
      case Tag::CodeBlock: {
        newline_before();
        const std::string_view info = e.text;
        // Only the first word of the info string names the language: "rust ignore" gives "rust".
        // With no separator, stop is npos and substr takes the whole string.
        const size_t stop = info.find_first_of(" \t\n");
        const std::string_view lang = info.substr(0, stop);
        if (e.fenced && !lang.empty()) {
          write("<pre><code class=\"language-");
          escape_html(out_, lang);
          write("\">");
        } else {
          write("<pre><code>");
        }
        break;
      }
      case Tag::List:
        newline_before();
        list_ordered_.push_back(e.start.has_value());
        // No number means a bullet list. A start of 1 is the HTML default and needs no attribute,
        // while 0 or 3 is written out.
        if (!e.start) {
          write("<ul>\n");
        } else if (*e.start == 1) {
          write("<ol>\n");
        } else {
          write("<ol start=\"" + std::to_string(*e.start) + "\">\n");
        }
        break;
      case Tag::Item:
        newline_before();
        write("<li>");
        break;
      case Tag::FootnoteDefinition:
        newline_before();
        write("<div class=\"footnote-definition\" id=\"");
        escape_html(out_, e.text);
        write("\"><sup class=\"footnote-definition-label\">" + std::to_string(footnote_number(e.text)) +
              "</sup>");
        break;
      case Tag::Table:
        // Alignments arrive only on the table's start, so they are kept here for the cells of
        // every row until another table replaces them.
        alignments_ = e.alignments;
        write("<table>");
        break;
      case Tag::TableHead:
        in_head_ = true;
        cell_ = 0;
        write("<thead><tr>");
        break;
      case Tag::TableRow:
        cell_ = 0;
        write("<tr>");
        break;
      case Tag::TableCell: {
        // One append a cell: large tables are mostly cell tags.
        static constexpr std::string_view kCells[2][4] = {
            {"<td>", "<td style=\"text-align: left\">", "<td style=\"text-align: center\">",
             "<td style=\"text-align: right\">"},
            {"<th>", "<th style=\"text-align: left\">", "<th style=\"text-align: center\">",
             "<th style=\"text-align: right\">"}};
        // With four alignments, a fifth cell has index 4 and falls back to None.
        const Alignment a = cell_ < alignments_.size() ? alignments_[cell_] : Alignment::None;
        // The second index is the Alignment value, so the columns of kCells must follow that
        // enum's order.
        write(kCells[in_head_ ? 1 : 0][static_cast<size_t>(a)]);
        break;
      }
      case Tag::Emphasis:
        write("<em>");
        break;
      case Tag::Strong:
        write("<strong>");
        break;
      case Tag::Strikethrough:
        write("<del>");
        break;
      case Tag::Link:
        write("<a href=\"");
        // A refused destination leaves href empty, but the link, its title and its content are
        // still written.
        if (is_safe_destination(e.text, false)) escape_href(out_, e.text);
        if (!e.title.empty()) {
          write("\" title=\"");
          escape_html(out_, e.title);
        }
        write("\">");
        break;
      case Tag::Image: {
        write("<img src=\"");
        if (is_safe_destination(e.text, true)) escape_href(out_, e.text);
        write("\" alt=\"");
        // The start is gone once the alt text's events are pulled.
        const std::string title = e.title;
        // This also consumes the image's own end event, so run continues with whatever follows the
        // image.
        alt_text(events);
        if (!title.empty()) {
          write("\" title=\"");
          escape_html(out_, title);
        }
        write("\" />");
        break;
      }
    }
  }

  void end(const Event& e) {
    switch (e.tag) {
      case Tag::Paragraph:
        write("</p>\n");
        break;
      case Tag::Heading:
        // The level is not remembered from the start, so the end event must carry the same one.
        write("</h" + std::to_string(e.level) + ">\n");
        break;
      case Tag::BlockQuote:
        newline_before();
        write("</blockquote>\n");
        break;
      case Tag::CodeBlock:
        write("</code></pre>\n");
        break;
      case Tag::List: {
        // The end event need not repeat the start number; the stack tells which tag to close. The
        // empty check guards back(), and an unmatched end closes as a bullet list.
        const bool ordered = !list_ordered_.empty() && list_ordered_.back();
        if (!list_ordered_.empty()) list_ordered_.pop_back();
        newline_before();
        write(ordered ? "</ol>\n" : "</ul>\n");
        break;
      }
      case Tag::Item:
        write("</li>\n");
        break;
      case Tag::FootnoteDefinition:
        write("</div>\n");
        break;
      case Tag::Table:
        write("</tbody></table>\n");
        break;
      case Tag::TableHead:
        in_head_ = false;
        // The body opened here is closed by the table's end, so the tags pair up only when the
        // table has a head.
        write("</tr></thead><tbody>\n");
        break;
      case Tag::TableRow:
        write("</tr>\n");
        break;
      case Tag::TableCell:
        write(in_head_ ? "</th>" : "</td>");
        // Counting at the end of a cell lets its start still see its own column.
        ++cell_;
        break;
      case Tag::Emphasis:
        write("</em>");
        break;
      case Tag::Strong:
        write("</strong>");
        break;
      case Tag::Strikethrough:
        write("</del>");
        break;
      case Tag::Link:
        write("</a>");
        break;
      case Tag::Image:
        break;  // written with its start
    }
  }

  std::string& out_;
  // Starts true so that the first block gets no leading newline; text already in the output is not
  // looked at.
  bool end_newline_ = true;
  // One entry for each open list, innermost last, true when it is ordered.
  std::vector<bool> list_ordered_;
  std::vector<Alignment> alignments_;
  size_t cell_ = 0;
  bool in_head_ = false;
  std::unordered_map<std::string, uint64_t> footnotes_;
};

}  // namespace

void push_html(std::string& out, EventPull& events) { Writer(out).run(events); }

void push_html(std::string& out, const EventSource& events) {
  // Holds the latest value so that the pointer given out stays valid until the following call
  // overwrites it. The source is only borrowed, which is enough because the adapter lives within
  // this call.
  class Adapter final : public EventPull {
   public:
    explicit Adapter(const EventSource& source) : source_(source) {}
    Event* next() override {
      current_ = source_();
      return current_ ? &*current_ : nullptr;
    }

   private:
    const EventSource& source_;
    std::optional<Event> current_;
  };
  Adapter adapter(events);
  Writer(out).run(adapter);
}

}  // namespace ostrel::platform::commonmark
