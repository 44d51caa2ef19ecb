#include "sdk/plugin.hpp"

#include "sdk/devices.hpp"
#include "sdk/playback.hpp"
#include "sdk/state.hpp"
#include "shell/app.hpp"

namespace qs {

Plugin sdk_plugin() {
  return Plugin{
      .name = "sdk",
      .commands =
          {
              {"play", Mode::Sync, play},
              {"stage", Mode::Async, stage},
              {"stop", Mode::Async, stop},
              {"pause", Mode::Async, pause},
              {"resume", Mode::Sync, resume},
              {"scan_devices", Mode::Async, scan_devices},
              {"get_orv_version", Mode::Async, get_orv_version},
              {"connect_to_device", Mode::Async, connect_to_device},
              {"disconnect_device", Mode::Async, disconnect_device},
          },
      .setup = sdk_setup,
      // After the event loop: the clock has stopped with the run time; the
      // instance is freed (its threads joined, its log closed) while the
      // shell can still take the events of its last callbacks.
      .teardown =
          [](App& app) {
            if (auto* sdk = app.try_state<SdkState>()) sdk->free_instance();
          },
  };
}

}  // namespace qs
