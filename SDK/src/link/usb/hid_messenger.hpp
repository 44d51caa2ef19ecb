#pragma once
// MessengerHIDStandalone: the link to the vest's board over USB HID (hidapi).
// Frames travel as HID reports whose report identifier is the frame's first
// byte; each report read from the board is one whole frame.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/messenger.hpp"

struct hid_device_;

namespace orv {

class MessengerHIDStandalone final : public IMessenger {
 public:
  static constexpr std::uint16_t kVendorId = 0x34A8;
  static constexpr std::uint16_t kProductId = 0x0110;
  static constexpr std::size_t kReadSize = 105;
  static constexpr int kReadTimeoutMs = 10;
  static constexpr float kAnswerWaitSeconds = 0.5f;

  // `answerWaitSeconds`: how long a scan or connection query waits for its answer.
  explicit MessengerHIDStandalone(float answerWaitSeconds = kAnswerWaitSeconds);
  ~MessengerHIDStandalone() override;

  int scan(std::vector<orv_device_info_t>& devices, std::map<std::uint32_t, std::string>& addresses,
           std::vector<std::string>& texts) override;
  int connect(std::uint32_t serialNumber, const std::string& path) override;
  int disconnect() override;
  int send(const std::uint8_t* frame, std::size_t length) override;
  int receive() override;

  // Logs hidapi's error text of the open device at level E: 1 when there was one.
  int reportError();
  // The remembered hidapi text, or "No Error Reported".
  std::string lastErrorText() const;

  // Number of USB links alive in the process (hidapi is initialised while > 0).
  static int liveLinks();

 private:
  bool open(const char* path);
  void close();
  // Receives for at most the answer wait until a frame with `code` arrives.
  bool waitAnswer(std::uint8_t code);
  // Sends `frame` and waits for its answer; false on a failed write or no answer.
  bool query(const std::uint8_t* frame, std::size_t length, std::uint8_t answer);
  // Scans one enumerated board; false when it is abandoned.
  bool scanBoard(const char* path, orv_device_info_t& record, std::string& version);

  const float answerWait_;
  hid_device_* device_ = nullptr;  // opened and closed by the owning thread only
  mutable std::mutex errorMutex_;
  std::wstring lastError_;  // guarded by errorMutex_
  bool hasError_ = false;   // guarded by errorMutex_
};

// hidapi's wide error texts as UTF-8.
std::string narrowText(const wchar_t* text);

}  // namespace orv
