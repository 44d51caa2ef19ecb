#include "usb/bench.hpp"

namespace orv::sim {

UsbBench& UsbBench::instance() {
  static UsbBench bench;
  return bench;
}

std::shared_ptr<Board> UsbBench::plug(std::uint32_t serialNumber, std::string version, std::uint32_t typeCode) {
  auto board = std::make_shared<Board>(serialNumber, std::move(version), typeCode);
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{"sim-usb-" + std::to_string(nextPath_++), board});
  return board;
}

void UsbBench::add(Entry entry) {
  std::lock_guard lock(mutex_);
  ++nextPath_;
  entries_.push_back(std::move(entry));
}

void UsbBench::setOpenFails(const std::string& path, bool fails) {
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_)
    if (e.path == path) e.openFails = fails;
}

void UsbBench::clear() {
  std::vector<Entry> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(entries_);
    nextPath_ = inits_ = exits_ = open_ = 0;
  }
  for (Entry& e : old) e.board->unplug();
}

std::vector<UsbBench::Entry> UsbBench::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

UsbBench::Entry UsbBench::find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_)
    if (e.path == path && e.board->plugged()) return e;
  return {};
}

void UsbBench::countInit() {
  std::lock_guard lock(mutex_);
  ++inits_;
}

void UsbBench::countExit() {
  std::lock_guard lock(mutex_);
  ++exits_;
}

void UsbBench::countOpen(int delta) {
  std::lock_guard lock(mutex_);
  open_ += delta;
}

int UsbBench::initCalls() const {
  std::lock_guard lock(mutex_);
  return inits_;
}

int UsbBench::exitCalls() const {
  std::lock_guard lock(mutex_);
  return exits_;
}

int UsbBench::openHandles() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace orv::sim
