#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "framework/ostrel_framework.h"
#include "preview_extension/preview_provider.h"
#include "temp_dir.h"

namespace ostrel {
namespace {

using namespace platform;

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
  void SetUp() override {
    UserDefaults::useInMemoryStore();
    NSApplication::setEffectiveAppearanceForProcess("light");
  }
  void TearDown() override {
    NSApplication::setEffectiveAppearanceForProcess(std::nullopt);
    OstrelConverter::setCoreForTesting(nullptr);
  }
  void set_override(std::string_view slug) {
    UserDefaults::suite(ThemePreferences::appGroupID)->set(slug, ThemePreferences::key);
  }
};

constexpr std::string_view kLightPage = "background: #FFFCF0";  // flexoki-light
constexpr std::string_view kDarkPage = "background: #1A1B26";   // tokyo-night
constexpr std::string_view kNordPage = "background: #2E3440";

TEST_F(PreviewProviderTest, MarkdownUsesTheToneOrTheOverride) {
  const std::string md = temp_file("Notes.MD", "# Hi\n");
  Reply r = preview(md);
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.utf8);
  EXPECT_EQ(r.size.width, 900.0);
  EXPECT_EQ(r.size.height, 1100.0);
  EXPECT_NE(r.html.find("<h1>Hi</h1>"), std::string::npos);
  EXPECT_NE(r.html.find(kLightPage), std::string::npos);
  EXPECT_EQ(r.html.find("Converted with warnings"), std::string::npos);

  NSApplication::setEffectiveAppearanceForProcess("high-contrast-dark");
  EXPECT_NE(preview(md).html.find(kDarkPage), std::string::npos);

  set_override("nord");
  EXPECT_NE(preview(md).html.find(kNordPage), std::string::npos);

  // An unknown override falls back, and the light tone renders again.
  NSApplication::setEffectiveAppearanceForProcess("light");
  set_override("no-such-theme");
  EXPECT_NE(preview(md).html.find(kLightPage), std::string::npos);
}

TEST_F(PreviewProviderTest, FailuresBecomeTheUnavailablePage) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {temp_file("paper.pdf", "%PDF-1.4"), "This file format is not supported."},
      {temp_file("README", "x"), "This file format is not supported."},
      {"/nonexistent/x.md", "Ostrel could not read this document. Check its permissions."},
      {temp_file("bad.md", "\xff\xfe"), "This document is malformed or unsupported."},
  };
  for (const auto& c : cases) {
    Reply r = preview(c.path);
    EXPECT_FALSE(r.error);
    EXPECT_NE(r.html.find("<h1>Preview unavailable</h1>\n<p>" + c.message + "</p>"), std::string::npos)
        << c.path;
    EXPECT_NE(r.html.find(kLightPage), std::string::npos) << "the fallback page is themed";
  }
}

// A FIFO would block the open and a device would be read without end; both
// are refused at once, and the observer hears the error with its reason.
TEST_F(PreviewProviderTest, OnlyRegularFilesAreRead) {
  const std::string fifo = temp_file("placeholder", "") + "-pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = fifo + "-zero.md";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& path : {fifo, zero}) {
    auto provider = std::make_shared<PreviewProvider>();
    std::optional<OstrelError> heard;
    provider->onFailure = [&](const OstrelError& e) { heard = e; };
    PreviewResult result = requestPreview(*provider, URL::fileURL(path));
    ASSERT_TRUE(result.reply);
    EXPECT_NE(std::string(result.reply->data().string_view()).find("Ostrel could not read this document."),
              std::string::npos);
    ASSERT_TRUE(heard) << path;
    EXPECT_EQ(*heard, OstrelError::sandboxRead());
    EXPECT_NE(heard->detail().find("not a regular file"), std::string::npos) << heard->detail();
  }
}

// A core whose conversion succeeds with warnings and whose preview fails for
// the fallback page, to reach the last two roads.
struct FakeCore {
  static inline bool fail_render = false;
  static CoreInterface::Buffer to_buffer(const std::string& json) {
    auto* data = static_cast<uint8_t*>(std::malloc(json.size()));
    std::memcpy(data, json.data(), json.size());
    return {data, static_cast<intptr_t>(json.size())};
  }
  static CoreInterface::Buffer convert(const uint8_t*, intptr_t, const uint8_t*, intptr_t) {
    return to_buffer(R"({"markdown":"# Sheet","ok":true,"warnings":[{"message":"decoded as <1252>"}]})");
  }
  static CoreInterface::Buffer render(const uint8_t* m, intptr_t ml, const uint8_t*, intptr_t) {
    const std::string md(reinterpret_cast<const char*>(m), static_cast<size_t>(ml));
    if (fail_render) return to_buffer(R"({"code":"conversion_failed","message":"render broke","ok":false})");
    return to_buffer(
        R"({"html":"<html><body><p>)" + md.substr(2) +
        R"(</p></body><body></html>","ok":true,"resolved_theme_slug":"nord","used_fallback":false})");
  }
  static void free_buffer(uint8_t* d, intptr_t) { std::free(d); }
};
const CoreInterface kFake{FakeCore::convert, FakeCore::render, FakeCore::free_buffer};

TEST_F(PreviewProviderTest, ConvertedDocumentsCarryTheWarningsBox) {
  OstrelConverter::setCoreForTesting(&kFake);
  FakeCore::fail_render = false;
  Reply r = preview(temp_file("data.csv", "a;b"));
  EXPECT_EQ(
      r.html,
      "<html><body><aside role=\"note\"><small>Converted with warnings. Check the content.<br>decoded as "
      "&lt;1252&gt;</small></aside><p>Sheet</p></body><body></html>");
}

TEST_F(PreviewProviderTest, StaticPageWhenEvenTheFallbackFails) {
  OstrelConverter::setCoreForTesting(&kFake);
  FakeCore::fail_render = true;
  Reply r = preview(temp_file("x.md", "# x"));
  EXPECT_EQ(r.html, SafePreviewHTML::errorPage(OstrelError::conversion("render broke")));
}

}  // namespace
}  // namespace ostrel
