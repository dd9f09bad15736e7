// Record types of Office Drawing, the drawing layer that the Word,
// PowerPoint and Excel binary formats share.
#pragma once

#include <cstdint>

namespace folivex::formats::officeart {

inline constexpr std::uint16_t kDggContainer = 0xF000;
inline constexpr std::uint16_t kBStoreContainer = 0xF001;
inline constexpr std::uint16_t kDgContainer = 0xF002;
inline constexpr std::uint16_t kSpgrContainer = 0xF003;
inline constexpr std::uint16_t kSpContainer = 0xF004;
inline constexpr std::uint16_t kFbse = 0xF007;  // a blip store entry
inline constexpr std::uint16_t kFsp = 0xF00A;   // a shape's id and flags
inline constexpr std::uint16_t kFopt = 0xF00B;  // a shape's properties
inline constexpr std::uint16_t kChildAnchor = 0xF00F;
inline constexpr std::uint16_t kClientAnchor = 0xF010;
inline constexpr std::uint16_t kTertiaryFopt = 0xF122;
// Blip records, each holding one picture.
inline constexpr std::uint16_t kFirstBlip = 0xF018;
inline constexpr std::uint16_t kLastBlip = 0xF117;

}  // namespace folivex::formats::officeart
