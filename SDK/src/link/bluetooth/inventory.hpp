#pragma once
// Seam: the Bluetooth devices the system already knows (paired or seen
// before). No radio inquiry is started; the system's list is read as it is.

#include <vector>

#include "link/bluetooth/device_record.hpp"

namespace orv {

class BluetoothInventory {
 public:
  virtual ~BluetoothInventory() = default;
  // The known devices in a stable order; throws BluetoothException when the
  // system's list cannot be read. May be called from any thread.
  virtual std::vector<BluetoothDeviceRecord> inquire() = 0;
};

}  // namespace orv
