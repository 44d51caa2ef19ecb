#include "file/plugin.hpp"

#include "file/file_io.hpp"
#include "document/document.hpp"
#include "file/load.hpp"
#include "file/save.hpp"
#include "shell/app.hpp"

namespace qs {

// Opening and saving pattern files; each call a task of its own, holding its
// worker while its dialog is open.
Plugin file_plugin() {
  return Plugin{.name = "file",
                .commands = {{"load_file", Mode::Async, load_file}, {"save_file", Mode::Async, save_file}},
                .setup = [](App& app) -> Result<void> {
                  app.manage_new<KnownFiles>();
                  app.manage_new<FileLayer>();
                  return {};
                }};
}

}  // namespace qs
