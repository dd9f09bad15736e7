// The Markdown written for a document must read back, with the project's
// own parser, as the same structure and text.
#ifdef OSTREL_HAVE_MARKDOWN_PARSER

#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "markdown_parser/markdown_parser.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// A compact structural form of a parsed tree: (kind detail children...),
// adjacent text merged and quoted.
std::string signature(const mdp::NodeArena& arena, mdp::NodeId root) {
  // Walks the tree once, opening a parenthesis when a node is entered and closing it when the node
  // is left. Text is held in pending until another kind of node begins or ends, so it does not
  // matter how the parser splits it: "a", a soft break and "b" come out as one quoted string with
  // a newline inside.
  std::string out;
  std::string pending;
  // Kept apart from pending so that a text node with no characters still prints as an empty pair
  // of quotes.
  bool has_pending = false;
  auto flush = [&] {
    if (!has_pending) return;
    out += " \"" + pending + "\"";
    pending.clear();
    has_pending = false;
  };
  auto text = [&](std::string_view t) {
    pending += t;
    has_pending = true;
  };
  mdp::Traversal walk(arena, root);
  while (auto ev = walk.next()) {
    const auto [id, edge] = *ev;
    const mdp::Node& n = arena[id];
    using K = mdp::NodeKind;
    if (n.kind == K::Text) {
      // Only the Enter edge counts; taking Leave as well would write the text twice.
      if (edge == mdp::Edge::Enter) text(n.text());
      continue;
    }
    if (n.kind == K::SoftBreak) {
      if (edge == mdp::Edge::Enter) text("\n");
      continue;
    }
    // The flush has to come before the parenthesis, or a node's last text would land outside it.
    // The Document itself gets no parentheses, so its children stand side by side at the top
    // level.
    if (edge == mdp::Edge::Leave) {
      flush();
      if (n.kind != K::Document) out += ")";
      continue;
    }
    flush();
    if (n.kind == K::Document) continue;
    // The first node has no space before it, which is why expected strings begin directly with a
    // parenthesis.
    out += out.empty() ? "(" : " (";
    switch (n.kind) {
      case K::Paragraph:
        out += "p";
        break;
      case K::Heading:
        out += "h" + std::to_string(n.heading().level);
        break;
      case K::List:
        // Only the start number is kept, not the numbering style: a Roman list from 4 and a
        // decimal list from 4 both give "ol 4".
        out += n.list().list_type == mdp::ListType::Ordered ? "ol " + std::to_string(n.list().start) : "ul";
        break;
      case K::Item:
        out += "li";
        break;
      case K::BlockQuote:
        out += "quote";
        break;
      case K::CodeBlock:
        // The literal is shown with its final newline, so the expected strings for code blocks
        // carry it too.
        out += "code \"" + n.code_block().info + "\" \"" + n.code_block().literal + "\"";
        break;
      case K::ThematicBreak:
        out += "hr";
        break;
      case K::Table:
        out += "table";
        break;
      case K::TableRow:
        out += n.table_row().header ? "head" : "row";
        break;
      case K::TableCell:
        out += "cell";
        break;
      case K::HardBreak:
        out += "br";
        break;
      case K::CodeSpan:
        out += "tt \"" + std::string(n.text()) + "\"";
        break;
      case K::HtmlInline:
        out += "html \"" + std::string(n.text()) + "\"";
        break;
      case K::Emphasis:
        out += "em";
        break;
      case K::Strong:
        out += "strong";
        break;
      case K::Strikethrough:
        out += "del";
        break;
      case K::Link:
        // Only the destination is written here. The link's text follows as children, so a
        // difference in either one shows up in the comparison.
        out += "link \"" + n.link().url + "\"";
        break;
      case K::Image:
        out += "img \"" + n.link().url + "\"";
        break;
      case K::FootnoteReference:
        out += "fnref " + n.footnote_reference().name;
        break;
      case K::FootnoteDefinition:
        out += "fndef " + n.footnote_definition().name;
        break;
      case K::Math: {
        // Spaces and newlines at both ends are dropped, so a formula set on lines of its own
        // compares equal to one written tight against its delimiters.
        std::string_view lit = n.math().literal;
        while (!lit.empty() && (lit.front() == '\n' || lit.front() == ' ')) lit.remove_prefix(1);
        while (!lit.empty() && (lit.back() == '\n' || lit.back() == ' ')) lit.remove_suffix(1);
        out += std::string(n.math().display_math ? "dmath" : "math") + " \"" + std::string(lit) + "\"";
        break;
      }
      case K::TaskItem:
        out += "task";
        break;
      default:
        // Other kinds appear under their parser name, so an unexpected node makes the comparison
        // fail instead of vanishing.
        out += std::string(mdp::node_kind_name(n.kind));
        break;
    }
  }
  // Leaving a Document has already flushed; this covers a root that is itself text, whose Leave
  // edge is skipped above.
  flush();
  return out;
}

