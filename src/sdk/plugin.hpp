// The `sdk` plugin.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin sdk_plugin();

}  // namespace qs
