#pragma once
// MessengerBTStandalone: the link to the vest's board over a Bluetooth RFCOMM
// stream. Candidate vests are the paired devices whose name holds "orvantis";
// the stream is cut into frames by a reassembler, since one read may hold
// part of a frame or several frames.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/bluetooth/device_record.hpp"
#include "link/bluetooth/platform.hpp"
#include "link/bluetooth/rfcomm_socket.hpp"
#include "protocol/messenger.hpp"
#include "protocol/reassembler.hpp"

namespace orv {

class MessengerBTStandalone final : public IMessenger {
 public:
  static constexpr int kChannel = 1;
  static constexpr float kAnswerWaitSeconds = 0.5f;
  static constexpr std::size_t kReadSize = 105;
  // Longest wait of one receive() for bytes: the receiving thread's pace.
  static constexpr std::chrono::milliseconds kReceiveWait{10};

  // On the process's Bluetooth platform (see platform.hpp).
  MessengerBTStandalone();
  explicit MessengerBTStandalone(BluetoothPlatform platform);
  ~MessengerBTStandalone() override;

  int scan(std::vector<orv_device_info_t>& devices, std::map<std::uint32_t, std::string>& addresses,
           std::vector<std::string>& texts) override;
  int connect(std::uint32_t serialNumber, const std::string& address) override;
  int disconnect() override;
  int send(const std::uint8_t* frame, std::size_t length) override;
  int receive() override;

  // Reads for at most kAnswerWaitSeconds until a frame with `code` is in the
  // receive buffer: its length. Other frames are dropped. On time-out the link
  // is marked disconnected and the result is -10. Throws BluetoothException.
  int waitAnswer(std::uint8_t code);
  // Closes and forgets the current socket; the link is then disconnected.
  void closeSocket() noexcept;

 private:
  // Creates and connects a socket to `address` on the RFCOMM channel. Throws.
  void openSocket(const std::string& address);
  // Writes a command on the current socket and waits for its answer. Throws.
  bool query(const std::uint8_t* frame, std::size_t length, std::uint8_t answer);
  // Connection through an address kept from an earlier scan.
  bool connectStored(std::uint32_t serialNumber, const std::string& address);
  // Connection to one candidate of the inventory.
  bool connectCandidate(std::uint32_t serialNumber, const BluetoothDeviceRecord& candidate);
  // The three identity queries of a scan on the open socket; false when one
  // answer is missing. Throws.
  bool scanCandidate(orv_device_info_t& record, std::string& version);
  // The inventory's candidates, or nothing (logged) when it fails.
  std::optional<std::vector<BluetoothDeviceRecord>> candidates();

  std::shared_ptr<BluetoothInventory> inventory_;
  std::shared_ptr<RfcommConnector> connector_;
  bool started_ = false;  // the system can open RFCOMM streams; fixed at construction
  // Replaced by the thread that connects or scans, and by disconnect() once
  // the receiving thread has ended; used by the sending and receiving threads.
  std::unique_ptr<RfcommSocket> socket_;
  protocol::FrameReassembler reassembler_;  // the thread that reads
};

}  // namespace orv
