// Damage that the object layer mends, so that the page keeps its text, and
// limits that stop the work, which fail with their name instead of OCR.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "object/document.h"
#include "pagesift/analyser.h"
#include "support/heavy_pages.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

const std::string kLine = "The quick brown fox jumps over the lazy dog and keeps running far away.";
const std::string kText = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj ET\n";

std::string deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

std::string repeat(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// One page of Helvetica text: its content is object 5, `extra` objects follow.
std::string one_page(const std::string& content_object, const std::string& page_extra = "",
                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R " +
          page_extra + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      content_object,
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return testing::build_pdf(objects);
}

std::string raw_stream(const std::string& length, const std::string& data) {
  return "<< /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

TEST(DamagedObjects, TheTextOfThePageIsRecovered) {
  std::vector<std::string> chain;  // objects 6.. each naming the next, the last the length
  for (int i = 0; i < 100'000; ++i) chain.push_back(std::to_string(7 + i) + " 0 R");
  chain.push_back(std::to_string(kText.size()));
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"huge /Length", one_page(raw_stream("999999999", kText))},
      {"negative /Length", one_page(raw_stream("-5", kText))},
      {"short /Length", one_page(raw_stream("10", kText))},
      {"100,000-deep indirect /Length", one_page(raw_stream("6 0 R", kText), "", chain)},
      {"100,000 nested arrays under an unused key",
       one_page(testing::stream_body("", kText), "/Junk " + repeat("[", 100'000) + repeat("]", 100'000))},
      {"nested dictionaries under an unused key",
       one_page(testing::stream_body("", kText),
                "/Junk " + repeat("<< /A ", 1'000) + "1" + repeat(" >>", 1'000))},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_TRUE(r) << c.name << ": " << display(r.error());
    EXPECT_TRUE(r->pages_needing_ocr.empty()) << c.name;
    ASSERT_TRUE(r->markdown) << c.name;
    EXPECT_NE(r->markdown->find(kLine), std::string::npos) << c.name;
  }
}

TEST(ResourceLimits, AnExceededLimitIsTheFailureNotOcr) {
  const std::string ops = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj" + repeat(" T*", 1'100'000) + " ET\n";
  const std::string bytes =
      "PDF resource limit exceeded (max_content_bytes): page 1: content stream exceeds "
      "67108864 decompressed bytes";
  const std::string operations =
      "PDF resource limit exceeded (max_operations): page 1: content stream exceeds 1000000 operations";
  const struct {
    const char* name;
    std::string pdf;
    std::string error;
  } cases[] = {
      {"FlateDecode bomb",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(kText + std::string(70 << 20, ' ')))),
       bytes},
      {"text operators", one_page(testing::stream_body("/Filter /FlateDecode", deflate(ops))), operations},
      {"path operators",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(kText + repeat("0 0 m\n", 1'100'000)))),
       operations},
      {"a million saves",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(repeat("q ", 1'000'000) + kText))),
       operations},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, PdfErrorKind::ResourceLimit) << c.name;
    EXPECT_EQ(display(r.error()), c.error) << c.name;
  }
  // Under the limits the same page reads.
  const std::string fewer = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj" + repeat(" T*", 1000) + " ET\n";
  const auto fine = process_pdf(testing::as_bytes(one_page(testing::stream_body("", fewer))));
  ASSERT_TRUE(fine && fine->markdown);
  EXPECT_NE(fine->markdown->find(kLine), std::string::npos);
}

// Pages of three lines each; `second` is the content of page 2 (objects:
// catalog, pages, font, then a content stream and a page for each page).
std::string three_pages(const std::string& second) {
  const auto page = [](const std::string& words) {
    std::string out = "BT /F1 12 Tf 72 720 Td 14 TL";
    for (int i = 0; i < 3; ++i) out += " (" + words + " " + kLine + ") '";
    return out + " ET\n";
  };
  const std::string contents[] = {page("First page."), second, page("Third page.")};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R] /Count 3 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < 3; ++i) {
    objects.push_back(testing::stream_body("/Filter /FlateDecode", deflate(contents[i])));
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(4 + 2 * i) + " 0 R >>");
  }
  return testing::build_pdf(objects);
}

