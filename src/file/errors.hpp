// FileError, the failure value of both file commands.
#pragma once

#include "shell/json.hpp"

#include <string>

namespace qs::file_error {

// The file could not be opened (loading) or created (saving).
inline Json access_denied() { return "AccessDenied"; }
// The dialog was closed without a choice.
inline Json no_file() { return "NoFile"; }
// The text is not a pattern, a sample breaks a rule, or writing failed.
inline Json invalid_data(std::string text) { return Json{{"InvalidData", std::move(text)}}; }

}  // namespace qs::file_error
