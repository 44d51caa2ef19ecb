// The board's plumbing: arrival of frames, the outgoing queue, plugging.
#include "board.hpp"

#include <algorithm>
#include <utility>

namespace orv::sim {

Board::Board(std::uint32_t serialNumber, std::string version, std::uint32_t typeCode)
    : serial_(serialNumber), version_(std::move(version)), typeCode_(typeCode) {}

// Returns false only when alive rejects the generation; a dropped frame still returns true. Held
// frames are released first, so a new frame queues behind any that are still held, and frames keep
// their arrival order. The frame is counted before the to-board fault check; a corrupt fault flips
// the last byte with 0x5A, and a delay fault holds the inbox. Observers run after the lock is
// released, so they can call back into the board without deadlocking on mutex_.
bool Board::receive(const std::uint8_t* data, std::size_t length, std::uint64_t generation) {
  const auto now = Clock::now();
  std::vector<ReceivedFrame> arrivals;
  {
    std::lock_guard lock(mutex_);
    if (!alive(generation)) return false;
    ++framesMoved_;
    Bytes bytes(data, data + length);
    releaseInbox(now, arrivals);
    const auto fault = frameFaultFor(FrameFault::Direction::ToBoard);
    if (fault == FrameFault::Kind::Drop) return true;  // lost on the way
    if (fault == FrameFault::Kind::Corrupt && !bytes.empty()) bytes.back() ^= 0x5A;
    if (fault == FrameFault::Kind::Delay) inHeldUntil_ = now + frameFault_->delay;
    if (now < inHeldUntil_ || !inbox_.empty())
      inbox_.push_back(std::move(bytes));
    else
      arrive(std::move(bytes), now, arrivals);
  }
  changed_.notify_all();
  notifyArrivals(arrivals);
  return true;
}

// The frame is copied into received_ and also moved into arrivals for the observer; answer sees it
// with the same arrival time.
void Board::arrive(Bytes bytes, Clock::time_point now, std::vector<ReceivedFrame>& arrivals) {
  received_.push_back(ReceivedFrame{now, bytes});
  advanceSlots(now);
  answer(bytes.data(), bytes.size(), now);
  arrivals.push_back(ReceivedFrame{now, std::move(bytes)});
}

// Does nothing while the hold lasts; after it, every held frame arrives in order, all at the same
// time now.
void Board::releaseInbox(Clock::time_point now, std::vector<ReceivedFrame>& arrivals) {
  if (now < inHeldUntil_) return;
  while (!inbox_.empty()) {
    Bytes bytes = std::move(inbox_.front());
    inbox_.pop_front();
    arrive(std::move(bytes), now, arrivals);
  }
}

// The observer is copied under the lock and called outside it.
void Board::notifyArrivals(const std::vector<ReceivedFrame>& arrivals) {
  if (arrivals.empty()) return;
  std::function<void(const ReceivedFrame&)> observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer)
    for (const ReceivedFrame& f : arrivals) observer(f);
}

// A negative time-out waits with no limit; frames released from the inbox while waiting are
// reported to waiters and the observer only after the lock is dropped.
Board::Take Board::takeFrame(std::chrono::milliseconds timeout, std::uint64_t generation, Bytes& frame) {
  std::vector<ReceivedFrame> arrivals;
  Take taken;
  {
    std::unique_lock lock(mutex_);
    const auto deadline = timeout.count() < 0 ? Clock::time_point::max() : Clock::now() + timeout;
    taken = takeLocked(deadline, generation, frame, lock, arrivals);
  }
  if (!arrivals.empty()) changed_.notify_all();
  notifyArrivals(arrivals);
  return taken;
}

