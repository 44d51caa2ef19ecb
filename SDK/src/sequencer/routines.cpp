/*
 * Runs the SDK's background threads and keeps what a scan found. Each thread is swapped out of its
 * member under threadsMutex_ and joined only after the lock is released. start hands a previous
 * routine that is the caller's own thread to the new thread, which joins it before running its
 * body. shutDown sets a flag that stops further routines, and joinAll then joins the routine
 * thread before the sequencing thread, detaching whichever one is the caller. The device table
 * maps an output type to serial-to-address entries, and publish turns the scanned records into a
 * chain whose version texts point into a member deque.
 */
#include "sequencer/routines.hpp"

#include "core/log.hpp"
#include "sequencer/thread_owner.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// A thread cannot join itself: the caller's own thread is left to end by itself.
bool joinUnlessOwn(std::thread& thread) {
  // Returns true only after a real join. An empty thread or the caller's own thread gives false.
  if (!thread.joinable()) return false;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
    return false;
  }
  thread.join();
  return true;
}

}  // namespace

// When the caller is the previous routine (a callback asking for a new scan
// or connection), it cannot be joined here: the new thread joins it first.
void Routines::start(std::function<void()> body) {
  std::thread previous;
  {
    std::lock_guard lock(threadsMutex_);
    // The thread is taken out under the lock so the join below happens with threadsMutex_
    // released.
    previous.swap(routineThread_);
  }
  // The caller's own thread cannot be joined here, so it moves into the new thread, which joins it
  // first.
  if (previous.joinable() && previous.get_id() != std::this_thread::get_id()) previous.join();
  std::lock_guard lock(threadsMutex_);
  if (shutDown_) {
    // After shutDown no thread starts. The previous thread is still joinable here only when it is
    // the caller's own thread, so it is detached.
    if (previous.joinable()) previous.detach();  // only the caller's own, ending thread
    return;
  }
  routineThread_ = std::thread([owner = owner_, previous = std::move(previous), body = std::move(body)]() mutable {
    setThreadOwner(owner, "orv-routine");
    if (previous.joinable()) previous.join();
    body();
  });
}

void Routines::startSequencing(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  // The new thread replaces whatever sequencingThread_ holds, so joinSequencing must have emptied
  // it first.
  sequencingThread_ = std::thread([owner = owner_, body = std::move(body)] {
    setThreadOwner(owner, "orv-sequencer");
    body();
  });
}

void Routines::joinSequencing() {
  std::thread previous;
  {
    std::lock_guard lock(threadsMutex_);
    previous.swap(sequencingThread_);
  }
  if (previous.joinable()) previous.join();
}

bool Routines::shutDown() {
  {
    std::lock_guard lock(threadsMutex_);
    // Returns true only for the first call.
    if (shutDown_) return false;
    shutDown_ = true;
  }
  return true;
}

void Routines::joinAll() {
  std::thread routine;
  {
    std::lock_guard lock(threadsMutex_);
    routine.swap(routineThread_);
  }
  if (joinUnlessOwn(routine)) log(LogLevel::Trace) << "Async thread joined.";
  std::thread sequencing;
  {
    std::lock_guard lock(threadsMutex_);
    sequencing.swap(sequencingThread_);
  }
  if (joinUnlessOwn(sequencing)) log(LogLevel::Trace) << "Sequencer's thread joined.";
}

void Routines::clearDevices() {
  std::lock_guard lock(devicesMutex_);
  deviceTable_.clear();
  scannedDevices_.clear();
  scannedTexts_.clear();
}

void Routines::setAddresses(int outputType, std::map<std::uint32_t, std::string> addresses) {
  std::lock_guard lock(devicesMutex_);
  deviceTable_[outputType] = std::move(addresses);
}

std::string Routines::address(int outputType, std::uint32_t serialNumber) {
  std::lock_guard lock(devicesMutex_);
  // operator[] inserts default entries for an unknown type or serial and returns a
  // default-constructed string.
  return deviceTable_[outputType][serialNumber];
}

void Routines::publish(std::vector<orv_device_info_t> devices, std::deque<std::string> texts) {
  std::lock_guard lock(devicesMutex_);
  // The texts are moved in first so that each c_str() points into the member deque. The pointers
  // stay valid until the next publish or clearDevices.
  scannedTexts_ = std::move(texts);
  scannedDevices_ = std::move(devices);
  for (std::size_t j = 0; j < scannedDevices_.size(); ++j) {
    // Device j takes text 2j, so with 3 devices and 4 texts the devices get texts 0, 2 and none.
    scannedDevices_[j].deviceVersion = 2 * j < scannedTexts_.size() ? scannedTexts_[2 * j].c_str() : "";
    scannedDevices_[j].next = j + 1 < scannedDevices_.size() ? &scannedDevices_[j + 1] : nullptr;
  }
}

const orv_device_info_t* Routines::firstDevice() {
  std::lock_guard lock(devicesMutex_);
  // The pointer is into scannedDevices_ and is valid until the next publish or clearDevices.
  return scannedDevices_.empty() ? nullptr : &scannedDevices_.front();
}

}  // namespace orv
