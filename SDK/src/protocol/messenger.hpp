#pragma once
// IMessenger: a device link that carries frames to and from the vest's board
// (USB HID or Bluetooth). For a connected link, the sequencing thread sends
// while the receiving thread receives; scanning links are used by one thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orv_types.h"
#include "protocol/frames.hpp"

namespace orv {

class IMessenger {
 public:
  IMessenger() = default;
  IMessenger(const IMessenger&) = delete;
  IMessenger& operator=(const IMessenger&) = delete;
  virtual ~IMessenger() = default;

  // Appends the devices found: one record each (deviceVersion and next are
  // left for the caller to link), the address or path under its serial number
  // (the first one kept), and two texts each (version, then address or path).
  // 0, or -1 when the link's system cannot inquire.
  virtual int scan(std::vector<orv_device_info_t>& devices, std::map<std::uint32_t, std::string>& addresses,
                   std::vector<std::string>& texts) = 0;
  // Connects to the device with a serial number (0 = any), trying `address`
  // (from an earlier scan, may be empty) first. 0 (also when already
  // connected) or -6.
  virtual int connect(std::uint32_t serialNumber, const std::string& address) = 0;
  // 0, or -3 when not connected.
  virtual int disconnect() = 0;
  // 0; -3 not connected; -6 the write failed (the link is then disconnected);
  // -2 a frame longer than any command.
  virtual int send(const std::uint8_t* frame, std::size_t length) = 0;
  // Length of the frame now in receivedFrame() (> 0); 0 nothing arrived;
  // -3 not connected; -6 read failure (the link is then disconnected);
  // -10 a frame with an unknown code or a bad CRC (dropped).
  virtual int receive() = 0;

  bool isConnected() const noexcept { return connected_.load(); }
  // The frame that the last successful receive() took; valid until the next receive().
  const std::uint8_t* receivedFrame() const noexcept { return receiveBuffer_.data(); }

  static void setCrc(std::uint8_t* frame, std::size_t length) noexcept { protocol::setCrc(frame, length); }
  static bool checkCrc(const std::uint8_t* frame, std::size_t length) noexcept {
    return protocol::checkCrc(frame, length);
  }
  // Length of a board frame by its code; 0 for a code not in the table.
  static std::size_t answerLength(std::uint8_t code) noexcept { return protocol::answerLength(code); }

 protected:
  std::atomic<bool> connected_{false};
  std::array<std::uint8_t, protocol::kLongestAnswer> receiveBuffer_{};  // receiving thread only
  std::array<std::uint8_t, protocol::kLongestCommand> sendBuffer_{};    // sending thread only
};

}  // namespace orv
