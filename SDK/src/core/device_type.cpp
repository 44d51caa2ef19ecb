/*
 * Returns ORV_DEVICE_TYPE_VEST only when the code equals it; any other code gives
 * ORV_DEVICE_TYPE_UNKNOWN.
 */
#include "core/device_type.hpp"

#include "orv_types.h"

namespace orv {

std::int32_t deviceTypeFromCode(std::int64_t code) noexcept {
  switch (code) {
    case ORV_DEVICE_TYPE_VEST: return ORV_DEVICE_TYPE_VEST;
    default: return ORV_DEVICE_TYPE_UNKNOWN;
  }
}

}  // namespace orv
