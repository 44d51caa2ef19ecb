// Runs an assembled application in the GTK shell.
#pragma once

namespace qs {
class App;
}

namespace qs::gtk {

// Options of the shell, taken out of the command line before the setup
// step sees it: --automation (driven by WebDriver) and --dialog-answers FILE
// (dialogs answered from a file). Returns the process's exit status.
int run(App& app, int argc, char** argv);

}  // namespace qs::gtk
