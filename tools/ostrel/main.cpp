// ostrel: preview a file as the file-preview extension would, or convert a
// document to Markdown as the host application does.
#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "framework/ostrel_framework.h"
#include "ostrel_theme/theme.h"
#include "preview_extension/preview_provider.h"

#ifndef OSTREL_VERSION
#define OSTREL_VERSION "0.0.0"
#endif

namespace {

using namespace ostrel;

constexpr const char* kAppearances[] = {"dark", "light", "high-contrast-dark", "high-contrast-light"};

std::string usage_text() {
  std::string text =
      "usage:\n"
      "  ostrel preview FILE [-o OUT.html] [--theme SLUG] [--appearance VALUE]\n"
      "  ostrel convert FILE [-o OUT.md | --beside]\n"
      "  ostrel --help | --version\n"
      "\n"
      "Options take their value as the next argument or after \"=\" (--theme=nord).\n"
      "Files larger than 256 MiB, and anything but a regular file, are not read.\n"
      "\n"
      "appearance values:";
  for (const char* a : kAppearances) text += std::string(" ") + a;
  text += "\ntheme slugs:";
  for (const auto& t : theme::all_themes()) text += " " + std::string(t.slug);
  text += "\n";
  return text;
}

int usage_error(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "ostrel: %s\n", message.c_str());
  std::fputs(usage_text().c_str(), stderr);
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ostrel: %s\n", message.c_str());
  return 1;
}

// The user's sentence, with the lower layer's own reason when it says more.
int fail(const OstrelError& e, std::string message) {
  if (!e.detail().empty() && e.detail() != message) message += " (" + e.detail() + ")";
  return fail(message);
}

// A reason the core gave for the user says it all; the detail would repeat it.
int fail(const OstrelError& e) {
  if (!e.reason().empty()) return fail(e.userMessage() + " " + e.reason());
  return fail(e, e.userMessage());
}

// The framework's sentences speak of the preview; a conversion says what it
// could not do instead.
int fail_conversion(const OstrelError& e) {
  switch (e.errorCase()) {
    // The core's detail for these only restates the sentence.
    case OstrelError::Case::encrypted:
      return fail("This document is encrypted and cannot be converted.");
    case OstrelError::Case::needsOCR:
      return fail("This document needs OCR before it can be converted.");
    case OstrelError::Case::resourceLimit:
      return fail(e, "This document exceeds the conversion resource limit.");
    case OstrelError::Case::malformed:
      // An unsupported kind of document is not a malformed one.
      if (!e.reason().empty()) return fail(e.reason());
      return fail(e);
    default:
      if (e == OstrelError::notRegularFile())
        return fail(e, "This is not a regular file and cannot be converted.");
      return fail(e);
  }
}

// "no such file: PATH" and the like, for a file that cannot be an input at all.
std::optional<std::string> missing_input(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "no such file: " + path;
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) return "is a directory: " + path;
  return std::nullopt;
}

// Writes the whole output or nothing (see platform::writeOutputFile).
std::optional<std::string> write_output(const std::string& path, const Data& data) {
  const std::string_view bytes = data.string_view();
  if (path.empty() || path == "-") {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0)
      return std::nullopt;
    return "could not write to standard output";
  }
  try {
    platform::writeOutputFile(data, path);
  } catch (const platform::PlatformError& e) {
    return "could not write " + path + ": " + e.what();
  }
  return std::nullopt;
}

struct Args {
  std::string command, file, out, theme, appearance;
  bool beside = false, help = false, version = false;
};

// Checks the output before any work: never the input itself (through any
// link, or standard output redirected onto it as with `>> notes.md`).
std::optional<std::string> refused_output(const Args& a) {
  if (a.beside) return std::nullopt;
  if (a.out.empty() || a.out == "-") {
    if (platform::standardOutputIsFile(a.file)) return "refusing to write over the input file: " + a.file;
    return std::nullopt;
  }
  if (platform::isSameFile(a.out, a.file)) return "refusing to write over the input file: " + a.out;
  return std::nullopt;
}

