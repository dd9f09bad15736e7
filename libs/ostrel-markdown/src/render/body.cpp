#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"

#include "highlight/code_block.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "page/page.h"
#include "render/lower.h"
#include "render/sha256.h"

namespace ostrel::markdown {

namespace cm = platform::commonmark;
using cm::EventKind;
using cm::Tag;

namespace {

std::string float_text(float v) {
  char buf[64];
  // Shortest digits that read back as the same float, never an exponent.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

constexpr std::string_view kCheckDone =
    "<span class=\"ov-check ov-check-done\" role=\"img\" aria-label=\"Done\"></span>";
constexpr std::string_view kCheckOpen =
    "<span class=\"ov-check\" role=\"img\" aria-label=\"Not done\"></span>";
constexpr std::string_view kImageUnavailable =
    "<span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable\">Image "
    "unavailable</span>";

std::string alert_start(cm::AlertKind kind) {
  static constexpr const char* kTypes[] = {"note", "tip", "important", "warning", "caution"};
  static constexpr const char* kTitles[] = {"Note", "Tip", "Important", "Warning", "Caution"};
  const int i = static_cast<int>(kind);
  return std::string("<blockquote class=\"ov-alert ov-alert-") + kTypes[i] +
         "\">\n<p class=\"ov-alert-title\">" + kTitles[i] + "</p>\n";
}

// The img element the writer would write, with our attributes in front of src.
std::string image_markup(std::string_view prefix_attrs, std::string_view uri, std::string_view alt,
                         std::string_view title) {
  std::string out = "<img ";
  out += prefix_attrs;
  out += "src=\"";
  cm::escape_href(out, uri);
  out += "\" alt=\"";
  cm::escape_html(out, alt);
  out += "\" title=\"";
  cm::escape_html(out, title);
  out += "\" />";
  return out;
}

// The info text the lowering gives a code block's start event.
std::string code_block_info(const RenderNode& n) {
  if (!n.fenced) return {};
  const RenderExtra& extra = n.extra_or_empty();
  if (!extra.info_word) return {};
  std::string info = *extra.info_word;
  if (extra.info_rest) info += " " + *extra.info_rest;
  return info;
}

// A document with much code has its code blocks highlighted on a few threads
// while the page is written; the writer takes each block's markup in order,
// waiting for it when it comes first. The markup is the same as highlighting
// each block as it comes.
class HighlightAhead {
 public:
  static constexpr size_t kMinimumCodeBytes = 16 * 1024;
  static constexpr unsigned kMaximumThreads = 8;

  explicit HighlightAhead(const RenderTree& tree) {
    // With a log sink installed, blocks are highlighted in order on the
    // caller's thread, so the sink sees what it always saw.
    if (base::log_enabled()) return;
    std::vector<std::pair<std::string, std::string_view>> blocks;
    size_t code_bytes = 0;
    tree.for_each_marked(RenderTree::kHasCode, [&](const RenderNode& n) {
      if (n.kind != RenderKind::CodeBlock) return;
      std::string info = code_block_info(n);
      // Diagram blocks may become images; they are highlighted when reached.
      if (info == "mermaid" || info.starts_with("mermaid ")) return;
      code_bytes += n.text.size();
      blocks.emplace_back(std::move(info), n.text);
    });
    // Several languages are worth it even in little code: each one's
    // configuration is built on first use, and those builds run side by side.
    std::vector<std::string_view> words;
    for (const auto& block : blocks) {
      const std::string_view word = std::string_view(block.first).substr(0, block.first.find(' '));
      if (words.size() < 2 && std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(word);
    }
    if (blocks.size() < 2 || (code_bytes < kMinimumCodeBytes && words.size() < 2)) return;
    // The code is copied: the tree may grow (front matter tables) while the
    // workers read.
    jobs_ = std::vector<Job>(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      jobs_[i].info = std::move(blocks[i].first);
      jobs_[i].code = std::string(blocks[i].second);
    }
    // Workers start with the first block of each language, so that the
    // languages' configurations are built side by side instead of every
    // worker waiting on the first language's build.
    order_.reserve(jobs_.size());
    std::vector<std::string_view> seen;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      const std::string_view word = std::string_view(jobs_[i].info).substr(0, jobs_[i].info.find(' '));
      if (seen.size() < kMaximumThreads && std::find(seen.begin(), seen.end(), word) == seen.end()) {
        seen.push_back(word);
        order_.push_back(i);
      }
    }
    for (size_t i = 0, first = 0; i < jobs_.size(); ++i) {
      if (first < seen.size() && order_[first] == i) {
        ++first;
        continue;
      }
      order_.push_back(i);
    }
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(std::min<size_t>({kMaximumThreads, hardware, jobs_.size()}));
    workers_.reserve(threads);
    try {
      for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: those started do all the work; with none,
      // the writer highlights every block itself.
      if (workers_.empty()) jobs_.clear();
    }
  }

  ~HighlightAhead() {
    stop_.store(true);
    for (std::thread& t : workers_) t.join();
  }

  HighlightAhead(const HighlightAhead&) = delete;
  HighlightAhead& operator=(const HighlightAhead&) = delete;

  // The markup of the next block if it is this one; none when it is not (node
  // order is not always document order) or its highlighting failed.
  std::optional<std::string> take(std::string_view info, std::string_view code) {
    if (pos_ >= jobs_.size() || jobs_[pos_].info != info || jobs_[pos_].code != code) return std::nullopt;
    Job& job = jobs_[pos_++];
    // A block no worker has started yet is highlighted by the writer itself
    // rather than waited for.
    if (!job.claimed.exchange(true)) {
      release_code(job);
      return std::nullopt;
    }
    {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [&] { return job.state != JobState::Waiting; });
    }
    release_code(job);
    if (job.state != JobState::Done) return std::nullopt;
    return std::move(job.html);
  }

 private:
  enum class JobState : uint8_t { Waiting, Done, Failed };
  struct Job {
    std::string info;
    std::string code;
    std::string html;
    JobState state = JobState::Waiting;  // under mutex_
    std::atomic<bool> claimed{false};    // by a worker or the writer
  };

  // A job taken is never read again: its copy of the code goes at once.
  static void release_code(Job& job) {
    std::string().swap(job.code);
    std::string().swap(job.info);
  }

  void work() {
    for (size_t k; !stop_.load() && (k = next_.fetch_add(1)) < jobs_.size();) {
      const size_t i = order_[k];
      if (jobs_[i].claimed.exchange(true)) continue;
      JobState state = JobState::Done;
      std::string html;
      try {
        html = highlight_code_block(jobs_[i].info, jobs_[i].code);
      } catch (...) {
        // The writer highlights this block itself and meets the failure there.
        state = JobState::Failed;
      }
      {
        std::lock_guard lock(mutex_);
        jobs_[i].html = std::move(html);
        jobs_[i].state = state;
      }
      finished_.notify_all();
    }
  }

  std::vector<Job> jobs_;
  std::vector<size_t> order_;  // the workers' order of the jobs
  size_t pos_ = 0;             // the writer's next block
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::thread> workers_;
};

// Hands the writer the stream's own events, changed in place where the
// preview writes them its own way: no event is copied on the way.
class PreviewMapper final : public cm::EventPull {
 public:
  PreviewMapper(EventStream& events, HighlightAhead& ahead, const DataUriMap& uris,
                const ImageMetricsMap& sizes)
      : events_(events), ahead_(ahead), uris_(uris), sizes_(sizes) {}

