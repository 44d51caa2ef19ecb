// The current file: its name record, made from a path and turned back into
// one, and the window title that shows it: "Studio - " and the name, with "*"
// after it while there are unsaved changes.
#pragma once

#include "pattern/records.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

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

}  // namespace qs