// The node id only has meaning within this arena, so the tree is turned into a string before the
// arena goes out of scope.
std::string parse_back(const std::string& md) {
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, mdp::preview_options());
  return signature(arena, root);
}

struct Case {
  const char* name;
  Document doc;
  const char* structure;
  // Chooses the test that runs the case: false goes to InlineContentParsesBack, which always runs,
  // true to BlockStructureParsesBack, which skips itself when the parser fails its probe.
  // Paragraph-only cases should set false to keep their coverage.
  bool needs_blocks = true;  // more than paragraphs and inlines
};

std::vector<Case> cases() {
  std::vector<Case> c;
  const std::string punct = "a * b _c_ [x](y) <tag> &amp; `tick` ~~s~~ $5 and $x$ \\ | = ! {} ** __ ]";
  c.push_back({"punctuation stays text", doc(blocks(para(punct))),
               "(p \"a * b _c_ [x](y) <tag> &amp; `tick` ~~s~~ $5 and $x$ \\ | = ! {} ** __ ]\")", false});
  // The break in the last paragraph puts "2) b" at the start of a line, where it could open a list
  // just as it could at the start of a paragraph.
  c.push_back(
      {"line starts that would be blocks",
       doc(blocks(para("# not a heading"), para("1. not a list"), para("- not a list"), para("> not a quote"),
                  para("---"), para("+ x"), para("==="), para(run(txt("a"), br(), txt("2) b"))))),
       "(p \"# not a heading\") (p \"1. not a list\") (p \"- not a list\") (p \"> not a quote\") (p \"---\")"
       " (p \"+ x\") (p \"===\") (p \"a\" (br) \"2) b\")",
       false});
  c.push_back({"headings",
               doc(blocks(heading(1, "Title *x*"), heading(3, run(txt("A "), bold("b"), txt(" #"))))),
               "(h1 \"Title *x*\") (h3 \"A \" (strong \"b\") \" #\")"});
  // Built from the innermost list outwards, since each vector is moved into its parent and cannot
  // be filled afterwards.
  std::vector<ListItem> inner_letter;
  inner_letter.push_back(item(blocks(para("three"))));
  std::vector<ListItem> decimal;
  decimal.push_back(item(blocks(para("two"), list(kLowerLetter, 1, std::move(inner_letter)))));
  decimal.push_back(item(blocks(para("two b"))));
  std::vector<ListItem> romans;
  romans.push_back(item(blocks(para("r"))));
  std::vector<ListItem> outer;
  outer.push_back(item(blocks(para("one"), list(kDecimal, 9, std::move(decimal)))));
  outer.push_back(item(blocks(para("four"), list(kUpperRoman, 4, std::move(romans)))));
  outer.push_back(item(blocks(para("labelled")), "(x)"));
  // The label "(x)" reads back as the start of the item's own text, because a bullet item has no
  // other place for it. Letter and Roman lists come back as plain ordered lists with their start
  // numbers.
  c.push_back({"nested lists of every style", doc(blocks(list(kBullet, 1, std::move(outer)))),
               "(ul (li (p \"one\") (ol 9 (li (p \"two\") (ol 1 (li (p \"three\")))) (li (p \"two b\"))))"
               " (li (p \"four\") (ol 4 (li (p \"r\")))) (li (p \"(x) labelled\")))"});
  std::vector<ListItem> lower_roman;
  lower_roman.push_back(item(blocks(para("iv"))));
  std::vector<ListItem> upper_letter;
  upper_letter.push_back(item(blocks(para("cc"), list(kLowerRoman, 4, std::move(lower_roman)))));
  // In letters 27 is AA, the first number that needs two. The expected tree checks that the number
  // survives even though the style does not.
  c.push_back({"letters and romans from large numbers",
               doc(blocks(list(kUpperLetter, 27, std::move(upper_letter)))),
               "(ol 27 (li (p \"cc\") (ol 4 (li (p \"iv\")))))"});
  // The label joins the first paragraph only; the second must stay a separate paragraph of the
  // same item.
  c.push_back({"long label with two blocks",
               doc(blocks(list(kBullet, 1, {item(blocks(para("first"), para("second")), "Step one:")}))),
               "(ul (li (p \"Step one: first\") (p \"second\")))"});
  // The code holds a line of three backticks, which would close a fence of the same length early
  // and spill the rest into the quote.
  c.push_back({"quote with code", doc(blocks(quote(blocks(para("q"), code_block("x = 1\n```\n", "py"))))),
               "(quote (p \"q\") (code \"py\" \"x = 1\n```\n\"))"});
  // The covered cell names row 1, column 0 as its owner. Markdown has no spans, so it reads back
  // as an empty cell, and the two paragraphs of the last row are joined by a <br> tag.
  c.push_back({"table with spans and pipes",
               doc(blocks(table({{cell("h1"), cell("h|2")},
                                 {cell(blocks(para("wide")), 2), covered(1, 0)},
                                 {cell(blocks(para("a"), para("b"))), cell("c\\d")}},
                                1))),
               "(table (head (cell \"h1\") (cell \"h|2\")) (row (cell \"wide\") (cell))"
               " (row (cell \"a\" (html \"<br>\") \"b\") (cell \"c\\d\")))"});
  std::vector<Note> notes;
  notes.push_back(Note{"fn1", blocks(para("the note"), para("more")), false});
  // The id "fn1" is not kept: reference and definition both read back as 1, and the definition
  // follows the body with both of its paragraphs.
  c.push_back({"notes", doc(blocks(para(run(txt("x"), note_ref("fn1")))), std::move(notes)),
               "(p \"x\" (fnref 1)) (fndef 1 (p \"the note\") (p \"more\"))"});
  c.push_back({"links and images",
               doc(blocks(para(run(link(LinkKind::Path, "docs/a b (1).pdf", run(txt("here [1]"))), txt(" "),
                                   Inline{Image::external("an *alt*", "media/p q.png")})))),
               "(p (link \"docs/a b (1).pdf\" \"here [1]\") \" \" (img \"media/p q.png\" \"an *alt*\"))",
               false});
  // A bare address ends where the document's text says, not where the
  // backslash of an escape or a break would carry it; a link in a link's
  // text is written once.
  c.push_back(
      {"bare addresses before a break and a tag",
       doc(blocks(para(run(txt("fetch(\u2018https://x.org/a\u2019)"), br(), txt("(see https://x.org/b)"),
                           br(), txt("Open https://x.org/<id> or www.x.org</a> now, GET http://<host>"))))),
       "(p \"fetch(\u2018\" (link \"https://x.org/a\u2019\" \"https://x.org/a\u2019\") \") \" (br) "
       "\"(see \" (link \"https://x.org/b\" \"https://x.org/b\") \") \" (br) \"Open \" "
       "(link \"https://x.org/\" \"https://x.org/\") \"<id> or \" (link \"http://www.x.org\" "
       "\"www.x.org\") \"</a> now, GET http://<host>\")",
       false});
  // Markup written as text: the address ends at the quote a reader sees end
  // it, so neither the quote nor the escape of the "<" after it joins the link.
  c.push_back(
      {"bare address inside quoted markup", doc(blocks(para("a href=\u2018https://x.org/x\u2019></a> end"))),
       "(p \"a href=\u2018\" (link \"https://x.org/x\" \"https://x.org/x\") \"\u2019></a> end\")", false});
  c.push_back({"link in a link's text",
               doc(blocks(para(run(link(
                   LinkKind::Url, "https://x.org/",
                   run(txt("see "), link(LinkKind::Url, "https://x.org/", run(txt("https://x.org/"))))))))),
               "(p (link \"https://x.org/\" \"see https://x.org/\"))", false});
  // The code span contains a backtick, so single backticks around it would end it after "c".
  c.push_back(
      {"styles",
       doc(blocks(para(run(bold("b"), txt(" "), italic("i"), txt(" "), strike("s"), txt(" "), code("c`d"))))),
       "(p (strong \"b\") \" \" (em \"i\") \" \" (del \"s\") \" \" (tt \"c`d\"))", false});
  // Touching runs that share emphasis: written one by one, a closer would
  // run into the next opener and leave literal stars.
  auto styled = [](const char* t, bool b, bool i, bool s = false) {
    return Inline{Text{t, b ? kOn : kOff, i ? kOn : kOff, s ? kOn : kOff}};
  };
  // The space after "an" is expected outside the emphasis, because a closing star that follows a
  // space does not close. Emphasis therefore ends before it and opens again for the rest.
  c.push_back({"bold italic inside italic",
               doc(blocks(para(run(styled("This is all in an ", false, true),
                                   styled("italic style", true, true), styled(".", false, true))))),
               "(p (em \"This is all in an\") \" \" (em (strong \"italic style\") \".\"))", false});
  // The italic on "!" and "(x)" is expected to be gone while their characters stay: between
  // letters, a star next to punctuation cannot both open and close there. The unstyled space
  // between two bold runs is taken into the bold.
  c.push_back(
      {"italic inside bold, punctuation between letters",
       doc(blocks(para(run(styled("Bold", true, false), styled("Mid", true, true),
                           styled("Tail", true, false), txt(" "), styled("and back", true, false),
                           styled("!", true, true), styled("(x)", true, true), styled("y", true, false))))),
       "(p (strong \"Bold\" (em \"Mid\") \"Tail and back!(x)y\"))", false});
  // All three runs are struck, so one strike should span them, with bold and then italic opening
  // and closing inside it.
  c.push_back({"strike around bold",
               doc(blocks(para(run(styled("gone", false, false, true), styled("loud", true, false, true),
                                   styled("ly", false, true, true))))),
               "(p (del \"gone\" (strong \"loud\") (em \"ly\")))", false});
  // The parser hands the formula over with the backslash before the dollar sign still in it, so
  // the expected strings contain that backslash.
  c.push_back({"math", doc(blocks(para(run(txt("cost "), math("a+$b"))), Block{MathBlock{"x^2 $"}})),
               "(p \"cost \" (math \"a+\\$b\")) (p (dmath \"x^2 \\$\"))"});
  // A line of dashes directly under "a" would turn the paragraph into a heading, so this also
  // checks that the two stay separated.
  c.push_back({"rule", doc(blocks(para("a"), Block{Rule{}}, para("b"))), "(p \"a\") (hr) (p \"b\")"});
  // A heading may end in closing hashes that are not part of its text, so "C #" and a lone "#"
  // could lose characters. The trailing space of "a ## " is not expected back.
  c.push_back({"heading text that looks like closing hashes",
               doc(blocks(heading(2, "C #"), heading(1, "#"), heading(3, "a ## "), heading(1, "# x"))),
               "(h2 \"C #\") (h1 \"#\") (h3 \"a ##\") (h1 \"# x\")"});
  c.push_back(
      {"punctuation in cells, items and quotes",
       doc(blocks(table({{cell("* - + |"), cell("`a` [x] \\ _u_")}, {cell("1. x"), cell("<b> &amp;")}}, 1),
                  list(kBullet, 1, {item(blocks(para("1. not nested"))), item(blocks(para("- nor this")))}),
                  quote(blocks(para("> deeper?"), para("# no"))))),
       "(table (head (cell \"* - + |\") (cell \"`a` [x] \\ _u_\")) (row (cell \"1. x\") (cell \"<b> "
       "&amp;\")))"
       " (ul (li (p \"1. not nested\")) (li (p \"- nor this\")))"
       " (quote (p \"> deeper?\") (p \"# no\"))"});
  return c;
}

