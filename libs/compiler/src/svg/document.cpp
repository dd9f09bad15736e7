/*
 * Wraps a finished diagram body in its SVG root with theme variables, font settings and
 * accessibility text. The body is scanned first, because the root's style declares four optional
 * variables only when the body needs them. Corner radii written as rect attributes are moved into
 * styles on the way, which itself makes the radius variable necessary, so the rewrite has to
 * finish before the root is written.
 */
#include "svg/document.h"

#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::svg {
namespace {

constexpr std::string_view kRadiusAttr = " rx=\"var(--orvane-radius,0)\"";

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Moves rx="var(--orvane-radius,0)" of rect elements into their style.
std::string rewrite_rects(std::string_view body, bool& rewritten) {
  std::string out;
  out.reserve(body.size() + 64);
  std::size_t copied = 0;
  std::size_t search = 0;
  while (true) {
    const std::size_t r = body.find("<rect", search);
    if (r == std::string_view::npos) break;
    const std::size_t after = r + 5;
    const std::size_t gt = body.find('>', after);
    // A word character after "<rect" means a longer element name. Such a match, or one with no
    // closing bracket, is stepped over without moving copied, so its text still goes out with the
    // next plain run.
    if ((after < body.size() && is_word_char(body[after])) || gt == std::string_view::npos) {
      search = r + 1;
      continue;
    }
    out.append(body.substr(copied, r - copied));
    std::string tag(body.substr(r, gt + 1 - r));
    const std::size_t attr = tag.find(kRadiusAttr);
    if (attr != std::string::npos) {
      tag.erase(attr, kRadiusAttr.size());
      const std::size_t style = tag.find(" style=\"");
      if (style != std::string::npos) {
        // The offset 8 is the length of ` style="`, which puts the radius in front of the existing
        // declarations.
        tag.insert(style + 8, "rx:var(--_r);");
      } else if (tag.ends_with("/>")) {
        tag.insert(tag.size() - 2, " style=\"rx:var(--_r)\"");
      } else {
        tag.insert(tag.size() - 1, " style=\"rx:var(--_r)\"");
      }
      rewritten = true;
    }
    out += tag;
    copied = search = gt + 1;
  }
  out.append(body.substr(copied));
  return out;
}

}  // namespace

std::string write_svg_document(std::string_view kind, const DiagramOptions& options,
                               std::optional<std::string_view> acc_title,
                               std::optional<std::string_view> acc_descr, std::string_view body, double width,
                               double height, double font_size) {
  // Both ids below build on this prefix, so two drawings in one page need different prefixes to
  // keep their ids apart. An empty prefix is used as given and yields "-title".
  const std::string prefix =
      escape_xml_text(options.id_prefix ? std::string_view(*options.id_prefix) : "orvane");
  std::string head, labelling;
  if (acc_title && !acc_title->empty()) {
    head += "<title id=\"" + prefix + "-title\">" + write_label_text(*acc_title) + "</title>";
    labelling += " aria-labelledby=\"" + prefix + "-title\"";
  }
  if (acc_descr && !acc_descr->empty()) {
    head += "<desc id=\"" + prefix + "-desc\">" + write_label_text(*acc_descr) + "</desc>";
    labelling += " aria-describedby=\"" + prefix + "-desc\"";
  }
  bool r = false, tw = false, hw = false, w = false, radius_attr = false;
  // Names after "var(--_" are matched with their closing bracket, so "tw)" cannot be taken for
  // "w)". For other names, p - 5 steps back over ` rx="`, and 28 is the full length of
  // kRadiusAttr, so only the exact attribute triggers the rewrite.
  for (std::size_t p = body.find("var(--"); p != std::string_view::npos; p = body.find("var(--", p + 6)) {
    const std::string_view rest = body.substr(p + 6);
    if (rest.starts_with("_")) {
      const std::string_view name = rest.substr(1);
      if (name.starts_with("r)"))
        r = true;
      else if (name.starts_with("tw)"))
        tw = true;
      else if (name.starts_with("hw)"))
        hw = true;
      else if (name.starts_with("w)"))
        w = true;
    } else if (p >= 5 && body.substr(p - 5, 28) == kRadiusAttr.substr(0, 28)) {
      radius_attr = true;
    }
  }
  std::string rewritten_body;
  bool rewritten = false;
  if (radius_attr) rewritten_body = rewrite_rects(body, rewritten);
  // The view may point into rewritten_body, which therefore has to stay alive and unchanged until
  // the output is built.
  const std::string_view final_body = radius_attr ? std::string_view(rewritten_body) : body;

  std::string out;
  out.reserve(final_body.size() + 1024);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"orvane orvane-";
  out += kind;
  out += "\" viewBox=\"0 0 ";
  util::js_number_to_string(out, width);
  out += ' ';
  util::js_number_to_string(out, height);
  out += "\" width=\"";
  util::js_number_to_string(out, width);
  out += "\" height=\"";
  util::js_number_to_string(out, height);
  out += "\" style=\"";
  if (options.responsive.value_or(false)) out += "max-width:100%;height:auto;";
  out += kThemeBlock;
  // kThemeBlock ends without a semicolon, so each addition brings its own in front. A rewritten
  // rect counts as a use of --_r even if the scanned body had none.
  if (r || rewritten) out += ";--_r:var(--orvane-radius,0)";
  if (tw) out += ";--_tw:var(--orvane-title-weight,bold)";
  if (hw) out += ";--_hw:var(--orvane-heading-weight,bold)";
  if (w) out += ";--_w:var(--orvane-bold-weight,bold)";
  out += ";--_fm:var(--orvane-font,";
  out += kFontStack;
  // The font shorthand resets family, kerning and ligatures, so those properties have to come
  // after it.
  out += ");font:";
  util::js_number_to_string(out, font_size);
  out +=
      "px "
      "monospace;letter-spacing:normal;word-spacing:normal;text-transform:none;direction:ltr;font-family:var("
      "--"
      "orvane-font,";
  out += kFontStack;
  out += ");font-kerning:none;font-variant-ligatures:none;text-rendering:geometricPrecision";
  out += "\" fill=\"var(--_fg)\" role=\"graphics-document document\" aria-roledescription=\"";
  out += kind;
  out += '"';
  out += labelling;
  out += '>';
  out += head;
  out += final_body;
  out += "</svg>";
  return out;
}

// Colours repeat after eight: n = 9 gives i = 1, hence --orvane-series-2 with a fallback of 57%
// --_fg mixed into --_bg.
std::string series_color(std::uint64_t n) {
  static constexpr int kMix[] = {100, 57, 86, 50, 79, 64, 93, 71};
  const std::uint64_t i = n % 8;
  std::string s = "var(--orvane-series-";
  s.push_back(static_cast<char>('1' + i));
  s += ",color-mix(in srgb,var(--_fg) ";
  s += std::to_string(kMix[i]);
  s += "%,var(--_bg)))";
  return s;
}

}  // namespace orvane::svg
