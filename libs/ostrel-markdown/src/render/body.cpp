#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <unicode/uchar.h>

#include "base/log.h"
#include "base/utf8.h"

#include "highlight/code_block.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_markdown/sha256.h"
#include "page/page.h"
#include "render/highlight_ahead.h"
#include "render/lower.h"

namespace ostrel::markdown {

namespace cm = platform::commonmark;
using cm::EventKind;
using cm::Tag;

namespace {

std::string float_text(float v) {
  char buf[64];
  // Shortest digits that read back as the same float, never an exponent.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

constexpr std::string_view kCheckDone =
    "<span class=\"ov-check ov-check-done\" role=\"img\" aria-label=\"Done\"></span>";
constexpr std::string_view kCheckOpen =
    "<span class=\"ov-check\" role=\"img\" aria-label=\"Not done\"></span>";
constexpr std::string_view kImageUnavailable =
    "<span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable\">Image "
    "unavailable</span>";

std::string alert_start(cm::AlertKind kind) {
  static constexpr const char* kTypes[] = {"note", "tip", "important", "warning", "caution"};
  static constexpr const char* kTitles[] = {"Note", "Tip", "Important", "Warning", "Caution"};
  const int i = static_cast<int>(kind);
  return std::string("<blockquote class=\"ov-alert ov-alert-") + kTypes[i] +
         "\">\n<p class=\"ov-alert-title\">" + kTitles[i] + "</p>\n";
}

// The img element the writer would write, with our attributes in front of src.
std::string image_markup(std::string_view prefix_attrs, std::string_view uri, std::string_view alt,
                         std::string_view title) {
  std::string out = "<img ";
  out += prefix_attrs;
  out += "src=\"";
  cm::escape_href(out, uri);
  out += "\" alt=\"";
  cm::escape_html(out, alt);
  out += "\" title=\"";
  cm::escape_html(out, title);
  out += "\" />";
  return out;
}

enum class Direction : uint8_t { none, ltr, rtl };

// The direction a character gives text when it is the first strong one, as
// a browser decides dir="auto": bidi class L is left to right, R and AL right
// to left, every other class gives none. ICU's classes are the ones browsers
// use (a regional-indicator flag is L, an Arabic digit AN).
Direction strong_direction(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return Direction::ltr;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Direction::rtl;
    default:
      return Direction::none;
  }
}

Direction first_strong_direction(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
      // In ASCII only the letters are strong.
      if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') return Direction::ltr;
      ++i;
      continue;
    }
    size_t length = 0;
    const char32_t c = base::decode_utf8(text, i, &length);
    if (const Direction d = strong_direction(c); d != Direction::none) return d;
    i += std::max<size_t>(length, 1);
  }
  return Direction::none;
}

// Blocks that take their direction from their own text, as a browser does
// with dir="auto": a block is marked only where its first strong character
// sets a direction other than the one it would inherit, so left-to-right
// pages are written as before and right-to-left blocks read as they should.
class BlockDirections {
 public:
  explicit BlockDirections(const std::string& out) : out_(out) {}

  static bool tracked(Tag t) {
    return t == Tag::Paragraph || t == Tag::Heading || t == Tag::BlockQuote || t == Tag::List ||
           t == Tag::Item || t == Tag::Table || t == Tag::TableCell;
  }
  // A tracked block began; its start tag is written before the next event.
  void open(bool markable) {
    Block b;
    b.markable = markable;
    b.inherited = stack_.empty() ? Direction::ltr : stack_.back().resolved();
    stack_.push_back(b);
    tag_pending_ = markable;
  }
  void close() {
    if (!stack_.empty()) stack_.pop_back();
  }
  // Called before each event: the start tag of the block opened last is out.
  void written() {
    if (!tag_pending_) return;
    tag_pending_ = false;
    const size_t close = out_.rfind('>');
    if (close != std::string::npos && !stack_.empty()) stack_.back().tag_end = close;
  }
  void text(std::string_view t) {
    if (stack_.empty() || stack_.back().done) return;
    const Direction d = first_strong_direction(t);
    if (d == Direction::none) return;
    // The blocks met so far form the bottom of the stack; the first strong
    // character belongs to every block above them. The outermost of those
    // that would inherit another direction is marked, the rest inherit it.
    size_t k = stack_.size();
    while (k > 0 && !stack_[k - 1].done) --k;
    for (; k < stack_.size(); ++k) {
      Block& b = stack_[k];
      if (k > 0) b.inherited = stack_[k - 1].resolved();
      if (d != b.inherited && b.markable && b.tag_end != std::string::npos) {
        b.own = d;
        marks_.push_back(b.tag_end);
      }
      b.done = true;
    }
  }
  std::vector<size_t> take_marks() { return std::move(marks_); }

