/*
 * Runs OstrelConverter against a fake core plugged in through CoreInterface, so that calls,
 * answers and released buffers can be checked exactly. The fixture installs the fake and clears
 * its shared static state before each test, then takes it out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ostrel_framework.h"

namespace ostrel {
namespace {

// A fake core: renders with the requested slug when it is one of a few known
// themes, else falls back to tokyo-night; records every call.
struct FakeCore {
  // The callbacks are static functions with no object behind them, so what they record is static
  // too and would leak from test to test without the reset in SetUp.
  static inline std::vector<std::string> slugs_seen;
  static inline intptr_t forced_len = 0;  // non-zero: answer a bogus buffer
  static inline int frees = 0;

  static CoreInterface::Buffer to_buffer(const std::string& json) {
    auto* data = new uint8_t[json.size()];
    std::memcpy(data, json.data(), json.size());
    return {data, static_cast<intptr_t>(json.size())};
  }
  static CoreInterface::Buffer render(const uint8_t* m, intptr_t ml, const uint8_t* s, intptr_t sl) {
    const std::string slug = s ? std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(sl)) : "";
    slugs_seen.push_back(slug);
    // Returns before anything is allocated: the pointer is valid but the length is not, so the
    // caller must refuse the buffer by its length alone.
    if (forced_len != 0) {
      static uint8_t dummy[1];
      return {dummy, forced_len};
    }
    const bool known = slug == "nord" || slug == "flexoki-light" || slug == "tokyo-night";
    const std::string used = known ? slug : "tokyo-night";
    // The Markdown goes into the JSON unescaped, so tests must pass text without quotes,
    // backslashes or control characters.
    return to_buffer(R"({"html":")" + std::string(reinterpret_cast<const char*>(m), static_cast<size_t>(ml)) +
                     R"(","ok":true,"resolved_theme_slug":")" + used + R"(","used_fallback":)" +
                     (known ? "false" : "true") + "}");
  }
  static CoreInterface::Buffer convert(const uint8_t*, intptr_t, const uint8_t* e, intptr_t el) {
    const std::string ext(reinterpret_cast<const char*>(e), static_cast<size_t>(el));
    if (ext == "enc") return to_buffer(R"({"code":"encrypted","message":"x","ok":false})");
    // No buffer at all, as opposed to a buffer that holds a failure document.
    if (ext == "empty") return {nullptr, 0};
    return to_buffer(R"({"markdown":"m","ok":true,"warnings":[]})");
  }
  static void free_buffer(uint8_t* d, intptr_t l) {
    // Mirrors to_buffer's new[] and counts only buffers that were really allocated.
    if (d && l > 0) {
      ++frees;
      delete[] d;
    }
  }
};

const CoreInterface kFake{FakeCore::convert, FakeCore::render, FakeCore::free_buffer};

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OstrelConverter::setCoreForTesting(&kFake);
    FakeCore::slugs_seen.clear();
    FakeCore::forced_len = 0;
    FakeCore::frees = 0;
  }
  void TearDown() override { OstrelConverter::setCoreForTesting(nullptr); }
  const Data markdown{std::string_view("x")};
};

// A light tone with an unknown slug costs two renders: the core falls back to tokyo-night, so
// flexoki-light is asked for next and counts as no fallback. In a dark tone the first fallback
// stands.
TEST_F(ConverterTest, ToneDecidesTheSecondRender) {
  struct Case {
    std::optional<std::string> slug;
    SystemTone tone;
    std::vector<std::string> calls;
    std::string resolved;
    bool fallback;
  } cases[] = {
      {"unknown", SystemTone::light, {"unknown", "flexoki-light"}, "flexoki-light", false},
      {"unknown", SystemTone::dark, {"unknown"}, "tokyo-night", true},
      {std::nullopt, SystemTone::light, {"flexoki-light"}, "flexoki-light", false},
      {"nord", SystemTone::light, {"nord"}, "nord", false},
  };
  for (const auto& c : cases) {
    FakeCore::slugs_seen.clear();
    const OstrelPreview p = OstrelConverter::renderPreview(markdown, c.slug, c.tone);
    EXPECT_EQ(FakeCore::slugs_seen, c.calls);
    EXPECT_EQ(p.resolvedThemeSlug(), c.resolved);
    EXPECT_EQ(p.usedFallback(), c.fallback);
  }
  // Without a tone there is no light render to prefer, so the core's fallback is kept.
  const OstrelPreview p = OstrelConverter::renderPreview(markdown, std::nullopt);
  EXPECT_EQ(p.resolvedThemeSlug(), "tokyo-night");
  EXPECT_TRUE(p.usedFallback());
  // The four cases make 2 + 1 + 1 + 1 renders and the call above one more.
  EXPECT_EQ(FakeCore::frees, 6);  // every buffer released
}

TEST_F(ConverterTest, FailuresAndBogusBuffersThrow) {
  EXPECT_THROW(
      {
        try {
          OstrelConverter::convertToMarkdown(markdown, "enc");
        } catch (const OstrelError& e) {
          // The inner handler checks which error it is, then rethrows so that EXPECT_THROW sees it
          // as well.
          EXPECT_EQ(e, OstrelError::encrypted());
          throw;
        }
      },
      OstrelError);
  EXPECT_EQ(OstrelConverter::convertToMarkdown(markdown, "csv").markdown, "m");
  // Two negative lengths and one of 2^50 bytes, far more than a result could hold.
  for (intptr_t bogus : {intptr_t{-1}, intptr_t{-100}, intptr_t{1} << 50}) {
    FakeCore::forced_len = bogus;
    try {
      OstrelConverter::renderPreview(markdown, "nord");
      ADD_FAILURE() << "no error for length " << bogus;
    } catch (const OstrelError& e) {
      EXPECT_EQ(e, OstrelError::malformed());
    }
  }
  FakeCore::forced_len = 0;
  try {
    OstrelConverter::convertToMarkdown(markdown, "empty");
    ADD_FAILURE();
  } catch (const OstrelError& e) {
    EXPECT_EQ(e, OstrelError::malformed());
  }
}

}  // namespace
}  // namespace ostrel
