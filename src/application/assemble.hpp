// Puts the back end together: the plugins in their order, the application
// commands, the shared states and the setup step. The program and the tools
// that run commands without a display assemble the same application.
#pragma once

namespace qs {

class App;

void assemble(App& app);

}  // namespace qs
