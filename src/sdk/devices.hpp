// The device commands: scanning, connecting, disconnecting, and the version box.
#pragma once

#include "shell/command.hpp"

namespace qs {

Answer scan_devices(Call& call);
Answer connect_to_device(Call& call);
Answer disconnect_device(Call& call);
Answer get_orv_version(Call& call);

// Whether a vest is connected now.
bool vest_connected(std::int32_t instance);

}  // namespace qs
