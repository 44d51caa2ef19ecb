#pragma once
// The SDK's error codes and their fixed texts.

#include "orv_types.h"

namespace orv {

// Text of an error code; "Unknown error" for any code outside the table (-13 included).
const char* errorText(int code) noexcept;

}  // namespace orv
