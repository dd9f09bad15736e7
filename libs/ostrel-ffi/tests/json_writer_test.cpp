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
