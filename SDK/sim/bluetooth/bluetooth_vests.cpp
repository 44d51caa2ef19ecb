/*
 * BluetoothVests keeps, under one mutex, the simulated vests, the stream servers of open
 * connections and the failure settings, and answers the inventory's and connector's calls from
 * that state. inventory() and connector() wrap the object in small adapters that forward inquire,
 * available and connect back to it; shared_from_this needs the object to be owned by a shared_ptr,
 * which is why create() is the only way to build one. connect checks its failure cases in a fixed
 * order, then hands the caller one end of a socketpair while a StreamServer serves the other end
 * with the vest's board. clear() empties the state under the lock, then joins the streams and
 * unplugs the boards outside it.
 */
#include "bluetooth/bluetooth_vests.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "link/bluetooth/bt_exception.hpp"

namespace orv::sim {
namespace {

// How long connect waits for an earlier stream on the same board to end before it answers -EBUSY.
constexpr std::chrono::milliseconds kBusyWait{300};

// Holds a shared_ptr, so the vests object lives as long as any inventory handed out for it.
class VestsInventory final : public BluetoothInventory {
 public:
  explicit VestsInventory(std::shared_ptr<BluetoothVests> vests) : vests_(std::move(vests)) {}
  std::vector<BluetoothDeviceRecord> inquire() override { return vests_->inquire(); }

 private:
  std::shared_ptr<BluetoothVests> vests_;
};

class VestsConnector final : public RfcommConnector {
 public:
  explicit VestsConnector(std::shared_ptr<BluetoothVests> vests) : vests_(std::move(vests)) {}
  int available() override { return vests_->available(); }
  int connect(const std::string& address, int channel) override { return vests_->connect(address, channel); }

 private:
  std::shared_ptr<BluetoothVests> vests_;
};

// Compares character by character, ignoring case, so "00:0a:00:00:03:e9" matches
// "00:0A:00:00:03:E9"; the lambda takes unsigned char so toupper never sees a negative value.
bool sameAddress(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

}  // namespace

// make_shared cannot reach the private constructor, so the object is wrapped here by hand.
std::shared_ptr<BluetoothVests> BluetoothVests::create() { return std::shared_ptr<BluetoothVests>(new BluetoothVests); }

BluetoothVests::~BluetoothVests() { clear(); }

// Example: serial 1001 is 0x000003E9, giving "00:0A:00:00:03:E9"; 17 characters plus the NUL fill
// the 18-byte buffer.
std::string BluetoothVests::addressOf(std::uint32_t serialNumber) {
  char text[18];
  std::snprintf(text, sizeof text, "00:0A:%02X:%02X:%02X:%02X", (serialNumber >> 24) & 0xFF,
                (serialNumber >> 16) & 0xFF, (serialNumber >> 8) & 0xFF, serialNumber & 0xFF);
  return text;
}

std::shared_ptr<Board> BluetoothVests::plug(std::uint32_t serialNumber, std::string version, std::uint32_t typeCode) {
  auto board = std::make_shared<Board>(serialNumber, std::move(version), typeCode);
  add(Vest{addressOf(serialNumber), "Orvantis Vest", true, board});
  return board;
}

void BluetoothVests::add(Vest vest) {
  std::lock_guard lock(mutex_);
  vests_.push_back(std::move(vest));
}

// Changes every vest with a matching address and none when nothing matches; a stream copies its
// Delivery when connect opens it, so only later connections see the change.
void BluetoothVests::setDelivery(const std::string& address, Delivery delivery) {
  std::lock_guard lock(mutex_);
  for (Vest& v : vests_)
    if (sameAddress(v.address, address)) v.delivery = delivery;
}

void BluetoothVests::setConnectError(const std::string& address, int error) {
  std::lock_guard lock(mutex_);
  for (Vest& v : vests_)
    if (sameAddress(v.address, address)) v.connectError = error;
}

void BluetoothVests::setUnavailable(int error) {
  std::lock_guard lock(mutex_);
  unavailable_ = error;
}

void BluetoothVests::setInquiryFailure(std::string text) {
  std::lock_guard lock(mutex_);
  inquiryFailure_ = std::move(text);
}

// Moving the state out under the lock keeps it short; destroying the servers joins their threads,
// and the boards are unplugged afterwards so that any later stream on them ends.
void BluetoothVests::clear() {
  std::vector<std::unique_ptr<StreamServer>> streams;
  std::vector<Vest> vests;
  {
    std::lock_guard lock(mutex_);
    streams.swap(streams_);
    vests.swap(vests_);
    unavailable_ = connections_ = 0;
    inquiryFailure_.clear();
  }
  streams.clear();  // joins the servers outside the lock
  for (Vest& v : vests)
    if (v.board) v.board->unplug();
}

std::vector<BluetoothVests::Vest> BluetoothVests::vests() const {
  std::lock_guard lock(mutex_);
  return vests_;
}

// Destroying a finished server joins its ended threads and closes its socket end; the only caller
// is connect, which holds mutex_.
void BluetoothVests::reapFinished() {
  std::erase_if(streams_, [](const std::unique_ptr<StreamServer>& s) { return s->finished(); });
}

// Servers that have finished but are not yet reaped are left out of the count.
int BluetoothVests::openStreams() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(streams_.begin(), streams_.end(),
                                        [](const std::unique_ptr<StreamServer>& s) { return !s->finished(); }));
}

