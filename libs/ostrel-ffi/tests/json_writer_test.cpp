/*
 * Checks the JSON writer at two levels: the quoting of single strings, then the layout of a whole
 * document. Each quoted string is also measured, because write_json reserves its output from the
 * measured size. Short cases are spelled out by hand, and long ones are compared with a simple
 * second implementation inside the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace ostrel::ffi {
namespace {

TEST(JsonWriter, EscapesOnlyQuoteReverseSolidusAndControls) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\n", "\"say \\\"hi\\\"\\n\""},
      {"a\\b/c", "\"a\\\\b/c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x0B\x1F", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
      {"\x1A\x7F", "\"\\u001a\x7F\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"</script>&<>'", "\"</script>&<>'\""},
  };
  for (const Case& c : cases) {
    std::string out;
    write_json_string(out, c.input);
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.input);
    // Documents are sized before they are written.
    EXPECT_EQ(base::json_string_size(c.input), out.size()) << testing::PrintToString(c.input);
  }
}

// Long texts are scanned in blocks: every escapable byte at every place in
// and around a block, against the byte-by-byte rule.
TEST(JsonWriter, EscapesAtEveryPlaceOfLongTexts) {
  // The reference rule, one byte at a time. Newline is the only control with a short escape here
  // because the other controls tried below, 01 and 1F, have none.
  const auto expected_of = [](const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
      // Plain char may be signed, and then 0xC3 would be negative and count as a control below
      // 0x20.
      const auto b = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        quoted += '\\';
        quoted += c;
      } else if (c == '\n') {
        quoted += "\\n";
      } else if (b < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        quoted += "\\u00";
        quoted += kHex[b >> 4];
        quoted += kHex[b & 0xF];
      } else {
        quoted += c;
      }
    }
    return quoted + "\"";
  };
  for (const char special : {'"', '\\', '\n', '\x01', '\x1F'}) {
    for (size_t length = 0; length <= 40; ++length) {
      // Every position of every length up to 40 is tried, so the special byte falls before, on and
      // after block edges.
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        // With length 40 and the special byte at 5, the high byte lands at 22. Near the end of the
        // text there is no room and it is left out.
        if (at + 17 < length) text[at + 17] = '\xC3';  // high bytes pass as they are
        // The writer must append, so the text starts with one character that has to survive. The
        // size check below subtracts it.
        std::string out = "x";
        write_json_string(out, text);
        ASSERT_EQ(out, "x" + expected_of(text)) << testing::PrintToString(text);
        ASSERT_EQ(base::json_string_size(text), out.size() - 1) << testing::PrintToString(text);
      }
    }
  }
}

// Keys compare as unsigned bytes: B (42) comes before a (61), a before its extension ab, and the
// key starting with C3 after z. Setting ab twice leaves one member holding the later value.
TEST(JsonWriter, ObjectsAreSortedByKeyBytesAndCompact) {
  JsonObject inner;
  inner.set("message", "w");
  JsonObject doc;
  doc.set("z", true)
      .set("\xC3\xA9", "non-ascii sorts after ascii")
      .set("ab", false)
      .set("a", JsonArray{JsonValue(inner), JsonValue("s"), JsonValue(JsonArray{})})
      .set("B", JsonObject{})
      .set("ab", true);  // replaces, keeps one member
  EXPECT_EQ(write_json(doc),
            "{\"B\":{},\"a\":[{\"message\":\"w\"},\"s\",[]],\"ab\":true,\"z\":true,"
            "\"\xC3\xA9\":\"non-ascii sorts after ascii\"}");
}

}  // namespace
}  // namespace ostrel::ffi
