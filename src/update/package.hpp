// The Linux update package: a gzip-compressed tar archive that holds the
// program as its one regular file (under any name; directory entries are
// passed over). Any other entry (a second file, a link, a device) refuses
// the package.
#pragma once

#include "shell/json.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace qs::update {

// Hands the program's bytes to `sink` piece by piece, at most `max_bytes` in
// all; an error when the package is not one, breaks the rules above, or the
// sink fails. Only a whole, well-formed archive returns ok.
using Sink = std::function<Result<void>(std::span<const char>)>;
Result<void> read_program(std::span<const std::uint8_t> package, std::size_t max_bytes, const Sink& sink);

}  // namespace qs::update
