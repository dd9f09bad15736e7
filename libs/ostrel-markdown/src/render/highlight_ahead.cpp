#include "render/highlight_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "highlight/code_block.h"

namespace ostrel::markdown {
namespace {

// The language a block's info names (its first word).
std::string_view language_word(std::string_view info) { return info.substr(0, info.find(' ')); }

// How far the writer looks ahead for its block among the jobs: a guessed
// list may hold blocks the parse did not make.
constexpr size_t kSearchWindow = 64;

}  // namespace

HighlightAhead::HighlightAhead(const RenderTree& tree) {
  if (base::log_enabled()) return;
  std::vector<AheadBlock> blocks;
  tree.for_each_marked(RenderTree::kHasCode, [&](const RenderNode& n) {
    if (n.kind != RenderKind::CodeBlock) return;
    // The code is copied: the tree may grow (front matter tables) while the
    // workers read.
    blocks.push_back(AheadBlock{code_block_info(n), std::string(n.text)});
  });
  start(std::move(blocks));
}

HighlightAhead::HighlightAhead(std::vector<AheadBlock> blocks) { start(std::move(blocks)); }

void HighlightAhead::start(std::vector<AheadBlock> blocks) {
  // With a log sink installed, blocks are highlighted in order on the
  // caller's thread, so the sink sees what it always saw.
  if (base::log_enabled()) return;
  // Diagram blocks may become images; they are highlighted when reached.
  std::erase_if(blocks, [](const AheadBlock& b) { return is_diagram_info(b.info); });
  size_t code_bytes = 0;
  for (const AheadBlock& b : blocks) code_bytes += b.code.size();
  // Several languages are worth it even in little code: each one's
  // configuration is built on first use, and those builds run side by side.
  std::vector<std::string_view> words;
  for (const AheadBlock& b : blocks) {
    const std::string_view word = language_word(b.info);
    if (words.size() < 2 && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  if (blocks.size() < 2 || (code_bytes < kMinimumCodeBytes && words.size() < 2)) return;
  jobs_ = std::vector<Job>(blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    jobs_[i].info = std::move(blocks[i].info);
    jobs_[i].code = std::move(blocks[i].code);
  }
  // Workers start with the first block of each language, so that the
  // languages' configurations are built side by side instead of every worker
  // waiting on the first language's build.
  order_.reserve(jobs_.size());
  std::vector<std::string_view> seen;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    const std::string_view word = language_word(jobs_[i].info);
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

HighlightAhead::~HighlightAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  taken_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void HighlightAhead::release(Job& job) {
  if (job.state == JobState::Done) {
    waiting_bytes_ -= job.html.size();
    job.state = JobState::Failed;
    std::string().swap(job.html);
  }
  // A job a worker is still doing gives its code up when it ends.
  if (job.state != JobState::Waiting || !job.claimed.exchange(true)) forget_code(job);
}

void HighlightAhead::forget_code(Job& job) {
  std::string().swap(job.code);
  std::string().swap(job.info);
}

std::optional<std::string> HighlightAhead::take(std::string_view info, std::string_view code) {
  const size_t end = std::min(jobs_.size(), pos_ + kSearchWindow);
  size_t found = pos_;
  while (found < end && (jobs_[found].code != code || jobs_[found].info != info)) ++found;
  if (found == end) return std::nullopt;
  Job& job = jobs_[found];
  // A block no worker has started yet is highlighted by the writer itself
  // rather than waited for.
  const bool started = job.claimed.exchange(true);
  std::optional<std::string> html;
  {
    std::unique_lock lock(mutex_);
    // Guessed blocks the writer passed are not taken any more.
    for (size_t i = pos_; i < found; ++i) release(jobs_[i]);
    pos_ = found + 1;
    if (started) {
      finished_.wait(lock, [&] { return job.state != JobState::Waiting; });
      if (job.state == JobState::Done) {
        waiting_bytes_ -= job.html.size();
        html = std::move(job.html);
        job.state = JobState::Failed;
      }
    }
    // A job taken is never read again.
    forget_code(job);
  }
  taken_.notify_all();
  return html;
}

void HighlightAhead::work() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      taken_.wait(lock, [&] { return stop_.load() || waiting_bytes_ < kWaitingMarkupBytes; });
    }
    if (stop_.load()) return;
    const size_t k = next_.fetch_add(1);
    if (k >= jobs_.size()) return;
    const size_t i = order_[k];
    if (jobs_[i].claimed.exchange(true)) continue;
    JobState state = JobState::Done;
    std::string html;
    try {
      html = highlight_code_block(jobs_[i].info, jobs_[i].code, &budget_);
    } catch (...) {
      // The writer highlights this block itself and meets the failure there.
      state = JobState::Failed;
    }
    {
      std::lock_guard lock(mutex_);
      if (i < pos_) {
        // Passed by the writer while it was being done.
        state = JobState::Failed;
        forget_code(jobs_[i]);
      } else if (state == JobState::Done) {
        waiting_bytes_ += html.size();
        jobs_[i].html = std::move(html);
      }
      jobs_[i].state = state;
    }
    finished_.notify_all();
  }
}

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

struct Fence {
  char marker = 0;
  size_t length = 0;
  size_t indent = 0;
  std::string_view rest;  // after the fence characters
};

// A fence line: up to three spaces, then three or more backticks or tildes.
std::optional<Fence> fence_of(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && i < 4 && line[i] == ' ') ++i;
  if (i == 4 || i == line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  Fence f;
  f.indent = i;
  f.marker = line[i];
  while (i < line.size() && line[i] == f.marker) ++i;
  f.length = i - f.indent;
  if (f.length < 3) return std::nullopt;
  f.rest = line.substr(i);
  // A backtick fence's info text holds no backtick.
  if (f.marker == '`' && f.rest.find('`') != std::string_view::npos) return std::nullopt;
  return f;
}

// The info text as the writer gives it, when the scan can be sure of it:
// plain ASCII without escapes or entities; none otherwise.
std::optional<std::string> plain_info(std::string_view rest) {
  for (const char c : rest) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || c == '\\' || c == '&' || (b < 0x20 && c != '\t')) return std::nullopt;
  }
  size_t i = 0;
  while (i < rest.size() && is_space_or_tab(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !is_space_or_tab(rest[j])) ++j;
  std::string info(rest.substr(i, j - i));
  size_t k = j;
  while (k < rest.size() && is_space_or_tab(rest[k])) ++k;
  size_t last = rest.size();
  while (last > k && is_space_or_tab(rest[last - 1])) --last;
  if (k < last) {
    info += ' ';
    info += rest.substr(k, last - k);
  }
  return info;
}

