#pragma once
// The routines' threads and what a scan found: the routine thread (a scan or
// a connection, one at a time), the sequencing thread it starts, and the
// device table the scan fills and the connection reads.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orv_types.h"

namespace orv {

class Sequencer;

class Routines {
 public:
  explicit Routines(const Sequencer* owner) : owner_(owner) {}

  // Starts the routine thread after the previous one has ended; nothing once shut down.
  void start(std::function<void()> body);
  // Starts the sequencing thread (on the routine thread, once linked).
  void startSequencing(std::function<void()> body);
  // Joins the sequencing thread of an earlier connection.
  void joinSequencing();
  // Refuses new routines; false when already shut down.
  bool shutDown();
  // Joins the routine thread, then the sequencing thread (a thread never joins itself).
  void joinAll();

  // ---- device table ----------------------------------------------------------
  void clearDevices();
  void setAddresses(int outputType, std::map<std::uint32_t, std::string> addresses);
  std::string address(int outputType, std::uint32_t serialNumber);
  // The scan's records, each chained to the next, with their version texts.
  void publish(std::vector<orv_device_info_t> devices, std::deque<std::string> texts);
  // The first record, or nullptr when the scan found none.
  const orv_device_info_t* firstDevice();

 private:
  const Sequencer* const owner_;

  std::mutex threadsMutex_;  // never held while joining
  std::thread routineThread_;     // guarded by threadsMutex_
  std::thread sequencingThread_;  // guarded by threadsMutex_
  bool shutDown_ = false;         // guarded by threadsMutex_

  std::mutex devicesMutex_;
  std::map<int, std::map<std::uint32_t, std::string>> deviceTable_;  // guarded by devicesMutex_
  std::vector<orv_device_info_t> scannedDevices_;                    // guarded by devicesMutex_
  std::deque<std::string> scannedTexts_;  // guarded by devicesMutex_; deque: records point into it
};

}  // namespace orv