 private:
  struct Block {
    bool markable = true;
    bool done = false;  // its first strong character was met
    Direction inherited = Direction::ltr, own = Direction::none;
    size_t tag_end = std::string::npos;
    Direction resolved() const { return own != Direction::none ? own : inherited; }
  };
  const std::string& out_;
  std::vector<Block> stack_;
  bool tag_pending_ = false;
  std::vector<size_t> marks_;  // offsets of the ">" of the start tags to mark
};

// Inserts " dir=\"auto\"" before the ">" at each offset (ascending), in place
// from the back so the page is never held twice.
void insert_direction_marks(std::string& out, std::vector<size_t> at) {
  static constexpr std::string_view kDir = " dir=\"auto\"";
  if (at.empty()) return;
  std::sort(at.begin(), at.end());
  size_t source_end = out.size();
  out.resize(out.size() + at.size() * kDir.size());
  size_t target_end = out.size();
  for (auto hit = at.rbegin(); hit != at.rend(); ++hit) {
    const size_t length = source_end - *hit;
    std::memmove(out.data() + target_end - length, out.data() + *hit, length);
    target_end -= length;
    std::memcpy(out.data() + target_end - kDir.size(), kDir.data(), kDir.size());
    target_end -= kDir.size();
    source_end = *hit;
  }
}

// Hands the writer the stream's own events, changed in place where the
// preview writes them its own way: no event is copied on the way.
class PreviewMapper final : public cm::EventPull {
 public:
  PreviewMapper(EventStream& events, HighlightAhead& ahead, const DataUriMap& uris,
                const ImageMetricsMap& sizes, BlockDirections& directions)
      : events_(events), ahead_(ahead), uris_(uris), sizes_(sizes), directions_(directions) {}

  // Whether a task item's check mark was written.
  bool wrote_marks() const { return wrote_marks_; }

  Event* next() override {
    if (own_live_) {
      // Written: a highlighted block's markup is not held on.
      own_ = Event();
      own_live_ = false;
    }
    directions_.written();
    while (Event* next = events_.next()) {
      Event& e = *next;
      if (e.kind == EventKind::Start && BlockDirections::tracked(e.tag))
        directions_.open(!(e.tag == Tag::BlockQuote && e.alert));
      if (e.kind == EventKind::End && BlockDirections::tracked(e.tag)) directions_.close();
      if (e.kind == EventKind::Text || e.kind == EventKind::Code) directions_.text(e.text);
      switch (e.kind) {
        case EventKind::Start:
          if (e.tag == Tag::BlockQuote && e.alert) return html(alert_start(*e.alert));
          // Document images are never loaded by the preview; the mark
          // carries the image's description.
          if (e.tag == Tag::Image) return html(unavailable_image());
          // The start is kept: the stream reuses its storage as it reads on.
          if (e.tag == Tag::CodeBlock) return put(code_block(std::move(e)));
          return &e;
        case EventKind::TaskListMarker:
          wrote_marks_ = true;
          return html(std::string(e.checked ? kCheckDone : kCheckOpen));
        case EventKind::InlineMath:
        case EventKind::DisplayMath:
          return put(math(e));
        default:
          return &e;
      }
    }
    return nullptr;
  }

 private:
  // An event of the mapper's own, valid until the writer asks again.
  Event* put(Event e) {
    own_ = std::move(e);
    own_live_ = true;
    return &own_;
  }
  Event* html(std::string text) { return put(Event::leaf(EventKind::Html, std::move(text))); }

  // Consumes an image's events through its end; answers the mark that stands
  // in for it, with the text of its alt events.
  std::string unavailable_image() {
    std::string alt;
    for (size_t depth = 1; depth > 0;) {
      Event* next = events_.next();
      if (next == nullptr) break;
      const Event& e = *next;
      if (e.kind == EventKind::Start && e.tag == Tag::Image) ++depth;
      if (e.kind == EventKind::End && e.tag == Tag::Image) --depth;
      if (e.kind == EventKind::Text || e.kind == EventKind::Code || e.kind == EventKind::InlineMath)
        alt += e.text;
      if (e.kind == EventKind::SoftBreak || e.kind == EventKind::HardBreak) alt += ' ';
    }
    const size_t first = alt.find_first_not_of(' ');
    if (first == std::string::npos) return std::string(kImageUnavailable);
    alt = alt.substr(first, alt.find_last_not_of(' ') + 1 - first);
    std::string escaped;
    cm::escape_html(escaped, alt);
    return "<span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable: " + escaped +
           "\">Image unavailable: " + escaped + "</span>";
  }

