// Scanning, connecting and disconnecting: the routine thread and its requests.
#include "core/errors.hpp"
#include "core/log.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

}  // namespace

// Refusals are decided under stateMutex_ but logged after it is released. Setting the running scan
// status in the same lock makes a second scan or a connect refuse until scanningRoutine marks the
// scan finished.
int Sequencer::scanDevices(int outputType) {
  log(LogLevel::Info) << "Command: scanDevices(" << outputType << ")";
  const char* refusal = nullptr;
  int code = ORV_NO_ERROR;
  {
    std::lock_guard lock(stateMutex_);
    if (shuttingDown_) {
      refusal = "Cannot scan devices: the instance is being freed.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (scanStatus_ == ORV_SCAN_RUNNING) {
      refusal = "Cannot scan devices: already running.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTING || connectionState_ == ORV_CONNECTION_DISCONNECTING) {
      refusal = "Cannot scan devices: Connection or disconnection is already ongoing.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTED) {
      refusal = "Cannot scan devices: a device is already connected.";
      code = ORV_ERROR_ALREADY_CONNECTED;
    } else {
      scanStatus_ = ORV_SCAN_RUNNING;
    }
  }
  if (refusal) {
    log(LogLevel::Warning) << refusal;
    return code;
  }
  routines_.clearDevices();
  // The routine captures this and outputType by value and runs off the caller's thread; the call
  // returns at once.
  routines_.start([this, outputType] { scanningRoutine(outputType); });
  return ORV_NO_ERROR;
}

// Runs on the routine thread: Bluetooth first, then USB, each skipped unless it is the asked type
// or auto-detect was asked. Each link exists only for its own scan and is destroyed before the
// next type is tried. Devices of both types go into one list, addresses are stored per type, and
// the status becomes finished only after publish, so whoever sees it finished also finds the
// results.
void Sequencer::scanningRoutine(int outputType) {
  std::vector<orv_device_info_t> devices;
  std::deque<std::string> texts;
  for (const int type : {ORV_OUTPUT_BLUETOOTH, ORV_OUTPUT_USB}) {
    if (outputType != ORV_OUTPUT_AUTO_DETECT && outputType != type) continue;
    std::unique_ptr<IMessenger> link = links_(type);
    // A type whose link factory returns nothing adds no devices and stores no addresses.
    if (!link) continue;
    std::map<std::uint32_t, std::string> addresses;
    std::vector<std::string> found;
    // The scan's result code is not checked: a type that cannot inquire contributes only what it
    // appended.
    link->scan(devices, addresses, found);
    link.reset();
    texts.insert(texts.end(), found.begin(), found.end());
    routines_.setAddresses(type, std::move(addresses));
  }
  routines_.publish(std::move(devices), std::move(texts));
  {
    std::lock_guard lock(stateMutex_);
    scanStatus_ = ORV_SCAN_FINISHED;
  }
  log(LogLevel::Info) << "Scanning routine terminated.";
}

// Refuses in the same states as scanDevices. Once accepted, the state becomes connecting and the
// asked type is stored under the same lock, where connectionRoutine reads it.
int Sequencer::connect(int outputType, std::uint32_t serialNumber) {
  log(LogLevel::Info) << "Command: connect(" << outputType << ", " << serialNumber << ")";
  const char* refusal = nullptr;
  int code = ORV_NO_ERROR;
  {
    std::lock_guard lock(stateMutex_);
    if (shuttingDown_) {
      refusal = "Cannot connect device: the instance is being freed.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (scanStatus_ == ORV_SCAN_RUNNING) {
      refusal = "Cannot connect device: scan running.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTING || connectionState_ == ORV_CONNECTION_DISCONNECTING) {
      refusal = "Cannot connect device: connection or disconnection ongoing.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTED) {
      refusal = "Cannot connect device: a device is already connected.";
      code = ORV_ERROR_ALREADY_CONNECTED;
    } else {
      connectionState_ = ORV_CONNECTION_CONNECTING;
      outputTypeAsked_ = outputType;
    }
  }
  if (refusal) {
    log(LogLevel::Warning) << refusal;
    return code;
  }
  // Only the serial number is captured; the output type reaches the routine through
  // outputTypeAsked_.
  routines_.start([this, serialNumber] { connectionRoutine(serialNumber); });
  return ORV_NO_ERROR;
}

// link_ owns the link from before connect is tried. On failure it is moved out under the lock and
// destroyed when `failed` leaves its block, so the device closes with no lock held.
bool Sequencer::tryLink(int outputType, std::uint32_t serialNumber) {
  std::unique_ptr<IMessenger> link = links_(outputType);
  if (!link) return false;
  IMessenger* raw = link.get();
  const std::string address = routines_.address(outputType, serialNumber);
  {
    std::lock_guard lock(stateMutex_);
    link_ = std::move(link);
  }
  if (raw->connect(serialNumber, address) != ORV_NO_ERROR) {
    std::unique_ptr<IMessenger> failed;
    {
      std::lock_guard lock(stateMutex_);
      failed = std::move(link_);
    }
    return false;
  }
  // lastAnswerTime_ starts at the connection instant, as if the board had just answered.
  outputTypeInUse_ = outputType;
  const auto connected = Clock::now();
  lastAnswerTime_ = connected.time_since_epoch().count();
  if (outputType == ORV_OUTPUT_USB) {
    // The board needs a moment after the device opens; a free cuts the wait short.
    std::unique_lock lock(stateMutex_);
    // Waits up to timing_.usbSettle (500 ms by default); the predicate ends the wait early only
    // once shuttingDown_ is set and wake_ is notified.
    wake_.wait_until(lock, connected + timing_.usbSettle, [this] { return shuttingDown_; });
  }
  // Taken after the settle wait, so secondsSinceConnection counts from when commands can start.
  connectionTime_ = Clock::now().time_since_epoch().count();
  {
    std::lock_guard lock(stateMutex_);
    // activeLink_ is a non-owning pointer to the object link_ owns, set only after connect
    // succeeded and the settle wait ended, just before the sequencing thread starts.
    activeLink_ = raw;
  }
  routines_.startSequencing([this] { sequencingLoop(); });
  return true;
}

