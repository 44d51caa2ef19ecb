// Replaces the installed program with the one in a verified package.
//
// The new program is written in full to a temporary folder beside the
// installed one (so on the same file system), flushed to disk, and then
// renamed over it in one step: an interrupted install leaves the old program
// in place and nothing else behind but, at worst, that temporary folder.
#pragma once

#include "shell/json.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qs::update {

// Whether this process may replace `program`: it is not in the package's
// folder (`packaged_folder`, see Config) and its folder is writable.
bool can_replace(const std::filesystem::path& program, const std::filesystem::path& packaged_folder);

// `program` must be a regular file; the new one keeps its permission bits.
Result<void> install_package(std::span<const std::uint8_t> package, const std::filesystem::path& program,
                             std::size_t max_program_bytes);

}  // namespace qs::update
