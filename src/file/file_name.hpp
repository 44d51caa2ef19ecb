// Paths and the file record the interface keeps.
#pragma once

#include "pattern/records.hpp"

#include <filesystem>

namespace qs {

// fileName = the path's last component, parent = its folder part (none when
// it has no folder part); both as text, with bytes that are not UTF-8
// replaced by U+FFFD.
FileName file_name_of(const std::filesystem::path& path);

// The parent, when there is one, joined with the file name by the path rules
// (an absolute name stands alone).
std::filesystem::path path_of(const FileName& file);

}  // namespace qs
