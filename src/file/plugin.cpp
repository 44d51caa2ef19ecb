#include "file/plugin.hpp"

#include "file/known_files.hpp"
#include "shell/app.hpp"

namespace qs {

Plugin file_plugin() {
  return Plugin{.name = "file",
                .commands = {},
                .setup = [](App& app) -> Result<void> {
                  app.manage_new<KnownFiles>();
                  return {};
                }};
}

}  // namespace qs
