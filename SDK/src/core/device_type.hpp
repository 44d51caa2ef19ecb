#pragma once
// Device type codes reported by boards.

#include <cstdint>

namespace orv {

// The known code of a device type (ORV_DEVICE_TYPE_VEST); -1 for any other code.
std::int32_t deviceTypeFromCode(std::int64_t code) noexcept;

}  // namespace orv
