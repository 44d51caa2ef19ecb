#pragma once
// Failures of the Bluetooth pieces under the link (inventory, sockets). The
// link catches them and turns them into log lines and error codes.

#include <stdexcept>
#include <string>

namespace orv {

class BluetoothException : public std::exception {
 public:
  explicit BluetoothException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace orv