  // Whether a task item's check mark was written.
  bool wrote_marks() const { return wrote_marks_; }

  Event* next() override {
    if (own_live_) {
      // Written: a highlighted block's markup is not held on.
      own_ = Event();
      own_live_ = false;
    }
    while (Event* next = events_.next()) {
      Event& e = *next;
      if (image_skip_ > 0) {
        if (e.kind == EventKind::Start && e.tag == Tag::Image) ++image_skip_;
        if (e.kind == EventKind::End && e.tag == Tag::Image) --image_skip_;
        continue;
      }
      switch (e.kind) {
        case EventKind::Start:
          if (e.tag == Tag::BlockQuote && e.alert) return html(alert_start(*e.alert));
          if (e.tag == Tag::Image) {
            // Document images are never loaded by the preview.
            image_skip_ = 1;
            return html(std::string(kImageUnavailable));
          }
          // The start is kept: the stream reuses its storage as it reads on.
          if (e.tag == Tag::CodeBlock) return put(code_block(std::move(e)));
          return &e;
        case EventKind::TaskListMarker:
          wrote_marks_ = true;
          return html(std::string(e.checked ? kCheckDone : kCheckOpen));
        case EventKind::InlineMath:
        case EventKind::DisplayMath:
          return put(math(e));
        default:
          return &e;
      }
    }
    return nullptr;
  }

