// Runs an assembled application in the GTK shell.
#pragma once

namespace qs {
class App;
}

namespace qs::gtk {

// Takes the shell's switches out of the command line before the setup step
// sees it (switches.hpp). Returns the process's exit status: 2 when the
// command line holds a switch this build does not take.
int run(App& app, int argc, char** argv);

}  // namespace qs::gtk
