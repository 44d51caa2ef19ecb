// The application-level commands, invoked by their bare names.
#pragma once

#include "shell/command.hpp"

namespace qs {

CommandTable application_commands();

}  // namespace qs
