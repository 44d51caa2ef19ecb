// The application's setup step: the launch pattern, the window title and the
// listener of the interface's "unsaved" event.
#pragma once

namespace qs {

class App;

void application_setup(App& app);

}  // namespace qs