// The parser is built alongside; until it reads the block constructs the
// writer produces, the comparison would only measure the parser.
bool parser_reads_blocks() {
  // Feeds the parser handwritten Markdown with one of each main block, without the writer, so a
  // mismatch here can only come from the parser or from signature.
  return parse_back("# h\n\n- a\n\n> q\n\n---\n\n| a |\n| --- |\n| b |\n\nx[^1]\n\n[^1]: n\n") ==
         "(h1 \"h\") (ul (li (p \"a\"))) (quote (p \"q\")) (hr) (table (head (cell \"a\")) (row (cell "
         "\"b\")))"
         " (p \"x\" (fnref 1)) (fndef 1 (p \"n\"))";
}

TEST(MarkdownRoundTrip, InlineContentParsesBack) {
  for (const Case& c : cases()) {
    if (c.needs_blocks) continue;
    auto md = render::markdown::render_markdown(c.doc);
    // ASSERT is needed because the next line dereferences md. It also ends the test, so later
    // cases do not run once rendering fails.
    ASSERT_TRUE(md.has_value()) << c.name;
    EXPECT_EQ(parse_back(*md), c.structure) << c.name << "\n--- markdown ---\n" << *md;
  }
}

TEST(MarkdownRoundTrip, BlockStructureParsesBack) {
  if (!parser_reads_blocks()) GTEST_SKIP() << "the Markdown parser does not read block structure yet";
  for (const Case& c : cases()) {
    if (!c.needs_blocks) continue;
    auto md = render::markdown::render_markdown(c.doc);
    ASSERT_TRUE(md.has_value()) << c.name;
    EXPECT_EQ(parse_back(*md), c.structure) << c.name << "\n--- markdown ---\n" << *md;
  }
}

