/*
 * Turns diagram source into SVG in one pass: the options text is parsed, the source is measured
 * and preprocessed, its kind is detected, and the matching entry of a dispatch table draws it.
 * compile_diagram_with drives this order and returns a CompileError at the first step that fails.
 * Character codes in the body become placeholders before the kind's own code runs, and the
 * finished SVG is measured again at the end. The smaller entry points reuse parts of the same
 * chain, and nothing is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "diagrams/kinds.h"
#include "preprocess/preprocess.h"
#include "svg/output.h"
#include "text/entities.h"
#include "util/js_number.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane {
namespace {

using util::ConfigValue;

// Steps by decoded character, not by byte, because Unicode whitespace can take several bytes.
// Empty text counts as blank too.
bool blank_options(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const util::Decoded d = util::decode_utf8(s, i);
    if (!util::is_unicode_whitespace(d.cp)) return false;
    i += d.len;
  }
  return true;
}

// Keys match by exact spelling and unknown ones are ignored. A value of the wrong type empties its
// field instead of failing, so limit: "100" (a string) ends up as the default of 50000.
void read_options(const ConfigValue& obj, DiagramOptions& o) {
  for (const auto& e : obj.object) {
    const ConfigValue& v = e.value;
    const std::string& k = e.key;
    // Infinities and NaN count as absent, so the later limit comparisons and the truncation of
    // maxEdges see finite numbers. Negative numbers do pass.
    auto number = [&v]() -> std::optional<double> {
      if (v.is_number() && std::isfinite(v.number)) return v.number;
      return std::nullopt;
    };
    auto boolean = [&v]() -> std::optional<bool> {
      if (v.is_bool()) return v.boolean;
      return std::nullopt;
    };
    auto text = [&v]() -> std::optional<std::string> {
      if (v.is_string()) return v.string;
      return std::nullopt;
    };
    // Items that are not strings are skipped. An array with none left gives an empty list, which
    // is not the same as no list: the URL policy then gets a pointer to it instead of null.
    auto texts = [&v]() -> std::optional<std::vector<std::string>> {
      if (!v.is_array()) return std::nullopt;
      std::vector<std::string> out;
      for (const auto& item : v.array)
        if (item.is_string()) out.push_back(item.string);
      return out;
    };
    if (k == "images")
      o.images = boolean();
    else if (k == "links")
      o.links = boolean();
    else if (k == "imageSchemes")
      o.image_schemes = texts();
    else if (k == "linkSchemes")
      o.link_schemes = texts();
    else if (k == "linkRel")
      o.link_rel = text();
    else if (k == "maxEdges")
      o.max_edges = number();
    else if (k == "limit")
      o.limit = number();
    else if (k == "outputLimit")
      o.output_limit = number();
    else if (k == "responsive")
      o.responsive = boolean();
    else if (k == "padding")
      o.padding = number();
    else if (k == "fontSize")
      o.font_size = number();
    else if (k == "idPrefix")
      o.id_prefix = text();
    else if (k == "maxWidth")
      o.max_width = number();
    else if (k == "autoDirection")
      o.auto_direction = boolean();
    else if (k == "directionBreakpoint")
      o.direction_breakpoint = number();
    else if (k == "now")
      o.now = number();
  }
}

// The length check counts UTF-16 units only when the byte length is over.
bool over_limit(std::string_view text, double limit) {
  // UTF-8 text never has more UTF-16 units than bytes, so fitting by bytes is proof enough. With a
  // limit of 4, "ééé" has 6 bytes and is counted, and its 3 units fit.
  if (limit >= static_cast<double>(text.size())) return false;
  return static_cast<double>(util::utf16_length(text)) > limit;
}

// The number is appended directly, so `what` has to end with a space.
CompileError limit_error(const char* what, double limit) {
  std::string m = what;
  util::js_number_to_string(m, limit);
  m += " characters.";
  return CompileError::make(kErrorRefused, std::move(m));
}

// The code point of a numeric HTML reference's "#…;" at `hash` ("#8594;",
// "#x2192;") and the offset past its ";". Values no character has become
// U+FFFD, as a browser reads them.
std::optional<std::pair<char32_t, std::size_t>> numeric_reference(std::string_view text, std::size_t hash) {
  std::size_t p = hash + 1;
  const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
  if (hex) ++p;
  const std::size_t digits = p;
  std::uint32_t v = 0;
  for (; p < text.size(); ++p) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (hex ? !util::is_hex_digit(c) : !util::is_ascii_digit(c)) break;
    const auto digit = static_cast<std::uint32_t>(hex ? util::hex_value(c) : c - '0');
    // Capping at 0x110000 on each digit keeps v from overflowing however many digits follow; once
    // there, another digit leaves it at the cap, which is the mark for "out of range".
    v = std::min<std::uint32_t>(v * (hex ? 16 : 10) + digit, 0x110000);
  }
  // Without a digit or the closing ";" this is no numeric reference, and the caller goes on to try
  // the plain "#name;" form.
  if (p == digits || p >= text.size() || text[p] != ';') return std::nullopt;
  const bool valid = v != 0 && v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF);
  return std::pair{valid ? static_cast<char32_t>(v) : char32_t{0xFFFD}, p + 1};
}

// "#name;" becomes a placeholder the label decoder turns back into the
// character, so no grammar sees the "#" or the ";". A numeric HTML reference
// ("&#8594;") becomes the placeholder of its character, "&" and all.
std::string protect_character_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t hash = text.find('#', i);
    if (hash == std::string_view::npos) break;
    out.append(text.substr(i, hash - i));
    // hash > i means the "&" was copied in this round, so it is the last byte of `out` and
    // pop_back removes exactly that. It also keeps hash - 1 from going below zero.
    if (hash > i && text[hash - 1] == '&') {
      if (auto reference = numeric_reference(text, hash)) {
        out.pop_back();
        out += text::kPlaceholderOpen;
        out += text::kPlaceholderDigits;
        // The code point is written in decimal, so "&#x2192;" and "&#8594;" give the same
        // placeholder, with 8594 inside.
        util::format_u64(out, reference->first);
        out += text::kPlaceholderClose;
        i = reference->second;
        continue;
      }
    }
    std::size_t n = hash + 1;
    bool all_digits = true;
    while (n < text.size() && util::is_word_byte(static_cast<unsigned char>(text[n]))) {
      all_digits = all_digits && util::is_ascii_digit(static_cast<unsigned char>(text[n]));
      ++n;
    }
    // "#amp;" and "#35;" match, the second with the digits mark added. "#fff" with no ";" does
    // not: its "#" is copied as it stands and the scan resumes right after it.
    if (n > hash + 1 && n < text.size() && text[n] == ';') {
      out += text::kPlaceholderOpen;
      if (all_digits) out += text::kPlaceholderDigits;
      out.append(text.substr(hash + 1, n - hash - 1));
      out += text::kPlaceholderClose;
      i = n + 1;
    } else {
      out.push_back('#');
      i = hash + 1;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace

std::expected<DiagramOutput, CompileError> compile_diagram(std::string_view source, std::string_view options,
                                                           double now) {
  return diagrams::compile_diagram_with(source, options, now, diagrams::default_dispatch_table());
}

// Goes through the same placeholders as diagram text, so a reference here follows the same
// matching rules as one in a diagram body.
std::string decode_character_references(std::string_view source) {
  return text::decoded(protect_character_codes(source));
}

// The result views string literals, so it stays valid after the local preprocessing result is
// gone. It is empty when preprocessing or detection fails and for kinds not in the list.
std::string_view writer_characters(std::string_view source) {
  auto pre = preprocess::preprocess_diagram_source(source);
  if (!pre) return {};
  auto kind = diagrams::detect_diagram_kind(pre->body);
  if (!kind) return {};
  struct Added {
    std::string_view kind, characters;
  };
  static constexpr Added kAdded[] = {
      {"railroad", "\xE2\x90\xA3\xE2\x88\x9E\xC3\x97\xE2\x89\xA5\xE2\x89\xA4\xE2\x80\x93"},  // ␣∞×≥≤–
      {"eventmodeling", "\xC2\xB7"},                                                         // ·
      {"class", "\xC2\xAB\xC2\xBB"},                                                         // «»
      {"c4", "\xC2\xAB\xC2\xBB"},                                                            // «»
      {"quadrantChart", "\xE2\x9F\xB6"},                                                     // ⟶
      {"architecture", "\xE2\x80\xA6"},                                                      // …
  };
  for (const Added& a : kAdded)
    if (a.kind == *kind) return a.characters;
  return {};
}

namespace diagrams {

CompileResult compile_diagram_with(std::string_view source, std::string_view options_text, double now,
                                   const DispatchTable& table) {
  DiagramOptions options;
  // Blank text skips the parser and keeps the defaults. Broken YAML is refused, while valid YAML
  // that is not an object is ignored.
  if (!blank_options(options_text)) {
    auto parsed = yaml::parse_yaml_document(options_text);
    if (!parsed) return std::unexpected(CompileError::make(kErrorRefused, std::move(parsed.error())));
    if (parsed->is_object()) read_options(*parsed, options);
  }
  // A "now" given in the options wins over the argument, and a non-finite argument leaves it
  // unset.
  if (!options.now && std::isfinite(now)) options.now = now;

  // Measured before preprocessing, so an oversized source is refused without being parsed.
  const double limit = options.limit.value_or(50000);
  if (over_limit(source, limit))
    return std::unexpected(limit_error("Diagram source is longer than the limit of ", limit));

  auto pre = preprocess::preprocess_diagram_source(source);
  if (!pre) return std::unexpected(std::move(pre.error()));

  auto kind = detect_diagram_kind(pre->body);
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The loop does not stop at a match, so if two entries share a kind the later one is used.
  const KindEntry* entry = nullptr;
  for (const KindEntry& e : table)
    if (e.kind == *kind) entry = &e;
  if (!entry || !entry->compile) {
    CompileError e =
        CompileError::make(kErrorNoDiagram, "Diagram type " + std::string(*kind) + " is not supported yet.");
    e.kind = entry ? entry->kind : *kind;
    return std::unexpected(std::move(e));
  }

  // The caller's option wins. Otherwise the config section named by the entry decides, and output
  // is responsive unless its useMaxWidth equals false.
  if (!options.responsive) {
    bool responsive = true;
    for (const auto& member : pre->config.object) {
      if (member.key != entry->section) continue;
      if (member.value.is_object()) {
        const ConfigValue* use = member.value.find("useMaxWidth");
        if (use && config_value_eq(*use, ConfigValue::make_bool(false))) responsive = false;
      }
      break;
    }
    options.responsive = responsive;
  }

  // Moves out just the one body text; the config and front matter in `pre` are still needed for
  // the context below.
  std::string text = entry->alternative_body ? std::move(pre->alternative_body) : std::move(pre->body);
  // The two strip calls must come before protect_character_codes, which would take a colour
  // written as "#fff;" for a character code.
  if (text.find('#') != std::string::npos) {
    if (auto s = preprocess::strip_color_semicolons(text, "style")) text = std::move(*s);
    if (auto s = preprocess::strip_color_semicolons(text, "classDef")) text = std::move(*s);
    text = protect_character_codes(text);
  }
  text.push_back('\n');

  // The fraction is dropped first, so 12.9 allows 12 edges.
  const std::uint64_t max_edges =
      options.max_edges ? ostrel::base::saturating_cast<std::uint64_t>(std::trunc(*options.max_edges)) : 5000;

  // The policy points into `options`, which therefore has to outlive it. A null list means the
  // option was absent, and images and links stay on unless set to false.
  text::UrlPolicy policy;
  policy.image_schemes = options.image_schemes ? &*options.image_schemes : nullptr;
  policy.link_rel = options.link_rel ? &*options.link_rel : nullptr;
  policy.link_schemes = options.link_schemes ? &*options.link_schemes : nullptr;
  policy.images = !(options.images && !*options.images);
  policy.links = !(options.links && !*options.links);

  const CompileContext ctx{pre->config, text, max_edges, pre->front_matter_title, pre->front_matter_lines};
  auto out = entry->compile(ctx, options, policy);
  if (!out) return out;
  // Only the drawn text loses the marks of a run past its first ones: names,
  // ids and attributes keep everything the author wrote.
  svg::cap_drawn_mark_runs(out->svg);

  // Measured after the mark runs are capped, so the limit applies to the SVG that is returned.
  const double output_limit = options.output_limit.value_or(4000000);
  if (over_limit(out->svg, output_limit)) {
    CompileError e = limit_error("Diagram output is longer than the limit of ", output_limit);
    e.kind = entry->kind;
    return std::unexpected(std::move(e));
  }
  // A message for which the decoder returns nothing keeps its text.
  for (auto& issue : out->issues)
    if (auto decoded = text::decode_html_entities(issue.second)) issue.second = std::move(*decoded);
  out->kind = entry->kind;
  return out;
}

}  // namespace diagrams
}  // namespace orvane
