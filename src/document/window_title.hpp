// The window title: "Studio - " and the current file's name, with "*" after
// it while there are unsaved changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

class App;

// Shows the name in the title of `window` and keeps it as the current
// file's name in the Title state. The marker is not part of the name, so a
// file whose name holds "*" keeps its whole name.
void set_title(App& app, const std::string& window, const std::string& name, bool unsaved_marker = false);

// The "unsaved" event's payload (JSON text): true or false, white space
// around allowed; anything else is not a flag.
std::optional<bool> read_unsaved_flag(std::string_view payload);

}  // namespace qs
