// Documents pandoc and LibreOffice wrote from the Markdown beside them (tests/data/roundtrip,
// made by make_fixtures.sh) read back into the structure of that Markdown:
// code blocks inside list items, an item's further paragraphs, links whose
// text is their address, bare addresses before a break or a tag, emphasis
// on right-to-left and Chinese text, and numbered lists nested in bullets.
#ifdef OSTREL_HAVE_MARKDOWN_PARSER

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "importer/importer.h"
#include "markdown_parser/markdown_parser.h"

namespace folivex::testing {
namespace {

std::filesystem::path data_path(const std::string& name) {
  return std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/data/roundtrip" / name;
}

// Blocks, list kinds, code with its lines, emphasis, links with their
// targets and hard breaks, with the text between them; quotes are straight.
std::string structure(const std::string& md) {
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, mdp::preview_options());
  std::string out;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out += " \"" + text + "\"";
    text.clear();
  };
  mdp::Traversal walk(arena, root);
  while (auto ev = walk.next()) {
    const auto [id, edge] = *ev;
    const mdp::Node& n = arena[id];
    using K = mdp::NodeKind;
    if (n.kind == K::Text || n.kind == K::CodeSpan) {
      if (edge == mdp::Edge::Enter) text += n.text();
      continue;
    }
    if (n.kind == K::SoftBreak) {
      if (edge == mdp::Edge::Enter) text += ' ';
      continue;
    }
    std::string name;
    switch (n.kind) {
      case K::Paragraph:
        name = "p";
        break;
      case K::List:
        name = n.list().list_type == mdp::ListType::Ordered ? "ol" : "ul";
        break;
      case K::Item:
        name = "li";
        break;
      case K::CodeBlock:
        name = "code \"" + n.code_block().literal + "\"";
        break;
      case K::Strong:
        name = "strong";
        break;
      case K::Emphasis:
        name = "em";
        break;
      case K::Link:
        name = "link " + n.link().url;
        break;
      case K::HardBreak:
        name = "br";
        break;
      default:
        continue;
    }
    flush();
    if (edge == mdp::Edge::Enter) {
      out += (out.empty() ? "(" : " (") + name;
    } else {
      out += ")";
    }
  }
  flush();
  std::string straight;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "\u2018") == 0 || out.compare(i, 3, "\u2019") == 0) {
      straight += '\'';
      i += 2;
    } else {
      straight += out[i];
    }
  }
  return straight;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReadBack, DocumentsGiveTheirSourceBack) {
  const std::pair<const char*, std::vector<const char*>> sources[] = {
      // LibreOffice writes an item's further paragraphs and code as a list
      // of its own with a blank bullet, or as indented paragraphs of no list.
      // In its DOCX the blank bullet is the Symbol font's space, U+F020.
      {"lists",
       {"pandoc.docx", "pandoc.odt", "libreoffice.rtf", "libreoffice-odt.rtf", "libreoffice.odt",
        "libreoffice.doc", "libreoffice-odt.doc", "libreoffice.docx"}},
      {"lo-list-continuation", {"libreoffice.docx"}},
      {"lo-list-code-steps", {"libreoffice.docx"}},
      // Code in a level-2 item: a list of blank bullets whose first item holds only a deeper list.
      {"lo-code-in-nested-item", {"libreoffice.odt"}},
      {"nested-ol", {"pandoc.docx", "pandoc.odt"}},
      // LibreOffice sets the emphasis of right-to-left words as complex-script properties alone,
      // that of Chinese words as the associated bold of double-byte text.
      {"rtl", {"pandoc.docx", "pandoc.odt", "libreoffice.rtf", "libreoffice.docx"}},
      {"lo-rtl-bold-comma", {"libreoffice.rtf"}},
      {"lo-cjk-bold", {"libreoffice.rtf"}},
  };
  for (const auto& [source, kinds] : sources) {
    const std::string want = structure(read_file(data_path(std::string(source) + ".md")));
    for (const char* kind : kinds) {
      const std::string file = std::string(source) + "." + kind;
      auto md = to_markdown(data_path(file));
      ASSERT_TRUE(md) << file << ": " << describe_error(md.error());
      EXPECT_EQ(structure(*md), want) << file << "\n" << *md;
    }
  }
}