// Text that holds delimiters and punctuation runs must read back as the same
// text and nothing else, in every place the writer puts text.
struct Placement {
  const char* name;
  Document (*make)(const std::string& text);
  std::string (*expect)(const std::string& text);
};

// The names are more than labels: failures_for compares against "list item" to leave out task
// marks, so renaming that entry would turn the exclusion off.
const Placement kPlacements[] = {
    {"paragraph", [](const std::string& t) { return doc(blocks(para(t))); },
     [](const std::string& t) { return "(p \"" + t + "\")"; }},
    {"table cell",
     [](const std::string& t) {
       return doc(blocks(table({{cell("h")}, {cell(t)}}, 1)));
     },
     [](const std::string& t) { return "(table (head (cell \"h\")) (row (cell \"" + t + "\")))"; }},
    {"around bold", [](const std::string& t) { return doc(blocks(para(run(txt(t), bold("b"), txt(t))))); },
     [](const std::string& t) { return "(p \"" + t + "\" (strong \"b\") \"" + t + "\")"; }},
    {"around a line break", [](const std::string& t) { return doc(blocks(para(run(txt(t), br(), txt(t))))); },
     [](const std::string& t) { return "(p \"" + t + "\" (br) \"" + t + "\")"; }},
    {"link text",
     [](const std::string& t) { return doc(blocks(para(run(link(LinkKind::Url, "u", run(txt(t))))))); },
     [](const std::string& t) { return "(p (link \"u\" \"" + t + "\"))"; }},
    {"image text",
     [](const std::string& t) { return doc(blocks(para(run(Inline{Image::external(t, "i.png")})))); },
     [](const std::string& t) { return "(p (img \"i.png\" \"" + t + "\"))"; }},
    // A cell's paragraphs are written as one line of inline text.
    {"two paragraphs of a cell",
     [](const std::string& t) {
       return doc(blocks(table({{cell("h")}, {cell(blocks(para(t), para(t)))}}, 1)));
     },
     [](const std::string& t) {
       return "(table (head (cell \"h\")) (row (cell \"" + t + "\" (html \"<br>\") \"" + t + "\")))";
     }},
    {"a cell's paragraph and list",
     [](const std::string& t) {
       return doc(blocks(
           table({{cell("h")}, {cell(blocks(para(t), list(kBullet, 1, {item(blocks(para(t)))})))}}, 1)));
     },
     [](const std::string& t) {
       // The list inside the cell reads back as inline text, with a bullet character in front of
       // the item and a <br> tag between it and the paragraph.
       return "(table (head (cell \"h\")) (row (cell \"" + t + "\" (html \"<br>\") \"\u2022 " + t + "\")))";
     }},
    {"heading", [](const std::string& t) { return doc(blocks(heading(2, t))); },
     [](const std::string& t) { return "(h2 \"" + t + "\")"; }},
    {"list item", [](const std::string& t) { return doc(blocks(list(kBullet, 1, {item(blocks(para(t)))}))); },
     [](const std::string& t) { return "(ul (li (p \"" + t + "\")))"; }},
    {"quote", [](const std::string& t) { return doc(blocks(quote(blocks(para(t))))); },
     [](const std::string& t) { return "(quote (p \"" + t + "\"))"; }},
    {"inside bold",
     [](const std::string& t) { return doc(blocks(para(run(txt("x "), bold(t), txt(" y"))))); },
     [](const std::string& t) { return "(p \"x \" (strong \"" + t + "\") \" y\")"; }},
};

