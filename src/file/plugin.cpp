#include "file/plugin.hpp"

namespace qs {

Plugin file_plugin() {
  return Plugin{.name = "file", .commands = {}};
}

}  // namespace qs
