#include "effects/plugin.hpp"

namespace qs {

Plugin library_plugin() {
  return Plugin{.name = "library", .commands = {}};
}

}  // namespace qs
