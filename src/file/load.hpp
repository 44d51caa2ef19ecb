// load_file: a pattern file chosen in the open dialog, read and checked.
#pragma once

#include "shell/command.hpp"

namespace qs {

// Answers {file, pattern}, or "NoFile", "AccessDenied", {"InvalidData": text}.
// Only a successful load changes the window title, the current file's name
// and the unsaved flag.
Answer load_file(Call& call);

}  // namespace qs
