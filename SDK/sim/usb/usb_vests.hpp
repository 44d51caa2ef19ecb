#pragma once
// The USB vests: the simulated boards that the hidapi functions of this
// folder see, one path each. Tests plug boards in and out here; the shared
// library configures the vests from the environment (environment.cpp).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board.hpp"

namespace orv::sim {

class UsbVests {
 public:
  static constexpr std::uint16_t kVendorId = 0x34A8;
  static constexpr std::uint16_t kProductId = 0x0110;

  struct Entry {
    std::string path;
    std::shared_ptr<Board> board;
    std::uint16_t vendorId = kVendorId;
    std::uint16_t productId = kProductId;
    bool openFails = false;
  };

  static UsbVests& instance();

  // Plugs a new board in at the next free path ("sim-usb-0", "sim-usb-1", ...).
  std::shared_ptr<Board> plug(std::uint32_t serialNumber, std::string version = "SIM-1.0.0",
                              std::uint32_t typeCode = Board::kVestType);
  // Adds an entry as given (another vendor, a board that cannot be opened...).
  void add(Entry entry);
  void setOpenFails(const std::string& path, bool fails);
  // Unplugs every board and forgets them; counters restart at 0.
  void clear();

  std::vector<Entry> entries() const;
  // Plugged entry at a path, or an empty entry.
  Entry find(const std::string& path) const;

  // Counters of hidapi calls, for tests of initialisation and handle lifetime.
  void countInit();
  void countExit();
  void countOpen(int delta);
  int initCalls() const;
  int exitCalls() const;
  int openHandles() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // guarded by mutex_
  int nextPath_ = 0;            // guarded by mutex_
  int inits_ = 0;               // guarded by mutex_
  int exits_ = 0;               // guarded by mutex_
  int open_ = 0;                // guarded by mutex_
};

// Configures the vests once from ORV_SIM_DEVICES, ORV_SIM_LATENCY_MS and
// ORV_SIM_LOG in the shared library; does nothing in the test library.
void configureFromEnvironmentOnce();

}  // namespace orv::sim
