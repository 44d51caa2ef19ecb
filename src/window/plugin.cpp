#include "window/plugin.hpp"

namespace qs {

Plugin window_plugin() {
  return Plugin{.name = "window", .commands = {}};
}

}  // namespace qs