// Parses the arguments; an error message for a usage error.
std::expected<Args, std::string> parse(int argc, char** argv) {
  Args a;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    if (arg.starts_with("--") || arg.starts_with("-o=")) {
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    const auto value = [&](std::string& into) {
      if (inline_value) {
        into = *inline_value;
        return true;
      }
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "-o") {
      if (!value(a.out) || a.out.empty()) return std::unexpected("-o needs a file name");
    } else if (arg == "--theme") {
      if (!value(a.theme) || a.theme.empty()) return std::unexpected("--theme needs a slug");
    } else if (arg == "--appearance") {
      if (!value(a.appearance) || a.appearance.empty()) return std::unexpected("--appearance needs a value");
    } else if (arg == "--beside" && !inline_value) {
      a.beside = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return std::unexpected("unknown option: " + std::string(argv[i]));
    } else if (a.command.empty()) {
      a.command = arg;
    } else if (a.file.empty()) {
      a.file = arg;
    } else {
      return std::unexpected("unexpected argument: " + arg);
    }
  }
  if (a.help || a.version) return a;
  if (a.command != "preview" && a.command != "convert")
    return std::unexpected(a.command.empty() ? "no command given" : "unknown command: " + a.command);
  if (a.file.empty()) return std::unexpected("no file given");
  if (!a.appearance.empty()) {
    bool known = false;
    for (const char* v : kAppearances) known = known || a.appearance == v;
    if (!known) return std::unexpected("unknown appearance: " + a.appearance);
  }
  if (a.beside && !a.out.empty()) return std::unexpected("-o and --beside cannot be used together");
  return a;
}

int preview(const Args& a) {
  if (!a.theme.empty()) {
    if (!theme::find_theme(a.theme))
      std::fprintf(stderr, "ostrel: warning: unknown theme \"%s\"; using the default theme\n",
                   a.theme.c_str());
    // The appearance saved in the standard defaults still counts (it picks
    // the fallback of an unknown theme), though the defaults go to memory.
    if (a.appearance.empty())
      platform::NSApplication::setEffectiveAppearanceForProcess(
          platform::NSApplication::effectiveAppearance().name());
    // For this run only: the saved defaults stay as they are.
    platform::UserDefaults::useInMemoryStore();
    platform::UserDefaults::suite(ThemePreferences::appGroupID)->set(a.theme, ThemePreferences::key);
  }
  if (!a.appearance.empty()) platform::NSApplication::setEffectiveAppearanceForProcess(a.appearance);
  auto provider = std::make_shared<PreviewProvider>();
  std::mutex mutex;
  std::optional<OstrelError> failure;
  provider->onFailure = [&](const OstrelError& e) {
    std::lock_guard lock(mutex);
    failure = e;
  };
  const platform::PreviewResult result = platform::requestPreview(*provider, URL::fileURL(a.file));
  if (!result.reply) return fail("the preview extension gave no reply");
  const Data page = result.reply->data();
  const auto write_error = write_output(a.out, page);
  std::lock_guard lock(mutex);
  // What was wrong with the input comes first: it is why the page failed.
  if (failure) {
    if (auto missing = missing_input(a.file)) {
      fail(*missing);
    } else {
      fail(*failure);
    }
  }
  if (write_error) return fail(*write_error);
  return failure ? 1 : 0;
}

int convert(const Args& a) {
  const URL source = URL::fileURL(a.file);
  try {
    Data bytes;
    try {
      bytes = readDocument(source);
    } catch (const OstrelError&) {
      if (auto missing = missing_input(a.file)) return fail(*missing);
      throw;
    }
    const std::string extension = SupportedFormats::normalizedExtension(source);
    if (!SupportedFormats::serviceExtensions().count(extension))
      throw OstrelError::unsupportedFormat().withReason(SupportedFormats::refusedFormatReason(extension));
    if (bytes.empty()) throw OstrelError::emptyDocument();
    const OstrelConversion conversion = OstrelConverter::convertToMarkdown(bytes, extension);
    for (const auto& w : conversion.warnings) std::fprintf(stderr, "warning: %s\n", w.message.c_str());
    if (a.beside) {
      try {
        const URL written = AtomicMarkdownWriter::write(conversion.markdown, source);
        std::fprintf(stderr, "wrote %s\n", written.path().c_str());
        return 0;
      } catch (const OstrelError& e) {
        // The framework's sentence sends the user to an application window.
        if (e != OstrelError::cannotWriteBeside()) throw;
        return fail("could not write the Markdown beside " + a.file + ": " + e.detail());
      }
    }
    if (auto error = write_output(a.out, Data(std::string_view(conversion.markdown)))) return fail(*error);
    return 0;
  } catch (const OstrelError& e) {
    return fail_conversion(e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A preview frees and allocates tens of megabytes in bursts on several
  // threads; keeping freed memory at the heap's top spares handing it back and
  // faulting it in again.
  mallopt(M_TOP_PAD, 16 << 20);
  try {
    const auto args = parse(argc, argv);
    if (!args) return usage_error(args.error());
    if (args->help) {
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    }
    if (args->version) {
      std::printf("ostrel %s\n", OSTREL_VERSION);
      return 0;
    }
    if (auto refused = refused_output(*args)) return fail(*refused);
    if (args->command == "preview") return preview(*args);
    return convert(*args);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(std::string("internal error: ") + e.what());
  }
}
