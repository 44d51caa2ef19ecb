/*
 * Implements the stop channel as one shared record guarded by its mutex: a count of queued
 * messages bounded by the capacity, a count of live senders, and a closed flag. Senders count
 * themselves in when built and out when released, waking the receiver each time. try_send adds to
 * the queue unless it is full or closed, and the receiver's wait returns once a message is queued
 * or the sender count reaches zero.
 */
#include "authentication/stop_channel.hpp"

#include <condition_variable>
#include <mutex>

namespace qs {

namespace detail {
struct StopChannel {
  std::mutex mutex;  // guards the fields below
  std::condition_variable_any changed;
  // With capacity 0 every try_send answers Full, since queued (0) is already >= capacity.
  std::size_t capacity = 0;
  std::size_t queued = 0;
  std::size_t senders = 0;
  bool closed = false;
};
}  // namespace detail

StopChannelPair make_stop_channel(std::size_t capacity) {
  auto channel = std::make_shared<detail::StopChannel>();
  channel->capacity = capacity;
  return StopChannelPair{StopSender(channel), StopReceiver(channel)};
}

StopSender::StopSender(std::shared_ptr<detail::StopChannel> channel) : channel_(std::move(channel)) {
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

StopSender::StopSender(const StopSender& other) : StopSender(other.channel_) {}

// The copy counts itself in before the move releases this sender, so assigning a sender of the
// same channel never lets the count touch zero in between and wake the receiver.
StopSender& StopSender::operator=(const StopSender& other) {
  if (this != &other) {
    StopSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

StopSender& StopSender::operator=(StopSender&& other) noexcept {
  if (this != &other) {
    release();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

StopSender::~StopSender() { release(); }

void StopSender::release() {
  // A moved-from sender holds no channel and counts for nothing.
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    --channel_->senders;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

SendResult StopSender::try_send() const {
  if (!channel_) return SendResult::Closed;
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->closed) return SendResult::Closed;
    if (channel_->queued >= channel_->capacity) return SendResult::Full;
    ++channel_->queued;
  }
  channel_->changed.notify_all();
  return SendResult::Sent;
}

StopReceiver::~StopReceiver() {
  if (channel_) close();
}

bool StopReceiver::wait(std::stop_token stop) {
  std::unique_lock lock(channel_->mutex);
  const bool woken =
      channel_->changed.wait(lock, stop, [&] { return channel_->queued > 0 || channel_->senders == 0; });
  if (!woken) return false;
  // When the last sender leaves with nothing queued, wait still answers true but takes nothing.
  if (channel_->queued > 0) --channel_->queued;
  return true;
}

void StopReceiver::close() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->closed = true;
  channel_->queued = 0;
}

}  // namespace qs

namespace qs {

bool StopReceiver::feeds_from(const StopSender& sender) const {
  return channel_ != nullptr && sender.channel_ == channel_;
}

}  // namespace qs
