/*
 * Turns file names given on a command line into preview pages, written to standard output or to
 * one output file. NSExtensionMain parses the arguments, refuses an output that is also an input,
 * asks for the previews one after another and joins the pages in memory before it writes them.
 * requestPreview makes the provider's callback call synchronous: the calling thread runs the
 * main-actor loop until the completion has stored its result in state that both sides share under
 * a mutex.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {

// The producer runs again on each call, as nothing is kept; without a producer the reply is empty
// Data.
Data QLPreviewReply::data() { return producer_ ? producer_(*this) : Data(); }

PreviewResult requestPreview(QLPreviewProvider& provider, const URL& fileURL) {
  struct Shared {
    std::mutex mutex;
    bool done = false;
    PreviewResult result;
  };
  // The completion owns a reference of its own: the waiter may see `done` and return while the
  // handler is still unlocking the mutex or waking the loop.
  auto shared = std::make_shared<Shared>();
  provider.providePreviewForFileRequest(
      QLFilePreviewRequest(fileURL),
      [shared](std::shared_ptr<QLPreviewReply> reply, std::optional<NSError> error) {
        {
          std::lock_guard lock(shared->mutex);
          shared->result = {std::move(reply), std::move(error)};
          shared->done = true;
        }
        // Woken after shared->mutex is released: runLoopUntil asks its question with the queue
        // lock held and then takes shared->mutex, so taking the two in the other order here could
        // deadlock.
        MainActor::wakeLoop();
      });
  MainActor::runLoopUntil([&] {
    std::lock_guard lock(shared->mutex);
    return shared->done;
  });
  return shared->result;
}

namespace {

void print_usage(FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s FILE... | FILE -o OUT.html\n"
               "Writes the preview page of each FILE to standard output, or the page of\n"
               "one FILE to OUT.html (-o=OUT.html is the same; -o - is standard output).\n"
               "Exits 1 when a page could not be made or says that the preview failed,\n"
               "2 on a usage error.\n",
               program);
}

}  // namespace

int NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass) {
  const char* program = argc > 0 ? argv[0] : "OstrelPreview";
  if (const char* slash = std::strrchr(program, '/')) program = slash + 1;
  std::vector<std::string> files;
  std::string out_path;
  const auto usage_error = [&](const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    print_usage(stderr, program);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      print_usage(stdout, program);
      return 0;
    }
    if (arg == "-o" || arg.starts_with("-o=")) {
      if (arg == "-o" && i + 1 < argc) {
        out_path = argv[++i];
      } else if (arg != "-o") {
        // Drops the three characters of "-o=": "-o=page.html" gives "page.html", and a bare "-o="
        // gives an empty name, refused below.
        out_path = arg.substr(3);
      }
      if (out_path.empty()) return usage_error("-o needs a file name");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error(std::string("unknown option: ") + argv[i]);
    } else {
      // A lone "-" lands here as a file name, since the option test wants at least two characters.
      files.emplace_back(arg);
    }
  }
  if (out_path == "-") out_path.clear();  // standard output, as for ostrel
  if (files.empty()) return usage_error("");
  // One file cannot hold several pages.
  if (!out_path.empty() && files.size() > 1) return usage_error("-o takes the page of one file only");
  // Nothing is written before every input is read: the output may be one of them.
  for (const auto& file : files) {
    if (!out_path.empty() && isSameFile(out_path, file)) {
      std::fprintf(stderr, "%s: refusing to write over the input file: %s\n", program, out_path.c_str());
      return 1;
    }
    // `OstrelPreview notes.md >> notes.md` would add the page to the input.
    if (out_path.empty() && standardOutputIsFile(file)) {
      std::fprintf(stderr, "%s: refusing to write over the input file: %s\n", program, file.c_str());
      return 1;
    }
  }
  auto provider = principalClass();
  std::string pages;
  int status = 0;
  for (const auto& file : files) {
    PreviewResult result = requestPreview(*provider, URL::fileURL(file));
    if (!result.reply) {
      std::fprintf(stderr, "no preview for %s\n", file.c_str());
      // A file without a reply does not stop the run: the other pages are still written, and the
      // exit status tells of the failure.
      status = 1;
      continue;
    }
    pages += result.reply->data().string_view();
  }
  if (out_path.empty()) {
    // The flush is checked too, since buffered bytes may fail only when they leave the process.
    if (std::fwrite(pages.data(), 1, pages.size(), stdout) != pages.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "%s: could not write to standard output\n", program);
      return 1;
    }
  } else {
    try {
      writeOutputFile(Data::taking(std::move(pages)), out_path);
    } catch (const PlatformError& e) {
      std::fprintf(stderr, "%s: could not write %s: %s\n", program, out_path.c_str(), e.what());
      return 1;
    }
  }
  return status;
}

}  // namespace ostrel::platform
