// The `window` plugin.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin window_plugin();

}  // namespace qs
