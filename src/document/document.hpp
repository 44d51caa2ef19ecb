// The document as the plugins share it: the unsaved flag; the current file
// (its name record, made from a path and turned back into one, the window
// title that shows it: "Studio - " and the name, with "*" after it while
// there are unsaved changes, and the files answered to the interface); and
// the pattern the program was started with. The application and the file
// plugin add the states at assembly; the plugins read and write them.
#pragma once

#include "pattern/records.hpp"
#include "shell/json.hpp"

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

class App;

// fileName = the path's last component, parent = its folder part (none when
// it has no folder part); both as text, with bytes that are not UTF-8
// replaced by U+FFFD.
FileName file_name_of(const std::filesystem::path& path);

// The parent, when there is one, joined with the file name by the path rules
// (an absolute name stands alone).
std::filesystem::path path_of(const FileName& file);

// Shows the name in the title of `window` and keeps it as the current
// file's name in the Title state. The marker is not part of the name, so a
// file whose name holds "*" keeps its whole name.
void set_title(App& app, const std::string& window, const std::string& name, bool unsaved_marker = false);

// The "unsaved" event's payload (JSON text): true or false, white space
// around allowed; anything else is not a flag.
std::optional<bool> read_unsaved_flag(std::string_view payload);

// The "current_file" event's payload (JSON text): the current file's name as
// a JSON string, "" when the document has no file; anything else is no name.
std::optional<std::string> read_current_file_name(std::string_view payload);

// The files the back end itself has answered to the interface: loaded,
// chosen in the save dialog, or opened at launch. A save without a dialog
// goes only to one of these; any other target is asked for in the dialog.
//
// Keyed by the path built from the answered record, it gives the real path,
// which differs when the name was not valid UTF-8.
class KnownFiles {
 public:
  void add(const FileName& answered, const std::filesystem::path& real) {
    std::lock_guard lock(mutex_);
    paths_[path_of(answered)] = real;
  }
  std::optional<std::filesystem::path> find(const FileName& file) const {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(path_of(file));
    if (it == paths_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mutex_;  // guards paths_
  std::map<std::filesystem::path, std::filesystem::path> paths_;
};

}  // namespace qs
