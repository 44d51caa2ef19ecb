// The application's setup step: the launch pattern, the window title and the
// listeners of the interface's "unsaved" and "current_file" events.
#pragma once

namespace qs {

class App;

void application_setup(App& app);

}  // namespace qs
