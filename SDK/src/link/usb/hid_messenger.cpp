/*
 * Runs the USB HID link through hidapi. A process-wide count of live links calls hid_init for the
 * first link and hid_exit when the last one is destroyed. open and close own the device handle,
 * and send, receive and waitAnswer move one report per call. Each report read is a whole frame:
 * its length comes from its first byte's code, and a CRC checks it. A failing write or read logs
 * hidapi's error text and clears connected_. disconnect only clears the flag and leaves the device
 * open.
 */
#include "link/usb/hid_messenger.hpp"

#include <hidapi.h>

#include <chrono>
#include <cstring>

#include "core/device_type.hpp"
#include "core/log.hpp"
#include "text/utf8.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "HIDStandalone";

std::mutex gLiveMutex;
int gLiveLinks = 0;  // guarded by gLiveMutex

LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

}  // namespace

// Each wchar_t is taken as one code point and appended as UTF-8; a null text gives an empty
// string.
std::string narrowText(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) utf8::append(out, static_cast<char32_t>(*text));
  return out;
}

MessengerHIDStandalone::MessengerHIDStandalone(float answerWaitSeconds) : answerWait_(answerWaitSeconds) {
  std::lock_guard lock(gLiveMutex);
  // The post-increment means only the link that finds the count at 0 calls hid_init.
  if (gLiveLinks++ == 0) hid_init();
}

MessengerHIDStandalone::~MessengerHIDStandalone() {
  connected_ = false;
  close();
  std::lock_guard lock(gLiveMutex);
  // The last link alive calls hid_exit after closing its own device.
  if (--gLiveLinks == 0) hid_exit();
}

int MessengerHIDStandalone::liveLinks() {
  std::lock_guard lock(gLiveMutex);
  return gLiveLinks;
}

bool MessengerHIDStandalone::open(const char* path) {
  close();
  device_ = hid_open_path(path);
  return device_ != nullptr;
}

void MessengerHIDStandalone::close() {
  if (device_) hid_close(device_);
  device_ = nullptr;
}

// Returns 1 when hidapi had a text to log, 0 when there is no device or no text.
int MessengerHIDStandalone::reportError() {
  if (!device_) return 0;
  const wchar_t* text = hid_error(device_);
  if (!text) return 0;
  std::string narrow;
  {
    std::lock_guard lock(errorMutex_);
    lastError_ = text;
    hasError_ = true;
    narrow = narrowText(lastError_.c_str());
    lastError_.clear();
    hasError_ = false;
  }
  // Logging happens after the lock is released.
  log(LogLevel::Error) << narrow;
  return 1;
}

std::string MessengerHIDStandalone::lastErrorText() const {
  std::lock_guard lock(errorMutex_);
  return hasError_ ? narrowText(lastError_.c_str()) : std::string("No Error Reported");
}

int MessengerHIDStandalone::disconnect() {
  if (!connected_) return ORV_ERROR_NO_DEVICE_CONNECTED;
  connected_ = false;
  return ORV_NO_ERROR;
}

int MessengerHIDStandalone::send(const std::uint8_t* frame, std::size_t length) {
  if (!connected_ || !device_) return ORV_ERROR_NO_DEVICE_CONNECTED;
  if (!frame || length == 0 || length > sendBuffer_.size()) return ORV_ERROR_INVALID_PARAMETER;
  std::memcpy(sendBuffer_.data(), frame, length);
  // A write failure drops the link, so the next send or receive reports no device.
  if (hid_write(device_, sendBuffer_.data(), length) < 0) {
    reportError();
    connected_ = false;
    return ORV_ERROR_DEVICE_NOT_REACHABLE;
  }
  return ORV_NO_ERROR;
}

int MessengerHIDStandalone::receive() {
  if (!connected_ || !device_) return ORV_ERROR_NO_DEVICE_CONNECTED;
  // Waits at most kReadTimeoutMs for one report of up to kReadSize bytes; 0 means none came.
  const int n = hid_read_timeout(device_, receiveBuffer_.data(), kReadSize, kReadTimeoutMs);
  if (n < 0) {
    reportError();
    connected_ = false;
    return ORV_ERROR_DEVICE_NOT_REACHABLE;
  }
  if (n == 0) return 0;
  // A report shorter than its code's length would leave stale bytes in the
  // frame, so it counts as malformed.
  const std::size_t length = answerLength(receiveBuffer_[0]);
  // Unknown codes give length 0. For example, if a code's length is 7 and only 5 bytes arrived,
  // the frame is rejected. Bytes beyond the length are ignored.
  if (length == 0 || static_cast<std::size_t>(n) < length || !checkCrc(receiveBuffer_.data(), length)) {
    log(LogLevel::Error) << "Could not process the answer, waiting for the next message.";
    return ORV_ERROR_INVALID_MESSAGE;
  }
  return static_cast<int>(length);
}

bool MessengerHIDStandalone::waitAnswer(std::uint8_t code) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Elapsed time is compared in float seconds with answerWait_. Reports with other codes, and
  // invalid ones, are dropped while waiting.
  while (std::chrono::duration<float>(Clock::now() - start).count() < answerWait_) {
    const int result = receive();
    if (result > 0 && receiveBuffer_[0] == code) return true;
    // Each receive waits up to 10 ms; a link that went down ends the wait at once.
    if (result == ORV_ERROR_NO_DEVICE_CONNECTED || result == ORV_ERROR_DEVICE_NOT_REACHABLE) return false;
  }
  return false;
}

bool MessengerHIDStandalone::query(const std::uint8_t* frame, std::size_t length, std::uint8_t answer) {
  // The short-circuit skips the wait when the send fails.
  return send(frame, length) == ORV_NO_ERROR && waitAnswer(answer);
}

}  // namespace orv
