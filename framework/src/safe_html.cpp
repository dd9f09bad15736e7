/*
 * Builds two kinds of preview HTML: a complete static page that tells of a failure, and a box of
 * conversion warnings spliced into a page that already exists. In both, message text goes through
 * the one escaping step before it is joined to fixed markup.
 */
#include "base/html.h"
#include "framework/ostrel_framework.h"

namespace ostrel {

std::string SafePreviewHTML::escape(std::string_view text) {
  // One pass gives the same result as the four ordered replacements.
  std::string out;
  // Escaping only lengthens the text, so this is a lower bound and the string may still grow.
  out.reserve(text.size());
  base::append_html_escaped(out, text);
  return out;
}

std::string SafePreviewHTML::errorPage(const OstrelError& error) {
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src "
      "'unsafe-inline'; font-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<style>body{font:15px "
      "-apple-system,BlinkMacSystemFont,sans-serif;line-height:1.55;max-width:900px;margin:"
      "32px auto;padding:0 "
      "24px;color:#202124}pre,code{white-space:pre-wrap}img{max-width:100%;height:auto}</style>\n"
      "</head><body>";
  page += "<h1>Preview unavailable</h1><p>";
  page += escape(error.userMessage());
  page += "</p>";
  if (!error.reason().empty()) page += "<p>" + escape(error.reason()) + "</p>";
  page += "</body></html>";
  return page;
}

std::string SafePreviewHTML::addingConversionWarnings(const std::vector<OstrelConversionWarning>& warnings,
                                                      std::string html) {
  if (warnings.empty()) return html;
  // Only the exact lower-case tag without attributes matches, and the first one wins; the search
  // runs only when there are warnings.
  const size_t body = html.find("<body>");
  if (body == std::string::npos) throw OstrelError::malformed();
  std::string box = "<aside role=\"note\"><small>Converted with warnings. Check the content.<br>";
  for (size_t i = 0; i < warnings.size(); ++i) {
    if (i) box += "<br>";
    box += escape(warnings[i].message);
  }
  box += "</small></aside>";
  // 6 is the length of "<body>", so the box lands just behind the tag.
  html.insert(body + 6, box);
  return html;
}

}  // namespace ostrel
