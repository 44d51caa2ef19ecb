// The C entry points of orv_sim_bluetooth.h over one process-wide bench.
#include "bluetooth/orv_sim_bluetooth.h"

#include <mutex>
#include <utility>

#include "bluetooth/bench.hpp"

namespace {

std::mutex gInstallMutex;
std::shared_ptr<orv::sim::BluetoothBench> gBench;  // guarded by gInstallMutex

}  // namespace

extern "C" int orv_sim_bluetooth_install(const uint32_t* serialNumbers, int count) {
  if (count > 0 && !serialNumbers) return -2;
  auto bench = orv::sim::BluetoothBench::create();
  for (int i = 0; i < count; ++i) bench->plug(serialNumbers[i]);
  std::shared_ptr<orv::sim::BluetoothBench> old;
  {
    std::lock_guard lock(gInstallMutex);
    old = std::exchange(gBench, bench);
    orv::setBluetoothPlatform(bench->platform());
  }
  if (old) old->clear();
  return 0;
}

extern "C" void orv_sim_bluetooth_uninstall(void) {
  std::shared_ptr<orv::sim::BluetoothBench> old;
  {
    std::lock_guard lock(gInstallMutex);
    old = std::exchange(gBench, nullptr);
    orv::setBluetoothPlatform({});
  }
  if (old) old->clear();
}
