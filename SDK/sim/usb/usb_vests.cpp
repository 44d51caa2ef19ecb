/*
 * Holds the process-wide list of simulated USB boards and the hidapi call counters behind one
 * mutex. Tests plug or add entries, the simulated hidapi side finds them by path and reports calls
 * through the count methods, and clear resets everything.
 */
#include "usb/usb_vests.hpp"

namespace orv::sim {

UsbVests& UsbVests::instance() {
  static UsbVests vests;
  return vests;
}

std::shared_ptr<Board> UsbVests::plug(std::uint32_t serialNumber, std::string version, std::uint32_t typeCode) {
  // The board is built before locking; only the path number is taken under the lock, so after two
  // plugs the third gets "sim-usb-2".
  auto board = std::make_shared<Board>(serialNumber, std::move(version), typeCode);
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{"sim-usb-" + std::to_string(nextPath_++), board});
  return board;
}

void UsbVests::add(Entry entry) {
  std::lock_guard lock(mutex_);
  // The given path is kept as is, but the counter still advances, so the next plug skips one
  // number.
  ++nextPath_;
  entries_.push_back(std::move(entry));
}

void UsbVests::setOpenFails(const std::string& path, bool fails) {
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_)
    if (e.path == path) e.openFails = fails;
}

void UsbVests::clear() {
  std::vector<Entry> old;
  {
    std::lock_guard lock(mutex_);
    // Boards are unplugged only after the lock is released, so Board::unplug never runs while
    // mutex_ is held.
    old.swap(entries_);
    nextPath_ = inits_ = exits_ = open_ = 0;
  }
  for (Entry& e : old) e.board->unplug();
}

std::vector<UsbVests::Entry> UsbVests::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

UsbVests::Entry UsbVests::find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_)
    if (e.path == path && e.board->plugged()) return e;
  return {};
}

void UsbVests::countInit() {
  std::lock_guard lock(mutex_);
  ++inits_;
}

void UsbVests::countExit() {
  std::lock_guard lock(mutex_);
  ++exits_;
}

void UsbVests::countOpen(int delta) {
  std::lock_guard lock(mutex_);
  open_ += delta;
}

int UsbVests::initCalls() const {
  std::lock_guard lock(mutex_);
  return inits_;
}

int UsbVests::exitCalls() const {
  std::lock_guard lock(mutex_);
  return exits_;
}

int UsbVests::openHandles() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace orv::sim
