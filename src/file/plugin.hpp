// The `file` plugin.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin file_plugin();

}  // namespace qs
