// The `authentication` plugin.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin authentication_plugin();

}  // namespace qs
