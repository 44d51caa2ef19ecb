/*
 * Maps an error code, zero or negative, to its fixed text by using the negated code as the table
 * index.
 */
#include "core/errors.hpp"

#include <array>

namespace orv {
namespace {

// Index = -code.
constexpr std::array<const char*, 13> kTexts = {
    "No error",
    "Other",
    "Invalid parameter",
    "No device connected",
    "Output is not supported on this platform",
    "Invalid Json",
    "Device not reachable",
    "A priority command is waiting to be processed",
    "No available slot on the board",
    "No Orvantis instance created",
    "Received an invalid message",
    "Process is already running",
    "A device is already connected",
};

}  // namespace

const char* errorText(int code) noexcept {
  // With 13 texts, codes 0 down to -12 are accepted; for example -5 gives kTexts[5], "Invalid
  // Json", while -13 or any positive code gives "Unknown error".
  if (code > 0 || code < -static_cast<int>(kTexts.size()) + 1) return "Unknown error";
  return kTexts[static_cast<std::size_t>(-code)];
}

}  // namespace orv
