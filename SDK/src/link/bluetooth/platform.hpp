#pragma once
// The two system pieces under every Bluetooth link of the process: the device
// inventory and the RFCOMM connector. By default BlueZ over D-Bus and RFCOMM
// sockets; a test or the simulated vest may put its own in place.

#include <memory>

#include "link/bluetooth/inventory.hpp"
#include "link/bluetooth/rfcomm_connector.hpp"

namespace orv {

struct BluetoothPlatform {
  std::shared_ptr<BluetoothInventory> inventory;
  std::shared_ptr<RfcommConnector> connector;
};

// The pieces that new links take. Thread-safe.
BluetoothPlatform bluetoothPlatform();
// Replaces them for links created afterwards; a null member restores the
// system's piece. Links alive keep the pieces they were created with.
void setBluetoothPlatform(BluetoothPlatform platform);

}  // namespace orv
