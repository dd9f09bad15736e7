/*
 * Declares the root writer and the series colours, which are tied together through CSS: a colour
 * from series_color falls back on --_fg and --_bg, and kThemeBlock defines those on the root that
 * write_svg_document emits.
 */
#pragma once
// The SVG root element, theme block and accessibility elements around a
// diagram body.
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compiler.h"

namespace orvane::svg {

inline constexpr std::string_view kThemeBlock =
    "--_bg:var(--orvane-bg,#fff);--_fg:var(--orvane-fg,#000);--_m:var(--orvane-muted,var(--_fg));--_l:var(--"
    "orvane-"
    "line,var(--_fg));--_s:var(--orvane-surface,var(--_bg));--_a:var(--orvane-surface-alt,color-mix(in "
    "srgb,var(--_"
    "fg) "
    "20%,var(--_bg)));--_b:var(--orvane-border,var(--_fg));--_c:var(--orvane-accent,var(--_fg));--_sw:var(--"
    "orvane-stroke,2px);stroke-width:var(--_sw);color:var(--_fg)";
inline constexpr std::string_view kFontStack =
    "ui-monospace, SFMono-Regular, Menlo, Consolas, 'Liberation Mono', 'DejaVu Sans Mono', monospace";
// The exact lengths are checked at compile time, so an edit that makes either string longer or
// shorter needs its number updated here too.
static_assert(kThemeBlock.size() == 386);
static_assert(kFontStack.size() == 95);

std::string write_svg_document(std::string_view kind, const DiagramOptions& options,
                               std::optional<std::string_view> acc_title,
                               std::optional<std::string_view> acc_descr, std::string_view body, double width,
                               double height, double font_size);

std::string series_color(std::uint64_t n);

}  // namespace orvane::svg
