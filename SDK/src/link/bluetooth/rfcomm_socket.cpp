/*
 * Wraps one stream descriptor from the connector seam. create checks the channel and the
 * connector; connect obtains the descriptor and makes it non-blocking. read waits in poll for the
 * caller's timeout, and write loops until every byte is out. Failures are thrown as
 * BluetoothException carrying a fixed text or the system's error text. close runs before each
 * connect and on destruction, so a socket holds at most one descriptor.
 */
#include "link/bluetooth/rfcomm_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/bluetooth/bt_exception.hpp"
#include "link/bluetooth/socket_error.hpp"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up so a wait never ends early.
int millisecondsUntil(Clock::time_point deadline) {
  // For example, 0.2 ms left gives 1; a deadline already passed gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

void startBluetooth(RfcommConnector& connector) {
  if (const int error = connector.available(); error != 0)
    throw BluetoothException("Bluetooth sockets are not available: " + socketErrorText(error));
}

std::unique_ptr<RfcommSocket> RfcommSocket::create(std::shared_ptr<RfcommConnector> connector, std::string address,
                                                   int channel) {
  if (channel < 1) throw BluetoothException("ChannelID should be a positive int value");
  if (!connector || connector->available() != 0) throw BluetoothException("Unable to initialize socket library");
  return std::unique_ptr<RfcommSocket>(new RfcommSocket(std::move(connector), std::move(address), channel));
}

RfcommSocket::RfcommSocket(std::shared_ptr<RfcommConnector> connector, std::string address, int channel)
    : connector_(std::move(connector)), address_(std::move(address)), channel_(channel) {}

RfcommSocket::~RfcommSocket() { close(); }

void RfcommSocket::connect() {
  close();
  // Addresses longer than 39 characters are refused before the connector sees them.
  if (address_.size() > kMaxAddressLength) throw BluetoothException("Address length is invalid");
  const int fd = connector_->connect(address_, channel_);
  if (fd < 0) throw BluetoothException("Cannot connect: " + socketErrorText(-fd));
  // The descriptor is made non-blocking so that recv and send never block; waiting happens only in
  // poll, with a bound. On failure it is closed here, because fd_ does not yet own it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    throw BluetoothException("Cannot connect: " + socketErrorText(error));
  }
  fd_ = fd;
}

std::size_t RfcommSocket::read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  if (fd_ < 0) throw BluetoothException("connection has been closed");
  if (!buffer) throw BluetoothException("buffer cannot be null");
  if (size == 0) return 0;
  pollfd waiting{fd_, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  // A timed-out or interrupted poll yields 0 bytes, not an error.
  if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
  if (ready < 0) throw BluetoothException("Error reading from connection");
  const ssize_t n = ::recv(fd_, buffer, size, 0);
  if (n > 0) return static_cast<std::size_t>(n);
  // End of stream: the device went away and nothing will ever arrive again.
  if (n == 0) throw BluetoothException("connection closed by the peer");
  // Poll may report readiness while recv still finds nothing, so these cases also yield 0.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  throw BluetoothException("Error reading from connection");
}

void RfcommSocket::write(const std::uint8_t* data, std::size_t length) {
  if (!data) throw BluetoothException("buffer cannot be null");
  if (length == 0) return;
  if (fd_ < 0) throw BluetoothException("Attempting to write to a closed connection");
  // One deadline covers the whole loop, so all waits together stay within kWriteWait, not each
  // chunk.
  const auto deadline = Clock::now() + kWriteWait;
  std::size_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t n = ::send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The stream is full: wait for room, but not for ever.
      pollfd waiting{fd_, POLLOUT, 0};
      const int left = millisecondsUntil(deadline);
      // After a poll that timed out, the next send still finds no room, the time left is 0, and
      // the write throws.
      if (left > 0 && ::poll(&waiting, 1, left) >= 0) continue;
    }
    throw BluetoothException("Writing attempt was unsuccessful");
  }
}

void RfcommSocket::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace orv
