// The application's shared states: the unsaved flag and the window title's
// file name.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace qs {

// True while the document has changes that are not saved. Written from the
// interface's "unsaved" event as it arrives, read before closing.
struct Unsaved {
  std::atomic<bool> value{false};
};

// The current file's name, as shown in the window title.
class Title {
 public:
  std::string get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;  // guards text_
  std::string text_;
};

}  // namespace qs
