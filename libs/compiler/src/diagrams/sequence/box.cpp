// Box statements: an optional CSS colour at the start of the text, the rest
// is the title.
#include <array>
#include <string_view>
#include <vector>

#include "diagrams/sequence/sequence.h"
#include "util/unicode.h"

namespace orvane::diagrams::sequence {
namespace {

// Compared without regard to ASCII case, so the entries are all lower case. The length is written
// out by hand: extra names do not compile, and missing ones would leave empty entries at the end.
constexpr std::array<std::string_view, 196> kColourNames = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond",
    "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral",
    "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray",
    "darkgreen", "darkgrey", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange", "darkorchid",
    "darkred", "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey",
    "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick",
    "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green",
    "greenyellow", "grey", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender",
    "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan",
    "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
    "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow",
    "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid",
    "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
    "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace",
    "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
    "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple",
    "rebeccapurple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen",
    "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen",
    "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white", "whitesmoke",
    "yellow", "yellowgreen",
    // keywords
    "transparent", "currentcolor", "inherit", "initial", "unset", "revert",
    // system colours
    "accentcolor", "accentcolortext", "activetext", "buttonborder", "buttonface", "buttontext", "canvas",
    "canvastext", "field", "fieldtext", "graytext", "highlight", "highlighttext", "linktext", "mark",
    "marktext", "selecteditem", "selecteditemtext", "visitedtext",
    // deprecated system colours
    "activeborder", "activecaption", "appworkspace", "background", "buttonhighlight", "buttonshadow",
    "captiontext", "inactiveborder", "inactivecaption", "inactivecaptiontext", "infobackground", "infotext",
    "menu", "menutext", "scrollbar", "threeddarkshadow", "threedface", "threedhighlight", "threedlightshadow",
    "threedshadow", "window", "windowframe", "windowtext"};

// The results of classify_css_argument. They are plain numbers, so they convert to the
// std::uint8_t it returns.
enum : std::uint8_t { kInvalid = 0, kNumber = 1, kPercent = 2, kAngle = 3, kNone = 4 };

// Looks for a carriage return and for the UTF-8 bytes of U+2028 and U+2029. A line feed does not
// count here.
bool has_line_break(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find("\xE2\x80\xA8") != std::string_view::npos ||
         s.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Keeps empty pieces, so the count is always one more than the number of separators. In "1,,2" the
// middle piece is empty, classifies as kInvalid and makes the colour fail. The pieces are views
// into s.
std::vector<std::string_view> split_on(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    out.push_back(
        util::js_trim(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start)));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

// Unlike split_on it yields no empty pieces, so runs of blanks and blanks at either end don't
// change the count.
std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    i = util::skip_js_whitespace(s, i);
    if (i >= s.size()) break;
    const std::size_t start = i;
    // Steps by whole code points, since JavaScript whitespace includes characters of several bytes
    // that a bytewise test would miss.
    while (i < s.size() && !util::is_js_whitespace(util::decode_utf8(s, i).cp))
      i += util::decode_utf8(s, i).len;
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool is_one_of(std::uint8_t c, std::initializer_list<std::uint8_t> set) {
  for (auto x : set)
    if (c == x) return true;
  return false;
}

// Must be called with a text that contains an opening bracket. The name has to be lower case and
// touch the bracket, so "rgb (1,2,3)" is refused.
bool check_function(std::string_view colour) {
  const std::size_t open = colour.find('(');
  const std::string_view name = colour.substr(0, open);
  if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return false;
  // Counts UTF-16 units as JavaScript does, so 120 is the longest colour accepted.
  if (util::utf16_length(colour) >= 121) return false;
  const std::size_t close = colour.find(')');
  // The first closing bracket must also be the last character, which rules out nested brackets and
  // any text after the colour.
  if (close == std::string_view::npos || close + 1 != colour.size()) return false;
  const bool hue = name[0] == 'h';
  const std::string_view args = util::js_trim(colour.substr(open + 1, close - open - 1));
  // One comma selects the older syntax for the whole list. There rgb takes three numbers or three
  // percentages but no mix, hsl takes a number or an angle and then two percentages, and "none" is
  // refused everywhere.
  if (args.find(',') != std::string_view::npos) {
    const auto pieces = split_on(args, ',');
    if (pieces.size() != 3 && pieces.size() != 4) return false;
    if (pieces.size() == 4 && !is_one_of(classify_css_argument(pieces[3]), {kNumber, kPercent})) return false;
    const std::uint8_t a = classify_css_argument(pieces[0]);
    const std::uint8_t b = classify_css_argument(pieces[1]);
    const std::uint8_t c = classify_css_argument(pieces[2]);
    if (hue) return is_one_of(a, {kNumber, kAngle}) && b == kPercent && c == kPercent;
    return (a == kNumber && b == kNumber && c == kNumber) ||
           (a == kPercent && b == kPercent && c == kPercent);
  }
  // The syntax without commas: three parts, then an optional alpha after a slash, as in "1 2 3 /
  // 50%". Here numbers, percentages and "none" may be mixed, and an angle is allowed only as the
  // hue.
  const auto halves = split_on(args, '/');
  if (halves.size() > 2) return false;
  if (halves.size() == 2 && !is_one_of(classify_css_argument(halves[1]), {kNumber, kPercent, kNone}))
    return false;
  const auto parts = split_whitespace(halves[0]);
  if (parts.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t k = classify_css_argument(parts[i]);
    if (hue && i == 0) {
      if (!is_one_of(k, {kNumber, kNone, kAngle})) return false;
    } else if (!is_one_of(k, {kNumber, kNone, kPercent})) {
      return false;
    }
  }
  return true;
}

bool is_colour(std::string_view colour) {
  if (colour.find('(') == std::string_view::npos) {
    for (std::string_view n : kColourNames)
      if (util::equals_ignore_ascii_case(colour, n)) return true;
    return false;
  }
  return check_function(colour);
}

// Takes the wrap setting off the front of the text and stores it even when no title is left. Both
// fields are overwritten, so a second call replaces the result of the first.
void title_from(BoxStart& out, std::string_view text) {
  WrapText w = split_wrap_prefix(util::js_trim(text));
  out.wrap = w.wrap;
  if (w.text.empty())
    out.title.reset();
  else
    out.title = std::move(w.text);
}

}  // namespace

// Reads an optional sign, digits, a fraction and an exponent, then judges what is left as the
// unit. Nothing is trimmed, so callers pass pieces already cut at whitespace. An empty text has no
// digits and is kInvalid.
std::uint8_t classify_css_argument(std::string_view t) {
  if (util::equals_ignore_ascii_case(t, "none")) return kNone;
  std::size_t i = 0;
  auto digit = [&](std::size_t p) {
    return p < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[p]));
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool any = false;
  while (digit(i)) {
    ++i;
    any = true;
  }
  // The point counts only with a digit after it: ".5" is a number, while "5." leaves "." as its
  // unit and is invalid.
  if (i < t.size() && t[i] == '.' && digit(i + 1)) {
    ++i;
    while (digit(i)) ++i;
    any = true;
  }
  if (!any) return kInvalid;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // Without digits the "e" is not consumed and becomes part of the unit, so "1e3" is a number
    // but "1e" is invalid.
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
    }
  }
  const std::string_view unit = t.substr(i);
  if (unit.empty()) return kNumber;
  if (unit == "%") return kPercent;
  if (unit.size() > 15) return kInvalid;
  for (std::string_view u : {"deg", "grad", "rad", "turn"})
    if (util::equals_ignore_ascii_case(unit, u)) return kAngle;
  return kInvalid;
}

