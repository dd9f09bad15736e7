#pragma once
// A process-wide cache of rendered images, least recently used first,
// bounded by the total length of the PNG bytes it holds. The lock is held
// only for one lookup or one insert; a cache whose holder failed while
// holding it is bypassed from then on.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ostrel::headless::cache {

using CacheKey = std::array<uint8_t, 32>;
inline constexpr uint64_t kCacheByteLimit = 33'554'432;

// Image: any record with a `png` shared pointer to bytes.
template <typename Image>
class ImageCache {
 public:
  std::optional<Image> lookup(const CacheKey& key) {
    const std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->first != key) continue;
      try {
        auto entry = std::move(*it);
        queue_.erase(it);
        queue_.push_back(std::move(entry));
        return queue_.back().second;
      } catch (...) {
        poisoned_ = true;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  void insert(const CacheKey& key, const Image& image) {
    const uint64_t length = image.png ? image.png->size() : 0;
    if (length > kCacheByteLimit) return;
    const std::lock_guard lock(mutex_);
    if (poisoned_) return;
    try {
      for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->first == key) {
          bytes_ -= size_of(it->second);
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
      while (!queue_.empty() && bytes_ + length > kCacheByteLimit) {
        bytes_ -= size_of(queue_.front().second);
        queue_.pop_front();
      }
      queue_.emplace_back(key, image);
      bytes_ += length;
    } catch (...) {
      poisoned_ = true;
    }
  }

  // For tests: marks the cache as left behind by a failed holder.
  void poison() {
    const std::lock_guard lock(mutex_);
    poisoned_ = true;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    queue_.clear();
    bytes_ = 0;
    poisoned_ = false;
  }
  size_t size() {
    const std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  static uint64_t size_of(const Image& image) { return image.png ? image.png->size() : 0; }

  std::mutex mutex_;
  bool poisoned_ = false;
  uint64_t bytes_ = 0;
  std::deque<std::pair<CacheKey, Image>> queue_;
};

}  // namespace ostrel::headless::cache
