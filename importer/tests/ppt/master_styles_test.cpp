#include <gtest/gtest.h>

#include "formats/ppt/master_styles.h"

namespace folivex::formats::ppt {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// One level: a paragraph exception with a bullet, a character exception
// with the style bits given (mask bits 0 and 1 set when asked).
void level(Bytes& b, bool bullet, std::optional<std::uint16_t> style, std::uint16_t text_type) {
  if (text_type >= 5) put16(b, 0);  // level field
  put32(b, 1);                      // hasBullet
  put16(b, bullet ? 1 : 0);
  if (style) {
    put32(b, 0x3);
    put16(b, *style);
  } else {
    put32(b, 0);
  }
}

Bytes record(std::uint16_t text_type, std::uint16_t declared, int levels,
             std::optional<std::uint16_t> style) {
  Bytes body;
  put16(body, declared);
  for (int i = 0; i < levels; ++i) level(body, i % 2 == 0, style, text_type);
  Bytes r;
  put16(r, static_cast<std::uint16_t>(text_type << 4));
  put16(r, 0x0FA3);
  put32(r, static_cast<std::uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

TEST(MasterTextStyles, LevelsPerTextType) {
  Bytes all = record(1, 2, 2, 0x1);           // body: bold on, italic off
  const Bytes second = record(1, 1, 1, 0x2);  // same type again: ignored
  all.insert(all.end(), second.begin(), second.end());
  const Bytes twelve = record(5, 12, 12, std::nullopt);  // type 5: level fields, no style bits
  all.insert(all.end(), twelve.begin(), twelve.end());
  const MasterTextStyles m = read_master_text_styles(all);
  ASSERT_EQ(m.at(1).size(), 2u);
  EXPECT_EQ(m.at(1)[0], (MasterLevelStyle{model::kOn, model::kOn, model::kOff}));
  EXPECT_EQ(m.at(1)[1].bullet, model::kOff);
  ASSERT_EQ(m.at(5).size(), 10u);
  // The center body takes what it leaves open from the body, past the
  // body's levels from its own level above.
  EXPECT_EQ(m.at(5)[0], (MasterLevelStyle{model::kOn, model::kOn, model::kOff}));
  EXPECT_EQ(m.at(5)[9], (MasterLevelStyle{model::kOff, model::kOn, model::kOff}));
}

TEST(MasterTextStyles, CutRecordsKeepEarlierLevels) {
  Bytes r = record(0, 3, 3, 0x1);
  // Shorten the third level's character exception: the record declares less.
  const std::uint32_t len = static_cast<std::uint32_t>(r.size() - 8 - 3);
  r.resize(r.size() - 3);
  r[4] = len & 0xFF;
  r[5] = (len >> 8) & 0xFF;
  EXPECT_EQ(read_master_text_styles(r).at(0).size(), 2u);
  // A length beyond the data ends the walk.
  Bytes bad = record(2, 1, 1, 0x1);
  bad[4] = 0xFF;
  EXPECT_TRUE(read_master_text_styles(bad).empty());
}

TEST(MasterTextStyles, TabStopsInParagraphException) {
  Bytes b;
  put32(b, 1u << 20);
  put16(b, 3);
  for (int i = 0; i < 12; ++i) b.push_back(0);
  auto pf = parse_pf_exception(b, 0);
  ASSERT_TRUE(pf);
  EXPECT_EQ(pf->end, 18u);
  EXPECT_EQ(pf->bullet, model::kUnset);
  b.pop_back();
  EXPECT_FALSE(parse_pf_exception(b, 0).has_value());
}

}  // namespace
}  // namespace folivex::formats::ppt
