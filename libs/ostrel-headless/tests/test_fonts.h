#pragma once
// Font files the tests rely on (Debian's fonts-dejavu-core and fonts-noto-cjk).
#include <filesystem>
#include <string>

namespace ostrel::headless::testing {

inline const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline bool have_fonts() { return std::filesystem::exists(kDejaVuMono) && std::filesystem::exists(kNotoCjk); }

}  // namespace ostrel::headless::testing
