// ostrel: preview a file as the file-preview extension would, or convert a
// document to Markdown as the host application does.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/ostrel_framework.h"
#include "preview_extension/preview_provider.h"

namespace {

using namespace ostrel;

int usage() {
  std::fputs(
      "usage:\n"
      "  ostrel preview FILE [-o OUT.html] [--theme SLUG] [--appearance dark|light]\n"
      "  ostrel convert FILE [-o OUT.md | --beside]\n",
      stderr);
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ostrel: %s\n", message.c_str());
  return 1;
}

// Writes the whole output or nothing: a temporary file beside it, then a rename.
bool write_output(const std::string& path, std::string_view bytes) {
  if (path.empty() || path == "-") {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
  }
  const URL target = URL::fileURL(path);
  const URL temporary = target.deletingLastPathComponent().appendingPathComponent(
      ".ostrel-" + platform::newUUIDString() + ".tmp");
  try {
    platform::writeWithoutOverwriting(Data(bytes), temporary);
  } catch (const platform::PlatformError&) {
    ::unlink(temporary.path().c_str());
    return false;
  }
  if (std::rename(temporary.path().c_str(), path.c_str()) != 0) {
    ::unlink(temporary.path().c_str());
    return false;
  }
  return true;
}

struct Args {
  std::string command, file, out, theme, appearance;
  bool beside = false;
};

std::optional<Args> parse(int argc, char** argv) {
  if (argc < 3) return std::nullopt;
  Args a;
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-o") {
      if (!value(a.out)) return std::nullopt;
    } else if (arg == "--theme") {
      if (!value(a.theme)) return std::nullopt;
    } else if (arg == "--appearance") {
      if (!value(a.appearance)) return std::nullopt;
    } else if (arg == "--beside") {
      a.beside = true;
    } else if (a.file.empty() && (arg.empty() || arg[0] != '-' || arg == "-")) {
      a.file = arg;
    } else {
      return std::nullopt;
    }
  }
  if (a.file.empty()) return std::nullopt;
  return a;
}

int preview(const Args& a) {
  if (!a.theme.empty()) {
    // For this run only: the saved defaults stay as they are.
    platform::UserDefaults::useInMemoryStore();
    platform::UserDefaults::suite(ThemePreferences::appGroupID)->set(a.theme, ThemePreferences::key);
  }
  if (!a.appearance.empty()) platform::NSApplication::setEffectiveAppearanceForProcess(a.appearance);
  auto provider = std::make_shared<PreviewProvider>();
  const platform::PreviewResult result = platform::requestPreview(*provider, URL::fileURL(a.file));
  if (!result.reply) return fail("the preview extension gave no reply");
  const Data page = result.reply->data();
  if (!write_output(a.out, page.string_view())) return fail("could not write " + a.out);
  return 0;
}

int convert(const Args& a) {
  const URL source = URL::fileURL(a.file);
  try {
    Data bytes;
    try {
      bytes = platform::readContentsOf(source, platform::ReadingOptions::mappedIfSafe);
    } catch (const platform::PlatformError&) {
      throw OstrelError::sandboxRead();
    }
    const std::string extension = SupportedFormats::normalizedExtension(source);
    if (!SupportedFormats::serviceExtensions().count(extension)) throw OstrelError::unsupportedFormat();
    const OstrelConversion conversion = OstrelConverter::convertToMarkdown(bytes, extension);
    for (const auto& w : conversion.warnings) std::fprintf(stderr, "warning: %s\n", w.message.c_str());
    if (a.beside) {
      const URL written = AtomicMarkdownWriter::write(conversion.markdown, source);
      std::fprintf(stderr, "wrote %s\n", written.path().c_str());
      return 0;
    }
    if (!write_output(a.out, conversion.markdown)) return fail("could not write " + a.out);
    return 0;
  } catch (const OstrelError& e) {
    return fail(e.userMessage());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse(argc, argv);
  if (!args) return usage();
  try {
    if (args->command == "preview") return preview(*args);
    if (args->command == "convert") {
      if (args->beside && !args->out.empty()) return usage();
      return convert(*args);
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return usage();
}
