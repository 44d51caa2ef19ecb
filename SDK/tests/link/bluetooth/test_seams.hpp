#pragma once
// Seams for tests of the Bluetooth link: a fixed inventory, and a connector
// whose every connection is one end of a socketpair while the test holds the
// other end (the peer) and writes the device's bytes itself.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "link/bluetooth/inventory.hpp"
#include "link/bluetooth/rfcomm_connector.hpp"

namespace orv::test {

class FixedInventory final : public BluetoothInventory {
 public:
  explicit FixedInventory(std::vector<BluetoothDeviceRecord> records) : records_(std::move(records)) {}
  std::vector<BluetoothDeviceRecord> inquire() override { return records_; }

 private:
  std::vector<BluetoothDeviceRecord> records_;
};

inline BluetoothDeviceRecord pairedVest(std::string address, std::string name = "Orvantis Vest") {
  BluetoothDeviceRecord r;
  r.address = std::move(address);
  r.name = std::move(name);
  r.authenticated = r.remembered = true;
  return r;
}

class PeerConnector final : public RfcommConnector {
 public:
  ~PeerConnector() override {
    for (int fd : peers_)
      if (fd >= 0) ::close(fd);
  }
  int available() override { return unavailable; }
  int connect(const std::string& address, int channel) override {
    std::lock_guard lock(mutex_);
    addresses.push_back(address);
    channels.push_back(channel);
    if (refuse != 0) return -refuse;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0) return -errno;
    peers_.push_back(ends[1]);
    // What the device has already sent when the host starts reading.
    if (!preload.empty() && ::write(ends[1], preload.data(), preload.size()) < 0) return -errno;
    return ends[0];
  }
  static constexpr std::size_t kLatest = ~std::size_t{0};
  // The peer end of the n-th connection (of the latest by default).
  int peer(std::size_t n = kLatest) {
    std::lock_guard lock(mutex_);
    if (n == kLatest) n = peers_.size() - 1;
    return n < peers_.size() ? peers_[n] : -1;
  }
  void closePeer(std::size_t n = kLatest) {
    std::lock_guard lock(mutex_);
    if (n == kLatest) n = peers_.size() - 1;
    if (n < peers_.size() && peers_[n] >= 0) ::close(peers_[n]);
    if (n < peers_.size()) peers_[n] = -1;
  }

  int unavailable = 0;  // errno that available() reports
  int refuse = 0;       // errno that connect() fails with
  std::vector<std::uint8_t> preload;
  std::vector<std::string> addresses;
  std::vector<int> channels;

 private:
  std::mutex mutex_;
  std::vector<int> peers_;  // guarded by mutex_
};

}  // namespace orv::test
