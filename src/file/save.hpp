// save_file: the interface's pattern written to its current file, or to one
// chosen in the save dialog.
#pragma once

#include "pattern/records.hpp"
#include "shell/command.hpp"

#include <string>

#include <tl/expected.hpp>

namespace qs {

// Answers the FileName written, or "NoFile", "AccessDenied",
// {"InvalidData": text}. A failed save leaves the old file whole and the
// current file's name as it was.
Answer save_file(Call& call);

// The text save_file writes for a pattern: tracks without samples dropped,
// samples and keys in time order. Refuses ({"InvalidData": text}) a number
// beyond the range of 32-bit floats.
tl::expected<std::string, Json> saved_text(Pattern pattern);

}  // namespace qs
