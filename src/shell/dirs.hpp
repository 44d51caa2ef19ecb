// The application's per-user folders, after the XDG base directories.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace qs {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// nothing when neither can be had.
inline std::optional<std::filesystem::path> user_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace qs
