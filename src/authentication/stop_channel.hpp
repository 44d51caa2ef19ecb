// A bounded channel of stop messages, carrying no data: the login server's
// receiving end waits for the first message or for every sender to be gone;
// senders offer a message without waiting.
#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>

namespace qs {

namespace detail {
struct StopChannel;
}

enum class SendResult { Sent, Full, Closed };

struct StopChannelPair;

class StopSender {
 public:
  StopSender(const StopSender& other);
  StopSender& operator=(const StopSender& other);
  StopSender(StopSender&& other) noexcept = default;
  StopSender& operator=(StopSender&& other) noexcept;
  ~StopSender();

  SendResult try_send() const;

 private:
  friend StopChannelPair make_stop_channel(std::size_t capacity);
  friend class StopReceiver;
  explicit StopSender(std::shared_ptr<detail::StopChannel> channel);
  void release();
  std::shared_ptr<detail::StopChannel> channel_;
};

class StopReceiver {
 public:
  StopReceiver(StopReceiver&&) noexcept = default;
  ~StopReceiver();

  // Waits for a message (taking it) or for the last sender to be dropped:
  // true then. False when `stop` was requested first.
  bool wait(std::stop_token stop);
  // Closes the channel: later offers answer Closed, queued messages are dropped.
  void close();
  // True when the sender offers to this receiver's channel.
  bool feeds_from(const StopSender& sender) const;

 private:
  friend StopChannelPair make_stop_channel(std::size_t capacity);
  explicit StopReceiver(std::shared_ptr<detail::StopChannel> channel) : channel_(std::move(channel)) {}
  std::shared_ptr<detail::StopChannel> channel_;
};

struct StopChannelPair {
  StopSender sender;
  StopReceiver receiver;
};

StopChannelPair make_stop_channel(std::size_t capacity);

}  // namespace qs
