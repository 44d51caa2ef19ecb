#pragma once
// Seam: opening an RFCOMM stream to a device. Everything the link does after
// the connection (reads, writes, closing) works on the stream descriptor it
// returns, so a test may hand back one end of a socketpair instead.

#include <string>

namespace orv {

class RfcommConnector {
 public:
  virtual ~RfcommConnector() = default;
  // 0 when this system can open RFCOMM streams at all, else a positive errno.
  virtual int available() = 0;
  // A connected stream socket to `address` ("AA:BB:CC:DD:EE:FF") on
  // `channel` (>= 1), owned by the caller; or -errno. May block for a bounded
  // time while the device answers. May be called from any thread.
  virtual int connect(const std::string& address, int channel) = 0;
};

}  // namespace orv
