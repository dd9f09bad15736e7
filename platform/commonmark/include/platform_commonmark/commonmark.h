#pragma once
// A CommonMark event model (start and end of containers, leaf events) and an
// HTML writer that follows the HTML rendering of the CommonMark specification.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::platform::commonmark {

enum class Tag : uint8_t {
  Paragraph,
  Heading,
  BlockQuote,
  CodeBlock,
  List,
  Item,
  FootnoteDefinition,
  Table,
  TableHead,
  TableRow,
  TableCell,
  Emphasis,
  Strong,
  Strikethrough,
  Link,
  Image,
};

enum class Alignment : uint8_t { None, Left, Center, Right };
enum class AlertKind : uint8_t { Note, Tip, Important, Warning, Caution };

enum class EventKind : uint8_t {
  Start,
  End,
  Text,
  Code,
  InlineMath,
  DisplayMath,
  Html,
  FootnoteReference,
  SoftBreak,
  HardBreak,
  Rule,
  TaskListMarker,
};

struct Event {
  EventKind kind = EventKind::Text;
  Tag tag = Tag::Paragraph;  // Start and End
  // Text, Code, math and Html: the text; FootnoteReference and
  // FootnoteDefinition: the name; Link and Image: the destination; CodeBlock:
  // the info string (empty for an indented block).
  std::string text;
  std::string title;                  // Link and Image
  uint8_t level = 0;                  // Heading
  std::optional<uint64_t> start;      // List: the first number of an ordered list
  bool fenced = false;                // CodeBlock
  bool checked = false;               // TaskListMarker
  std::optional<AlertKind> alert;     // BlockQuote
  std::vector<Alignment> alignments;  // Table

  static Event start_of(Tag t) {
    Event e;
    e.kind = EventKind::Start;
    e.tag = t;
    return e;
  }
  static Event end_of(Tag t) {
    Event e;
    e.kind = EventKind::End;
    e.tag = t;
    return e;
  }
  static Event leaf(EventKind k, std::string text = {}) {
    Event e;
    e.kind = k;
    e.text = std::move(text);
    return e;
  }
};

// A source the writer pulls events from: each call answers the next event,
// which the writer reads only until its following call, or null at the end.
// The writer may change the event it is given.
class EventPull {
 public:
  virtual Event* next() = 0;

 protected:
  ~EventPull() = default;
};
void push_html(std::string& out, EventPull& events);

// The same for a source that answers events by value.
using EventSource = std::function<std::optional<Event>()>;
void push_html(std::string& out, const EventSource& events);

// The writer's escaping of text and of attribute values.
void escape_html(std::string& out, std::string_view text);
// URLs in href/src: unsafe bytes percent-encoded, "&" and quotes escaped.
void escape_href(std::string& out, std::string_view url);
// False for destinations a page must not follow (javascript:, vbscript:,
// file: and data:, except raster image data for images); the writer writes
// those as an empty attribute.
bool is_safe_destination(std::string_view url, bool image);

}  // namespace ostrel::platform::commonmark