// Tries each text in every placement and describes the mismatches, stopping as soon as limit of
// them are collected. An empty result means that none was found.
std::vector<std::string> failures_for(const std::vector<std::string>& texts, std::size_t limit) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    for (const Placement& p : kPlacements) {
      // The preview takes "[ ]" or "[x]" at the start of an item as a task
      // mark however it is escaped; no writing of the text avoids it.
      if (std::string_view(p.name) == "list item" && t.size() >= 3 && t[0] == '[' && t[2] == ']' &&
          (t[1] == ' ' || t[1] == 'x' || t[1] == 'X') && (t.size() == 3 || t[3] == ' ')) {
        // "[x]" and "[x] a" are left out in this placement, while "[x]a" is still tested because
        // no space follows the bracket.
        continue;
      }
      auto md = render::markdown::render_markdown(p.make(t));
      // A text that cannot be rendered is passed over, not reported; the tests over cases() treat
      // the same result as a failure.
      if (!md) continue;
      const std::string got = parse_back(*md);
      if (got != p.expect(t)) {
        std::string written = *md;
        while (!written.empty() && written.back() == '\n') written.pop_back();
        // Newlines become slashes so that each failure stays on one line; the trailing ones were
        // dropped just before.
        for (char& ch : written) ch = ch == '\n' ? '/' : ch;
        out.push_back(std::string(p.name) + ": [" + t + "] wrote [" + written + "] read " + got);
        if (out.size() >= limit) return out;
      }
    }
  }
  return out;
}

