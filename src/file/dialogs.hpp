// The file dialogs of the file commands.
#pragma once

#include "shell/host.hpp"

#include <string>

namespace qs {

// The one filter both dialogs carry: pattern files.
inline void add_pattern_filter(FileDialog& dialog) {
  dialog.filters.push_back(FileFilter{"Orvantis Pattern Notation", {"opn"}});
}

inline FileDialog open_dialog() {
  FileDialog dialog{.title = "Select File"};
  add_pattern_filter(dialog);
  return dialog;
}

inline FileDialog save_dialog(std::string file_name) {
  FileDialog dialog{.title = "Save File", .file_name = std::move(file_name)};
  add_pattern_filter(dialog);
  return dialog;
}

}  // namespace qs
