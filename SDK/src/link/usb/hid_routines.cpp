// Connecting to and scanning for boards over USB HID.
#include <hidapi.h>

#include "core/device_type.hpp"
#include "core/log.hpp"
#include "link/usb/hid_messenger.hpp"

namespace orv {
namespace {

using protocol::CommandId;

constexpr const char* kTag = "HIDStandalone";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// Frees hidapi's enumeration however the routine ends.
struct Enumeration {
  // The enumeration lists only the boards matching the class's vendor and product identifiers, and
  // the destructor frees it on every return path, so each `board->path` stays valid for as long as
  // the loop uses it.
  hid_device_info* first = hid_enumerate(MessengerHIDStandalone::kVendorId, MessengerHIDStandalone::kProductId);
  ~Enumeration() { hid_free_enumeration(first); }
};

}  // namespace

int MessengerHIDStandalone::connect(std::uint32_t serialNumber, const std::string& path) {
  // An existing link counts as success without checking its serial number against the one
  // requested.
  if (connected_) return ORV_NO_ERROR;
  log(LogLevel::Trace) << "Start USB connection routine.";
  const auto askSerial = protocol::shortCommand(CommandId::GetSerialNumber);
  const std::uint8_t serialAnswer = protocol::answerCode(CommandId::GetSerialNumber);

  // A remembered path, as filled in by scan, is tried first; if it fails to open or answers with
  // another serial, the routine falls back to searching every enumerated board.
  if (!path.empty()) {
    if (!open(path.c_str())) {
      log(LogLevel::Info) << "The scanned devices list is not up-to-date anymore. "
                          << "Targeted device might have been unplugged. Search for another one.";
    } else {
      // connected_ is set right after a successful open and cleared right after close, so the flag
      // tracks whether a handle is open.
      connected_ = true;
      if (send(askSerial.data(), askSerial.size()) != ORV_NO_ERROR) {
        log(LogLevel::Error) << "Could not send command to device.";
      } else if (waitAnswer(serialAnswer)) {
        // The serial is decoded from receiveBuffer_, which holds the answer frame that waitAnswer
        // accepted.
        if (protocol::decodeWord(receiveBuffer_.data()) == serialNumber) {
          log(LogLevel::Error) << "Connected to " << path;
          return ORV_NO_ERROR;
        }
        log(LogLevel::Info) << "Wrong serial number, rescan devices.";
      }
      close();
      connected_ = false;
    }
  }

  Enumeration boards;
  for (hid_device_info* board = boards.first; board; board = board->next) {
    if (!open(board->path)) {
      log(LogLevel::Error) << "Could not connect to " << board->path;
      reportError();
      continue;
    }
    connected_ = true;
    // A serial number of 0 takes the first board that opens, without asking it anything.
    if (serialNumber == 0) {
      log(LogLevel::Trace) << "Connected to " << board->path;
      return ORV_NO_ERROR;
    }
    // A board whose write fails, or that gives no answer within the answer wait, is closed the
    // same way as one reporting another serial, and the search goes on.
    if (send(askSerial.data(), askSerial.size()) == ORV_NO_ERROR && waitAnswer(serialAnswer)) {
      if (protocol::decodeWord(receiveBuffer_.data()) == serialNumber) {
        log(LogLevel::Trace) << "Connected to " << board->path;
        return ORV_NO_ERROR;
      }
      log(LogLevel::Info) << "Wrong serial number: " << board->path;
    }
    close();
    connected_ = false;
  }
  log(LogLevel::Error) << "Could not find the requested Orvantis device through USB.";
  return ORV_ERROR_DEVICE_NOT_REACHABLE;
}

bool MessengerHIDStandalone::scanBoard(const char* path, orv_device_info_t& record, std::string& version) {
  // The three request frames are built once and shared by every call.
  static const auto askSerial = protocol::shortCommand(CommandId::GetSerialNumber);
  static const auto askVersion = protocol::shortCommand(CommandId::GetVersion);
  static const auto askType = protocol::shortCommand(CommandId::GetType);
  // The record is reset first, so it carries no fields from an earlier board.
  record = orv_device_info_t{ORV_OUTPUT_USB, 0, ORV_DEVICE_TYPE_UNKNOWN, nullptr, nullptr};

  // Each answer is decoded from receiveBuffer_ right after its own query and before the next one
  // runs; the first query that fails abandons the board.
  if (!query(askSerial.data(), askSerial.size(), protocol::answerCode(CommandId::GetSerialNumber))) return false;
  record.serialNumber = protocol::decodeWord(receiveBuffer_.data());
  if (!query(askVersion.data(), askVersion.size(), protocol::answerCode(CommandId::GetVersion))) return false;
  version = protocol::decodeVersionText(receiveBuffer_.data());
  if (!query(askType.data(), askType.size(), protocol::answerCode(CommandId::GetType))) return false;
  record.deviceType = deviceTypeFromCode(protocol::decodeWord(receiveBuffer_.data()));
  return true;
}

// Results are appended without clearing the outputs. texts gains two entries per board, its
// version and then its path. Because std::map::emplace keeps an existing key, two boards reporting
// the same serial leave the first board's path in addresses.
int MessengerHIDStandalone::scan(std::vector<orv_device_info_t>& devices,
                                 std::map<std::uint32_t, std::string>& addresses, std::vector<std::string>& texts) {
  Enumeration boards;
  log(LogLevel::Trace) << "Start USB scanning routine.";
  for (hid_device_info* board = boards.first; board; board = board->next) {
    if (!open(board->path)) {
      log(LogLevel::Error) << "Could not connect to " << board->path;
      continue;
    }
    connected_ = true;
    orv_device_info_t record{};
    std::string version;
    const bool answered = scanBoard(board->path, record, version);
    // Each board is closed before its result is used, so scan leaves no board open, and an
    // abandoned board adds nothing to any output.
    close();
    connected_ = false;
    if (!answered) continue;
    texts.push_back(version);
    texts.emplace_back(board->path);
    addresses.emplace(record.serialNumber, board->path);
    devices.push_back(record);
  }
  // Success is returned even when no board answered.
  return ORV_NO_ERROR;
}

}  // namespace orv
