// The `authentication` plugin: the Google sign-in's token, its refresh, the
// browser sign-in with its local redirect server, and sign-out.
#pragma once

#include "shell/command.hpp"

namespace qs {

Plugin authentication_plugin();

}  // namespace qs
