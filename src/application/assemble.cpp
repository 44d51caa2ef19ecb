/*
 * Assembles the application by registering the plugins in a fixed order and setting the
 * application commands. It also creates fresh Unsaved and Title states, sets application_setup as
 * the setup step and runs the update check at start.
 */
#include "application/assemble.hpp"

#include "application/commands.hpp"
#include "application/setup.hpp"
#include "document/document.hpp"
#include "authentication/plugin.hpp"
#include "effects/plugin.hpp"
#include "file/plugin.hpp"
#include "sdk/plugin.hpp"
#include "shell/app.hpp"
#include "update/check.hpp"
#include "window/plugin.hpp"

namespace qs {

void assemble(App& app) {
  app.add_plugin(window_plugin());
  app.add_plugin(authentication_plugin());
  app.add_plugin(library_plugin());
  app.add_plugin(file_plugin());
  // A plugin with only a name, so the plugin list keeps its place.
  app.add_plugin(Plugin{.name = "mac"});  // nothing to do on this platform
  app.add_plugin(sdk_plugin());
  app.set_commands(application_commands());
  app.manage_new<Unsaved>();
  app.manage_new<Title>();
  app.set_setup(application_setup);
  app.set_update_check(update::check_at_start);
}

}  // namespace qs
