// Connecting to and scanning for vests over Bluetooth.
#include "core/device_type.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bt_exception.hpp"
#include "link/bluetooth/bt_messenger.hpp"

namespace orv {
namespace {

using protocol::CommandId;

// Uses the same log tag as the messenger's other file, so both write to one log stream.
constexpr const char* kTag = "BTStandalone";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// The requests are built once at start-up. Only the serial answer code is a compile-time constant;
// the other answer codes are computed at each query.
const auto kAskSerial = protocol::shortCommand(CommandId::GetSerialNumber);
const auto kAskVersion = protocol::shortCommand(CommandId::GetVersion);
const auto kAskType = protocol::shortCommand(CommandId::GetType);
constexpr std::uint8_t kSerialAnswer = protocol::answerCode(CommandId::GetSerialNumber);

}  // namespace

// An inventory that is missing or fails gives nullopt, which is distinct from an empty list. With
// nullopt, connect returns unreachable and scan returns ORV_ERROR_OTHER. With an empty list, scan
// still returns ORV_NO_ERROR.
std::optional<std::vector<BluetoothDeviceRecord>> MessengerBTStandalone::candidates() {
  std::vector<BluetoothDeviceRecord> known;
  try {
    if (!inventory_) throw BluetoothException("no device inventory");
    known = inventory_->inquire();
  } catch (const BluetoothException& e) {
    log(LogLevel::Error) << "Failed to inquire bluetooth devices: " << e.what();
    return std::nullopt;
  }
  std::erase_if(known, [](const BluetoothDeviceRecord& r) { return !isCandidate(r); });
  return known;
}

// Any failure to create the socket (no connector, connector unavailable) is read as a stale
// address from an earlier scan. Unlike connectCandidate, a serialNumber of 0 is no wildcard here:
// the device must answer 0.
bool MessengerBTStandalone::connectStored(std::uint32_t serialNumber, const std::string& address) {
  try {
    closeSocket();
    socket_ = RfcommSocket::create(connector_, address, kChannel);
  } catch (const BluetoothException&) {
    log(LogLevel::Trace) << "The scanned devices list is not up-to-date anymore. "
                         << "Targeted device might have been unplugged. Search for another one.";
    return false;
  }
  try {
    socket_->connect();
    if (query(kAskSerial.data(), kAskSerial.size(), kSerialAnswer)) {
      if (protocol::decodeWord(receiveBuffer_.data()) == serialNumber) {
        log(LogLevel::Trace) << "Connected to " << address;
        connected_ = true;
        return true;
      }
      log(LogLevel::Trace) << "Wrong Serial Number, rescan devices.";
    }
  } catch (const BluetoothException& e) {
    log(LogLevel::Warning) << "Failed to connect to " << address << ": " << e.what();
  }
  // Every failed path ends here, so no half-open socket is left behind for connectCandidate.
  closeSocket();
  return false;
}

// A serialNumber of 0 accepts the first candidate that answers the serial query at all. Otherwise
// the answered word must equal it.
bool MessengerBTStandalone::connectCandidate(std::uint32_t serialNumber, const BluetoothDeviceRecord& candidate) {
  log(LogLevel::Trace) << "Try to connect to device " << candidate.name;
  try {
    openSocket(candidate.address);
    if (query(kAskSerial.data(), kAskSerial.size(), kSerialAnswer)) {
      const std::uint32_t found = protocol::decodeWord(receiveBuffer_.data());
      if (serialNumber == 0) {
        log(LogLevel::Info) << "Connected to " << candidate.address;
        connected_ = true;
        return true;
      }
      if (found == serialNumber) {
        log(LogLevel::Info) << "Connected to " << serialNumber << " at address " << candidate.address;
        connected_ = true;
        return true;
      }
    }
  } catch (const BluetoothException& e) {
    log(LogLevel::Warning) << "Failed to connect to " << candidate.name << ": " << e.what();
  }
  closeSocket();
  return false;
}

int MessengerBTStandalone::connect(std::uint32_t serialNumber, const std::string& address) {
  // An existing connection is kept as it is, even when another serial number is asked for.
  if (connected_) return ORV_NO_ERROR;
  log(LogLevel::Trace) << "Start bluetooth connection routine.";
  // The stored address is tried even when started_ is false; only the inventory search depends on
  // it.
  if (!address.empty() && connectStored(serialNumber, address)) return ORV_NO_ERROR;
  if (!started_) return ORV_ERROR_DEVICE_NOT_REACHABLE;
  const auto found = candidates();
  if (!found) return ORV_ERROR_DEVICE_NOT_REACHABLE;
  // Candidates are tried in the inventory's order, and the first one that matches wins.
  for (const BluetoothDeviceRecord& candidate : *found)
    if (connectCandidate(serialNumber, candidate)) return ORV_NO_ERROR;
  return ORV_ERROR_DEVICE_NOT_REACHABLE;
}

bool MessengerBTStandalone::scanCandidate(orv_device_info_t& record, std::string& version) {
  // The record is reset first, so an answer missing partway leaves a serial of 0 and an unknown
  // type.
  record = orv_device_info_t{ORV_OUTPUT_BLUETOOTH, 0, ORV_DEVICE_TYPE_UNKNOWN, nullptr, nullptr};
  if (!query(kAskSerial.data(), kAskSerial.size(), kSerialAnswer)) return false;
  // Each answer is decoded from receiveBuffer_ before the next query overwrites it, so the three
  // queries must stay in this order.
  record.serialNumber = protocol::decodeWord(receiveBuffer_.data());
  if (!query(kAskVersion.data(), kAskVersion.size(), protocol::answerCode(CommandId::GetVersion))) return false;
  version = protocol::decodeVersionText(receiveBuffer_.data());
  if (!query(kAskType.data(), kAskType.size(), protocol::answerCode(CommandId::GetType))) return false;
  record.deviceType = deviceTypeFromCode(protocol::decodeWord(receiveBuffer_.data()));
  return true;
}

// Results are appended without clearing the caller's containers. texts grows by two entries per
// device: its version, then its address.
int MessengerBTStandalone::scan(std::vector<orv_device_info_t>& devices,
                                std::map<std::uint32_t, std::string>& addresses, std::vector<std::string>& texts) {
  log(LogLevel::Trace) << "Start bluetooth scanning routine.";
  if (!started_) return ORV_ERROR_OTHER;
  const auto found = candidates();
  if (!found) return ORV_ERROR_OTHER;
  for (const BluetoothDeviceRecord& candidate : *found) {
    log(LogLevel::Trace) << "Try to scan " << candidate.name;
    try {
      openSocket(candidate.address);
      orv_device_info_t record{};
      std::string version;
      if (scanCandidate(record, version)) {
        texts.push_back(version);
        texts.push_back(candidate.address);
        // emplace keeps the first address when two devices report the same serial, while devices
        // still gets both records.
        addresses.emplace(record.serialNumber, candidate.address);
        devices.push_back(record);
        log(LogLevel::Trace) << "Device found - Serial number: " << record.serialNumber;
      }
    } catch (const BluetoothException& e) {
      log(LogLevel::Warning) << "Failed to scan device " << candidate.name << ": " << e.what();
    }
    // Closed after every candidate, found or not, so the link is always disconnected after a scan.
    closeSocket();
  }
  // Success does not depend on any device being found.
  return ORV_NO_ERROR;
}

}  // namespace orv