// A font's widths in an object too large to parse: the page reads on the
// font's own metrics and the object is named with its limit.
TEST(ResourceLimits, AnObjectOverItsTextBoundIsNamedAndThePageRead) {
  const struct {
    const char* name;
    std::string widths;
    std::string_view limit;
  } cases[] = {
      {"text past the bytes", "[" + repeat("600 ", (8u << 20) / 4 + 16) + "]", "max_object_bytes"},
      {"short numbers past the values", "[" + repeat("6 ", object::kObjectValueLimit + 16) + "]",
       "max_object_values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = testing::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths 6 0 R >>",
        testing::stream_body("", kText),
        c.widths,
    });
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r);
    EXPECT_NE(r->markdown.value_or("").find(kLine), std::string::npos);
    EXPECT_EQ(r->objects_over_limit, (std::vector<ObjectOverLimit>{{6, c.limit}}));
  }
}

TEST(ResourceLimits, APageOverALimitIsLeftOutAndTheRestKept) {
  const std::string words = "BT /F1 12 Tf 72 720 Td (Second page words.) Tj ET\n";
  const struct {
    const char* name;
    std::string second;
    std::string_view limit;
  } cases[] = {
      {"a million operators", words + repeat("0 0 m\n", 1'100'000), "max_operations"},
      {"operands nested 40 deep", words + repeat("[", 40) + repeat("]", 40) + " pop\n",
       "max_operand_nesting"},
      {"Flate data past the page's bytes", words + std::string(70 << 20, ' '), "max_content_bytes"},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(three_pages(c.second)));
    ASSERT_TRUE(r && r->markdown) << c.name << ": " << (r ? "no text" : display(r.error()));
    EXPECT_NE(r->markdown->find("First page. " + kLine), std::string::npos) << c.name << *r->markdown;
    EXPECT_NE(r->markdown->find("Third page. " + kLine), std::string::npos) << c.name << *r->markdown;
    EXPECT_EQ(r->markdown->find("Second page"), std::string::npos) << c.name << *r->markdown;
    EXPECT_EQ(r->pages_over_limit, (std::vector<PageOverLimit>{{2, c.limit}})) << c.name;
    EXPECT_TRUE(r->pages_needing_ocr.empty()) << c.name;
  }
}