// Counts through all index combinations like an odometer whose first position turns fastest: over
// "ab" with length 2 it gives "aa", "ba", "ab", "bb". The alphabet must not be empty, because
// index 0 is read before any check.
std::vector<std::string> all_texts(std::string_view alphabet, std::size_t max_length) {
  std::vector<std::string> texts;
  for (std::size_t len = 1; len <= max_length; ++len) {
    std::vector<std::size_t> idx(len, 0);
    while (true) {
      std::string t;
      for (std::size_t i : idx) t += alphabet[i];
      // The writer trims the ends of lines.
      if (t.front() != ' ' && t.back() != ' ') texts.push_back(std::move(t));
      // Positions that reach the alphabet's size go back to 0 and carry into the next. When the
      // carry runs off the end, k equals len and this length is finished.
      std::size_t k = 0;
      while (k < len && ++idx[k] == alphabet.size()) idx[k++] = 0;
      if (k == len) break;
    }
  }
  return texts;
}

// Every short text over the delimiters and punctuation the preview reads
// (and a few it does not: "+", "^", ":"), and longer runs of the delimiters
// that pair up. Bare web addresses are left out: the preview links them, the
// text stays the same.
TEST(MarkdownRoundTrip, TextGainsNoMarkup) {
  std::vector<std::string> texts = all_texts("=~$*_`[]\\|!a <&#-+^:.1", 3);
  // These seven characters all occur in the first alphabet too, so what this adds is the texts of
  // length four, which are long enough for pairs such as "~~" on both sides.
  for (std::string& t : all_texts("=~$*_ a", 4)) texts.push_back(std::move(t));
  for (const char* t : {"==x==", "a==b==c", "~x~", "~~x~~", "$x$", "$$x$$", "$$ x $$", "$$a $$5", "x ==y== z",
                        "a =~~b~~= c", "_ __", "\\", "\\\\ \\"}) {
    texts.emplace_back(t);
  }
  // At most 40 failures are collected, so a broad breakage ends the search early instead of
  // flooding the log.
  for (const std::string& f : failures_for(texts, 40)) ADD_FAILURE() << f;
}