  Event math(const Event& e) {
    const bool display = e.kind == EventKind::DisplayMath;
    const std::string key = math_asset_key(e.text, display);
    if (auto uri = uris_.find(key); uri != uris_.end() && take_copy(uri->second)) {
      std::string prefix = "class=\"ov-math\" ";
      if (auto size = sizes_.find(key); size != sizes_.end())
        prefix += "style=\"" + size_style(size->second) + "\" ";
      return Event::leaf(EventKind::Html, image_markup(prefix, uri->second, e.text, "Math formula"));
    }
    const std::string fence = display ? "$$" : "$";
    return Event::leaf(EventKind::Text, fence + e.text + fence);
  }

  // Charges one more copy of the image behind a data URI to the page; false
  // when the page cannot take it.
  bool take_copy(std::string_view uri) {
    const size_t comma = uri.find(',');
    const std::string_view base64 = comma == std::string_view::npos ? uri : uri.substr(comma + 1);
    uint64_t bytes = base64.size() / 4 * 3;
    for (size_t i = 0; i < 2 && i < base64.size() && base64[base64.size() - 1 - i] == '='; ++i) --bytes;
    if (bytes > kPageImageLimits.max_png_bytes - embedded_bytes_) return false;
    embedded_bytes_ += bytes;
    return true;
  }

  Event code_block(Event start) {
    std::string code;
    while (Event* next = events_.next()) {
      Event& e = *next;
      if (e.kind == EventKind::End && e.tag == Tag::CodeBlock) break;
      if (e.kind == EventKind::Text) {
        if (code.empty())
          code = std::move(e.text);
        else
          code += e.text;
      }
    }
    const std::string_view info = start.fenced ? std::string_view(start.text) : std::string_view();
    if (is_diagram_info(info)) {
      const std::string key = diagram_asset_key(code);
      if (auto uri = uris_.find(key); uri != uris_.end() && take_copy(uri->second)) {
        std::string prefix;
        if (auto size = sizes_.find(key); size != sizes_.end())
          prefix = "width=\"" + float_text(size->second.display_width) + "\" style=\"" +
                   size_style(size->second) + "\" ";
        return Event::leaf(EventKind::Html, image_markup(prefix, uri->second, "Diagram", "Diagram"));
      }
    }
    if (std::optional<std::string> done = ahead_.take(info, code))
      return Event::leaf(EventKind::Html, std::move(*done));
    return Event::leaf(EventKind::Html, highlight_code_block(info, code, ahead_.budget()));
  }

  EventStream& events_;
  HighlightAhead& ahead_;
  const DataUriMap& uris_;
  const ImageMetricsMap& sizes_;
  BlockDirections& directions_;
  uint64_t embedded_bytes_ = 0;
  Event own_;
  bool own_live_ = false;
  bool wrote_marks_ = false;
};

// Task items get their class once the body is written (the item's start is
// written before the mark that makes it a task): " class=\"ov-task\"" goes
// after "<li" wherever a check mark opens the item or its first paragraph.
// Done in place from the back, so the page is never held twice.
void mark_task_items(std::string& out, size_t from) {
  static constexpr std::string_view kItem = "<li";
  static constexpr std::string_view kDirection = " dir=\"auto\"";
  static constexpr std::string_view kClass = " class=\"ov-task\"";
  static constexpr std::string_view kMarks[] = {"<span class=\"ov-check", "\n<p><span class=\"ov-check",
                                                "\n<p dir=\"auto\"><span class=\"ov-check"};
  std::vector<size_t> hits;  // where the class goes
  for (size_t at = out.find(kItem, from); at != std::string::npos; at = out.find(kItem, at + kItem.size())) {
    std::string_view after = std::string_view(out).substr(at + kItem.size());
    if (after.starts_with(kDirection)) after.remove_prefix(kDirection.size());
    if (!after.starts_with('>')) continue;
    const size_t close = static_cast<size_t>(after.data() - out.data());
    after.remove_prefix(1);
    if (after.starts_with(kMarks[0]) || after.starts_with(kMarks[1]) || after.starts_with(kMarks[2]))
      hits.push_back(close);
  }
  if (hits.empty()) return;
  size_t source_end = out.size();
  out.resize(out.size() + hits.size() * kClass.size());
  size_t target_end = out.size();
  for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
    const size_t length = source_end - *hit;
    std::memmove(out.data() + target_end - length, out.data() + *hit, length);
    target_end -= length;
    std::memcpy(out.data() + target_end - kClass.size(), kClass.data(), kClass.size());
    target_end -= kClass.size();
    source_end = *hit;
  }
}

