// Whole previews of real documents, byte for byte: speed work on the preview
// road must not change a single byte of the page. OSTREL_UPDATE_GOLDEN=1
// rewrites the expected files after a deliberate change.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ostrel.h"

namespace {

// The environment variable wins over the path compiled in, so a built test can be pointed at
// another source tree.
std::string source_dir() {
  const char* dir = std::getenv("OSTREL_SOURCE_DIR");
  return dir ? dir : OSTREL_SOURCE_DIR_DEFAULT;
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string, which the test's emptiness checks turn into a failure.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string preview_html(const std::string& markdown) {
  const std::string slug = "tokyo-night";
  ResultBuffer b = ostrel_render_markdown_preview(
      reinterpret_cast<const uint8_t*>(markdown.data()), static_cast<intptr_t>(markdown.size()),
      reinterpret_cast<const uint8_t*>(slug.data()), static_cast<intptr_t>(slug.size()));
  std::string text(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.len));
  ostrel_buffer_free(b.data, b.len);
  // A failure document has no html member, so at() throws and the test fails instead of comparing
  // an empty page.
  return nlohmann::json::parse(text).at("html").get<std::string>();
}

std::string sha256_hex(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // High half first: the byte 0xA3 becomes "a3", and the 32 bytes give 64 characters.
  for (unsigned char c : digest) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

struct Golden {
  const char* name;
  const char* markdown;  // relative to the source tree
  bool digest_only;      // large pages are kept as their SHA-256
};

constexpr Golden kGoldens[] = {
    {"tour", "examples/tour.md", false},
    {"code-samples", "libs/ostrel-ffi/tests/data/golden/code-samples.md", false},
    {"commonmark-spec", "node_modules/commonmark-spec/spec.txt", true},
};

TEST(PreviewGolden, RealDocumentsRenderExactlyAsBefore) {
  // Only the variable's presence counts, so setting it to 0 also rewrites the files.
  const bool update = std::getenv("OSTREL_UPDATE_GOLDEN") != nullptr;
  for (const auto& g : kGoldens) {
    const std::string markdown = read_file(source_dir() + "/" + g.markdown);
    ASSERT_FALSE(markdown.empty()) << g.markdown;
    const std::string html = preview_html(markdown);
    // The digest gets a newline, so the stored digest file must end with one too.
    const std::string actual = g.digest_only ? sha256_hex(html) + "\n" : html;
    const std::string expected_path = source_dir() + "/libs/ostrel-ffi/tests/data/golden/" + g.name +
                                      (g.digest_only ? ".html.sha256" : ".html");
    if (update) {
      // The temporary stream is closed at the end of this statement, which flushes the file.
      std::ofstream(expected_path, std::ios::binary) << actual;
      continue;
    }
    const std::string expected = read_file(expected_path);
    // A missing expected file stops the test here, with its path in the message.
    ASSERT_FALSE(expected.empty()) << expected_path;
    // Compared as a plain condition so that a mismatch prints the name and path, not two whole
    // pages.
    EXPECT_TRUE(actual == expected) << g.name << ": the page differs from " << expected_path;
  }
}

}  // namespace
