#include "preview_extension/preview_provider.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/ostrel_framework.h"

namespace ostrel {

using namespace platform;

namespace {

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An override from the settings file that names no theme is replaced by the
// default, and the user is told (the ostrel command tells of its --theme).
std::string page_noting_theme(OstrelPreview preview, const std::optional<std::string>& themeOverride) {
  if (themeOverride && preview.resolvedThemeSlug() != *themeOverride) {
    const auto group = UserDefaults::suite(ThemePreferences::appGroupID);
    const std::string file = group ? group->filePath() : std::string();
    if (!file.empty())
      warnIgnoredSetting("unknown theme \"" + *themeOverride + "\" in " + file + "; using the default theme");
  }
  return std::move(preview).html();
}

// Steps 3 to 9 of a request: the final page, or a thrown error.
std::string build_page(const URL& fileURL, SystemTone tone, const std::optional<std::string>& themeOverride) {
  const std::string extension = lower_ascii(fileURL.pathExtension());
  if (!SupportedFormats::quickLookExtensions().count(extension)) {
    // A PDF is converted, never previewed: the page says where to go instead.
    if (extension == "pdf")
      throw OstrelError::unsupportedFormat().withReason(
          "A PDF is converted to Markdown, not previewed: use ostrel convert.");
    throw OstrelError::unsupportedFormat().withReason(SupportedFormats::refusedFormatReason(extension));
  }
  Data bytes = readDocument(fileURL);
  Data markdown;
  std::vector<OstrelConversionWarning> warnings;
  if (SupportedFormats::markdownExtensions().count(extension)) {
    markdown = bytes;
  } else {
    // An empty Markdown file is an empty page; an empty document is no document.
    if (bytes.empty()) throw OstrelError::emptyDocument();
    OstrelConversion conversion = OstrelConverter::convertToMarkdown(bytes, extension);
    markdown = Data(std::string_view(conversion.markdown));
    warnings = std::move(conversion.warnings);
    bytes = Data();  // the document's bytes are not needed for the page
  }
  return SafePreviewHTML::addingConversionWarnings(
      warnings,
      page_noting_theme(OstrelConverter::renderPreview(markdown, themeOverride, tone), themeOverride));
}

// The core's reason is text, never markup: every ASCII punctuation character is
// written escaped, so the page shows it as it is.
std::string markdown_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '\n' || u == '\r') {
      out += ' ';
      continue;
    }
    if ((u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
        (u >= 0x7B && u <= 0x7E))
      out += '\\';
    out += c;
  }
  return out;
}

std::string failure_page(const OstrelError& error, SystemTone tone,
                         const std::optional<std::string>& themeOverride) {
  std::string markdown = "# Preview unavailable\n\n" + error.userMessage();
  if (!error.reason().empty()) markdown += "\n\n" + markdown_text(error.reason());
  try {
    return page_noting_theme(
        OstrelConverter::renderPreview(Data(std::string_view(markdown)), themeOverride, tone), themeOverride);
  } catch (...) {
    return SafePreviewHTML::errorPage(error);
  }
}

std::shared_ptr<QLPreviewReply> make_reply(std::string page) {
  auto bytes = std::make_shared<Data>(Data::taking(std::move(page)));
  return std::make_shared<QLPreviewReply>(UTType::html(), CGSize{900.0, 1100.0},
                                          [bytes](QLPreviewReply& reply) {
                                            reply.stringEncoding = StringEncoding::utf8;
                                            return *bytes;
                                          });
}

// strerror's text as a sentence.
std::string system_reason(int code) { return std::string(std::strerror(code)) + "."; }

}  // namespace

Data readDocument(const URL& fileURL) {
  try {
    return readContentsOf(fileURL, ReadingOptions::mappedIfSafe);
  } catch (const PlatformError& e) {
    switch (e.reason()) {
      case PlatformError::Reason::noSuchFile:
        throw OstrelError::fileNotFound().withDetail(e.what());
      case PlatformError::Reason::notRegularFile:
        throw OstrelError::notRegularFile().withDetail(e.what());
      case PlatformError::Reason::tooLarge:
        throw OstrelError::resourceLimit().withDetail(e.what());
      case PlatformError::Reason::changed:
        throw OstrelError::cannotRead().withDetail(e.what()).withReason(
            "The file changed while it was read.");
      case PlatformError::Reason::other:
        break;
    }
    // The permission advice only where permissions are the cause; otherwise
    // the system's own reason ("File name too long").
    if (e.code() == 0 || e.code() == EACCES || e.code() == EPERM)
      throw OstrelError::sandboxRead().withDetail(e.what());
    throw OstrelError::cannotRead().withDetail(e.what()).withReason(system_reason(e.code()));
  }
}

void PreviewProvider::providePreviewForFileRequest(const QLFilePreviewRequest& request,
                                                   PreviewCompletionHandler handler) {
  auto self = shared_from_this();
  URL fileURL = request.fileURL();
  startDetachedTask([self, fileURL, notify = onFailure, handler = std::move(handler)] {
    SystemTone tone = SystemTone::light;
    MainActor::run([&] { tone = SystemTone(NSApplication::effectiveAppearance()); });
    std::optional<std::string> themeOverride;
    std::string page;
    try {
      themeOverride = ThemePreferences::loadOverrideForPreview();
      page = build_page(fileURL, tone, themeOverride);
    } catch (const OstrelError& error) {
      page = failure_page(error, tone, themeOverride);
      if (notify) notify(error);
    } catch (const std::bad_alloc&) {
      const OstrelError error = OstrelError::malformed().withDetail("out of memory");
      page = failure_page(error, tone, themeOverride);
      if (notify) notify(error);
    } catch (...) {
      const OstrelError error = OstrelError::malformed().withDetail("internal error");
      page = failure_page(error, tone, themeOverride);
      if (notify) notify(error);
    }
    handler(make_reply(std::move(page)), std::nullopt);
  });
}

}  // namespace ostrel
