#include "shell/gtk/run.hpp"

#include "shell/gtk/gtk_host.hpp"

#include <csignal>
#include <cstdio>

namespace qs::gtk {

int run(App& app, int argc, char** argv) {
  Options options;
  std::vector<std::string> command_line;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (i > 0 && a == "--automation") options.automation = true;
    else if (i > 0 && a == "--dialog-answers" && i + 1 < argc) options.dialog_answers = argv[++i];
    else command_line.push_back(std::move(a));
  }
  app.set_command_line(std::move(command_line));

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
  host.run();
  app.shutdown();
  return 0;
}

}  // namespace qs::gtk
