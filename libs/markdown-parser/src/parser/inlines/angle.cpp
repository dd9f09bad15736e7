// "<" and ">": angle-bracket autolinks, raw inline HTML and guillemets; and
// the extended autolinks that start in the middle of text.
#include "parser/autolink/autolink.h"
#include "parser/fault.h"
#include "parser/inlines/inline_parser.h"
#include "scanners/scanners.h"
#include "strings/strings.h"

namespace mdp::detail {

namespace {

// Whether `marker` occurs anywhere at or after `from`; `last` caches the
// offset just past its last occurrence (0 for none) once it is known.
bool marker_after(std::string_view text, std::string_view marker, size_t from, std::optional<size_t>& last) {
  // The search runs once over the whole text. Adding the marker's size makes a hit at offset 0
  // differ from the 0 that means none.
  if (!last) {
    const size_t at = text.rfind(marker);
    last = at == std::string_view::npos ? 0 : at + marker.size();
  }
  return *last > from;
}

}  // namespace

// Makes the link node only. The caller appends the text shown for it, which can differ from the
// URL, as with "mailto:".
NodeId InlineParser::build_autolink_node(std::string url, size_t start, size_t end_exclusive) {
  auto data = std::make_unique<LinkData>();
  data->url = std::move(url);
  data->reference_kind = LinkKind::Autolink;
  const NodeId link = make_node(NodeKind::Link, std::move(data), start, end_exclusive);
  return link;
}

NodeId InlineParser::scan_angle_bracket() {
  const size_t n = text_.size();
  const size_t start = pos_;
  const size_t inner = pos_ + 1;
  // Tested before autolinks and HTML, so with smart punctuation "<<" becomes one guillemet even
  // where a tag follows.
  if (options.smart && inner < n && text_[inner] == '<') {
    pos_ = inner + 1;
    return make_text("\u00AB", start, pos_);
  }
  const std::string_view rest = std::string_view(text_).substr(inner);

  const auto uri = scan_autolink_uri(rest);
  const auto email = uri ? std::nullopt : scan_autolink_email(rest);
  if (uri || email) {
    const size_t length = uri ? *uri : *email;
    const std::string decoded = unescape_html(trim_spaces(rest.substr(0, length - 1)));
    pos_ = inner + length;
    const NodeId link = build_autolink_node(uri ? decoded : "mailto:" + decoded, start, pos_);
    arena.append(link, make_text(decoded, inner, pos_ - 1));
    return link;
  }

  // A construct that fails with no end marker left in the text is not tried
  // again in this text.
  std::optional<size_t> html;
  if (!rest.empty()) {
    const char kind = rest[0];
    if (kind == '!') {
      const std::string_view after = rest.substr(1);
      if (!comment_exhausted_ && !after.empty()) {
        if (after[0] == '-') {
          // The scanner sees the text after "<!", so 2 is added to its length to count from the
          // "<". The same holds for CDATA, declarations and "<?".
          if (auto length = scan_html_comment(after))
            html = 2 + *length;
          else if (after.substr(0, 2) == "--" && !marker_after(text_, "-->", start + 4, last_comment_end_))
            comment_exhausted_ = true;
        } else if (after[0] == '[') {
          if (!cdata_exhausted_) {
            if (auto length = scan_html_cdata(after))
              html = 2 + *length;
            else if (!marker_after(text_, "]]>", start, last_cdata_end_))
              cdata_exhausted_ = true;
          }
        } else if (!declaration_exhausted_) {
          if (auto length = scan_html_declaration(after))
            html = 2 + *length;
          else if (!marker_after(text_, ">", start, last_angle_))
            declaration_exhausted_ = true;
        }
      }
    } else if (kind == '?') {
      if (!processing_exhausted_) {
        if (auto length = scan_html_processing_instruction(rest.substr(1)))
          html = 2 + *length;
        else if (!marker_after(text_, "?>", start, last_processing_end_))
          processing_exhausted_ = true;
      }
    } else {
      // The tag scanners start at the "<" itself, so their length is used as it is.
      const std::string_view tag = std::string_view(text_).substr(start);
      html = kind == '/' ? scan_closing_tag(tag) : scan_open_tag(tag);
    }
  }
  if (html) {
    pos_ = start + *html;
    return make_node(NodeKind::HtmlInline, text_.substr(start, *html), start, pos_);
  }
  // Only the "<" is consumed. What follows it goes through dispatch again and may still hold
  // markup.
  pos_ = inner;
  return make_text("<", start, pos_);
}

NodeId InlineParser::scan_closing_guillemet() {
  const size_t start = pos_;
  if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '>') {
    pos_ += 2;
    return make_text("\u00BB", start, pos_);
  }
  ++pos_;
  return make_text(">", start, pos_);
}

// Called with pos_ on a ":" or a "w". Without a match pos_ and the tree stay as they were, and
// dispatch emits that one byte as text.
std::optional<NodeId> InlineParser::extended_autolink_at(bool www) {
  if (!options.lenient_autolinks && !brackets_.empty()) return std::nullopt;
  AutolinkScan& scan = autolink_scan_;
  scan.lenient = options.lenient_autolinks;
  std::optional<AutolinkMatch> match;
  if (www) {
    match = match_www_autolink(text_, pos_, scan);
  } else {
    // The scheme letters must belong to the text run that ends at the ":".
    const bool run_before =
        last_run_node_ != kNoNode && last_run_end_ == pos_ && arena[container_].last_child == last_run_node_;
    match = match_url_autolink(text_, pos_, run_before ? last_run_start_ : pos_, scan);
  }
  if (!match) return std::nullopt;

  size_t rewind = pos_ - match->start;
  while (rewind > 0) {
    const NodeId last = arena[container_].last_child;
    if (last == kNoNode || arena[last].kind != NodeKind::Text)
      internal_fault("expected text node before autolink colon");
    Node& node = arena[last];
    const size_t length = node.text().size();
    if (length > rewind) {
      arena.set_text(last, node.text().substr(0, length - rewind));
      node.span.end.column -= static_cast<uint32_t>(rewind);
      rewind = 0;
    } else {
      // The node lies wholly inside the link, also when its length equals what is left to remove,
      // so no empty text node stays behind.
      rewind -= length;
      arena.detach(last);
    }
  }
  // The link is returned unattached; parse_next_inline appends it. The text must be cut back
  // before that, while it is still the last child.
  pos_ = match->end;
  const NodeId link = build_autolink_node(std::move(match->url), match->start, match->end);
  arena.append(link,
               make_text(text_.substr(match->start, match->end - match->start), match->start, match->end));
  return link;
}

}  // namespace mdp::detail
