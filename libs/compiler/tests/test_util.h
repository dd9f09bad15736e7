/*
 * Reads tab-separated tables and turns JSON-quoted cells into UTF-8. read_tsv only splits the
 * lines, so a quoted cell has to go through json_unquote separately.
 */
#pragma once
// Small helpers shared by the compiler tests.
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {

// Splits at the first tab, so later tabs stay in the second string. Lines without a tab are
// dropped, and a file that can't be opened gives no rows rather than an error.
inline std::vector<std::pair<std::string, std::string>> read_tsv(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> rows;
  // Relative paths name the module's committed data, wherever the test runs.
  std::ifstream in(path.starts_with('/') ? path : std::string(OSTREL_TEST_MODULE_DIR) + "/" + path);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return rows;
}

// Undoes JSON string escaping of the golden tables (\uXXXX, \", \\, \n).
inline std::string json_unquote(const std::string& s) {
  std::u16string units;
  // The bounds leave out the first and last byte, the enclosing quotes; input under three bytes
  // gives an empty string.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\') {
      const char e = s[++i];
      if (e == 'u') {
        // One escape is one code unit, so a surrogate pair written as two escapes is joined only
        // in the second loop.
        units.push_back(static_cast<char16_t>(std::stoul(s.substr(i + 1, 4), nullptr, 16)));
        i += 4;
      } else if (e == 'n') {
        units.push_back(u'\n');
      } else if (e == 't') {
        units.push_back(u'\t');
      } else {
        units.push_back(static_cast<char16_t>(e));
      }
      continue;
    }
    // Plain UTF-8 bytes: decode to code units.
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for one, two or three further bytes. C3
    // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    if (extra) cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xD83D and 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // A surrogate without its partner is not joined and takes the three-byte form below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (u >> 18)));
      out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

}  // namespace orvane::testing