// Pages that share one form do its work each time they draw it: the
// document's budget ends the reading, and the pages past it are left out.
TEST(ResourceLimits, TheDocumentsOperationsAreBounded) {
  constexpr int kPages = 60;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      testing::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode",
                           deflate(repeat("q Q ", 499'000) + kText)),
      testing::stream_body("", "/Fm0 Do\n")};
  std::string kids;
  for (int i = 0; i < kPages; ++i) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        "/XObject << /Fm0 4 0 R >> >> /Contents 5 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const auto r = process_pdf(testing::as_bytes(testing::build_pdf(objects)));
  ASSERT_TRUE(r && r->markdown) << (r ? "no text" : display(r.error()));
  EXPECT_NE(r->markdown->find(kLine), std::string::npos);
  ASSERT_FALSE(r->pages_over_limit.empty());
  EXPECT_GT(r->pages_over_limit.front().page, 40u);
  EXPECT_EQ(r->pages_over_limit.back().page, static_cast<std::uint32_t>(kPages));
  for (const PageOverLimit& p : r->pages_over_limit) EXPECT_EQ(p.limit, "max_document_operations") << p.page;
}

// Three pages of three lines each, every page drawing its own content stream
// after the stream that `shared[page - 1]` names (none when empty). `streams`
// are objects 4, 5, ...; the form XObjects `forms` follow, named /Fm0, /Fm1, ...
std::string three_pages_after(const std::vector<std::string>& streams, const std::vector<std::string>& shared,
                              const std::vector<std::string>& forms = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (const std::string& s : streams) objects.push_back(s);
  std::string xobjects;
  for (std::size_t k = 0; k < forms.size(); ++k) {
    xobjects += "/Fm" + std::to_string(k) + " " + std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(forms[k]);
  }
  std::string kids;
  for (int p = 0; p < 3; ++p) {
    std::string text = "BT /F1 12 Tf 72 720 Td 14 TL";
    for (int i = 0; i < 3; ++i) text += " (Page " + std::to_string(p + 1) + " says " + kLine + ") '";
    objects.push_back(testing::stream_body("", text + " ET\n"));
    const std::string own = std::to_string(objects.size()) + " 0 R";
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> /XObject "
        "<< " +
        xobjects + ">> >> /Contents [" + shared[p] + " " + own + "] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
  return testing::build_pdf(objects);
}

// Three pages whose content is the one stream `stream` (object 4): each
// reads as page 1.
std::string same_content_pages(const std::string& stream) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", stream};
  for (int p = 0; p < 3; ++p)
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 4 0 R >>");
  return testing::build_pdf(objects);
}

// 33 MiB of blanks: one such stream fits the document's content budget, two do not.
const std::string& blanks() {
  static const std::string deflated = deflate(std::string(33 << 20, ' '));
  return deflated;
}

TEST(ResourceLimits, TheDocumentsDecodedContentIsBoundedAndASharedStreamCountsForEachPage) {
  const std::string stream = testing::stream_body("/Filter /FlateDecode", blanks());
  const std::string form = testing::stream_body(
      "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode", blanks());
  const struct {
    const char* name;
    std::string pdf;
    std::vector<PageOverLimit> over, parts;
    std::string warning;
  } cases[] = {
      // Pages 1 and 2 each draw blanks of their own: page 2 passes what is
      // left, page 3 still fits.
      {"a stream per page",
       three_pages_after({stream, stream}, {"4 0 R", "5 0 R", ""}),
       {{2, "max_content_bytes"}},
       {},
       "page 2: skipping extraction — content stream exceeds 67108864 decompressed bytes: the document's "
       "content passes its budget"},
      // Every page draws the same blanks: counted for each page, as if each
      // had a copy of its own.
      {"one stream for every page",
       three_pages_after({stream}, {"4 0 R", "4 0 R", "4 0 R"}),
       {{2, "max_content_bytes"}, {3, "max_content_bytes"}},
       {},
       "page 2: skipping extraction — content stream exceeds 67108864 decompressed bytes: the document's "
       "content passes its budget"},
      // Pages drawn from nothing but that stream, likewise.
      {"one stream as every page's content",
       same_content_pages(testing::stream_body(
           "/Filter /FlateDecode", deflate(std::string(33 << 20, ' ') +
                                           "BT /F1 12 Tf 72 720 Td (Page 1 says " + kLine + ") Tj ET\n"))),
       {{2, "max_content_bytes"}, {3, "max_content_bytes"}},
       {},
       "page 2: skipping extraction — content stream exceeds 67108864 decompressed bytes: the document's "
       "content passes its budget"},
      // A form that every page draws is counted once.
      {"one form for every page",
       three_pages_after({testing::stream_body("", "/Fm0 Do\n")}, {"4 0 R", "4 0 R", "4 0 R"}, {form}),
       {},
       {},
       ""},
      // A form of its own on pages 1 and 2: the second is left out, its page's text kept.
      {"a form per page",
       three_pages_after({testing::stream_body("", "/Fm0 Do\n"), testing::stream_body("", "/Fm1 Do\n")},
                         {"4 0 R", "5 0 R", ""}, {form, form}),
       {},
       {{2, "max_content_bytes"}},
       "form xobject 7: skipping — content stream exceeds 67108864 decompressed bytes"},
  };
  std::vector<std::string> logs;
  ostrel::base::set_log_sink(
      [&](ostrel::base::LogLevel, std::string_view, std::string_view m) { logs.emplace_back(m); });
  for (const auto& c : cases) {
    logs.clear();
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_TRUE(r && r->markdown) << c.name << ": " << (r ? "no text" : display(r.error()));
    for (std::uint32_t p = 1; p <= 3; ++p) {
      const bool out =
          std::any_of(c.over.begin(), c.over.end(), [&](const PageOverLimit& o) { return o.page == p; });
      EXPECT_EQ(r->markdown->find("Page " + std::to_string(p) + " says") == std::string::npos, out)
          << c.name << " page " << p;
    }
    EXPECT_EQ(r->pages_over_limit, c.over) << c.name;
    EXPECT_EQ(r->parts_over_limit, c.parts) << c.name;
    const bool warned = std::find(logs.begin(), logs.end(), c.warning) != logs.end();
    EXPECT_EQ(warned, !c.warning.empty()) << c.name;
  }
  ostrel::base::set_log_sink({});
}

// Three pages, each drawing the parts of its content in turn: a part that
// `common` names is its stream, drawn by every page when `shared` and else
// copied for each; the others are the page's own (its words for "{w}").
std::string three_pages_of(const std::vector<std::string>& parts,
                           const std::map<std::string, std::string>& common, bool shared) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::map<std::string, std::size_t> number;
  for (const auto& [name, content] : common) {
    objects.push_back(testing::stream_body("", content));
    number[name] = objects.size();
  }
  static const char* const kWords[] = {"apples grow on trees", "bread comes from ovens",
                                       "cheese is made of milk"};
  std::string kids;
  for (int p = 0; p < 3; ++p) {
    std::string contents;
    for (const std::string& part : parts) {
      const auto named = common.find(part);
      if (named != common.end() && shared) {
        contents += std::to_string(number[part]) + " 0 R ";
        continue;
      }
      std::string own = part + "\n";
      if (const auto at = own.find("{w}"); at != std::string::npos) own.replace(at, 3, kWords[p]);
      objects.push_back(testing::stream_body("", named != common.end() ? named->second : own));
      contents += std::to_string(objects.size()) + " 0 R ";
    }
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents [" +
        contents + "] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
  return testing::build_pdf(objects);
}

// Blanks that every page draws are read once; later pages leave them out
// only where nothing open can run into them, so each page reads as it would
// with streams of its own.
TEST(ResourceLimits, SharedBlanksReadOnceChangeNothing) {
  // Parts of each page's content: "" a stream of blanks, "*" one that ends
  // in a MiB of them, others the page's own (its words for "{w}").
  const std::string blanks = "  \n\t  \n";
  const std::string tail = "BT /F1 12 Tf 72 500 Td (drawn on every page) Tj ET\n" + std::string(1 << 20, ' ');
  const auto pages = [&](const std::vector<std::string>& parts, bool shared) {
    return three_pages_of(parts, {{"", blanks}, {"*", tail}}, shared);
  };
  const std::vector<std::vector<std::string>> shapes = {
      {"", "BT /F1 12 Tf 72 700 Td (Blanks first, {w}) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td 14 TL (After plain content) Tj T*", "", "({w}) Tj ET"},
      // A string open across the blanks keeps them.
      {"BT /F1 12 Tf 72 700 Td 14 TL (Open {w}", "", "string) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td 14 TL [({w}) -250", "", "(after blanks)] TJ ET"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET", "*"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET BT /F1 12 Tf 72 600 Td (open", "*"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET", "*", "BT /F1 12 Tf 72 600 Td (after the tail) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID", "*"},
  };
  for (const auto& shape : shapes) {
    const auto own = process_pdf(testing::as_bytes(pages(shape, false)));
    const auto shared = process_pdf(testing::as_bytes(pages(shape, true)));
    ASSERT_EQ(own.has_value(), shared.has_value()) << shape[0];
    if (!own) {
      EXPECT_EQ(display(shared.error()), display(own.error())) << shape[0];
      continue;
    }
    EXPECT_EQ(shared->markdown, own->markdown) << shape[0];
    if (!own->markdown) continue;
    if (shape[0].find("BI") == std::string::npos) {
      EXPECT_NE(own->markdown->find("cheese is made of milk"), std::string::npos) << shape[0];
    }
  }
}

// A stream that pages draw among streams of their own is parsed once where
// it reads the same on its own; each page reads as with a copy of its own,
// whatever the stream holds and whatever is open around it.
TEST(ResourceLimits, SharedStreamsParsedOnceChangeNothing) {
  const std::string kinds[] = {
      "% a comment (with a parenthesis\n% and <one of hex\n%\n",
      "1 2.5 -3 4\n72 650\n",
      "q 1 0 0 1 0 -20 cm Q BT /F1 12 Tf 72 500 Td (drawn on every page) Tj ET % note\n"
      "/P <</MCID 0>> BDC EMC\n",
      "BT /F1 12 Tf 72 500 Td (left open (nested",
      "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI\nBT /F1 12 Tf 72 450 Td <41 42> Tj [(x) 5 (y)] TJ ET\n",
  };
  // "@" is the stream drawn by every page, the others the page's own (its
  // words for "{w}").
  const std::vector<std::vector<std::string>> shapes = {
      {"@", "BT /F1 12 Tf 72 700 Td ({w}) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET", "@"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET", "@", "BT /F1 12 Tf 72 600 Td (after it) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td 14 TL (Open {w}", "@", "string) Tj ET"},
      {"BT /F1 12 Tf", "@", "Td ({w}) Tj ET"},
      {"@", ") Tj ET BT /F1 12 Tf 72 700 Td ({w}) Tj ET"},
      {"BT /F1 12 Tf 72 700 Td ({w}) Tj ET % open (", "@"},
      {"@", "@", "BT /F1 12 Tf 72 700 Td ({w}) Tj ET"},
  };
  for (const std::string& common : kinds) {
    for (const auto& shape : shapes) {
      const std::string name = common.substr(0, 12) + " | " + shape[0];
      const auto own = process_pdf(testing::as_bytes(three_pages_of(shape, {{"@", common}}, false)));
      const auto shared = process_pdf(testing::as_bytes(three_pages_of(shape, {{"@", common}}, true)));
      ASSERT_EQ(own.has_value(), shared.has_value()) << name;
      if (!own) {
        EXPECT_EQ(display(shared.error()), display(own.error())) << name;
        continue;
      }
      EXPECT_EQ(shared->markdown, own->markdown) << name;
      EXPECT_EQ(shared->pages_over_limit, own->pages_over_limit) << name;
    }
  }
}

// A stream whose end another page's stream continues is read again by each
// page that draws it: each reading counts against the document's content,
// so the pages past it are left out with the usual warning.
TEST(ResourceLimits, EachReadingOfASharedStreamLeftOpenCounts) {
  const std::string open = "(" + std::string(22 << 20, 'x');
  const std::string pdf =
      testing::pages_sharing(3, testing::stream_body("/Filter /FlateDecode", testing::deflated(open)),
                             ") ri BT /F1 12 Tf 72 720 Td 14 TL (Page # says " + kLine + ") ' (" + kLine +
                                 ") ' (" + kLine + ") ' ET",
                             [](const std::string& own) { return "[4 0 R " + own + "]"; });
  std::vector<std::string> logs;
  ostrel::base::set_log_sink(
      [&](ostrel::base::LogLevel, std::string_view, std::string_view m) { logs.emplace_back(m); });
  const auto r = process_pdf(testing::as_bytes(pdf));
  ostrel::base::set_log_sink({});
  ASSERT_TRUE(r && r->markdown);
  EXPECT_NE(r->markdown->find("Page 2 says"), std::string::npos);
  EXPECT_EQ(r->markdown->find("Page 3 says"), std::string::npos);
  EXPECT_EQ(r->pages_over_limit, (std::vector<PageOverLimit>{{3, "max_content_bytes"}}));
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "page 3: skipping extraction — content stream exceeds 67108864 decompressed bytes: the "
                      "document's content passes its budget"),
            logs.end());
}

// A form that every page draws, ending in a MiB of blanks, is parsed once
// and its blanks read once: each page reads as with a copy of its own.
TEST(ResourceLimits, ASharedFormReadsAsACopyOfItsOwn) {
  static const char* const kWords[] = {"apples grow on trees", "bread comes from ovens",
                                       "cheese is made of milk"};
  const auto pages = [](bool shared) {
    const std::string form = testing::stream_body(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>",
        "BT /F1 12 Tf 72 500 Td (drawn by the form on every page) Tj ET\n" + std::string(1 << 20, ' '));
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", form};
    std::string kids;
    for (int p = 0; p < 3; ++p) {
      if (!shared && p > 0) objects.push_back(form);
      const std::string fm = shared ? "4 0 R" : std::to_string(objects.size()) + " 0 R";
      objects.push_back(testing::stream_body("", "q 1 0 0 1 0 " + std::to_string(-90 * p) +
                                                     " cm /Fm0 Do Q BT /F1 12 Tf 72 700 Td (" + kWords[p] +
                                                     ") Tj ET\n"));
      kids += std::to_string(objects.size() + 1) + " 0 R ";
      objects.push_back(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
          "/XObject << /Fm0 " +
          fm + " >> >> /Contents " + std::to_string(objects.size()) + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
    return testing::build_pdf(objects);
  };
  const auto own = process_pdf(testing::as_bytes(pages(false)));
  const auto shared = process_pdf(testing::as_bytes(pages(true)));
  ASSERT_TRUE(own && own->markdown && shared && shared->markdown);
  EXPECT_EQ(*shared->markdown, *own->markdown);
  for (const char* w : kWords) EXPECT_NE(shared->markdown->find(w), std::string::npos) << w;
  std::size_t drawn = 0;
  for (auto at = shared->markdown->find("drawn by the form"); at != std::string::npos;
       at = shared->markdown->find("drawn by the form", at + 1))
    ++drawn;
  EXPECT_EQ(drawn, 3u);
  EXPECT_EQ(shared->pages_over_limit, own->pages_over_limit);
}

}  // namespace
}  // namespace pagesift
