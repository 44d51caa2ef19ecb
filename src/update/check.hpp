// The update check, run once per start as a task: ask the service, offer a
// newer version, and on consent download it, verify its signature and
// install it, then end the program.
//
// Nothing of it is ever shown or reported to the user but the questions:
// every failure (no network, a bad answer, a bad or missing signature, a
// failed install) leaves the program running as it was, and nothing that
// was not verified is installed.
#pragma once

#include "shell/json.hpp"
#include "update/config.hpp"

#include <stop_token>

namespace qs {
class App;
}

namespace qs::update {

enum class Outcome {
  Disabled,   // no public key: nothing was asked of anyone
  Managed,    // the program cannot replace itself (the package manager's, or a
              // folder it may not write): nothing was asked of anyone
  UpToDate,   // the service offers nothing newer
  Declined,   // the user said no, to the offer or to losing unsaved changes
  Installed,  // the new program is in place and the windows are closing
};

// One check with `config`; the error says why a check ended early, for
// tests and debugging only.
Result<Outcome> run_check(const Config& config, App& app, std::stop_token stop);

// The check of the program, with the build's settings; what App runs.
void check_at_start(App& app, std::stop_token stop);

}  // namespace qs::update