 private:
  // An event of the mapper's own, valid until the writer asks again.
  Event* put(Event e) {
    own_ = std::move(e);
    own_live_ = true;
    return &own_;
  }
  Event* html(std::string text) { return put(Event::leaf(EventKind::Html, std::move(text))); }

  Event math(const Event& e) {
    const bool display = e.kind == EventKind::DisplayMath;
    const std::string key = math_asset_key(e.text, display);
    if (auto uri = uris_.find(key); uri != uris_.end()) {
      std::string prefix = "class=\"ov-math\" ";
      if (auto size = sizes_.find(key); size != sizes_.end())
        prefix += "style=\"" + size_style(size->second) + "\" ";
      return Event::leaf(EventKind::Html, image_markup(prefix, uri->second, e.text, "Math formula"));
    }
    const std::string fence = display ? "$$" : "$";
    return Event::leaf(EventKind::Text, fence + e.text + fence);
  }

  Event code_block(Event start) {
    std::string code;
    while (Event* next = events_.next()) {
      Event& e = *next;
      if (e.kind == EventKind::End && e.tag == Tag::CodeBlock) break;
      if (e.kind == EventKind::Text) {
        if (code.empty())
          code = std::move(e.text);
        else
          code += e.text;
      }
    }
    if (start.fenced && (start.text == "mermaid" || std::string_view(start.text).starts_with("mermaid "))) {
      const std::string key = diagram_asset_key(code);
      if (auto uri = uris_.find(key); uri != uris_.end()) {
        std::string prefix;
        if (auto size = sizes_.find(key); size != sizes_.end())
          prefix = "width=\"" + float_text(size->second.display_width) + "\" style=\"" +
                   size_style(size->second) + "\" ";
        return Event::leaf(EventKind::Html, image_markup(prefix, uri->second, "Diagram", "Diagram"));
      }
    }
    const std::string_view info = start.fenced ? std::string_view(start.text) : std::string_view();
    if (std::optional<std::string> done = ahead_.take(info, code))
      return Event::leaf(EventKind::Html, std::move(*done));
    return Event::leaf(EventKind::Html, highlight_code_block(info, code));
  }