// Where the line starting at `from` ends (its CR or LF, or the text's end),
// and how long its line ending is: LF, CR LF and a lone CR each end a line.
std::pair<size_t, size_t> line_end(std::string_view s, size_t from) {
  const char* base = s.data();
  const void* lf = std::memchr(base + from, '\n', s.size() - from);
  const size_t lf_at = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : s.size();
  const void* cr = std::memchr(base + from, '\r', lf_at - from);
  if (cr == nullptr) return {lf_at, lf_at < s.size() ? 1 : 0};
  const size_t cr_at = static_cast<size_t>(static_cast<const char*>(cr) - base);
  return {cr_at, cr_at + 1 == lf_at ? 2 : 1};
}

}  // namespace

std::vector<AheadBlock> scan_fenced_blocks(std::string_view markdown) {
  std::vector<AheadBlock> blocks;
  std::optional<Fence> open;
  bool keep = false;  // the open block is one the scan can copy exactly
  AheadBlock current;
  for (size_t at = 0; at < markdown.size();) {
    const auto [end, ending] = line_end(markdown, at);
    const std::string_view line = markdown.substr(at, end - at);
    at = end + ending;
    if (!open) {
      std::optional<Fence> f = fence_of(line);
      if (!f) continue;
      open = f;
      std::optional<std::string> info = plain_info(f->rest);
      // Only fences at the line's start keep their lines exactly.
      keep = f->indent == 0 && info.has_value();
      current = AheadBlock{keep ? std::move(*info) : std::string(), std::string()};
      continue;
    }
    const std::optional<Fence> f = fence_of(line);
    if (f && f->marker == open->marker && f->length >= open->length &&
        std::all_of(f->rest.begin(), f->rest.end(), is_space_or_tab)) {
      if (keep) blocks.push_back(std::move(current));
      open.reset();
      continue;
    }
    // Code lines are joined by LF whatever their line endings, as the parser
    // joins them.
    if (keep) {
      current.code += line;
      current.code += '\n';
    }
  }
  // A block left open runs to the end of the text.
  if (open && keep) blocks.push_back(std::move(current));
  return blocks;
}

}  // namespace ostrel::markdown