// Each outgoing frame is counted and checked against a fault only once (the counted flag), so a
// frame held by a delay fault stays at the front and leaves when the hold ends without being
// counted again. The wait ends at the earliest of the deadline, the front frame's due time or
// hold, the inbox hold and the next slot end, or sooner when changed_ is notified.
Board::Take Board::takeLocked(Clock::time_point deadline, std::uint64_t generation, Bytes& frame,
                              std::unique_lock<std::mutex>& lock, std::vector<ReceivedFrame>& arrivals) {
  for (;;) {
    if (!alive(generation)) return Take::Gone;
    const auto now = Clock::now();
    releaseInbox(now, arrivals);
    advanceSlots(now);
    if (!outbox_.empty() && outbox_.front().due <= now && now >= outHeldUntil_) {
      Outgoing& next = outbox_.front();
      std::optional<FrameFault::Kind> fault;
      if (!next.counted) {
        ++framesMoved_;
        next.counted = true;
        fault = frameFaultFor(FrameFault::Direction::FromBoard);
      }
      if (fault == FrameFault::Kind::Delay) {
        outHeldUntil_ = now + frameFault_->delay;
        continue;
      }
      Bytes bytes = std::move(next.bytes);
      outbox_.pop_front();
      if (fault == FrameFault::Kind::Drop) continue;  // lost on the way
      if (fault == FrameFault::Kind::Corrupt && !bytes.empty()) bytes.back() ^= 0x5A;
      frame = std::move(bytes);
      return Take::Frame;
    }
    if (now >= deadline) return Take::Timeout;
    auto wake = deadline;
    if (!outbox_.empty()) wake = std::min(wake, std::max(outbox_.front().due, outHeldUntil_));
    if (!inbox_.empty()) wake = std::min(wake, inHeldUntil_);
    if (auto end = nextSlotEnd()) wake = std::min(wake, *end);
    changed_.wait_until(lock, wake);
  }
}

// Fires once, on the nth frame in the armed direction counted since arming. Example: nth 3 and
// ToBoard hits the third frame received, while frames sent by the board do not count.
std::optional<FrameFault::Kind> Board::frameFaultFor(FrameFault::Direction direction) {
  if (!frameFault_ || frameFaultHit_ || frameFault_->direction != direction) return std::nullopt;
  if (++frameFaultCount_ != frameFault_->nth) return std::nullopt;
  frameFaultHit_ = true;
  return frameFault_->kind;
}

void Board::armFrameFault(const FrameFault& fault) {
  std::lock_guard lock(mutex_);
  frameFault_ = fault;
  frameFaultCount_ = 0;
  frameFaultHit_ = false;
}

bool Board::frameFaultHit() const {
  std::lock_guard lock(mutex_);
  return frameFaultHit_;
}

// Returns whether the fault fired before it was removed.
bool Board::disarmFrameFault() {
  std::lock_guard lock(mutex_);
  frameFault_.reset();
  return std::exchange(frameFaultHit_, false);
}

std::size_t Board::framesMoved() const {
  std::lock_guard lock(mutex_);
  return framesMoved_;
}

// Keeps outbox_ sorted by due time; upper_bound puts a frame after others with the same due time,
// so frames due together leave in the order they were queued. Callers hold mutex_.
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

// Takes the first fault with a positive count whose command matches, where command 0 matches any
// command; it is removed once its count reaches zero, and entries with a count of 0 or below are
// skipped.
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

// The status frame is due after the set latency, whereas pushFrame's frame is due at once.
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

// The generation moves on only when a plugged board is unplugged, so streams opened before see the
// change and end; the notification wakes takeLocked, which then returns Gone.
void Board::unplug() {
  {
    std::lock_guard lock(mutex_);
    if (plugged_) ++generation_;
    plugged_ = false;
    outbox_.clear();
    inbox_.clear();
    inHeldUntil_ = outHeldUntil_ = Clock::time_point{};
    resetSlots();
  }
  changed_.notify_all();
}

// The generation is left unchanged, so streams opened from now on take the current value.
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

// Counts frames in received_, which includes held frames once they are released; false if the
// time-out passes first.
bool Board::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void Board::setObserver(std::function<void(const ReceivedFrame&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Bit n is set for slot n when it is reserved and either playback is paused or the slot ends after
// now; for example, only slot 2 reserved with a later end gives 0x4.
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