  EventStream& events_;
  HighlightAhead& ahead_;
  const DataUriMap& uris_;
  const ImageMetricsMap& sizes_;
  int image_skip_ = 0;
  Event own_;
  bool own_live_ = false;
  bool wrote_marks_ = false;
};

// Task items get their class once the body is written (the item's start is
// written before the mark that makes it a task): " class=\"ov-task\"" goes
// after "<li" wherever a check mark opens the item or its first paragraph.
// Done in place from the back, so the page is never held twice.
void mark_task_items(std::string& out, size_t from) {
  static constexpr std::string_view kItem = "<li>";
  static constexpr std::string_view kClass = " class=\"ov-task\"";
  static constexpr std::string_view kMarks[] = {"<span class=\"ov-check", "\n<p><span class=\"ov-check"};
  std::vector<size_t> hits;  // where the class goes
  for (size_t at = out.find(kItem, from); at != std::string::npos; at = out.find(kItem, at + kItem.size())) {
    const std::string_view after = std::string_view(out).substr(at + kItem.size());
    if (after.starts_with(kMarks[0]) || after.starts_with(kMarks[1])) hits.push_back(at + kItem.size() - 1);
  }
  if (hits.empty()) return;
  size_t source_end = out.size();
  out.resize(out.size() + hits.size() * kClass.size());
  size_t target_end = out.size();
  for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
    const size_t length = source_end - *hit;
    std::memmove(out.data() + target_end - length, out.data() + *hit, length);
    target_end -= length;
    std::memcpy(out.data() + target_end - kClass.size(), kClass.data(), kClass.size());
    target_end -= kClass.size();
    source_end = *hit;
  }
}

constexpr size_t kLargeDocumentBytes = 16 << 20;

// Appends the body to `out`; the tree and the highlighting are gone before
// the task items are marked.
void append_body(std::string& out, std::string_view markdown, const DataUriMap& data_uris,
                 const ImageMetricsMap& sizes) {
  const size_t from = out.size();
  bool wrote_marks = false;
  {
    // Events are made as the writer asks for them, so only the tree and the
    // page are held at once.
    std::optional<RenderTree> shared = take_shared_tree(markdown);
    RenderTree tree = shared ? std::move(*shared) : parse_markdown(markdown);
    shared.reset();
    HighlightAhead ahead(tree);
    EventStream events(tree, 0, markdown);
    PreviewMapper mapper(events, ahead, data_uris, sizes);
    // Markup grows with the node count too (a large table is mostly tags):
    // a page that outgrows its buffer is held twice while it moves.
    out.reserve(from + markdown.size() + markdown.size() / 4 + 4 * tree.nodes.size());
    cm::push_html(out, mapper);
    wrote_marks = mapper.wrote_marks();
  }
  // A large tree leaves much memory free; the page's copies need it next.
  if (markdown.size() >= kLargeDocumentBytes) return_free_memory();
  // Only a check mark makes an item a task: a page without one has nothing to mark.
  if (wrote_marks) mark_task_items(out, from);
}

std::string hex_sha256(std::string_view prefix_byte, std::string_view data) {
  Sha256 hash;
  hash.update(prefix_byte);
  hash.update(data);
  const std::array<uint8_t, 32> digest = hash.finish();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace

std::string size_style(const ImageMetrics& size) {
  std::string out = "width:" + float_text(size.display_width) + "px;";
  if (size.display_height) {
    out += "height:" + float_text(*size.display_height) + "px;";
    if (size.baseline) out += "vertical-align:" + float_text(*size.baseline - *size.display_height) + "px;";
  }
  return out;
}

std::string diagram_asset_key(std::string_view code) {
  while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.remove_suffix(1);
  return "ostrel-diagram:" + hex_sha256({}, code);
}

std::string math_asset_key(std::string_view tex, bool display) {
  const char flag = display ? 1 : 0;
  return "ostrel-math:" + hex_sha256(std::string_view(&flag, 1), tex);
}

std::string render_body(std::string_view markdown, const DataUriMap& data_uris,
                        const ImageMetricsMap& sizes) {
  std::string body;
  append_body(body, markdown, data_uris, sizes);
  return body;
}

std::string render_preview_html(std::string_view markdown, const theme::Palette& palette,
                                const DataUriMap& data_uris, const ImageMetricsMap& sizes) {
  // The body is written straight into the page: no second copy of it.
  std::string page = page_head(palette, markdown.size() + markdown.size() / 4);
  append_body(page, markdown, data_uris, sizes);
  page += page_tail();
  return page;
}

}  // namespace ostrel::markdown
