#pragma once
// RfcommSocket: one RFCOMM stream to a device, opened through the connector
// seam and switched to non-blocking mode. Reads wait in poll for a bounded
// time; writes never raise SIGPIPE.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/bluetooth/rfcomm_connector.hpp"

namespace orv {

// Whether the system can open RFCOMM streams; throws BluetoothException with
// the reason when it cannot (the counterpart of starting a socket library).
void startBluetooth(RfcommConnector& connector);

class RfcommSocket {
 public:
  static constexpr std::size_t kMaxAddressLength = 39;
  // How long a write may wait for room in the stream before it fails.
  static constexpr std::chrono::milliseconds kWriteWait{500};

  // Throws BluetoothException: "ChannelID should be a positive int value",
  // "Unable to initialize socket library".
  static std::unique_ptr<RfcommSocket> create(std::shared_ptr<RfcommConnector> connector, std::string address,
                                              int channel);
  RfcommSocket(const RfcommSocket&) = delete;
  RfcommSocket& operator=(const RfcommSocket&) = delete;
  ~RfcommSocket();

  // Closes an open stream first. Throws "Address length is invalid" or
  // "Cannot connect: " followed by the system's error text.
  void connect();
  // Waits at most `timeout` for bytes; the number read, 0 when none came.
  // Throws "connection has been closed" (closed here), "connection closed by
  // the peer", "buffer cannot be null", "Error reading from connection".
  std::size_t read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout);
  // Writes every byte, waiting at most kWriteWait for room. Throws "buffer
  // cannot be null", "Attempting to write to a closed connection", "Writing
  // attempt was unsuccessful".
  void write(const std::uint8_t* data, std::size_t length);
  void close() noexcept;
  bool isOpen() const noexcept { return fd_ >= 0; }
  const std::string& address() const noexcept { return address_; }

 private:
  RfcommSocket(std::shared_ptr<RfcommConnector> connector, std::string address, int channel);

  std::shared_ptr<RfcommConnector> connector_;
  std::string address_;
  int channel_;
  // Opened and closed by the thread that owns the link; read and written
  // concurrently by the receiving and the sending thread while open.
  int fd_ = -1;
};

}  // namespace orv
