/*
 * Checks packet diagrams at two levels. parse_ok runs the parser with an optional row width and
 * exposes the rows, in which fields are already split at row ends; compile runs the whole path and
 * exposes the size, the SVG or the error. Errors come in two groups: field ranges that break a
 * rule have code 1, and text that does not fit the grammar has code 2. The drawing tests rest on a
 * bit being 32 units wide by default.
 */
#include <gtest/gtest.h>

#include <string>

#include "../chart_test_util.h"
#include "diagrams/packet/packet.h"

namespace orvane::diagrams::packet {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// config_yaml holds just a number, not YAML: it goes through std::stod into packet.bitsPerRow, and
// text without a leading number would throw. A parse error is recorded as a test failure and an
// empty diagram is returned.
PacketDiagram parse_ok(const std::string& src, const std::string& config_yaml = "") {
  util::ConfigValue cfg = util::ConfigValue::make_object();
  if (!config_yaml.empty()) {
    util::ConfigValue sec = util::ConfigValue::make_object();
    util::object_set(sec, "bitsPerRow", util::ConfigValue::make_number(std::stod(config_yaml)));
    util::object_set(cfg, "packet", std::move(sec));
  }
  auto d = parse_packet(src, cfg, std::nullopt);
  EXPECT_TRUE(d) << (d ? "" : d.error().message);
  return d ? *d : PacketDiagram{};
}

TEST(Packet, RowsAndSplits) {
  auto two = parse_ok("packet\n0-15: \"a\"\n16-31: \"b\"\n");
  ASSERT_EQ(two.rows.size(), 1u);
  EXPECT_EQ(two.rows[0].size(), 2u);
  // "+16" starts one past the previous end, 15, and covers 16 bits: 16 to 31.
  auto rel = parse_ok("packet\n0-15: \"a\"\n+16: \"b\"\n");
  EXPECT_EQ(rel.rows[0][1].start, 16);
  EXPECT_EQ(rel.rows[0][1].end, 31);
  // Bits 0 to 39 are cut at the row end into 0-31 and 32-39. bit_count is end minus start, hence
  // 31 and 7, one less than the number of bits covered.
  auto split = parse_ok("packet\n0-39: \"A\"\n");
  ASSERT_EQ(split.rows.size(), 2u);
  EXPECT_EQ(split.rows[0][0].bit_count, 31);
  EXPECT_EQ(split.rows[1][0].start, 32);
  EXPECT_EQ(split.rows[1][0].bit_count, 7);
  // A field that ends exactly at the row end closes the row, so the next one opens row 1 with no
  // empty row between them.
  auto closed = parse_ok("packet\n0-31: \"A\"\n+1: \"B\"\n");
  ASSERT_EQ(closed.rows.size(), 2u);
  EXPECT_EQ(closed.rows[1][0].label, "B");
  // Rows past kMaxRows are dropped without an error. The cap is reached while "big" is still being
  // split, so "late" never appears.
  auto huge = parse_ok("packet\n0-999999: \"big\"\n1000000: \"late\"\n");
  EXPECT_EQ(huge.rows.size(), kMaxRows);
  EXPECT_EQ(huge.rows.back().back().label, "big");
}

TEST(Packet, BitsPerRowSetting) {
  // 8.7 is cut down to 8; 0.5 is below one bit and gives the default 32; 100000 is held at 4096.
  EXPECT_EQ(parse_ok("packet\n", "8.7").bits_per_row, 8);
  EXPECT_EQ(parse_ok("packet\n", "0.5").bits_per_row, 32);
  EXPECT_EQ(parse_ok("packet\n", "100000").bits_per_row, 4096);
}

TEST(Packet, Messages) {
  struct Case {
    const char* src;
    const char* message;
  };
  const Case cases[] = {
      {"packet\n0-7: \"a\"\n9-10: \"b\"\n", "Packet block 9 - 10 is not contiguous. It should start from 8."},
      {"packet\n5: \"a\"\n", "Packet block 5 - 5 is not contiguous. It should start from 0."},
      {"packet\n3-1: \"a\"\n", "Packet block 3 - 1 is invalid. End must be greater than start."},
      {"packet\n+0: \"a\"\n", "Packet block 0 is invalid. Cannot have a zero bit field."},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().code, 1);
    EXPECT_EQ(r.error().line, 0u);
  }
  const std::pair<const char*, const char*> parse[] = {
      {"packet\n0: \"a\" 1\n", "Expecting a line break or the end of input but found `1`."},
      {"packet\n\"a\"\n", "Expecting a field, a title, or a line break but found `\"a\"`."},
      {"packet\n0-: \"a\"\n", "Expecting token of type 'INT'"},
      {"packet\n0 \"a\"\n", "Expecting token of type ':'"},
      {"packet\n0: a\n", "Lexical error"},
      {"packet\n0:\n", "Expecting token of type 'STRING' but found `\n"},
  };
  // Matches a fragment of each message, since the code alone would not tell a lexical error from a
  // parse error: both give 2.
  for (const auto& [src, needle] : parse) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_NE(r.error().message.find(needle), std::string::npos) << r.error().message;
    EXPECT_EQ(r.error().code, 2);
  }
}

