/*
 * Runs the Bluetooth link over one RFCOMM socket. Construction checks that the connector can open
 * streams. openSocket and closeSocket replace the socket, and send, receive and waitAnswer move
 * frames over it. Incoming bytes go through reassembler_, whose complete frames land in
 * receiveBuffer_; buffered frames are handed out before more bytes are read. send and receive turn
 * BluetoothException into error codes and clear connected_, while waitAnswer and query let it
 * reach their caller. closeSocket also clears the reassembler, so bytes from an old stream never
 * join a new one.
 */
#include "link/bluetooth/bt_messenger.hpp"

#include <cstring>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bt_exception.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "BTStandalone";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

using Clock = std::chrono::steady_clock;

}  // namespace

MessengerBTStandalone::MessengerBTStandalone() : MessengerBTStandalone(bluetoothPlatform()) {}

MessengerBTStandalone::MessengerBTStandalone(BluetoothPlatform platform)
    : inventory_(std::move(platform.inventory)), connector_(std::move(platform.connector)) {
  // A missing connector, or one that cannot open streams, is only logged here and leaves started_
  // false. connect() then tries nothing past a stored address, and scan() returns ORV_ERROR_OTHER.
  try {
    if (!connector_) throw BluetoothException("no RFCOMM connector");
    startBluetooth(*connector_);
    started_ = true;
  } catch (const BluetoothException& e) {
    log(LogLevel::Error) << "Failed to initialize Bluetooth: " << e.what();
  }
}

MessengerBTStandalone::~MessengerBTStandalone() { closeSocket(); }

// Works with or without a socket. Clearing the reassembler drops any partial frame left from the
// closed stream.
void MessengerBTStandalone::closeSocket() noexcept {
  if (socket_) socket_->close();
  socket_.reset();
  reassembler_.clear();
  connected_ = false;
}

void MessengerBTStandalone::openSocket(const std::string& address) {
  // Closing first discards the previous stream and its buffered bytes. If connect() below throws,
  // socket_ keeps the unconnected socket, and the callers close it.
  closeSocket();
  socket_ = RfcommSocket::create(connector_, address, kChannel);
  socket_->connect();
}

int MessengerBTStandalone::disconnect() {
  if (!connected_ || !socket_) return ORV_ERROR_NO_DEVICE_CONNECTED;
  closeSocket();
  return ORV_NO_ERROR;
}

int MessengerBTStandalone::send(const std::uint8_t* frame, std::size_t length) {
  if (!connected_ || !socket_) return ORV_ERROR_NO_DEVICE_CONNECTED;
  // The frame is copied into sendBuffer_ first, so a frame longer than that buffer is refused
  // rather than cut.
  if (!frame || length == 0 || length > sendBuffer_.size()) return ORV_ERROR_INVALID_PARAMETER;
  std::memcpy(sendBuffer_.data(), frame, length);
  try {
    socket_->write(sendBuffer_.data(), length);
  } catch (const BluetoothException& e) {
    log(LogLevel::Warning) << "Cannot send BT message: " << e.what();
    // Only the flag is cleared; the socket stays until closeSocket or the next connect.
    connected_ = false;
    return ORV_ERROR_DEVICE_NOT_REACHABLE;
  }
  return ORV_NO_ERROR;
}

int MessengerBTStandalone::receive() {
  if (!connected_ || !socket_) {
    log(LogLevel::Trace) << "Unable to get next command: " << errorText(ORV_ERROR_NO_DEVICE_CONNECTED);
    return ORV_ERROR_NO_DEVICE_CONNECTED;
  }
  using Result = protocol::FrameReassembler::Result;
  try {
    // Frames that arrived together with an earlier one are handed out first.
    auto next = reassembler_.next(receiveBuffer_.data());
    // Bytes are read only when no complete frame is buffered: at most one read of kReadSize bytes,
    // waiting up to kReceiveWait, so each call returns quickly to the receiving thread.
    if (next.result == Result::NeedMore) {
      std::uint8_t chunk[kReadSize];
      const std::size_t n = socket_->read(chunk, sizeof chunk, kReceiveWait);
      // Zero bytes within the wait is not an error; the caller simply gets no frame.
      if (n == 0) return 0;
      reassembler_.feed(chunk, n);
      next = reassembler_.next(receiveBuffer_.data());
    }
    switch (next.result) {
      case Result::Frame: return static_cast<int>(next.length);
      case Result::NeedMore: return 0;
      case Result::Invalid: break;
    }
    log(LogLevel::Error) << "Could not process the answer, waiting for the next message.";
    return ORV_ERROR_INVALID_MESSAGE;
  } catch (const BluetoothException& e) {
    // A peer that closed the stream reaches here from read(), so the link reports unreachable from
    // then on.
    connected_ = false;
    log(LogLevel::Trace) << "Unable to get next command: " << e.what();
    return ORV_ERROR_DEVICE_NOT_REACHABLE;
  }
}

int MessengerBTStandalone::waitAnswer(std::uint8_t code) {
  using Result = protocol::FrameReassembler::Result;
  // The float seconds are converted to clock ticks; for example, 0.5 s becomes a deadline 500 ms
  // from now.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<float>(kAnswerWaitSeconds));
  for (;;) {
    // Drains every buffered frame until the reassembler needs more bytes. Frames with another
    // code, and invalid ones, are dropped.
    for (auto next = reassembler_.next(receiveBuffer_.data()); next.result != Result::NeedMore;
         next = reassembler_.next(receiveBuffer_.data())) {
      if (next.result == Result::Frame && receiveBuffer_[0] == code) return static_cast<int>(next.length);
    }
    // The time left is rounded up, so 0.3 ms left still gives a 1 ms read instead of a zero wait
    // that would end the loop early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    std::uint8_t chunk[kReadSize];
    if (!socket_) throw BluetoothException("connection has been closed");
    const std::size_t n = socket_->read(chunk, sizeof chunk, left);
    // A read that timed out feeds zero bytes, and the loop then checks the deadline again.
    reassembler_.feed(chunk, n);
  }
  // A missing answer marks the link disconnected but leaves the socket open.
  connected_ = false;
  return ORV_ERROR_INVALID_MESSAGE;
}

// Writes straight to the socket, bypassing send(): during connect and scan, connected_ is still
// false, so send() would refuse the frame.
bool MessengerBTStandalone::query(const std::uint8_t* frame, std::size_t length, std::uint8_t answer) {
  if (!socket_) throw BluetoothException("Attempting to write to a closed connection");
  socket_->write(frame, length);
  return waitAnswer(answer) > 0;
}

}  // namespace orv
