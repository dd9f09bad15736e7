// Office Math groups of RTF, rebuilt as Office Math markup for the TeX converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folivex::formats::rtf {

// Math elements nest no deeper than this, under the XML reader's depth bound,
// so the converter never meets a tree it refuses or recurses through too far.
inline constexpr std::size_t kMaxMathDepth = 200;

bool is_omml_element_name(std::string_view name);

struct MathResult {
  std::vector<std::string> tex;
  bool display = false;
};

class MathBuilder {
 public:
  bool active() const { return !stack_.empty(); }
  std::size_t math_depth() const { return math_depth_; }
  void start(std::size_t depth);
  void open_group(std::size_t depth);
  void element_word(std::string_view name, std::optional<std::int32_t> param);
  void text(std::string_view text);
  void close_elements(std::size_t depth);
  // Ends the math group; nothing when the converter gives no TeX.
  std::optional<MathResult> finish();

 private:
  struct Node {
    std::string name;  // empty: unnamed group, or text when is_text
    bool is_text = false;
    std::string text;
    std::vector<std::size_t> children;
  };
  struct Entry {
    std::size_t depth = 0;
    std::size_t node = 0;
  };
  std::size_t add(Node n);
  void serialize(std::size_t node, std::string& out) const;

  std::vector<Node> nodes_;
  std::vector<Entry> stack_;
  std::size_t math_depth_ = 0;
};

}  // namespace folivex::formats::rtf