int BluetoothVests::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::shared_ptr<BluetoothInventory> BluetoothVests::inventory() {
  return std::make_shared<VestsInventory>(shared_from_this());
}

std::shared_ptr<RfcommConnector> BluetoothVests::connector() {
  return std::make_shared<VestsConnector>(shared_from_this());
}

// A set failure text makes every inquiry throw; otherwise each vest gives one record, and its
// paired flag sets both authenticated and remembered.
std::vector<BluetoothDeviceRecord> BluetoothVests::inquire() const {
  std::lock_guard lock(mutex_);
  if (!inquiryFailure_.empty()) throw BluetoothException(inquiryFailure_);
  std::vector<BluetoothDeviceRecord> records;
  for (const Vest& v : vests_) {
    BluetoothDeviceRecord r;
    r.address = v.address;
    r.name = v.name;
    r.authenticated = r.remembered = v.paired;
    records.push_back(std::move(r));
  }
  return records;
}

// Returns the errno set by setUnavailable, or 0 when sockets can be opened.
int BluetoothVests::available() const {
  std::lock_guard lock(mutex_);
  return unavailable_;
}

// Returns a socket descriptor (>= 0) or a negative errno. Checks run in order: system unavailable,
// then unknown or unplugged vest (-EHOSTDOWN), then the vest's own error, then a channel other
// than 1 (-ECONNREFUSED), then a stream still open on the same board (-EBUSY). The busy wait
// happens with mutex_ held, so it can hold up other callers for up to 300 ms per such stream.
int BluetoothVests::connect(const std::string& address, int channel) {
  std::lock_guard lock(mutex_);
  reapFinished();
  if (unavailable_ != 0) return -unavailable_;
  auto vest = std::find_if(vests_.begin(), vests_.end(), [&](const Vest& v) { return sameAddress(v.address, address); });
  // A vest that is off or out of reach does not answer the page.
  if (vest == vests_.end() || !vest->board || !vest->board->plugged()) return -EHOSTDOWN;
  if (vest->connectError != 0) return -vest->connectError;
  if (channel != 1) return -ECONNREFUSED;
  // A vest serves one stream at a time: one that the host has just closed
  // ends within moments; one still in use makes the vest busy.
  for (const auto& stream : streams_)
    if (stream->board() == vest->board && !stream->waitFinished(kBusyWait)) return -EBUSY;
  // ends[1] is owned by the new server and ends[0] goes to the caller; connections_ counts only
  // connections that got this far.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0) return -errno;
  streams_.push_back(std::make_unique<StreamServer>(ends[1], vest->board, vest->delivery));
  ++connections_;
  return ends[0];
}

}  // namespace orv::sim
