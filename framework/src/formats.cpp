/*
 * Answers which extensions are Markdown, which are converted and which are refused with a reason.
 * The sets hold lowercase names without a dot, so an extension has to pass through
 * normalizedExtension() before it is looked up. The Quick Look set is built from the other two,
 * and the service set is the conversion set itself.
 */
#include "framework/ostrel_framework.h"

#include <utility>

namespace ostrel {

const std::set<std::string>& SupportedFormats::markdownExtensions() {
  // Built on first use and kept until the process exits, so callers may hold on to the reference.
  static const std::set<std::string> s{"md", "markdown"};
  return s;
}

const std::set<std::string>& SupportedFormats::conversionExtensions() {
  static const std::set<std::string> s{"doc",  "docx", "docm", "ppt", "pps",  "pot",  "pptx",
                                       "pptm", "ppsx", "ppsm", "xls", "xlsx", "xlsm", "xlsb",
                                       "odt",  "ods",  "odp",  "rtf", "epub", "csv",  "pdf"};
  return s;
}

const std::set<std::string>& SupportedFormats::quickLookExtensions() {
  static const std::set<std::string> s = [] {
    std::set<std::string> r = markdownExtensions();
    for (const auto& e : conversionExtensions())
      if (e != "pdf") r.insert(e);
    return r;
  }();
  return s;
}

const std::set<std::string>& SupportedFormats::serviceExtensions() { return conversionExtensions(); }

std::string SupportedFormats::refusedFormatReason(std::string_view extension) {
  // Shares no extension with conversionExtensions(): "pot" is converted, "potx" and "potm" are
  // refused.
  static constexpr std::pair<std::string_view, std::string_view> kRefused[] = {
      {"dot", "Word templates"},
      {"dotx", "Word templates"},
      {"dotm", "Word templates"},
      {"xlt", "Excel templates"},
      {"xltx", "Excel templates"},
      {"xltm", "Excel templates"},
      {"potx", "PowerPoint templates"},
      {"potm", "PowerPoint templates"},
      {"ott", "OpenDocument text templates"},
      {"ots", "OpenDocument spreadsheet templates"},
      {"otp", "OpenDocument presentation templates"},
      {"fodt", "Flat OpenDocument text files"},
      {"fods", "Flat OpenDocument spreadsheets"},
      {"fodp", "Flat OpenDocument presentations"},
  };
  for (const auto& [ext, kind] : kRefused) {
    // "dotx" gives "Word templates (.dotx) are not converted."
    if (ext == extension) return std::string(kind) + " (." + std::string(ext) + ") are not converted.";
  }
  return {};
}

std::string SupportedFormats::normalizedExtension(const URL& url) {
  std::string e = url.pathExtension();
  // Changes ASCII letters only, whatever the locale: "DOCX" becomes "docx".
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

}  // namespace ostrel
