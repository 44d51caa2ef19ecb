// The login server's stop channel: offers without waiting, a bounded queue,
// and a receiver that wakes for a message or for the last sender's going.
#include "authentication/stop_channel.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

namespace qs {
namespace {

TEST(StopChannel, TakesMessagesUpToItsCapacity) {
  auto [sender, receiver] = make_stop_channel(50);
  // Fifty offers fill a capacity of 50 and the fifty-first is refused as Full. One wait takes a
  // message, so an offer is accepted again.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(sender.try_send(), SendResult::Sent) << i;
  EXPECT_EQ(sender.try_send(), SendResult::Full);
  EXPECT_TRUE(receiver.wait({}));
  EXPECT_EQ(sender.try_send(), SendResult::Sent);
}

TEST(StopChannel, RefusesOffersOnceTheReceiverHasClosed) {
  auto [sender, receiver] = make_stop_channel(50);
  ASSERT_EQ(sender.try_send(), SendResult::Sent);
  receiver.close();
  EXPECT_EQ(sender.try_send(), SendResult::Closed);
  {
    // A copied sender outlives the receiver, which is destroyed in the inner scope. Offers then
    // report Closed, just as after an explicit close.
    auto pair = make_stop_channel(1);
    auto orphan = pair.sender;
    { StopReceiver gone = std::move(pair.receiver); }
    EXPECT_EQ(orphan.try_send(), SendResult::Closed);
  }
}

TEST(StopChannel, WakesTheReceiverForAMessage) {
  auto [sender, receiver] = make_stop_channel(50);
  auto woke = std::async(std::launch::async, [&r = receiver] { return r.wait({}); });
  // The sleep lets the receiver start waiting before the send, so the wake-up path is used rather
  // than an already queued message.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(sender.try_send(), SendResult::Sent);
  EXPECT_TRUE(woke.get());
}

TEST(StopChannel, WakesTheReceiverWhenTheLastSenderGoes) {
  auto pair = make_stop_channel(50);
  std::optional<StopSender> first = pair.sender;
  std::optional<StopSender> second = std::move(pair.sender);
  auto woke = std::async(std::launch::async, [&r = pair.receiver] { return r.wait({}); });
  first.reset();
  // With one sender copy left, the receiver is still waiting after 50 ms. Only dropping the last
  // copy wakes it, with true.
  EXPECT_EQ(woke.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  second.reset();
  EXPECT_TRUE(woke.get());
}

TEST(StopChannel, StopsWaitingWhenAskedTo) {
  auto [sender, receiver] = make_stop_channel(50);
  std::stop_source stop;
  auto woke = std::async(std::launch::async, [&r = receiver, t = stop.get_token()] { return r.wait(t); });
  stop.request_stop();
  // A requested stop ends the wait with false, with no message sent.
  EXPECT_FALSE(woke.get());
}

}  // namespace
}  // namespace qs
