/*
 * Keeps one process-wide BluetoothPlatform behind a mutex. bluetoothPlatform() fills any null
 * member with the system's piece and stores it, so later links share the same objects until
 * setBluetoothPlatform replaces them.
 */
#include "link/bluetooth/platform.hpp"

#include <mutex>

#include "link/bluetooth/bluez_inventory.hpp"
#include "link/bluetooth/system_connector.hpp"

namespace orv {
namespace {

std::mutex gPlatformMutex;
BluetoothPlatform gPlatform;  // guarded by gPlatformMutex; null members mean the system's

}  // namespace

BluetoothPlatform bluetoothPlatform() {
  std::lock_guard lock(gPlatformMutex);
  if (!gPlatform.inventory) gPlatform.inventory = std::make_shared<BlueZInventory>();
  if (!gPlatform.connector) gPlatform.connector = std::make_shared<SystemRfcommConnector>();
  return gPlatform;
}

void setBluetoothPlatform(BluetoothPlatform platform) {
  std::lock_guard lock(gPlatformMutex);
  gPlatform = std::move(platform);
}

}  // namespace orv
