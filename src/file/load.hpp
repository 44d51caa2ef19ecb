// load_file: a pattern file chosen in the open dialog, read and checked.
#pragma once

#include "file/file_io.hpp"
#include "pattern/records.hpp"
#include "shell/command.hpp"

#include <string_view>

#include <tl/expected.hpp>

namespace qs {

// Answers {file, pattern}, or "NoFile", "AccessDenied", {"InvalidData": text}.
// Only a successful load changes the window title, the current file's name
// and the unsaved flag.
Answer load_file(Call& call);

// The FileError of a file that could not be read.
Json read_failure_error(const FileFailure& failure);

// A file's text as a pattern with its editor part completed, or the
// FileError that refuses it: what load_file and the launch file both apply.
tl::expected<Pattern, Json> checked_pattern(std::string_view text);

}  // namespace qs