// Cuts the text into a possible colour and the rest, then keeps that cut only if the colour is
// valid. "Aqua Team" gives the colour "Aqua" and the title "Team"; "Group One" gives "transparent"
// and the whole text as title.
BoxStart box_colour_and_title(std::string_view t) {
  BoxStart out;
  std::string_view candidate, rest;
  bool split = false;
  std::size_t name_len = 0;
  // The four-letter names are tested first, because "rgba" also starts with "rgb".
  if (t.starts_with("rgba") || t.starts_with("hsla"))
    name_len = 4;
  else if (t.starts_with("rgb") || t.starts_with("hsl"))
    name_len = 3;
  if (name_len) {
    const std::size_t q = util::skip_js_whitespace(t, name_len);
    // Takes the last closing bracket, so one in the title stretches the candidate. "rgb(1,2,3) A
    // (b)" is then no valid colour, and the whole text becomes the title.
    const std::size_t last = t.rfind(')');
    if (q < t.size() && t[q] == '(' && last != std::string_view::npos && last > q) {
      // A break anywhere after the opening bracket, even in the title part, gives a transparent
      // box without a title.
      if (has_line_break(t.substr(q + 1))) {
        out.color = "transparent";
        return out;
      }
      candidate = t.substr(0, last + 1);
      rest = t.substr(last + 1);
      split = true;
    }
  }
  if (!split) {
    if (has_line_break(t)) {
      out.color = "transparent";
      return out;
    }
    // Without a function the candidate is the leading run of word bytes, which may be empty.
    std::size_t n = 0;
    while (n < t.size() && util::is_word_byte(static_cast<unsigned char>(t[n]))) ++n;
    candidate = t.substr(0, n);
    rest = t.substr(n);
  }
  // For text starting with another character, such as "(x)", the colour becomes "transparent".
  // That name is in the list, so the check below passes and the rest, here the whole text, stays
  // the title.
  out.color = candidate.empty() ? std::string("transparent") : std::string(util::js_trim(candidate));
  if (!rest.empty()) title_from(out, rest);
  // Not a colour after all: the cut is undone, and the title and wrap setting are read again from
  // the full text, replacing what came from the rest.
  if (!is_colour(out.color)) {
    out.color = "transparent";
    out.title.reset();
    out.wrap = 2;
    title_from(out, t);
  }
  return out;
}

}  // namespace orvane::diagrams::sequence
