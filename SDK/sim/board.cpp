// The board's plumbing: arrival of frames, the outgoing queue, plugging.
#include "board.hpp"

#include <algorithm>

namespace orv::sim {

Board::Board(std::uint32_t serialNumber, std::string version, std::uint32_t typeCode)
    : serial_(serialNumber), version_(std::move(version)), typeCode_(typeCode) {}

bool Board::receive(const std::uint8_t* data, std::size_t length, std::uint64_t generation) {
  ReceivedFrame arrived{Clock::now(), Bytes(data, data + length)};
  std::function<void(const ReceivedFrame&)> observer;
  {
    std::lock_guard lock(mutex_);
    if (!alive(generation)) return false;
    received_.push_back(arrived);
    observer = observer_;
    advanceSlots(arrived.arrival);
    answer(data, length, arrived.arrival);
  }
  changed_.notify_all();
  if (observer) observer(arrived);
  return true;
}

Board::Take Board::takeFrame(std::chrono::milliseconds timeout, std::uint64_t generation, Bytes& frame) {
  std::unique_lock lock(mutex_);
  const auto start = Clock::now();
  const auto deadline = timeout.count() < 0 ? Clock::time_point::max() : start + timeout;
  for (;;) {
    if (!alive(generation)) return Take::Gone;
    const auto now = Clock::now();
    advanceSlots(now);
    if (!outbox_.empty() && outbox_.front().due <= now) {
      frame = std::move(outbox_.front().bytes);
      outbox_.pop_front();
      return Take::Frame;
    }
    if (now >= deadline) return Take::Timeout;
    auto wake = deadline;
    if (!outbox_.empty()) wake = std::min(wake, outbox_.front().due);
    if (auto end = nextSlotEnd()) wake = std::min(wake, *end);
    changed_.wait_until(lock, wake);
  }
}

void Board::enqueue(Bytes frame, Clock::time_point due) {
  auto at = std::upper_bound(outbox_.begin(), outbox_.end(), due,
                             [](Clock::time_point t, const Outgoing& o) { return t < o.due; });
  outbox_.insert(at, Outgoing{due, std::move(frame)});
}

void Board::setLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void Board::addFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void Board::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> Board::takeFault(std::uint8_t command) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->count <= 0 || (it->command != 0 && it->command != command)) continue;
    Fault f = *it;
    if (--it->count == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

void Board::setSampleSeconds(float seconds) {
  std::lock_guard lock(mutex_);
  sampleSeconds_ = seconds;
}

void Board::setHoldSlots(bool hold) {
  std::lock_guard lock(mutex_);
  holdSlots_ = hold;
}

void Board::pushStatus() {
  {
    std::lock_guard lock(mutex_);
    enqueue(statusFrame(0xA0), Clock::now() + latency_);
  }
  changed_.notify_all();
}

void Board::pushFrame(Bytes frame) {
  {
    std::lock_guard lock(mutex_);
    enqueue(std::move(frame), Clock::now());
  }
  changed_.notify_all();
}

void Board::unplug() {
  {
    std::lock_guard lock(mutex_);
    if (plugged_) ++generation_;
    plugged_ = false;
    outbox_.clear();
    resetSlots();
  }
  changed_.notify_all();
}

void Board::plugIn() {
  {
    std::lock_guard lock(mutex_);
    plugged_ = true;
  }
  changed_.notify_all();
}

bool Board::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

std::uint64_t Board::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::vector<ReceivedFrame> Board::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t Board::receivedCount() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

bool Board::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void Board::setObserver(std::function<void(const ReceivedFrame&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::uint32_t Board::reservedMask() const {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  std::uint32_t mask = 0;
  for (int n = 0; n < kSlots; ++n)
    if (slots_[n].reserved && (paused_ || slots_[n].endsAt > now)) mask |= 1u << n;
  return mask;
}

std::uint32_t Board::mutedMask() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

bool Board::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

}  // namespace orv::sim
