// Track assignment of the pieces of one gap between layers.
#include <gtest/gtest.h>

#include <vector>

#include "layout/layer_graph.h"

namespace {

using orvane::layout::layered::detail::assign_tracks;
using orvane::layout::layered::detail::Piece;

std::vector<Piece> pieces(std::initializer_list<std::pair<double, double>> spans) {
  std::vector<Piece> out;
  for (auto [a, b] : spans) {
    Piece p;
    p.start = a;
    p.end = b;
    out.push_back(p);
  }
  return out;
}

TEST(ChannelTracks, PairwiseOverlappingPiecesStackInGlobalMode) {
  // Each earlier-starting piece ends inside the next one: it must run on a
  // higher track than the later ones.
  auto all = pieces({{0, 100}, {20, 120}, {40, 140}});
  EXPECT_EQ(assign_tracks(all, {0, 1, 2}, false), 3u);
  EXPECT_EQ(all[0].track, 2);
  EXPECT_EQ(all[1].track, 1);
  EXPECT_EQ(all[2].track, 0);
  for (const auto& p : all) EXPECT_EQ(p.group_count, 3);
}

TEST(ChannelTracks, RelativeModeCountsEachGroupFromItsLowestTrack) {
  auto all = pieces({{0, 10}, {5, 15}, {100, 110}});
  EXPECT_EQ(assign_tracks(all, {0, 1, 2}, true), 2u);
  EXPECT_EQ(all[0].track, 1);
  EXPECT_EQ(all[1].track, 0);
  EXPECT_EQ(all[2].track, 0);
  EXPECT_EQ(all[0].group_count, 2);
  EXPECT_EQ(all[2].group_count, 1);
}

TEST(ChannelTracks, PrecedenceFollowsWhereTheEndsLie) {
  // A shared start conflicts; the shorter piece ends inside the longer one
  // and so runs above it.
  auto all = pieces({{0, 100}, {0, 80}});
  EXPECT_EQ(assign_tracks(all, {0, 1}, false), 2u);
  EXPECT_EQ(all[0].track, 0);
  EXPECT_EQ(all[1].track, 1);
  // Only the listed pieces take part.
  auto some = pieces({{0, 100}, {20, 120}});
  EXPECT_EQ(assign_tracks(some, {1}, false), 1u);
  EXPECT_EQ(some[0].track, -1);
  EXPECT_EQ(assign_tracks(some, {}, false), 0u);
}

TEST(ChannelTracks, LargeGapsSkipThePairwiseRules) {
  std::vector<Piece> all;
  std::vector<std::size_t> ids;
  for (int i = 0; i < 401; ++i) {
    Piece p;
    p.start = i;
    p.end = i + 1000;
    all.push_back(p);
    ids.push_back(ids.size());
  }
  // No precedences and no groups: every piece overlaps all earlier ones.
  EXPECT_EQ(assign_tracks(all, ids, false), 401u);
  EXPECT_EQ(all[400].group_count, 1);
}

}  // namespace