// A paragraph of no list after an item goes on with it only where it is
// indented as far as the item's text: less far, or not at all, it is a
// paragraph of its own.
TEST(ReadBack, IndentedParagraphsAfterAnItem) {
  const std::string want =
      "(ul (li (p \"Item one.\") (p \"More of item one.\"))) (p \"Indented less than the item.\")"
      " (ul (li (p \"Item two.\"))) (p \"A paragraph of its own.\")";
  for (const char* file : {"indented-after-item.docx", "indented-after-item.libreoffice.doc",
                           "indented-after-item.libreoffice.rtf"}) {
    auto md = to_markdown(data_path(file));
    ASSERT_TRUE(md) << file << ": " << describe_error(md.error());
    EXPECT_EQ(structure(*md), want) << file << "\n" << *md;
  }
}

// pandoc's RTF marks an item's further paragraphs by their indentation
// alone: they stay in the item. Its code is only a fixed-pitch font, which
// ordinary text may use too, and reads as a paragraph.
TEST(ReadBack, PandocRtfKeepsAnItemsParagraphsInIt) {
  auto md = to_markdown(data_path("lists.pandoc.rtf"));
  ASSERT_TRUE(md) << describe_error(md.error());
  EXPECT_EQ(structure(*md),
            "(ul (li (p \"First item intro:\") (p \"func f() {\" (br) \"return false\" (br) \"}\")"
            " (p \"Second paragraph of the first item.\")) (li (p \"Second item.\") (ul (li (p \"A nested "
            "bullet.\"))))) (ol (li (p \"Step one:\") (p \"code of step one\")) (li (p \"Step two, with "
            "more:\") (p \"continuation para\")) (li (p \"Step three.\")))")
      << *md;
}

// Right-to-left words take the complex-script bold of their paragraph's
// style (and of the style it is based on) and the italic of their character
// style; Latin words beside them stay plain.
TEST(ReadBack, RightToLeftEmphasisThroughStyles) {
  auto md = to_markdown(data_path("rtl-styles.docx"));
  ASSERT_TRUE(md) << describe_error(md.error());
  EXPECT_EQ(
      structure(*md),
      "(p (strong \"\u05e9\u05dc\u05d5\u05dd\") \" latin\") (p (strong \"\u0645\u0631\u062d\u0628\u0627\"))"
      " (p \"plain \" (em \"\u05e2\u05d5\u05dc\u05dd\"))")
      << *md;
}

// The preview itself would read the bare addresses of links.md into the
// backslash after them; the documents hold them as plain text before a
// break and before "<id>".
TEST(ReadBack, AddressesEndWhereTheDocumentSays) {
  const std::string want =
      "(p \"Tool (\" (link https://mycurvefit.com/ \"https://mycurvefit.com/\") \" in our case).\")"
      " (p \"Bare \" (link https://example.com/a \"https://example.com/a\") \" and \" (link "
      "https://example.com/c \"see https://example.com/c here\") \".\")"
      " (p \"fetch('\" (link https://example.com/a' \"https://example.com/a'\") \") \" (br) \"next line.\")"
      " (p \"Open \" (link https://example.com/ \"https://example.com/\") \"<id> now.\")";
  for (const char* file : {"links.pandoc.docx", "links.pandoc.odt"}) {
    auto md = to_markdown(data_path(file));
    ASSERT_TRUE(md) << file << ": " << describe_error(md.error());
    EXPECT_EQ(structure(*md), want) << file << "\n" << *md;
  }
}

}  // namespace
}  // namespace folivex::testing

#endif  // OSTREL_HAVE_MARKDOWN_PARSER
