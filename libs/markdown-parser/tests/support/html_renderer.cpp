/*
 * Turns a parsed Markdown tree into one HTML string by walking the arena from a root and handling
 * an enter or a leave step at a time. Containers get their opening tag on enter and their closing
 * tag on leave, while leaves such as text, code spans and maths are written whole on enter. Inside
 * an image a plain mode takes over and writes only escaped text for the alt attribute, until the
 * image itself is left. A few members carry state between steps: the alt-text root, the current
 * table, its column and open section, and the open footnote section.
 */
#include "support/html_renderer.h"

#include "base/html.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mdp::test {

namespace {

using mdp::Edge;
using mdp::Node;
using mdp::NodeArena;
using mdp::NodeId;
using mdp::NodeKind;

// Starts a new line only if the output is not already at the start of one. Block cases can
// therefore call it freely before a tag without making blank lines.
void cr(std::string& out) {
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

// Tells whether a paragraph is written without its p tags: inside a definition term, or in an item
// whose list is tight. Both enter and leave ask this question, so the answer must depend on the
// tree alone, or the tags would not balance. An item without a parent list counts as loose.
bool is_tight_paragraph(const NodeArena& arena, const Node& paragraph) {
  if (paragraph.parent == mdp::kNoNode) return false;
  const Node& parent = arena[paragraph.parent];
  if (parent.kind == NodeKind::DefinitionTerm) return true;
  if (parent.kind != NodeKind::Item && parent.kind != NodeKind::TaskItem) return false;
  if (parent.parent == mdp::kNoNode) return false;
  const Node& list = arena[parent.parent];
  return list.kind == NodeKind::List && list.list().tight;
}

// For "ruby startline=3" this gives "ruby". Text that begins with whitespace gives an empty word.
// The result points into the argument and must not outlive it.
std::string_view first_word(std::string_view info) {
  size_t end = info.find_first_of(" \t\r\n");
  return end == std::string_view::npos ? info : info.substr(0, end);
}

std::string_view alert_name(mdp::AlertType type) {
  switch (type) {
    case mdp::AlertType::Note:
      return "Note";
    case mdp::AlertType::Tip:
      return "Tip";
    case mdp::AlertType::Important:
      return "Important";
    case mdp::AlertType::Warning:
      return "Warning";
    case mdp::AlertType::Caution:
      return "Caution";
  }
  return "Note";
}

// The attribute brings its own leading space, so it can follow "<td" directly, and no alignment
// adds nothing.
std::string_view alignment_attribute(mdp::TableAlignment alignment) {
  switch (alignment) {
    case mdp::TableAlignment::Left:
      return " align=\"left\"";
    case mdp::TableAlignment::Center:
      return " align=\"center\"";
    case mdp::TableAlignment::Right:
      return " align=\"right\"";
    case mdp::TableAlignment::None:
      break;
  }
  return "";
}

// Any symbol that is set counts as checked, whichever mark it is.
void append_checkbox(std::string& out, const mdp::TaskItemData& task) {
  out += "<input type=\"checkbox\"";
  if (task.symbol) out += " checked=\"\"";
  out += " disabled=\"\" />";
}

// Good for one run only, because run moves the output away and the state members are not reset at
// its start.
class Renderer {
 public:
  explicit Renderer(const NodeArena& arena) : arena_(arena) {}

  std::string run(NodeId root) {
    mdp::Traversal walk(arena_, root);
    while (auto step = walk.next()) {
      const Node& node = arena_[step->first];
      // This test comes before the one for the edge, so that the Leave step of the image also
      // reaches plain(), which has to finish the tag.
      if (plain_root_ != mdp::kNoNode) {
        plain(step->first, node, step->second);
      } else if (step->second == Edge::Enter) {
        enter(step->first, node);
      } else {
        leave(step->first, node);
      }
    }
    // A member is not moved implicitly on return, so without std::move the whole output would be
    // copied.
    return std::move(out_);
  }

 private:
  // Alt text of an image: only the text of the descendants.
  void plain(NodeId id, const Node& node, Edge edge) {
    // Only the outermost image ends the mode. An image nested in the alt text has another id, so
    // its Leave step is ignored and its text joins the outer alt text.
    if (id == plain_root_ && edge == Edge::Leave) {
      plain_root_ = mdp::kNoNode;
      out_ += '"';
      // Double-bracket images end here too, but they carry another data type, so link() may be
      // read only after the check for Image.
      if (node.kind == NodeKind::Image && !node.link().title.empty()) {
        out_ += " title=\"";
        append_escaped_html(out_, node.link().title);
        out_ += '"';
      }
      out_ += " />";
      return;
    }
    if (edge != Edge::Enter) return;
    switch (node.kind) {
      // Inline HTML is escaped here, unlike in enter(), because an attribute value cannot hold
      // tags.
      case NodeKind::Text:
      case NodeKind::CodeSpan:
      case NodeKind::HtmlInline:
        append_escaped_html(out_, node.text());
        break;
      case NodeKind::Math:
        append_escaped_html(out_, node.math().literal);
        break;
      case NodeKind::SoftBreak:
      // A break of either kind becomes a space, which keeps words apart and the alt text on one
      // line.
      case NodeKind::HardBreak:
        out_ += ' ';
        break;
      // Containers such as emphasis add nothing themselves; their text arrives in later steps.
      default:
        break;
    }
  }

  void enter(NodeId id, const Node& node) {
    // With no default label, a compiler can warn when a node kind is not handled here.
    switch (node.kind) {
      // These kinds write no markup of their own, but the walk still visits the children they
      // have.
      case NodeKind::Document:
      case NodeKind::FrontMatter:
      case NodeKind::CommentBlock:
      case NodeKind::Comment:
      case NodeKind::DefinitionItem:
      case NodeKind::EscapedChar:
        break;
      case NodeKind::BlockQuote:
      case NodeKind::FencedQuote:
        cr(out_);
        out_ += "<blockquote>\n";
        break;
      case NodeKind::List: {
        cr(out_);
        const mdp::ListData& list = node.list();
        if (list.list_type == mdp::ListType::Bullet) {
          out_ += "<ul>\n";
        } else if (list.start == 1) {
          out_ += "<ol>\n";
        } else {
          out_ += "<ol start=\"" + std::to_string(list.start) + "\">\n";
        }
        break;
      }
      case NodeKind::Item:
        cr(out_);
        // No newline follows, so a tight item reads "<li>a</li>"; in a loose item the cr() of the
        // paragraph adds the line break.
        out_ += "<li>";
        break;
      case NodeKind::TaskItem:
        // A task in a table cell is only a checkbox, with no list item around it. leave() makes
        // the same distinction and has to agree, or a stray closing li tag would appear.
        if (node.parent != mdp::kNoNode && arena_[node.parent].kind == NodeKind::TableCell) {
          append_checkbox(out_, node.task_item());
        } else {
          cr(out_);
          out_ += "<li>";
          append_checkbox(out_, node.task_item());
          // The space keeps the box apart from the content and is left out for an empty item.
          if (node.first_child != mdp::kNoNode) out_ += ' ';
        }
        break;
      case NodeKind::DefinitionList:
        cr(out_);
        out_ += "<dl>\n";
        break;
      case NodeKind::DefinitionTerm:
        cr(out_);
        out_ += "<dt>";
        break;
      case NodeKind::DefinitionBody:
        cr(out_);
        out_ += "<dd>";
        break;
      case NodeKind::CodeBlock: {
        cr(out_);
        const mdp::CodeBlockData& code = node.code_block();
        std::string_view language = first_word(code.info);
        if (language.empty()) {
          out_ += "<pre><code>";
        } else {
          out_ += "<pre><code class=\"language-";
          append_escaped_html(out_, language);
          out_ += "\">";
        }
        // The literal touches the code tags on both sides, since any added whitespace would show
        // up inside pre.
        append_escaped_html(out_, code.literal);
        out_ += "</code></pre>\n";
        break;
      }
      case NodeKind::HtmlBlock:
        cr(out_);
        // Raw HTML passes through unescaped, as CommonMark defines it. The cr() calls put it on
        // lines of its own whether or not the literal ends in a newline.
        out_ += node.html_block().literal;
        cr(out_);
        break;
      case NodeKind::Paragraph:
        if (!is_tight_paragraph(arena_, node)) {
          cr(out_);
          out_ += "<p>";
        }
        break;
      case NodeKind::DashHashLine:
        cr(out_);
        out_ += "<p><small>";
        break;
      case NodeKind::Heading:
        cr(out_);
        out_ += "<h" + std::to_string(node.heading().level) + ">";
        break;
      case NodeKind::ThematicBreak:
        cr(out_);
        out_ += "<hr />\n";
        break;
      case NodeKind::FootnoteDefinition: {
        // Only the first definition in a row of siblings opens the section; leave() closes it
        // after the last one and clears the flag.
        if (!in_footnote_section_) {
          cr(out_);
          out_ += "<section class=\"footnotes\" data-footnotes>\n<ol>\n";
          in_footnote_section_ = true;
        }
        cr(out_);
        out_ += "<li id=\"fn-";
        append_escaped_href(out_, node.footnote_definition().name);
        out_ += "\">\n";
        break;
      }
      case NodeKind::Table:
        cr(out_);
        out_ += "<table>\n";
        // Cells need the alignments of the table, which is two levels up, so its id is kept until
        // the table is left.
        table_ = id;
        in_head_ = false;
        in_body_ = false;
        break;
      case NodeKind::TableRow:
        // The sections open lazily. With one header row and two body rows, thead opens before the
        // first, thead closes and tbody opens before the second, and the third adds only its own
        // tag.
        if (node.table_row().header) {
          if (!in_head_) out_ += "<thead>\n";
          in_head_ = true;
        } else {
          if (in_head_) out_ += "</thead>\n";
          in_head_ = false;
          if (!in_body_) out_ += "<tbody>\n";
          in_body_ = true;
        }
        out_ += "<tr>\n";
        column_ = 0;
        break;
      case NodeKind::TableCell: {
        // The parent of a cell must be a table row, since table_row() is read without looking at
        // the kind.
        bool header = node.parent != mdp::kNoNode && arena_[node.parent].table_row().header;
        out_ += header ? "<th" : "<td";
        if (table_ != mdp::kNoNode) {
          const auto& alignments = arena_[table_].table().alignments;
          // A cell beyond the end of the alignment list gets no attribute, and the bounds check
          // keeps the index valid.
          if (column_ < alignments.size()) out_ += alignment_attribute(alignments[column_]);
        }
        ++column_;
        out_ += '>';
        break;
      }
      case NodeKind::Text:
        append_escaped_html(out_, node.text());
        break;
      case NodeKind::SoftBreak:
        out_ += '\n';
        break;
      case NodeKind::HardBreak:
        out_ += "<br />\n";
        break;
      case NodeKind::CodeSpan:
        out_ += "<code>";
        append_escaped_html(out_, node.text());
        out_ += "</code>";
        break;
      case NodeKind::HtmlInline:
      case NodeKind::Verbatim:
        out_ += node.text();
        break;
      case NodeKind::Emphasis:
        out_ += "<em>";
        break;
      case NodeKind::Strong:
        out_ += "<strong>";
        break;
      case NodeKind::Strikethrough:
        out_ += "<del>";
        break;
      case NodeKind::Highlight:
        out_ += "<mark>";
        break;
      case NodeKind::Insert:
        out_ += "<ins>";
        break;
      case NodeKind::Superscript:
        out_ += "<sup>";
        break;
      case NodeKind::Subscript:
        out_ += "<sub>";
        break;
      case NodeKind::Underline:
        out_ += "<u>";
        break;
      case NodeKind::Spoiler:
        out_ += "<span class=\"spoiler\">";
        break;
      case NodeKind::LiteralDelimiter:
        // Written here and again in leave(), so the delimiter stands on both sides of the
        // children: "~" around "a" gives "~a~".
        append_escaped_html(out_, node.text());
        break;
      case NodeKind::Link: {
        const mdp::LinkData& link = node.link();
        out_ += "<a href=\"";
        // The address goes through href escaping and the title through HTML escaping, as the two
        // attributes need different treatment.
        append_escaped_href(out_, link.url);
        out_ += '"';
        if (!link.title.empty()) {
          out_ += " title=\"";
          append_escaped_html(out_, link.title);
          out_ += '"';
        }
        out_ += '>';
        break;
      }
      case NodeKind::Image:
        out_ += "<img src=\"";
        append_escaped_href(out_, node.link().url);
        out_ += "\" alt=\"";
        // From here on plain() gets the steps. The tag stays open in the middle of its alt
        // attribute until the image is left.
        plain_root_ = id;
        // Without children there is no alt text to collect, so the tag is finished at once.
        if (node.first_child == mdp::kNoNode) plain(id, node, Edge::Leave);
        break;
      case NodeKind::DoubleBracketLink: {
        const mdp::DoubleBracketLinkData& link = node.double_bracket_link();
        // An image is built as in the Image case, with plain() supplying the alt text and the end
        // of the tag, but it gets no title.
        if (link.image) {
          out_ += "<img src=\"";
          append_escaped_href(out_, link.url);
          out_ += "\" alt=\"";
          plain_root_ = id;
          if (node.first_child == mdp::kNoNode) plain(id, node, Edge::Leave);
        } else {
          out_ += "<a href=\"";
          append_escaped_href(out_, link.url);
          out_ += "\">";
        }
        break;
      }
      case NodeKind::FootnoteReference: {
        const mdp::FootnoteReferenceData& ref = node.footnote_reference();
        out_ += "<sup class=\"footnote-ref\"><a href=\"#fn-";
        append_escaped_href(out_, ref.name);
        out_ += "\" id=\"fnref-";
        append_escaped_href(out_, ref.name);
        // The first reference has the id "fnref-a", the third "fnref-a-3". append_backrefs builds
        // its targets by the same scheme, so both must change together.
        if (ref.ordinal > 1) out_ += "-" + std::to_string(ref.ordinal);
        out_ += "\" data-footnote-ref>" + std::to_string(ref.footnote_number) + "</a></sup>";
        break;
      }
      case NodeKind::Math: {
        const mdp::MathData& math = node.math();
        // The formula is not typeset; only the class tells display from inline maths, and the
        // literal is escaped as text.
        out_ +=
            math.display_math ? "<span class=\"math math-display\">" : "<span class=\"math math-inline\">";
        append_escaped_html(out_, math.literal);
        out_ += "</span>";
        break;
      }
      case NodeKind::Alert: {
        const mdp::AlertData& alert = node.alert();
        std::string name(alert_name(alert.alert_type));
        std::string lower = name;
        // Lower-casing by ASCII arithmetic is enough, because the names come from alert_name, and
        // it does not depend on the locale.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        cr(out_);
        out_ +=
            "<div class=\"markdown-alert markdown-alert-" + lower + "\">\n<p class=\"markdown-alert-title\">";
        // A title given in the document replaces the default name in the heading, while the class
        // still comes from the type.
        append_escaped_html(out_, alert.title ? *alert.title : name);
        out_ += "</p>\n";
        break;
      }
      case NodeKind::Callout: {
        cr(out_);
        out_ += "<div class=\"callout\" data-callout=\"";
        append_escaped_html(out_, node.callout().label);
        out_ += "\">\n";
        break;
      }
      case NodeKind::CalloutTitle:
        cr(out_);
        out_ += "<div class=\"callout-title\">\n";
        break;
      case NodeKind::ColonFence:
        cr(out_);
        out_ += "<div";
        if (!node.colon_fence().info.empty()) {
          out_ += " class=\"";
          // Only the first word of the info becomes the class; a fence without info gets a bare
          // div.
          append_escaped_html(out_, first_word(node.colon_fence().info));
          out_ += '"';
        }
        out_ += ">\n";
        break;
    }
  }

  // Writes one return link per reference to the footnote, each with a leading space to set it off
  // from the text. Three references to "a" give targets "fnref-a", "fnref-a-2" and "fnref-a-3". A
  // count of zero still gives one link.
  void append_backrefs(const Node& definition) {
    const mdp::FootnoteDefinitionData& data = definition.footnote_definition();
    uint32_t count = data.total_references == 0 ? 1 : data.total_references;
    for (uint32_t i = 1; i <= count; ++i) {
      out_ += " <a href=\"#fnref-";
      append_escaped_href(out_, data.name);
      if (i > 1) out_ += "-" + std::to_string(i);
      // The three escaped bytes are the UTF-8 form of U+21A9, a leftwards arrow with a hook.
      out_ +=
          "\" class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
          "reference\">\xE2\x86\xA9</a>";
    }
  }

  // Closes what enter() opened. Kinds that were written whole on enter fall through to the default
  // and add nothing.
  void leave(NodeId /*id*/, const Node& node) {
    switch (node.kind) {
      case NodeKind::BlockQuote:
      case NodeKind::FencedQuote:
        // A tight paragraph or inline content can end without a newline, so the closing tag may
        // need one first.
        cr(out_);
        out_ += "</blockquote>\n";
        break;
      case NodeKind::List:
        cr(out_);
        out_ += node.list().list_type == mdp::ListType::Bullet ? "</ul>\n" : "</ol>\n";
        break;
      case NodeKind::Item:
        out_ += "</li>\n";
        break;
      case NodeKind::TaskItem:
        if (node.parent == mdp::kNoNode || arena_[node.parent].kind != NodeKind::TableCell) out_ += "</li>\n";
        break;
      case NodeKind::DefinitionList:
        cr(out_);
        out_ += "</dl>\n";
        break;
      case NodeKind::DefinitionTerm:
        out_ += "</dt>\n";
        break;
      case NodeKind::DefinitionBody:
        out_ += "</dd>\n";
        break;
      case NodeKind::Paragraph: {
        // When the last child of a footnote is a paragraph, the return links go inside it, so they
        // must be written before the closing p tag.
        bool last_in_footnote = node.parent != mdp::kNoNode &&
                                arena_[node.parent].kind == NodeKind::FootnoteDefinition &&
                                node.next_sibling == mdp::kNoNode;
        if (last_in_footnote) append_backrefs(arena_[node.parent]);
        if (!is_tight_paragraph(arena_, node)) out_ += "</p>\n";
        break;
      }
      case NodeKind::DashHashLine:
        out_ += "</small></p>\n";
        break;
      case NodeKind::Heading:
        out_ += "</h" + std::to_string(node.heading().level) + ">\n";
        break;
      case NodeKind::FootnoteDefinition: {
        // Covers the footnotes that the Paragraph case does not: those that are empty or end in
        // another block, such as a code block. The two conditions must stay opposites, so that
        // each definition gets its links exactly once.
        bool ends_in_paragraph =
            node.last_child != mdp::kNoNode && arena_[node.last_child].kind == NodeKind::Paragraph;
        if (!ends_in_paragraph) {
          cr(out_);
          append_backrefs(node);
          out_ += '\n';
        }
        cr(out_);
        out_ += "</li>\n";
        // The list and section stay open while the next sibling is also a definition. Any other
        // sibling, or none, ends them.
        bool more = node.next_sibling != mdp::kNoNode &&
                    arena_[node.next_sibling].kind == NodeKind::FootnoteDefinition;
        if (!more) {
          out_ += "</ol>\n</section>\n";
          in_footnote_section_ = false;
        }
        break;
      }
      case NodeKind::Table:
        // A table with only header rows has not had its thead closed by a body row, so that
        // happens here.
        if (in_head_) out_ += "</thead>\n";
        if (in_body_) out_ += "</tbody>\n";
        out_ += "</table>\n";
        // Cleared so that nothing of this table carries over to later nodes.
        in_head_ = in_body_ = false;
        table_ = mdp::kNoNode;
        break;
      case NodeKind::TableRow:
        out_ += "</tr>\n";
        break;
      case NodeKind::TableCell: {
        // The same test as in enter(), so that th and td tags pair up.
        bool header = node.parent != mdp::kNoNode && arena_[node.parent].table_row().header;
        out_ += header ? "</th>\n" : "</td>\n";
        break;
      }
      case NodeKind::Emphasis:
        out_ += "</em>";
        break;
      case NodeKind::Strong:
        out_ += "</strong>";
        break;
      case NodeKind::Strikethrough:
        out_ += "</del>";
        break;
      case NodeKind::Highlight:
        out_ += "</mark>";
        break;
      case NodeKind::Insert:
        out_ += "</ins>";
        break;
      case NodeKind::Superscript:
        out_ += "</sup>";
        break;
      case NodeKind::Subscript:
        out_ += "</sub>";
        break;
      case NodeKind::Underline:
        out_ += "</u>";
        break;
      case NodeKind::Spoiler:
        out_ += "</span>";
        break;
      case NodeKind::LiteralDelimiter:
        append_escaped_html(out_, node.text());
        break;
      case NodeKind::Link:
      case NodeKind::DoubleBracketLink:
        out_ += "</a>";
        break;
      case NodeKind::Alert:
      case NodeKind::Callout:
      case NodeKind::CalloutTitle:
      case NodeKind::ColonFence:
        cr(out_);
        out_ += "</div>\n";
        break;
      default:
        break;
    }
  }

  // Held by reference, so the arena has to outlive the renderer.
  const NodeArena& arena_;
  std::string out_;
  // Root of the image whose alt text is being written; kNoNode means normal output.
  NodeId plain_root_ = mdp::kNoNode;
  NodeId table_ = mdp::kNoNode;
  // Index of the next cell in the current row, set back to 0 at each row.
  size_t column_ = 0;
  bool in_head_ = false;
  bool in_body_ = false;
  bool in_footnote_section_ = false;
};

}  // namespace

// Defined outside the unnamed namespace because the header exports it; the Renderer above reaches
// it through that declaration.
void append_escaped_html(std::string& out, std::string_view text) {
  ostrel::base::append_html_escaped(out, text);
}

void append_escaped_href(std::string& out, std::string_view url) {
  // The bracket mode is fixed here, so each href and src in the output treats brackets alike.
  ostrel::base::append_href_escaped(out, url, ostrel::base::HrefBrackets::encode);
}

// A fresh Renderer for each call keeps table, footnote and image state from leaking between
// documents.
std::string render_commonmark_html(const mdp::NodeArena& arena, mdp::NodeId root) {
  return Renderer(arena).run(root);
}

}  // namespace mdp::test
