// The sequencing thread and the receiving thread.
#include <algorithm>
#include <ios>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "sequencer/sequencer.hpp"
#include "sequencer/thread_owner.hpp"

namespace orv {
namespace {

using protocol::CommandId;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

constexpr auto kLeastEffectWait = std::chrono::microseconds(200);

}  // namespace

void Sequencer::sequencingLoop() {
  IMessenger* link;
  {
    std::lock_guard lock(stateMutex_);
    link = activeLink_;
  }
  exchange_.receivingStarted();
  receivingThread_ = std::thread([this, link] {
    setThreadOwner(this, "orv-receiver");
    receiveLoop(link);
  });
  if (!firstQueries()) return tearDown(true);
  std::uint32_t serial;
  {
    std::lock_guard lock(stateMutex_);
    connectionState_ = ORV_CONNECTION_CONNECTED;
    serial = serialNumber_;
  }
  notifyConnection(ORV_CONNECTION_CONNECTED, ORV_NO_ERROR, serial, true);
  log(LogLevel::Trace) << "Start sequencing loop.";
  runTurns();
  tearDown(false);
}

bool Sequencer::firstQueries() {
  for (CommandId id : {CommandId::GetSerialNumber, CommandId::GetVersion, CommandId::GetType}) {
    const auto frame = protocol::shortCommand(id);
    if (sendCommand(frame.data(), frame.size()) < 0) return false;
  }
  return true;
}

void Sequencer::runTurns() {
  for (;;) {
    releaseFreedSlots();
    checkMuteMask();
    processResumeAll();
    processPauseAll();
    processStopAll();
    processStopList();
    processPlayList();
    updatePlayingEffects();
    keepAlive();
    {
      std::lock_guard lock(stateMutex_);
      if (disconnectRequested_) return;
    }
    waitForWork();
  }
}

// Sleeps until a turn has something to do: a request, a board status, a
// disconnection, a playing effect's next due time, or the keep-alive.
void Sequencer::waitForWork() {
  const bool boardDiffers = board_.differs();
  const auto now = Clock::now();
  const auto keepAliveDue =
      Clock::time_point(Clock::duration(lastAnswerTime_.load())) + timing_.keepAliveAfter + std::chrono::milliseconds(1);
  // A due time the last tick could not act on (float rounding at the edge)
  // is tried again shortly, not at once.
  const auto effectDue = std::max(nextEffectDue(), now + kLeastEffectWait);
  std::unique_lock lock(stateMutex_);
  const auto pending = [&] {
    const bool request = stopAllRequested_ || resumeAllRequested_ || pauseAllRequested_;
    return disconnectRequested_ || request || !stopList_.empty() || !newList_.empty() ||
           boardEvents_ != boardEventsSeen_ || (boardDiffers && !request);
  };
  // Paused effects are not ticked, so their due times wait for the resume.
  wake_.wait_until(lock, paused_ ? keepAliveDue : std::min(keepAliveDue, effectDue), pending);
  boardEventsSeen_ = boardEvents_;
}

void Sequencer::keepAlive() {
  const auto last = Clock::time_point(Clock::duration(lastAnswerTime_.load()));
  if (Clock::now() - last <= timing_.keepAliveAfter) return;
  const std::uint32_t registered = board_.registered();
  const std::uint32_t desired = board_.desiredMute();
  // While effects hold slots, the board's push of a freed slot is all that
  // moves them on; a push lost on the way would leave them waiting for ever.
  // The mute mask (unchanged, so the board does nothing new) is answered with
  // the board status, which repairs that.
  if (registered != 0) {
    sendMuteMask(desired);
    return;
  }
  const auto frame = protocol::shortCommand(CommandId::KeepAlive);
  sendCommand(frame.data(), frame.size());
}

void Sequencer::tearDown(bool afterFailedQueries) {
  if (!afterFailedQueries) log(LogLevel::Trace) << "Disconnection initiated: start releasing resources.";
  if (receivingThread_.joinable()) receivingThread_.join();
  IMessenger* link;
  {
    std::lock_guard lock(stateMutex_);
    link = activeLink_;
  }
  int error = ORV_NO_ERROR;
  if (link->disconnect() != ORV_NO_ERROR) {
    log(LogLevel::Error) << (afterFailedQueries ? "Unwanted disconnection detected during connection process: "
                                                : "Unwanted disconnection detected: ")
                         << errorText(ORV_ERROR_DEVICE_NOT_REACHABLE);
    error = ORV_ERROR_DEVICE_NOT_REACHABLE;
  }
  if (afterFailedQueries) error = ORV_ERROR_INITIALIZATION_INTERRUPTED;
  std::uint32_t serial;
  {
    std::lock_guard lock(stateMutex_);
    serial = serialNumber_;
  }
  resetAfterDisconnection();
  {
    std::lock_guard lock(stateMutex_);
    connectionState_ = ORV_CONNECTION_DISCONNECTED;
  }
  notifyConnection(ORV_CONNECTION_DISCONNECTED, error, serial, afterFailedQueries);
}

void Sequencer::receiveLoop(IMessenger* link) {
  for (;;) {
    {
      std::lock_guard lock(stateMutex_);
      if (disconnectRequested_) break;
    }
    const int result = link->receive();
    if (result == ORV_ERROR_NO_DEVICE_CONNECTED || result == ORV_ERROR_DEVICE_NOT_REACHABLE) {
      requestDisconnection();
      break;
    }
    if (result <= 0) continue;  // each receive waits a bounded time for a frame
    const std::uint8_t* frame = link->receivedFrame();
    log(LogLevel::Trace) << "Message received: " << std::hex << int(frame[0]) << std::dec
                         << " - Time: " << secondsSinceConnection();
    dispatchAnswer(frame);
  }
  exchange_.receivingEnded();
}

}  // namespace orv
