// The command exchange with the board (CommandExchange: send, resend,
// answer wait), the Sequencer's commands through it, and the receiving
// thread's dispatch of answers, status frames and error frames.
#include <ios>

#include "core/device_type.hpp"
#include "core/log.hpp"
#include "protocol/frames.hpp"
#include "sequencer/command_exchange.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

namespace p = protocol;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// Ten sends in all: the first plus up to nine resends, each followed by one answer wait, so about
// 10 s pass before NoAnswer with the default 1 s wait.
constexpr int kMaxSends = 10;

constexpr std::uint8_t kSlotNone = CommandExchange::kSlotNone;
constexpr std::uint8_t kSlotRefused = CommandExchange::kSlotRefused;

}  // namespace

// The awaited flag and code are set before the first send, so an answer that arrives at once is
// already recognised by awaits.
CommandExchange::Outcome CommandExchange::send(IMessenger& link, const std::uint8_t* frame, std::size_t length,
                                               float secondsSinceConnection) {
  {
    // Checked with the flag set, under one lock: the receiving thread may have
    // ended since the connection state was read, and then no answer can come.
    std::lock_guard lock(mutex_);
    if (!receiving_) return Outcome::NoReceiver;
    awaiting_ = true;
    // The awaited code is the command's code with bit 7 set; for example StopAll 0x04 awaits 0x84.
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
  // After the tenth unanswered wait the flag is cleared, so a late answer is handled as unawaited
  // instead of being taken for this command.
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
  // expected is filled in either way, so the caller can name the awaited code in its log.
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

// Sets the slot byte to kSlotRefused before waking the sender, so sendPlay reads that byte and
// returns ORV_ERROR_INVALID_PARAMETER.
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


// Only the disconnected and disconnecting states are refused here. Answered records the answer
// time; a failed send or no answer forces a disconnection and reports the device as unreachable,
// while a missing receiver reports no device without requesting one.
int Sequencer::sendCommand(const std::uint8_t* frame, std::size_t length) {
  {
    std::lock_guard lock(stateMutex_);
    if (connectionState_ == ORV_CONNECTION_DISCONNECTED || connectionState_ == ORV_CONNECTION_DISCONNECTING)
      return ORV_ERROR_NO_DEVICE_CONNECTED;
  }
  switch (exchange_.send(*activeLink_, frame, length, secondsSinceConnection())) {
    case CommandExchange::Outcome::Answered:
      lastAnswerTime_ = Clock::now().time_since_epoch().count();
      return ORV_NO_ERROR;
    case CommandExchange::Outcome::NoReceiver: return ORV_ERROR_NO_DEVICE_CONNECTED;
    case CommandExchange::Outcome::SendFailed:
    case CommandExchange::Outcome::NoAnswer: break;
  }
  requestDisconnection();
  return ORV_ERROR_DEVICE_NOT_REACHABLE;
}

// The CRC is set over all 518 bytes just before sending. After an answer, the slot byte decides
// the result: 0xFF means no free slot, 0xFE a refusal, 20 or more an invalid answer, and 0..19 is
// returned as the slot.
int Sequencer::sendPlay(p::play::Buffer& message) {
  p::setCrc(message.data(), message.size());
  if (const int result = sendCommand(message.data(), message.size()); result < 0) return result;
  const std::uint8_t slot = exchange_.slotByte();
  if (slot == kSlotNone) return ORV_ERROR_NO_AVAILABLE_SLOT;
  if (slot == kSlotRefused) return ORV_ERROR_INVALID_PARAMETER;
  if (slot >= p::kSlotCount) {
    // A slot the board does not have must never reach the slot tables.
    log(LogLevel::Error) << "Orvantis answered an invalid slot number: " << int(slot);
    return ORV_ERROR_INVALID_MESSAGE;
  }
  return slot;
}

int Sequencer::sendStopSlot(std::uint8_t slot, float fadeSeconds) {
  std::array<std::uint8_t, p::kStopSlotLength> frame{};
  p::encodeStopSlot(frame, slot, fadeSeconds);
  log(LogLevel::Trace) << "Stop command requested on slot " << int(slot);
  return sendCommand(frame.data(), frame.size());
}

int Sequencer::sendMuteMask(std::uint32_t mask) {
  std::array<std::uint8_t, p::kSetMuteLength> frame{};
  p::encodeSetMute(frame, mask);
  log(LogLevel::Trace) << "Set mute status " << std::hex << mask;
  return sendCommand(frame.data(), frame.size());
}

// Frames other than the awaited answer go to dispatchUnawaited. answered() runs last, so the
// sender wakes only after the data it reads next is stored.
void Sequencer::dispatchAnswer(const std::uint8_t* frame) {
  const std::uint8_t code = frame[0];
  std::uint8_t expected;
  if (!exchange_.awaits(code, expected)) return dispatchUnawaited(frame);
  switch (code) {
    case 0x81:
    case 0x82:
      // Play and stop-slot answers carry the slot at byte 3 and the status from byte 4; answers
      // 0x83 to 0x87 carry the status from byte 3.
      exchange_.setSlotByte(frame[3]);
      updateBoardStatus(frame + 4);
      break;
    case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
      updateBoardStatus(frame + 3);
      break;
    case 0x88: {
      std::lock_guard lock(stateMutex_);
      serialNumber_ = p::decodeWord(frame);
      break;
    }
    case 0x89: {
      // The version text is decoded before the lock is taken, so only the move happens under it.
      std::string version = p::decodeVersionText(frame);
      std::lock_guard lock(stateMutex_);
      version_ = std::move(version);
      break;
    }
    case 0x8A: {
      std::lock_guard lock(stateMutex_);
      deviceType_ = deviceTypeFromCode(p::decodeWord(frame));
      break;
    }
    // The keep-alive answer carries nothing to store; it only releases the sender.
    case 0x8B: break;
    default:
      log(LogLevel::Error) << "Answer to command '" << static_cast<char>(expected) << "' is not handled. Please report.";
  }
  exchange_.answered();
}

// Status frames (0xA0) update the board status whether or not a command waits. Error frames are
// only logged, except invalid parameters, which refusePlay turns into a refusal only when the
// awaited answer is the play answer.
void Sequencer::dispatchUnawaited(const std::uint8_t* frame) {
  if (frame[0] == p::kStatusCode) return updateBoardStatus(frame + 3);
  if (frame[0] != p::kErrorCode) {
    log(LogLevel::Error) << "Unknown answer received from Orvantis.";
    return;
  }
  log(LogLevel::Error) << "Orvantis was not able to process the last command.";
  // Byte 3 of an error frame holds the error code.
  switch (static_cast<p::DeviceError>(frame[3])) {
    case p::DeviceError::InvalidParameters: {
      log(LogLevel::Error) << "The received message had invalid parameters.";
      exchange_.refusePlay();
      break;
    }
    case p::DeviceError::InvalidSyncWord: log(LogLevel::Error) << "The received message had an invalid sync word."; break;
    case p::DeviceError::InvalidCommandId: log(LogLevel::Error) << "The received message had an invalid command ID."; break;
    case p::DeviceError::InvalidCrc: log(LogLevel::Error) << "The received message had an invalid CRC."; break;
    default: log(LogLevel::Error) << "The received message had an error which code is unknown.";
  }
}

// Both masks go to board_, and then noteBoardEvent counts the change and wakes wake_ waiters.
void Sequencer::updateBoardStatus(const std::uint8_t* fiveBytes) {
  const p::BoardStatus status = p::decodeBoardStatus(fiveBytes);
  board_.setBoardStatus(status.reserved, status.muted);
  log(LogLevel::Trace) << "   Board reserved " << std::hex << status.reserved;
  log(LogLevel::Trace) << "   Board muted " << std::hex << status.muted;
  noteBoardEvent();
}

void Sequencer::noteBoardEvent() {
  {
    std::lock_guard lock(stateMutex_);
    // The counter rises under stateMutex_ before the notify, so a waiter whose predicate reads
    // boardEvents_ cannot miss the change.
    ++boardEvents_;
  }
  wake_.notify_all();
}

}  // namespace orv
