#pragma once
// What content extraction hands to the rest of the analyser.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagesift {

// `Content` is the older name of `Text`; both name a glyph run.
enum class ItemKind : std::uint8_t { Text, Content = Text, Image, FormField, Link, Other };

enum class TextRotation : std::uint8_t { Upright, Ccw, Cw };

using Rgb = std::array<std::uint8_t, 3>;

// `TextItem::monospace` values for a proportional font whose letters the
// producer spaced apart: spread over cells of a fixed pitch, as a code
// listing does, or spaced alike (a listing's line, or a spaced heading).
inline constexpr std::uint8_t kSpacedToPitch = 3;
inline constexpr std::uint8_t kLetterSpaced = 4;

// One positioned run of text on a page, or a placeholder for an image, a
// link or a form field.
struct TextItem {
  std::optional<std::int64_t> mcid;
  std::string text;
  std::string font;      // display name
  std::string font_key;  // resource key of the font in force
  ItemKind kind = ItemKind::Text;
  std::string link_target;  // for Link items
  // Where links' areas cover only parts of the run: its text in pieces, in
  // order, each with its estimated place and its link (none outside links).
  // `link_target` keeps the run's link as a whole; pieces that no longer
  // make up the text (a run joined to another) are not used.
  struct LinkPiece {
    std::string text;
    float x = 0;
    float width = 0;
    std::string target;
  };
  std::vector<LinkPiece> link_pieces;
  std::optional<std::uint16_t> font_weight;
  std::optional<Rgb> fill_colour;
  std::optional<Rgb> stroke_colour;
  float x = 0;
  float y = 0;
  float width = 0;  // not above 0 when unknown
  float height = 0;
  float rotation = 0;  // degrees in [0, 360)
  float font_size = 0;
  std::uint32_t page = 1;
  float script_offset = 0;  // above 0 superscript, below 0 subscript
  std::optional<std::uint8_t> render_mode;
  bool advance_known = true;  // the run's width came from glyph advances
  bool script_mark = false;   // the run was set as a sub- or superscript
  bool bold = false;
  bool italic = false;
  bool underline = false;        // a rule runs just under the run
  bool crossed_by_rule = false;  // a rule crosses the run's middle
  bool strikethrough = false;    // that rule also passed the strike-through test
  // Drawn by a form widget or standing for a field's value: set at the size
  // of the page's text, as the widget's own size only fits its box.
  bool field_content = false;
  // A mark drawn by itself stands at the middle of its ink, not at its pen.
  bool mark_at_ink = false;
  // A Latin run of a right-to-left page that its row lays out from the right
  // in reading order (its runs painted leftwards, one against the next).
  bool laid_from_right = false;
  // A list marker painted as a shape: it takes its text's face, but is set
  // in none.
  bool drawn_mark = false;

  // 0 proportional, 1 monospaced, 2 unknown, or kSpacedToPitch, kLetterSpaced
  std::uint8_t monospace = 2;
  std::optional<std::uint8_t> bold_source;
};

// An angle in degrees reduced to a turn from 0 (a tiny negative angle comes
// out as 360); NaN stays NaN.
inline float reduced_angle(float degrees) {
  const float a = std::fmod(degrees, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

inline TextRotation text_rotation(float rotation) {
  const float a = reduced_angle(rotation);
  if (a > 45 && a < 135) return TextRotation::Ccw;
  if (a > 225 && a < 315) return TextRotation::Cw;
  return TextRotation::Upright;
}

// Rectangles and line segments of a page. A rectangle keeps its corners as
// computed (x1 - x0 and y1 - y0 may be negative); a segment runs from
// (x0, y0) to (x1, y1).
struct PageShape {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  std::uint32_t page = 1;
};
using Rect = PageShape;
using LineSegment = PageShape;

}  // namespace pagesift
