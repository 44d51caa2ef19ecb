#pragma once
// The command exchange with the board: one command at a time is sent, resent
// while no answer comes, and awaited until the receiving thread hands over its
// answer or ends. The sequencing thread sends; the receiving thread answers.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "protocol/messenger.hpp"

namespace orv {

// The exchange's time limits. The defaults are the vest's; tests that walk
// through many faults shorten them.
struct ExchangeTiming {
  std::chrono::microseconds answerWait{std::chrono::seconds(1)};      // before a command is resent
  std::chrono::microseconds keepAliveAfter{std::chrono::seconds(1)};  // of silence, before a keep-alive
  std::chrono::microseconds usbSettle{std::chrono::milliseconds(500)};  // after a USB device opens
};

class CommandExchange {
 public:
  enum class Outcome {
    Answered,
    NoReceiver,  // no receiving thread runs, or it ended while the answer was awaited
    SendFailed,  // the link refused the frame
    NoAnswer,    // no answer after every resend
  };

  explicit CommandExchange(std::chrono::microseconds answerWait) : answerWait_(answerWait) {}

  // Sends `frame` on `link` and waits for its answer, resending it while none
  // comes (sequencing thread). `secondsSinceConnection` is for the log.
  Outcome send(IMessenger& link, const std::uint8_t* frame, std::size_t length, float secondsSinceConnection);

  // The receiving thread's lifetime: no answer can come outside it.
  void receivingStarted();
  void receivingEnded();

  // Receiving thread: whether `code` is the awaited answer; `expected` is
  // the awaited code either way.
  bool awaits(std::uint8_t code, std::uint8_t& expected);
  // Receiving thread: the awaited answer came; its sender goes on.
  void answered();
  // Receiving thread: the board refused the awaited play message. False
  // when no play message was awaited.
  bool refusePlay();

  // The slot byte of the last play answer (or kSlotNone, kSlotRefused).
  void setSlotByte(std::uint8_t slot);
  std::uint8_t slotByte();

  static constexpr std::uint8_t kSlotNone = 0xFF;     // the board had no free slot
  static constexpr std::uint8_t kSlotRefused = 0xFE;  // the board refused the play message

 private:
  const std::chrono::microseconds answerWait_;

  std::mutex mutex_;
  std::condition_variable changed_;   // with mutex_: the awaited answer came, or the receiver ended
  std::uint8_t expectedAnswer_ = 0xFF;  // guarded by mutex_
  bool awaiting_ = false;               // guarded by mutex_
  std::uint8_t slotByte_ = kSlotNone;   // guarded by mutex_
  bool receiving_ = false;              // guarded by mutex_: the receiving thread runs, an answer can still come
};

}  // namespace orv