// Every sequence of up to three runs with any mix of bold, italic and strike
// reads back with its text alone: no delimiter is left over as a literal star
// or tilde, and none swallows text.
TEST(MarkdownRoundTrip, EmphasisRunsReadBackAsTheirText) {
  const char* const pieces[] = {"a", "bc", ".", "(x)", "d e", "\u00e0", "=x", "~"};
  std::vector<std::string> failures;
  std::size_t failed = 0;
  // The int holds style bits: 1 for bold, 2 for italic, 4 for strike, so 5 is bold and struck.
  // Only the text is compared, which means that emphasis the writer drops is accepted, but a stray
  // or lost character is not.
  auto check = [&](const std::vector<std::pair<const char*, int>>& runs) {
    Inlines inl;
    std::string want;
    for (const auto& [t, f] : runs) {
      inl.push_back(Inline{Text{t, f & 1 ? kOn : kOff, f & 2 ? kOn : kOff, f & 4 ? kOn : kOff}});
      want += t;
    }
    auto md = render::markdown::render_markdown(doc(blocks(para(std::move(inl)))));
    if (!md) return;
    const std::string got = parse_back(*md);
    std::string text;
    // Collects what stands between quotes: (p (strong "a") "bc") gives abc. Setting q to the
    // closing quote makes the next search start after it. This relies on the pieces containing no
    // quote characters themselves.
    for (std::size_t q = got.find('"'); q != std::string::npos; q = got.find('"', q + 1)) {
      const std::size_t end = got.find('"', q + 1);
      text += got.substr(q + 1, end - q - 1);
      q = end;
    }
    // The count goes up for each mismatch, but only the first 20 are kept as messages, so the
    // total below can be larger than the list.
    if (text != want && ++failed <= 20) failures.push_back(*md + " read " + got);
  };
  for (const char* a : pieces) {
    for (const char* b : pieces) {
      for (int fa = 0; fa < 8; ++fa) {
        for (int fb = 0; fb < 8; ++fb) {
          check({{a, fa}, {b, fb}});
          // The third run is one letter or one punctuation mark, the two sorts of neighbour that
          // decide whether a delimiter may open or close. That makes 17 checks for each styled
          // pair, 69632 in all.
          for (const char* c3 : {"f", "."})
            for (int fc = 0; fc < 8; ++fc) check({{a, fa}, {b, fb}, {c3, fc}});
        }
      }
    }
  }
  EXPECT_EQ(failed, 0u);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace folivex::testing

#endif  // OSTREL_HAVE_MARKDOWN_PARSER
