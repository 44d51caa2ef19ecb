#pragma once
// The system's inventory: the devices BlueZ knows, read over D-Bus (GIO's
// GDBus) from org.bluez's object manager. Starts no discovery.

#include <chrono>
#include <string>

#include "link/bluetooth/inventory.hpp"

namespace orv {

class BlueZInventory final : public BluetoothInventory {
 public:
  // Longest wait for BlueZ's answer.
  static constexpr std::chrono::milliseconds kCallWait{5000};

  // `busAddress` empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
  explicit BlueZInventory(std::string busAddress = {}) : busAddress_(std::move(busAddress)) {}

  // Every org.bluez.Device1 object with a valid address, ordered by object
  // path. Empty when BlueZ is not on the bus; throws BluetoothException when
  // the bus cannot be reached or BlueZ answers with an error.
  std::vector<BluetoothDeviceRecord> inquire() override;

 private:
  std::string busAddress_;
};

}  // namespace orv
