/*
 * Takes the shell's switches out of the command line, opens the display, builds the GTK host and
 * its web context, launches the application and runs the window loop, returning 2 for a bad
 * command line and 1 for a failed start.
 */
#include "shell/gtk/run.hpp"

#include "shell/gtk/gtk_host.hpp"

#include <csignal>
#include <cstdio>

#ifndef QS_TEST_SWITCHES
#error "QS_TEST_SWITCHES must be set by the build (1: development and test builds, 0: release)"
#endif

namespace qs::gtk {

int run(App& app, int argc, char** argv) {
  auto line = take_switches(std::vector<std::string>(argv, argv + argc), QS_TEST_SWITCHES);
  if (!line) {
    std::fprintf(stderr, "Unable to launch the application: %s\n", line.error().c_str());
    return 2;
  }
  const Options options = std::move(line->options);
  app.set_command_line(std::move(line->rest));

  // A write to a closed pipe then fails with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Unable to launch the application: cannot open the display\n");
    return 1;
  }
  GtkHost host(app, embedded_assets(), options);
  host.prepare();
  auto launched = app.launch(host, [&]() -> Result<void> {
    if (options.automation) return {};  // the automation session asks for the main view
    return host.create_main_window();
  });
  if (!launched) {
    std::fprintf(stderr, "Unable to launch the application: %s\n", launched.error().c_str());
    return 1;
  }
  // Returns once gtk_main has quit and the ending thread has been joined.
  host.run();
  app.shutdown();
  return 0;
}

}  // namespace qs::gtk