constexpr size_t kLargeDocumentBytes = 16 << 20;

constexpr std::string_view kRightToLeftSheet =
    "<style>blockquote:dir(rtl) { padding-left: 0; border-left-width: 0; padding-right: 1rem; "
    "border-right-style: solid; border-right-width: 3px; }\n"
    ".ov-check:dir(rtl) { margin: 0 -1.25em 0 .5em; }\n"
    // An item read the other way than its list has its marker on its own
    // start side, where the list has no padding: it is indented there.
    "li[dir] { margin-inline-start: 40px; }</style>\n";

// Appends the body to `out`; the tree and the highlighting are gone before
// the task items are marked.
void append_body(std::string& out, std::string_view markdown, const DataUriMap& data_uris,
                 const ImageMetricsMap& sizes) {
  const size_t from = out.size();
  bool wrote_marks = false;
  {
    // Events are made as the writer asks for them, so only the tree and the
    // page are held at once.
    std::optional<RenderTree> shared = take_shared_tree(markdown);
    RenderTree tree = shared ? std::move(*shared) : parse_markdown(markdown);
    shared.reset();
    // Blocks guessed from the text may have begun while it was parsed.
    std::unique_ptr<HighlightAhead> ahead = take_shared_highlighting(markdown);
    if (!ahead) ahead = std::make_unique<HighlightAhead>(tree);
    EventStream events(tree, 0, markdown);
    BlockDirections directions(out);
    PreviewMapper mapper(events, *ahead, data_uris, sizes, directions);
    // Markup grows with the node count too (a large table is mostly tags):
    // a page that outgrows its buffer is held twice while it moves.
    out.reserve(from + markdown.size() + markdown.size() / 4 + 4 * tree.nodes.size());
    cm::push_html(out, mapper);
    wrote_marks = mapper.wrote_marks();
    std::vector<size_t> marks = directions.take_marks();
    const bool right_to_left = !marks.empty();
    insert_direction_marks(out, std::move(marks));
    // The sheet draws quotes and check marks on the left; a page with
    // right-to-left blocks mirrors them there. Pages without keep their bytes.
    if (right_to_left) out += kRightToLeftSheet;
  }
  // A large tree leaves much memory free; the page's copies need it next.
  if (markdown.size() >= kLargeDocumentBytes) return_free_memory();
  // Only a check mark makes an item a task: a page without one has nothing to mark.
  if (wrote_marks) mark_task_items(out, from);
}

std::string hex_sha256(std::string_view prefix_byte, std::string_view data) {
  Sha256 hash;
  hash.update(prefix_byte);
  hash.update(data);
  const std::array<uint8_t, 32> digest = hash.finish();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace

std::string size_style(const ImageMetrics& size) {
  std::string out = "width:" + float_text(size.display_width) + "px;";
  if (size.display_height) {
    out += "height:" + float_text(*size.display_height) + "px;";
    if (size.baseline) out += "vertical-align:" + float_text(*size.baseline - *size.display_height) + "px;";
  }
  return out;
}

std::string diagram_asset_key(std::string_view code) {
  while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.remove_suffix(1);
  return "ostrel-diagram:" + hex_sha256({}, code);
}

std::string math_asset_key(std::string_view tex, bool display) {
  const char flag = display ? 1 : 0;
  return "ostrel-math:" + hex_sha256(std::string_view(&flag, 1), tex);
}

std::string render_body(std::string_view markdown, const DataUriMap& data_uris,
                        const ImageMetricsMap& sizes) {
  std::string body;
  append_body(body, markdown, data_uris, sizes);
  return body;
}

std::string render_preview_html(std::string_view markdown, const theme::Palette& palette,
                                const DataUriMap& data_uris, const ImageMetricsMap& sizes) {
  // The body is written straight into the page: no second copy of it.
  std::string page = page_head(palette, markdown.size() + markdown.size() / 4);
  append_body(page, markdown, data_uris, sizes);
  page += page_tail();
  return page;
}

}  // namespace ostrel::markdown
