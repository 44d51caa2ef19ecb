#include "authentication/plugin.hpp"

namespace qs {

Plugin authentication_plugin() {
  return Plugin{.name = "authentication", .commands = {}};
}

}  // namespace qs
