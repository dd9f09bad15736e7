// DrawingML text: level styles inherited through presentation defaults,
// masters, layouts and placeholders; runs; and text bodies that become
// paragraphs and bulleted or automatically numbered lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/asset_store.h"
#include "formats/drawingml/charts.h"
#include "model/lists.h"
#include "model/model.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "package/xml.h"

namespace folivex::formats::drawingml {

inline constexpr std::string_view kPresentationNs =
    "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kA14Ns = "http://schemas.microsoft.com/office/drawing/2010/main";

enum BulletKind : std::uint8_t { kBulletUnspecified = 0, kBulletNone = 1, kBulletChar = 2, kBulletAuto = 3 };
enum NumberPunctuation : std::uint8_t { kPeriod = 0, kParenRight = 1, kParenBoth = 2, kPlain = 3 };

struct LevelStyle {
  std::uint8_t bullet = kBulletUnspecified;
  std::uint8_t number_style = 0;
  std::uint8_t punctuation = kPeriod;
  std::uint64_t start = 0;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  model::TriState strike = model::kUnset;
  model::TriState code = model::kUnset;
  friend bool operator==(const LevelStyle&, const LevelStyle&) = default;
};

using LevelStyles = std::array<LevelStyle, 9>;

struct PlaceholderStyle {
  std::string type;
  std::optional<std::string> idx;
  LevelStyles levels{};
};

struct PlaceholderRef {
  std::string type = "body";
  std::optional<std::string> idx;
};

struct MasterStyles {
  std::vector<PlaceholderStyle> placeholders;
  LevelStyles title_style{};
  LevelStyles body_style{};
  LevelStyles other_style{};
};

struct LayoutStyles {
  std::vector<PlaceholderStyle> placeholders;
};

using SlideAnchors = std::unordered_map<std::string, std::string>;

// What every presentation reader gets for the part it converts.
struct SlideContext {
  package::archive::Package* package = nullptr;
  assets::AssetStore* assets = nullptr;
  ExpansionBudget* budget = nullptr;
  const package::relationships::RelationshipMap* relationships = nullptr;
  std::string part_path;
  const LevelStyles* default_styles = nullptr;
  std::uint64_t* text_body_counter = nullptr;
  const SlideAnchors* slide_anchors = nullptr;
  const LayoutStyles* layout = nullptr;
  const MasterStyles* master = nullptr;
};

LevelStyle read_level_style(package::xml::ChildRange ppr_children);
LevelStyles read_list_style(std::optional<package::xml::XmlNode> element);
// Bold, italic, strike, code.
model::StyleFlags read_run_flags(package::xml::XmlNode rpr);
bool is_title_placeholder(std::string_view type);
const PlaceholderStyle* find_placeholder(const std::vector<PlaceholderStyle>& placeholders,
                                         std::string_view type, const std::optional<std::string>& idx);
LevelStyle merge_level_style(const LevelStyle& base, const LevelStyle& over);
LevelStyle resolve_level_style(const SlideContext& context, const PlaceholderRef* placeholder,
                               const LevelStyles& body_style, std::uint64_t level);
std::vector<PlaceholderStyle> collect_placeholders(package::xml::ChildRange nodes);

// Unsigned decimal with an optional "+"; none when unreadable.
std::optional<std::uint64_t> parse_unsigned_attr(std::optional<std::string_view> text);

model::Inlines read_text_runs(package::xml::ChildRange paragraph_children, const SlideContext& context,
                              const model::StyleFlags& defaults);
// The numbers of one text body's automatically numbered paragraphs, level
// by level: a level counts on from its last number (its start is read once)
// until a numbered paragraph above it restarts it.
class AutoNumbers {
 public:
  std::uint64_t next(std::uint64_t level, std::uint64_t start);

 private:
  std::array<std::uint64_t, 9> counters_{};
  std::array<bool, 9> started_{};
};

// The list item of an automatically numbered paragraph of `style`.
model::PendingListItem numbered_item(model::Inlines inlines, const LevelStyle& style, std::uint64_t level,
                                     std::uint64_t number, std::uint64_t list_id);

void read_text_body(package::xml::ChildRange body_children, const SlideContext& context,
                    const PlaceholderRef* placeholder, model::Blocks& out);

}  // namespace folivex::formats::drawingml
