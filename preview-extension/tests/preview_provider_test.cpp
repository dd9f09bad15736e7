/*
 * Sends preview requests through PreviewProvider and checks the HTML that comes back: the theme
 * chosen, the page for each failure, the warnings box and the static last resort. Files are
 * written to temporary directories, and each request gets a new provider. Settings, appearance,
 * the conversion core and the file-read calls are shared by the whole process, so what a test
 * replaces must be put back, by the fixture or by the test itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "framework/ostrel_framework.h"
#include "preview_extension/preview_provider.h"
#include "temp_dir.h"

namespace ostrel {
namespace {

using namespace platform;

// The directory is shared by all calls, so a repeated name overwrites the earlier file. The stream
// is a temporary, closed at the end of its statement, so the content is on disk before the path is
// returned.
std::string temp_file(const std::string& name, std::string_view content) {
  static const testing::TempDir dir;
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

struct Reply {
  std::string html;
  bool utf8 = false;
  CGSize size;
  bool error = false;
};

// Without a reply, html stays empty and only `error` tells what happened. The page is copied out
// because the result dies with this function. No onFailure is set, so tests that need the error
// itself build their own provider.
Reply preview(const std::string& path) {
  auto provider = std::make_shared<PreviewProvider>();
  PreviewResult result = requestPreview(*provider, URL::fileURL(path));
  Reply r;
  r.error = result.error.has_value();
  if (!result.reply) return r;
  r.html = std::string(result.reply->data().string_view());
  r.utf8 = result.reply->stringEncoding == StringEncoding::utf8;
  r.size = result.reply->contentSize();
  EXPECT_EQ(result.reply->contentType(), UTType::html());
  return r;
}

class PreviewProviderTest : public ::testing::Test {
 protected:
  // A fixed light tone makes the expected page independent of the machine's appearance.
  void SetUp() override {
    UserDefaults::useInMemoryStore();
    NSApplication::setEffectiveAppearanceForProcess("light");
  }
  // Runs even when an ASSERT ends the test early, so tests that install kFake leave its removal to
  // this.
  void TearDown() override {
    NSApplication::setEffectiveAppearanceForProcess(std::nullopt);
    OstrelConverter::setCoreForTesting(nullptr);
  }
  // The slug is stored unchecked, which lets a test set a theme that does not exist.
  void set_override(std::string_view slug) {
    UserDefaults::suite(ThemePreferences::appGroupID)->set(slug, ThemePreferences::key);
  }
};

// Each theme is recognised by its background rule in the page's CSS.
constexpr std::string_view kLightPage = "background: #FFFCF0";  // flexoki-light
constexpr std::string_view kDarkPage = "background: #1A1B26";   // tokyo-night
constexpr std::string_view kNordPage = "background: #2E3440";

TEST_F(PreviewProviderTest, MarkdownUsesTheToneOrTheOverride) {
  // The upper-case extension is deliberate: build_page lowers "MD" to "md" before looking it up.
  const std::string md = temp_file("Notes.MD", "# Hi\n");
  Reply r = preview(md);
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.utf8);
  EXPECT_EQ(r.size.width, 900.0);
  EXPECT_EQ(r.size.height, 1100.0);
  EXPECT_NE(r.html.find("<h1>Hi</h1>"), std::string::npos);
  EXPECT_NE(r.html.find(kLightPage), std::string::npos);
  EXPECT_EQ(r.html.find("Converted with warnings"), std::string::npos);

  // The tone is read anew for each request, so the change shows in the next preview.
  NSApplication::setEffectiveAppearanceForProcess("high-contrast-dark");
  EXPECT_NE(preview(md).html.find(kDarkPage), std::string::npos);

  // The appearance is still dark here, so the nord page shows that the override wins over the
  // tone.
  set_override("nord");
  EXPECT_NE(preview(md).html.find(kNordPage), std::string::npos);

  // An unknown override falls back, and the light tone renders again.
  NSApplication::setEffectiveAppearanceForProcess("light");
  set_override("no-such-theme");
  EXPECT_NE(preview(md).html.find(kLightPage), std::string::npos);
}

// Each failure names its own reason on the themed page, and the observer
// hears the same error with the lower layer's detail.
TEST_F(PreviewProviderTest, FailuresBecomeTheUnavailablePageWithTheirReason) {
  const testing::TempDir dir;
  const auto at = [&](const std::string& name) { return dir.path() + "/" + name; };
  // Opening a pipe that has no writer normally blocks, so a reader that did not look at the file
  // type would hang here.
  ASSERT_EQ(::mkfifo(at("pipe.md").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(at("x.docx").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("nowhere.md", at("dangling.md").c_str()), 0);
  // An endless device behind a link: the type that counts is the target's, not the link's.
  ASSERT_EQ(::symlink("/dev/zero", at("zero.md").c_str()), 0);
  for (const char* name : {"empty.docx", "empty.xlsx", "empty.csv"}) std::ofstream(at(name)).close();
  // Sparse: just over the read limit without taking the space.
  const int fd = ::open(at("huge.md").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kMaxReadBytes + 1), 0);
  ::close(fd);
  // The byte 0xFF cannot occur in UTF-8.
  std::ofstream(at("bad.md"), std::ios::binary) << "\xff\xfe";
  // For the PDF, README and .ott files the content does not matter: build_page refuses the
  // extension before it reads anything.
  std::ofstream(at("paper.pdf"), std::ios::binary) << "%PDF-1.4";
  std::ofstream(at("README"), std::ios::binary) << "x";
  std::ofstream(at("letter.ott"), std::ios::binary) << "PK";
  // The start of a Word 2 document and of an Excel 4 workbook: formats before
  // Office 97, refused with their own reason.
  std::ofstream(at("word2.doc"), std::ios::binary) << std::string("\xDB\xA5\x2D\x00\x00\x00\x00\x00", 8);
  // The explicit length keeps the zero bytes; without it the string would end after three bytes.
  std::ofstream(at("excel4.xls"), std::ios::binary)
      << std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00\x0A\x00\x00\x00", 14);

  const OstrelError notRegular = OstrelError::notRegularFile();
  const OstrelError missing = OstrelError::fileNotFound();
  const OstrelError empty = OstrelError::emptyDocument();
  // An empty `detail` matches whatever is heard, since it is searched for as a substring. `reason`
  // is compared whole, so leaving it out demands that the error has none.
  const struct {
    std::string path;
    OstrelError error;
    std::string message;
    std::string detail;  // part of what the observer hears
    std::string reason = {};
  } cases[] = {
      {at("pipe.md"), notRegular, "This is not a regular file and cannot be previewed.",
       "not a regular file"},
      {at("zero.md"), notRegular, "This is not a regular file and cannot be previewed.",
       "not a regular file"},
      {at("x.docx"), notRegular, "This is not a regular file and cannot be previewed.", "is a directory"},
      {at("missing.md"), missing, "This file does not exist.", "No such file"},
      {at("dangling.md"), missing, "This file does not exist.", "No such file"},
      {"/nonexistent/x.md", missing, "This file does not exist.", "No such file"},
      {at("empty.docx"), empty, "This document is empty.", ""},
      {at("empty.xlsx"), empty, "This document is empty.", ""},
      {at("empty.csv"), empty, "This document is empty.", ""},
      {at("huge.md"), OstrelError::resourceLimit(), "This document exceeds the preview resource limit.",
       "larger than 256 MiB"},
      {at("paper.pdf"), OstrelError::unsupportedFormat(), "This file format is not supported.", "",
       "A PDF is converted to Markdown, not previewed: use ostrel convert."},
      {at("README"), OstrelError::unsupportedFormat(), "This file format is not supported.", ""},
      {at("letter.ott"), OstrelError::unsupportedFormat(), "This file format is not supported.", "",
       "OpenDocument text templates (.ott) are not converted."},
      {at("bad.md"), OstrelError::malformed(), "This document is malformed or unsupported.",
       "markdown is not valid UTF-8", "The file is not valid UTF-8 text."},
      {at("word2.doc"), OstrelError::malformed(), "This document is malformed or unsupported.",
       "Word 2 documents are not supported", "Word 2 documents are not supported."},
      {at("excel4.xls"), OstrelError::malformed(), "This document is malformed or unsupported.",
       "Excel 3 and 4 workbooks are not supported", "Excel 3 and 4 workbooks are not supported."},
  };
  for (const auto& c : cases) {
    auto provider = std::make_shared<PreviewProvider>();
    std::optional<OstrelError> heard;
    provider->onFailure = [&](const OstrelError& e) { heard = e; };
    PreviewResult result = requestPreview(*provider, URL::fileURL(c.path));
    // A failure still counts as an answered request: the handler gets a page and no error.
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.reply) << c.path;
    const std::string html(result.reply->data().string_view());
    EXPECT_NE(html.find("<h1>Preview unavailable</h1>\n<p>" + c.message + "</p>"), std::string::npos)
        << c.path;
    EXPECT_NE(html.find(kLightPage), std::string::npos) << "the fallback page is themed";
    // The provider notifies before it calls the handler, so `heard` is already set once the reply
    // is there.
    ASSERT_TRUE(heard) << c.path;
    // c.error is the bare error; the detail and reason added on the way are checked separately
    // below.
    EXPECT_EQ(*heard, c.error) << c.path;
    EXPECT_NE(heard->detail().find(c.detail), std::string::npos) << heard->detail();
    EXPECT_EQ(heard->reason(), c.reason) << c.path;
    // The page names the reason after the sentence.
    if (!c.reason.empty()) {
      // markdown_text escapes the reason's punctuation, and rendering must undo that: "(.ott)"
      // goes in as "\(\.ott\)" and has to come out unchanged.
      EXPECT_NE(html.find("<p>" + c.message + "</p>\n<p>" + c.reason + "</p>"), std::string::npos) << html;
    }
  }
  // An empty Markdown file is an empty page, not a failure.
  std::ofstream(at("empty.md")).close();
  // build_page rejects empty bytes only on the conversion branch, which Markdown does not take.
  Reply r = preview(at("empty.md"));
  EXPECT_EQ(r.html.find("Preview unavailable"), std::string::npos);
  EXPECT_NE(r.html.find(kLightPage), std::string::npos);
}

// A core whose conversion succeeds with warnings and whose preview fails for
// the fallback page, to reach the last two roads.
struct FakeCore {
  // The core is a table of plain functions without an object, so the switch has to be static. It
  // keeps its value between tests, and each test that installs kFake sets it first.
  static inline bool fail_render = false;
  // The receiver owns the buffer and returns it through free_buffer, so malloc here must stay
  // paired with free there. The text has no terminating zero; the length marks its end.
  static CoreInterface::Buffer to_buffer(const std::string& json) {
    auto* data = static_cast<uint8_t*>(std::malloc(json.size()));
    std::memcpy(data, json.data(), json.size());
    return {data, static_cast<intptr_t>(json.size())};
  }
  static CoreInterface::Buffer convert(const uint8_t*, intptr_t, const uint8_t*, intptr_t) {
    // The angle brackets in the warning are there to show that the box escapes them.
    return to_buffer(R"({"markdown":"# Sheet","ok":true,"warnings":[{"message":"decoded as <1252>"}]})");
  }
  static CoreInterface::Buffer render(const uint8_t* m, intptr_t ml, const uint8_t*, intptr_t) {
    const std::string md(reinterpret_cast<const char*>(m), static_cast<size_t>(ml));
    if (fail_render) return to_buffer(R"({"code":"conversion_failed","message":"render broke","ok":false})");
    // substr(2) drops the "# " of the heading, so "# Sheet" gives "Sheet"; input shorter than two
    // bytes would throw. The second body tag checks that the box is inserted once, after the
    // first.
    return to_buffer(
        R"({"html":"<html><body><p>)" + md.substr(2) +
        R"(</p></body><body></html>","ok":true,"resolved_theme_slug":"nord","used_fallback":false})");
  }
  static void free_buffer(uint8_t* d, intptr_t) { std::free(d); }
};
const CoreInterface kFake{FakeCore::convert, FakeCore::render, FakeCore::free_buffer};

// A document cut short while it is read (an editor saving, `| tee` onto it)
// is an error like any other, with the unavailable page.
TEST_F(PreviewProviderTest, ADocumentCutShortWhileItIsReadGetsTheUnavailablePage) {
  // One name takes the Markdown branch and one the conversion branch; both read through
  // readDocument first.
  for (const char* name : {"cut.md", "cut.csv"}) {
    const std::string path = temp_file(name, std::string(200000, 'a') + "\n");
    int reads = 0;
    // Reads are capped at 65,536 bytes, so the 200,001 bytes need at least four. The file shrinks
    // to 10 bytes just before the second, when part of it has already been delivered.
    const FileReadCalls calls{[&](int fd, void* into, size_t size) -> int64_t {
      if (++reads == 2) {
        EXPECT_EQ(::truncate(path.c_str(), 10), 0);
      }
      return ::read(fd, into, std::min<size_t>(size, 1 << 16));
    }};
    setFileReadCallsForTesting(&calls);
    auto provider = std::make_shared<PreviewProvider>();
    std::optional<OstrelError> heard;
    provider->onFailure = [&](const OstrelError& e) { heard = e; };
    PreviewResult result = requestPreview(*provider, URL::fileURL(path));
    // The hook points at a local object, so it is removed before any ASSERT can leave the loop
    // body.
    setFileReadCallsForTesting(nullptr);
    ASSERT_TRUE(result.reply) << name;
    const std::string html(result.reply->data().string_view());
    EXPECT_NE(html.find("<h1>Preview unavailable</h1>\n<p>Ostrel could not read this document.</p>\n"
                        "<p>The file changed while it was read.</p>"),
              std::string::npos)
        << html.substr(0, 2000);
    ASSERT_TRUE(heard) << name;
    EXPECT_EQ(*heard, OstrelError::cannotRead());
    EXPECT_NE(heard->detail().find("changed while it was read"), std::string::npos) << heard->detail();
  }
}

TEST_F(PreviewProviderTest, ConvertedDocumentsCarryTheWarningsBox) {
  OstrelConverter::setCoreForTesting(&kFake);
  FakeCore::fail_render = false;
  Reply r = preview(temp_file("data.csv", "a;b"));
  // The whole page is compared, which fixes the box's place right after the first body tag and its
  // text with "<1252>" escaped.
  EXPECT_EQ(
      r.html,
      "<html><body><aside role=\"note\"><small>Converted with warnings. Check the content.<br>decoded as "
      "&lt;1252&gt;</small></aside><p>Sheet</p></body><body></html>");
}

TEST_F(PreviewProviderTest, StaticPageWhenEvenTheFallbackFails) {
  OstrelConverter::setCoreForTesting(&kFake);
  // Breaks both renders: the document's own, and then the one in failure_page, whose catch returns
  // the static page.
  FakeCore::fail_render = true;
  Reply r = preview(temp_file("x.md", "# x"));
  // The static page is built from the first error, the one that failed the preview, not from the
  // second failure.
  EXPECT_EQ(r.html, SafePreviewHTML::errorPage(OstrelError::conversion("render broke")));
}

}  // namespace
}  // namespace ostrel
