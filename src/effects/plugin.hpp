// The `library` plugin.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin library_plugin();

}  // namespace qs
