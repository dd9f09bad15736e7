#pragma once
// The platform layer of OstrelCore: typed records and errors over the core's
// C interface, the theme choice, the safe error page and warnings box, the
// supported extensions and writing converted Markdown beside its source.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform_apple/platform_apple.h"

namespace ostrel {

using platform::Data;
using platform::URL;

// ---- errors -------------------------------------------------------------------

class OstrelError : public std::exception {
 public:
  enum class Case {
    conversion,
    unavailable,
    encrypted,
    needsOCR,
    resourceLimit,
    malformed,
    sandboxRead,
    unsupportedFormat
  };

  static OstrelError conversion(std::string text) { return OstrelError(Case::conversion, std::move(text)); }
  static OstrelError unavailable() { return OstrelError(Case::unavailable); }
  static OstrelError encrypted() { return OstrelError(Case::encrypted); }
  static OstrelError needsOCR() { return OstrelError(Case::needsOCR); }
  static OstrelError resourceLimit() { return OstrelError(Case::resourceLimit); }
  static OstrelError malformed() { return OstrelError(Case::malformed); }
  static OstrelError sandboxRead() { return OstrelError(Case::sandboxRead); }
  static OstrelError unsupportedFormat() { return OstrelError(Case::unsupportedFormat); }
  // Messages of the framework's own, for what a preview finds at the path.
  static OstrelError fileNotFound() { return conversion("This file does not exist."); }
  static OstrelError notRegularFile() {
    return conversion("This is not a regular file and cannot be previewed.");
  }
  static OstrelError emptyDocument() { return conversion("This document is empty."); }
  // A read that failed for a reason other than permissions (a name too long,
  // a loop of links): the reason goes with it.
  static OstrelError cannotRead() { return conversion("Ostrel could not read this document."); }
  // Writing the Markdown beside its document failed; the detail is the
  // system's reason.
  static OstrelError cannotWriteBeside() {
    return conversion("Ostrel could not write beside this document. Open Ostrel and use Save As instead.");
  }

  Case errorCase() const { return case_; }
  // The conversion text (empty for the other cases).
  const std::string& text() const { return text_; }
  // The sentence shown to the user.
  std::string userMessage() const;
  // The lower layer's own reason (the core's message, the read failure), for
  // logs and the command line; empty when there is none. Not part of equality.
  const std::string& detail() const { return detail_; }
  OstrelError withDetail(std::string detail) const {
    OstrelError copy = *this;
    copy.detail_ = std::move(detail);
    return copy;
  }
  // Why the document is refused, as a sentence for the user ("Word 6.0/95
  // documents are not supported."), when the core names a reason the user can
  // act on; empty otherwise. Not part of equality.
  const std::string& reason() const { return reason_; }
  OstrelError withReason(std::string reason) const {
    OstrelError copy = *this;
    copy.reason_ = std::move(reason);
    return copy;
  }
  const char* what() const noexcept override { return what_.c_str(); }

  friend bool operator==(const OstrelError& a, const OstrelError& b) {
    return a.case_ == b.case_ && (a.case_ != Case::conversion || a.text_ == b.text_);
  }

 private:
  explicit OstrelError(Case c, std::string text = {});
  Case case_;
  std::string text_;
  std::string what_;
  std::string detail_;
  std::string reason_;
};

// ---- result records -------------------------------------------------------------

struct OstrelConversionWarning {
  std::string message;
  friend bool operator==(const OstrelConversionWarning&, const OstrelConversionWarning&) = default;
};

struct OstrelConversion {
  std::string markdown;
  std::vector<OstrelConversionWarning> warnings;
  friend bool operator==(const OstrelConversion&, const OstrelConversion&) = default;
};

class OstrelPreview {
 public:
  const std::string& html() const& { return html_; }
  std::string html() && { return std::move(html_); }
  const std::string& resolvedThemeSlug() const { return resolved_theme_slug_; }
  bool usedFallback() const { return used_fallback_; }
  friend bool operator==(const OstrelPreview&, const OstrelPreview&) = default;

 private:
  friend struct CoreResultDecoder;
  std::string html_;
  std::string resolved_theme_slug_;
  bool used_fallback_ = false;
};

// Decodes the core's JSON result documents; throws OstrelError.
struct CoreResultDecoder {
  static OstrelConversion decodeConversion(std::string_view data);
  static OstrelPreview decodePreview(std::string_view data);
};

// ---- tone and theme preference -----------------------------------------------------

class SystemTone {
 public:
  enum Value { light, dark };
  constexpr SystemTone(Value v) : value_(v) {}  // NOLINT: behaves like the enum
  explicit SystemTone(const platform::NSAppearance& appearance);
  constexpr operator Value() const { return value_; }
  std::string defaultSlug() const { return value_ == dark ? "tokyo-night" : "flexoki-light"; }

 private:
  Value value_;
};

struct ThemePreferences {
  static constexpr std::string_view appGroupID = "group.app.ostrel";
  static constexpr std::string_view key = "theme.override.slug";
  static constexpr std::string_view legacyKey = "theme.slug";

  static std::optional<std::string> loadOverrideForApp();
  static void storeOverrideForApp(const std::optional<std::string>& slug);
  static std::optional<std::string> loadOverrideForPreview();
  static std::string resolvedSlugForPreview(SystemTone tone);
  static std::string resolvedSlugForPreview();
};

// ---- the core calls ----------------------------------------------------------------

// The three C functions of the core. Tests replace them with a fake core.
struct CoreInterface {
  struct Buffer {
    uint8_t* data;
    intptr_t len;
  };
  Buffer (*convert_to_markdown)(const uint8_t*, intptr_t, const uint8_t*, intptr_t);
  Buffer (*render_markdown_preview)(const uint8_t*, intptr_t, const uint8_t*, intptr_t);
  void (*buffer_free)(uint8_t*, intptr_t);
};

struct OstrelConverter {
  static OstrelConversion convertToMarkdown(const Data& bytes, std::string_view fileExtension);
  static OstrelPreview renderPreview(const Data& markdown, const std::optional<std::string>& themeSlug);
  static OstrelPreview renderPreview(const Data& markdown, const std::optional<std::string>& themeSlug,
                                     SystemTone tone);

  // The core in use (the linked OstrelCore unless a test installed another).
  static const CoreInterface& core();
  static void setCoreForTesting(const CoreInterface* core);
};

// ---- framework-made HTML ------------------------------------------------------------

struct SafePreviewHTML {
  static std::string escape(std::string_view text);
  static std::string errorPage(const OstrelError& error);
  static std::string addingConversionWarnings(const std::vector<OstrelConversionWarning>& warnings,
                                              std::string html);
};

// ---- supported formats ---------------------------------------------------------------

struct SupportedFormats {
  static const std::set<std::string>& markdownExtensions();
  static const std::set<std::string>& conversionExtensions();
  static const std::set<std::string>& quickLookExtensions();
  static const std::set<std::string>& serviceExtensions();
  static std::string normalizedExtension(const URL& url);
  // For a known kind of office file that is not converted (a template, a flat
  // OpenDocument file), the sentence that names it; empty for other
  // extensions. Takes a normalized extension.
  static std::string refusedFormatReason(std::string_view extension);
};

// ---- writing beside the source --------------------------------------------------------

struct OutputNaming {
  static URL availableMarkdownURL(const URL& source, const std::function<bool(const URL&)>& exists);
};

// Takes the name exclusively; a name another writer takes meanwhile makes it
// choose the next free one.
struct AtomicMarkdownWriter {
  static URL write(std::string_view markdown, const URL& source);
};

}  // namespace ostrel
