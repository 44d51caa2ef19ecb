#pragma once
// The Bluetooth vests: simulated vests as the system's Bluetooth would show
// them (address, name, paired), and the two pieces the SDK's Bluetooth link
// stands on: an inventory that lists the vests and an RFCOMM connector that
// answers each connection with one end of a socketpair, served by the vest's
// board (stream_server.hpp).
//
//   auto vests = BluetoothVests::create();
//   auto board = vests->plug(1001);
//   orv::setBluetoothPlatform(vests->platform());  // every new link uses it

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board.hpp"
#include "bluetooth/stream_server.hpp"
#include "link/bluetooth/platform.hpp"

namespace orv::sim {

class BluetoothVests : public std::enable_shared_from_this<BluetoothVests> {
 public:
  struct Vest {
    std::string address;  // "AA:BB:CC:DD:EE:FF"
    std::string name = "Orvantis Vest";
    bool paired = true;
    std::shared_ptr<Board> board;
    int connectError = 0;  // > 0: connections fail with this errno
    Delivery delivery;
  };

  static std::shared_ptr<BluetoothVests> create();
  ~BluetoothVests();

  // A paired vest named "Orvantis Vest" at an address made from its serial
  // number (00:0A and the serial's four bytes).
  std::shared_ptr<Board> plug(std::uint32_t serialNumber, std::string version = "SIM-1.0.0",
                              std::uint32_t typeCode = Board::kVestType);
  // A device as given (another name, unpaired, unreachable...).
  void add(Vest vest);
  void setDelivery(const std::string& address, Delivery delivery);
  void setConnectError(const std::string& address, int error);
  // > 0: the system "cannot open RFCOMM sockets" with this errno.
  void setUnavailable(int error);
  // Not empty: the inventory fails with this text.
  void setInquiryFailure(std::string text);
  // Ends every stream and forgets every vest.
  void clear();

  std::vector<Vest> vests() const;
  static std::string addressOf(std::uint32_t serialNumber);
  // Streams still being served, and connections made so far.
  int openStreams() const;
  int connections() const;

  std::shared_ptr<BluetoothInventory> inventory();
  std::shared_ptr<RfcommConnector> connector();
  BluetoothPlatform platform() { return {inventory(), connector()}; }

  // ---- the pieces' side ----
  std::vector<BluetoothDeviceRecord> inquire() const;
  int available() const;
  int connect(const std::string& address, int channel);

 private:
  BluetoothVests() = default;
  void reapFinished();  // with mutex_ held

  mutable std::mutex mutex_;
  // All guarded by mutex_.
  std::vector<Vest> vests_;
  std::vector<std::unique_ptr<StreamServer>> streams_;
  int unavailable_ = 0;
  std::string inquiryFailure_;
  int connections_ = 0;
};

}  // namespace orv::sim