// Joins any earlier sequencing thread first, so an old one has finished before a new link can
// start another. When no type links, the state returns to disconnected and the callback reports
// the device as unreachable.
void Sequencer::connectionRoutine(std::uint32_t serialNumber) {
  routines_.joinSequencing();
  int asked;
  {
    std::lock_guard lock(stateMutex_);
    asked = outputTypeAsked_;
  }
  // The comparison with ORV_OUTPUT_USB decides which asked types try Bluetooth; USB is tried only
  // for auto-detect or USB, after Bluetooth failed or was skipped.
  if (asked < ORV_OUTPUT_USB && tryLink(ORV_OUTPUT_BLUETOOTH, serialNumber)) return;
  if ((asked == ORV_OUTPUT_AUTO_DETECT || asked == ORV_OUTPUT_USB) && tryLink(ORV_OUTPUT_USB, serialNumber)) return;
  {
    std::lock_guard lock(stateMutex_);
    connectionState_ = ORV_CONNECTION_DISCONNECTED;
  }
  // connecting = true selects the connection routine's wording in the log.
  notifyConnection(ORV_CONNECTION_DISCONNECTED, ORV_ERROR_DEVICE_NOT_REACHABLE, ORV_NO_SERIAL_NUMBER, true);
}

// Accepted only in the connected state with link_ set: it marks the request and the disconnecting
// state, then wakes wake_ waiters. With no link_ at all, the standard error text is logged; every
// other state logs its own refusal.
int Sequencer::disconnect() {
  log(LogLevel::Info) << "Command: disconnect";
  const char* refusal = nullptr;
  int code = ORV_NO_ERROR;
  {
    std::lock_guard lock(stateMutex_);
    if (!link_) {
      code = ORV_ERROR_NO_DEVICE_CONNECTED;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTING) {
      refusal = "Connection routine ongoing, cannot disconnect until it's done.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_RECONNECTING) {
      refusal = "Reconnection routine ongoing, cannot disconnect until it's done.";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_DISCONNECTING) {
      refusal = "Disconnection is ongoing, all resources are not released yet..";
      code = ORV_ERROR_ALREADY_RUNNING;
    } else if (connectionState_ == ORV_CONNECTION_CONNECTED) {
      disconnectRequested_ = true;
      connectionState_ = ORV_CONNECTION_DISCONNECTING;
    } else {
      refusal = "No device connected.";
      code = ORV_ERROR_NO_DEVICE_CONNECTED;
    }
  }
  if (code == ORV_ERROR_NO_DEVICE_CONNECTED && !refusal) {
    log(LogLevel::Warning) << "Unable to disconnect: " << errorText(ORV_ERROR_NO_DEVICE_CONNECTED);
  } else if (refusal) {
    log(LogLevel::Warning) << refusal;
  } else {
    wake_.notify_all();
  }
  return code;
}

// Checks no state, unlike disconnect; sendCommand calls it after a failed send or when the board
// stops answering, forcing the disconnecting state and waking waiters.
void Sequencer::requestDisconnection() {
  {
    std::lock_guard lock(stateMutex_);
    disconnectRequested_ = true;
    connectionState_ = ORV_CONNECTION_DISCONNECTING;
  }
  wake_.notify_all();
}

// Clears identity, pending lists and effects under stateMutex_ and takes link_ out in the same
// lock. board_ is cleared after the lock is released, and the link is destroyed last.
void Sequencer::resetAfterDisconnection() {
  std::unique_ptr<IMessenger> link;
  {
    std::lock_guard lock(stateMutex_);
    serialNumber_ = ORV_NO_SERIAL_NUMBER;
    version_ = "noDeviceConnected";
    deviceType_ = ORV_DEVICE_TYPE_UNKNOWN;
    disconnectRequested_ = false;
    stopList_.clear();
    stopFades_.clear();
    newList_.clear();
    effects_.clear();
    activeLink_ = nullptr;
    link = std::move(link_);
  }
  board_.playing().clear();
  board_.clearSlots();
  board_.resetMasks();
  link.reset();  // closes the device outside the locks
}

// The callback and user data are copied under the lock and called without it, so the callback runs
// with no lock held.
void Sequencer::notifyConnection(int status, int error, std::uint32_t serialNumber, bool connecting) {
  orv_connection_callback_t callback;
  void* userData;
  {
    std::lock_guard lock(stateMutex_);
    callback = callback_;
    userData = userData_;
  }
  const char* routine = connecting ? "Connection routine terminated: " : "Disconnection routine terminated: ";
  if (!callback) {
    log(LogLevel::Info) << routine << "no connectionCallback set.";
    return;
  }
  callback(status, error, serialNumber, userData);
  // Nothing of this instance is touched after the callback: it may have freed it.
  log(LogLevel::Info) << routine << "connectionCallback called.";
}

// connectionTime_ holds a raw Clock tick count; the tick difference becomes a Clock::duration and
// then float seconds, whatever Clock's period.
float Sequencer::secondsSinceConnection() const {
  const std::int64_t now = Clock::now().time_since_epoch().count();
  return std::chrono::duration<float>(Clock::duration(now - connectionTime_.load())).count();
}

}  // namespace orv
