// The document's states that plugins share: the unsaved flag, the current
// file's name and the pattern the program was started with. The application
// adds them at assembly; the plugins read and write them.
#pragma once

#include "pattern/records.hpp"
#include "shell/json.hpp"

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include <tl/expected.hpp>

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
  mutable std::mutex mutex_;  // guards text_; held only to copy or store
  std::string text_;
};

// The pattern file named on the command line, read at start on a thread of
// its own: nothing (no launch file, or one that does not open), the launch
// pattern, or the FileError that refuses it. Set once by the setup step and
// never changed; get_pattern waits for the reading to end.
struct InitialPattern {
  struct Launch {
    Pattern pattern;
    FileName file;
  };
  using Outcome = tl::expected<std::optional<Launch>, Json>;
  std::shared_future<Outcome> value;
};

}  // namespace qs