TEST(Packet, DefaultGeometry) {
  auto r = compile("packet\n0-15: \"a\"\n16: \"b\"\n");
  ASSERT_TRUE(r);
  // 32 bits * 32 - 5 + 16 = 1035, the same sum as in the compact case below.
  EXPECT_EQ(r->width, 1035);
  EXPECT_NE(r->svg.find("orvane-packet-bits\" font-size=\"10\""), std::string::npos);
  // The one-bit field shows one centred number.
  EXPECT_NE(r->svg.find("text-anchor=\"middle\">16</text>"), std::string::npos);
  // In descending order bit 7 stands (31 - 7) = 24 cells from the left: 8 + 24 * 32 = 776.
  auto desc = compile("---\nconfig:\n  packet:\n    bitOrder: descending\n---\npacket\n0-7: \"a\"\n");
  ASSERT_TRUE(desc);
  // The first field sits at the right end, its end number on the left.
  EXPECT_NE(desc->svg.find("<rect x=\"776\""), std::string::npos);
  EXPECT_NE(desc->svg.find("<text x=\"776\" y=\"18\">7</text>"), std::string::npos);
  // With showBits off the group for the numbers is still written, but empty.
  auto nobits = compile("---\nconfig:\n  packet:\n    showBits: false\n---\npacket\n0-7: \"a\"\n");
  EXPECT_NE(nobits->svg.find("fill=\"var(--_m)\"></g>"), std::string::npos);
}

TEST(Packet, CompactReflow) {
  const std::string src = "packet\n0-15: \"Source Port\"\n16-31: \"Destination Port\"\n";
  auto r = compile(src, "{\"maxWidth\": 300}");
  ASSERT_TRUE(r);
  // Rows of 8 bits, each 32 wide: 8 * 32 - 5 + 16.
  EXPECT_EQ(r->width, 267);
  // At 8 bits per row each 16-bit field is cut in two, so two fields give four boxes.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-node\""), 4u);
  // Without autoDirection the row keeps its 32 bits, even though the drawing is then wider than
  // maxWidth.
  auto off = compile(src, "{\"maxWidth\": 300, \"autoDirection\": false}");
  EXPECT_EQ(off->width, 1035);
}

TEST(Packet, TcpHeaderFixture) {
  const std::string src = orvane::testing::chart_data_file("packet", "tcp-header.txt");
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"TCP header", "Source Port", "Acknowledgment Number", "Urgent Pointer", "SYN"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_EQ(r->width, 1035);
}

}  // namespace
}  // namespace orvane::diagrams::packet
