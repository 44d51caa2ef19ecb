// The files the back end itself has answered to the interface: loaded,
// chosen in the save dialog, or opened at launch. A save without a dialog
// goes only to one of these; any other target is asked for in the dialog.
//
// Keyed by the path built from the answered record, it gives the real path,
// which differs when the name was not valid UTF-8.
#pragma once

#include "document/current_file.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace qs {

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
