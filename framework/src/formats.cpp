#include "framework/ostrel_framework.h"

namespace ostrel {

const std::set<std::string>& SupportedFormats::markdownExtensions() {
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

std::string SupportedFormats::normalizedExtension(const URL& url) {
  std::string e = url.pathExtension();
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

}  // namespace ostrel
