#include "sequencer/command_exchange.hpp"

#include <ios>

#include "core/log.hpp"
#include "protocol/frames.hpp"

namespace orv {
namespace {

namespace p = protocol;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

constexpr int kMaxSends = 10;

}  // namespace

CommandExchange::Outcome CommandExchange::send(IMessenger& link, const std::uint8_t* frame, std::size_t length,
                                               float secondsSinceConnection) {
  {
    // Checked with the flag set, under one lock: the receiving thread may have
    // ended since the connection state was read, and then no answer can come.
    std::lock_guard lock(mutex_);
    if (!receiving_) return Outcome::NoReceiver;
    awaiting_ = true;
    expectedAnswer_ = frame[0] | p::kAnswerBit;
  }
  log(LogLevel::Trace) << "Send command " << std::hex << int(frame[0]) << std::dec
                       << " - Time: " << secondsSinceConnection;
  const auto sendFailed = [] {
    log(LogLevel::Error) << "Could not send command to Orvantis. Initiate disconnection.";
    return Outcome::SendFailed;
  };
  if (link.send(frame, length) < 0) return sendFailed();
  for (int sends = 1;; ++sends) {
    // Waits until the receiving thread clears the flag or more than the answer wait passed.
    const auto deadline = std::chrono::steady_clock::now() + answerWait_ + std::chrono::microseconds(1);
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_until(lock, deadline, [this] { return !awaiting_ || !receiving_; })) {
        if (awaiting_) {
          // The receiving thread ended (the connection is going down): no answer will come.
          awaiting_ = false;
          return Outcome::NoReceiver;
        }
        return Outcome::Answered;
      }
    }
    if (sends == kMaxSends) break;
    log(LogLevel::Debug) << "No answer from Orvantis, retry sending command.";
    if (link.send(frame, length) < 0) return sendFailed();
  }
  log(LogLevel::Error) << "Orvantis is not answering, initiate disconnection.";
  std::lock_guard lock(mutex_);
  awaiting_ = false;
  return Outcome::NoAnswer;
}

void CommandExchange::receivingStarted() {
  std::lock_guard lock(mutex_);
  receiving_ = true;
}

void CommandExchange::receivingEnded() {
  {
    // A command still awaited is not answered by this: its sender sees that
    // no answer can come any more and gives up.
    std::lock_guard lock(mutex_);
    receiving_ = false;
  }
  changed_.notify_all();
}

bool CommandExchange::awaits(std::uint8_t code, std::uint8_t& expected) {
  std::lock_guard lock(mutex_);
  expected = expectedAnswer_;
  return awaiting_ && code == expectedAnswer_;
}

void CommandExchange::answered() {
  {
    std::lock_guard lock(mutex_);
    awaiting_ = false;
  }
  changed_.notify_all();
}

bool CommandExchange::refusePlay() {
  {
    std::lock_guard lock(mutex_);
    if (expectedAnswer_ != (static_cast<std::uint8_t>(p::CommandId::PlaySample) | p::kAnswerBit)) return false;
    slotByte_ = kSlotRefused;
    awaiting_ = false;
  }
  changed_.notify_all();
  return true;
}

void CommandExchange::setSlotByte(std::uint8_t slot) {
  std::lock_guard lock(mutex_);
  slotByte_ = slot;
}

std::uint8_t CommandExchange::slotByte() {
  std::lock_guard lock(mutex_);
  return slotByte_;
}

}  // namespace orv
