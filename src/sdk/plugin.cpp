#include "sdk/plugin.hpp"

namespace qs {

Plugin sdk_plugin() {
  return Plugin{.name = "sdk", .commands = {}};
}

}  // namespace qs
