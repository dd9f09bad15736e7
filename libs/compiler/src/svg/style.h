#pragma once
// classDef / style declarations: checked, merged and turned into style
// attributes for an element's shape and text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::svg {

struct StyleDeclaration {
  std::string name;
  std::string value;
};

struct ElementStyle {
  std::optional<double> font_size;
  std::string fill_free_style;
  std::string shape_style;
  std::string text_style;
  std::optional<std::string> stroke;
  std::optional<std::string> fill;  // the author's fill
  bool text_colour = false;         // the author set the text's colour
  bool bold = false;
  bool italic = false;
};

ElementStyle apply_style_declarations(const std::vector<std::string_view>& declarations);
// A group's fill (a subgraph, a composite) is drawn half over what lies
// under it, unless its author chose the text colour too: that pair is drawn
// as chosen. The opacity attribute, and the title's style over that fill.
std::string_view group_fill_opacity(const ElementStyle& style);
std::string group_title_style(const ElementStyle& style);
// What lies under a group's title, as CSS: the fills of the group and the
// groups around it (`inner_to_outer`, the group first), each drawn as
// group_fill_opacity draws it, over the background (past a dozen layers
// the page no longer shows). Nothing when no author fill is among them.
std::optional<std::string> colour_under_group_title(const std::vector<const ElementStyle*>& inner_to_outer);
// The title's text attributes over that colour: the author's text colour
// where one was chosen, else the theme colour that stands out from `under`.
// `plain_fill` is the fill attribute of a title no author colour decides.
std::string group_title_style_over(const ElementStyle& style, const std::optional<std::string>& under,
                                   std::string_view plain_fill);
std::string style_attribute(std::string_view declarations);
bool is_unsafe_style_value(std::string_view value);
bool is_call_at(std::string_view text, std::size_t pos, std::string_view word);
std::string strip_important(std::string_view text);
void push_declaration(std::string& out, std::string_view name, std::string_view value);
void set_declaration(std::vector<StyleDeclaration>& list, std::string_view name, std::string_view value);
double style_number(std::string_view text);
// Attributes that outline text with the background colour, drawn under its
// fill, so a label on a translucent band or region still reads against the
// background.
inline constexpr std::string_view kTextHalo =
    " stroke=\"var(--_bg)\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"";
// The text fill that stands out most from the background (white on a dark
// one, black on a light one): the theme's own text colour can fall short of
// 4.5 : 1 on a translucent band's blend, where this one keeps clear of it.
inline constexpr std::string_view kStrongestTextFill =
    " fill=\"color-contrast(var(--_bg) vs #FFFFFF, #000000)\"";

// A text style whose fill was left to the renderer's contrast choice, for
// text on that fill drawn at `percent` opacity over the background: the
// choice is made against the blend the text really stands on.
std::string contrast_over_translucent_fill(std::string text_style, std::string_view percent);

// The ASCII word runs of user class names, character codes decoded first.
std::string class_tokens(std::string_view text);

}  // namespace orvane::svg
