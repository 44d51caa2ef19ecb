/*
 * Opens RFCOMM stream sockets for the connector seam. available() creates a socket and closes it
 * at once. connect() turns the address text into a bdaddr, starts a non-blocking connect and waits
 * in poll for at most kConnectWait. Results follow the seam's convention: a descriptor, or a
 * negated errno.
 */
#include "link/bluetooth/system_connector.hpp"

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/bluetooth/device_record.hpp"

namespace orv {
namespace {

constexpr int kHighestChannel = 30;

// SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
int openRfcomm(int extraFlags) { return ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, BTPROTO_RFCOMM); }

// Waits for a non-blocking connect to finish: 0 or a positive errno.
int finishConnect(int fd) {
  pollfd waiting{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&waiting, 1, static_cast<int>(SystemRfcommConnector::kConnectWait.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  // Once poll reports writable, SO_ERROR holds the connect's outcome: 0 on success, else its
  // errno.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) return errno;
  return error;
}

}  // namespace

int SystemRfcommConnector::available() {
  const int fd = openRfcomm(0);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int SystemRfcommConnector::connect(const std::string& address, int channel) {
  const auto bytes = parseAddress(address);
  // Bad address text or a channel outside 1..30 gives -EINVAL before any socket is opened.
  if (!bytes || channel < 1 || channel > kHighestChannel) return -EINVAL;
  sockaddr_rc target{};
  target.rc_family = AF_BLUETOOTH;
  target.rc_channel = static_cast<std::uint8_t>(channel);
  // bdaddr_t holds the address least significant byte first.
  for (std::size_t i = 0; i < bytes->size(); ++i) target.rc_bdaddr.b[5 - i] = (*bytes)[i];

  const int fd = openRfcomm(SOCK_NONBLOCK);
  if (fd < 0) return -errno;
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
    error = errno == EINPROGRESS ? finishConnect(fd) : errno;
  if (error != 0) {
    ::close(fd);
    return -error;
  }
  // The descriptor is returned still non-blocking and owned by the caller.
  return fd;
}

}  // namespace orv
