#pragma once
// The system's RFCOMM connector: an AF_BLUETOOTH/BTPROTO_RFCOMM stream socket.

#include <chrono>

#include "link/bluetooth/rfcomm_connector.hpp"

namespace orv {

class SystemRfcommConnector final : public RfcommConnector {
 public:
  // Longest wait for a device to accept the connection.
  static constexpr std::chrono::milliseconds kConnectWait{8000};

  int available() override;
  int connect(const std::string& address, int channel) override;
};

}  // namespace orv
