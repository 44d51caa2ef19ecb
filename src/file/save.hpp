// save_file: the interface's pattern written to its current file, or to one
// chosen in the save dialog.
#pragma once

#include "shell/command.hpp"

namespace qs {

// Answers the FileName written, or "NoFile", "AccessDenied",
// {"InvalidData": text}. A failed save leaves the old file whole and the
// current file's name as it was.
Answer save_file(Call& call);

}  // namespace qs
