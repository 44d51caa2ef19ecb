// The question asked before unsaved changes are discarded by leaving the
// program: by closing the main window, or by installing an update.
#pragma once

#include "shell/host.hpp"

#include <string>
#include <utility>

namespace qs {

inline constexpr const char* exit_title = "Exit";
inline constexpr const char* exit_text =
    "You have unsaved changes, do you want to continue? Theses changes will be lost";

// The question, owned by `window`; OK means the changes may be lost.
inline MessageBox exit_question(std::string window) {
  return {exit_title, exit_text, MessageBox::Icon::Info, MessageBox::Buttons::OkCancel, std::move(window)};
}

}  // namespace qs
