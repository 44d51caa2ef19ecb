// The C entry points of orv_sim_bluetooth.h over one process-wide set of simulated vests.
#include "bluetooth/orv_sim_bluetooth.h"

#include <mutex>
#include <utility>

#include "bluetooth/bluetooth_vests.hpp"

namespace {

std::mutex gInstallMutex;
std::shared_ptr<orv::sim::BluetoothVests> gVests;  // guarded by gInstallMutex

}  // namespace

// A count of zero or below installs an empty set. The new set is built before the lock is taken;
// swapping it in and installing its platform under one lock keeps concurrent installs from mixing,
// and the old set's streams are joined outside it.
extern "C" int orv_sim_bluetooth_install(const uint32_t* serialNumbers, int count) {
  if (count > 0 && !serialNumbers) return -2;
  auto vests = orv::sim::BluetoothVests::create();
  for (int i = 0; i < count; ++i) vests->plug(serialNumbers[i]);
  std::shared_ptr<orv::sim::BluetoothVests> old;
  {
    std::lock_guard lock(gInstallMutex);
    old = std::exchange(gVests, vests);
    orv::setBluetoothPlatform(vests->platform());
  }
  if (old) old->clear();
  return 0;
}

// Installs an empty platform and clears the old set outside the lock.
extern "C" void orv_sim_bluetooth_uninstall(void) {
  std::shared_ptr<orv::sim::BluetoothVests> old;
  {
    std::lock_guard lock(gInstallMutex);
    old = std::exchange(gVests, nullptr);
    orv::setBluetoothPlatform({});
  }
  if (old) old->clear();
}
