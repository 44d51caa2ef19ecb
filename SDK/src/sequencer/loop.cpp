// The sequencing thread and the receiving thread, and the sequencing loop's
// steps: the playing list ordered by priority, the audible budget, the slot
// board kept in step with the board status, and the queued requests carried
// out in their fixed order.
#include <algorithm>
#include <ios>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/sequencer.hpp"
#include "sequencer/thread_owner.hpp"

namespace orv {
namespace {

using protocol::CommandId;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

constexpr auto kLeastEffectWait = std::chrono::microseconds(200);
constexpr std::uint32_t kSlotBits = (1u << protocol::kSlotCount) - 1;
constexpr int kAudibleSlotBudget = 10;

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
  const auto now = Clock::now();
  const auto last = Clock::time_point(Clock::duration(lastAnswerTime_.load()));
  if (now - last <= timing_.keepAliveAfter) return;
  // The board's push of a freed slot is all that moves an effect on; one lost
  // on the way would leave it waiting for ever. A slot still held after its
  // sample should have ended is that case: the mute mask (unchanged, so the
  // board does nothing new) is answered with the board status, which repairs
  // it. Any other time the keep-alive is KeepAlive.
  const auto& playing = board_.playing();
  if (std::any_of(playing.begin(), playing.end(), [&](const auto& e) { return e->holdsASlotPastItsEnd(now); })) {
    sendMuteMask(board_.desiredMute());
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

bool Sequencer::requestPending() {
  std::lock_guard lock(stateMutex_);
  return stopAllRequested_ || resumeAllRequested_ || pauseAllRequested_;
}

void Sequencer::releaseFreedSlots() {
  if (requestPending()) return;
  board_.releaseFreed([this](int slot) {
    log(LogLevel::Trace) << "Slot " << slot << " should be free. Stop called.";
    sendStopSlot(static_cast<std::uint8_t>(slot), 0.0f);
  });
}

void Sequencer::checkMuteMask() {
  if (requestPending()) return;
  const std::uint32_t board = board_.boardMuted();
  const std::uint32_t desired = board_.desiredMute();
  // Only the 20 slot bits count: bits 20-31 name no slot, and comparing them
  // would resend the same mask forever while the desired mask has them clear.
  if ((board ^ desired) & kSlotBits) sendMuteMask(desired);
}

void Sequencer::processResumeAll() {
  bool run;
  {
    std::lock_guard lock(stateMutex_);
    run = resumeAllRequested_ && !stopAllRequested_;
  }
  if (run) {
    log(LogLevel::Trace) << "Processing resume all request.";
    const auto frame = protocol::shortCommand(CommandId::ResumeAll);
    sendCommand(frame.data(), frame.size());
  }
  std::lock_guard lock(stateMutex_);
  if (run) paused_ = false;
  resumeAllRequested_ = false;
}

void Sequencer::processPauseAll() {
  bool run;
  {
    std::lock_guard lock(stateMutex_);
    run = pauseAllRequested_ && !stopAllRequested_ && !resumeAllRequested_;
  }
  if (run) {
    log(LogLevel::Trace) << "Processing pause all request.";
    const auto frame = protocol::shortCommand(CommandId::PauseAll);
    sendCommand(frame.data(), frame.size());
  }
  std::lock_guard lock(stateMutex_);
  if (run) paused_ = true;
  pauseAllRequested_ = false;
}

void Sequencer::processStopAll() {
  {
    std::lock_guard lock(stateMutex_);
    if (!stopAllRequested_) return;
  }
  log(LogLevel::Trace) << "Processing stop all request.";
  const auto frame = protocol::shortCommand(CommandId::StopAll);
  sendCommand(frame.data(), frame.size());
  {
    std::lock_guard lock(stateMutex_);
    // Effects played since the stop-all was asked for wait in newList_ (the
    // request emptied it): they come after it, so they stay playable.
    std::erase_if(effects_, [this](const auto& entry) {
      return std::find(newList_.begin(), newList_.end(), entry.second) == newList_.end();
    });
    stopAllRequested_ = false;
  }
  board_.playing().clear();
  board_.clearSlots();
  board_.resetMasks();
}

void Sequencer::processStopList() {
  if (requestPending()) {
    log(LogLevel::Trace) << "Processing effect stop list skipped ";
    return;
  }
  std::vector<int> ids;
  std::vector<float> fades;
  {
    std::lock_guard lock(stateMutex_);
    if (stopList_.empty()) return;
    ids.swap(stopList_);
    fades.swap(stopFades_);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::shared_ptr<Sequence> effect;
    {
      std::lock_guard lock(stateMutex_);
      if (auto it = effects_.find(ids[i]); it != effects_.end()) effect = it->second;
    }
    if (!effect) continue;
    effect->stop(fades[i]);
    if (effect->state() == ORV_EFFECT_FINISHED) {
      std::lock_guard lock(stateMutex_);
      effects_.erase(ids[i]);
    }
  }
  std::erase_if(board_.playing(), [](const auto& e) { return e->state() == ORV_EFFECT_FINISHED; });
}

void Sequencer::processPlayList() {
  if (requestPending()) {
    log(LogLevel::Trace) << "Processing effect play list skipped.";
    return;
  }
  auto& playing = board_.playing();
  std::vector<std::shared_ptr<Sequence>> taken;
  {
    std::lock_guard lock(stateMutex_);
    if (newList_.empty()) return;
    taken.swap(newList_);
    newList_.reserve(20);
  }
  // One that ended before it started (stopped, or its play-at time lies
  // beyond its repetitions) would only hold a place in the budget.
  std::erase_if(taken, [this](const auto& effect) {
    const bool ended = effect->finished();
    if (ended) removeFinished(*effect);
    return ended;
  });
  for (const auto& effect : taken) {
    const auto at = std::find_if(playing.begin(), playing.end(),
                                 [&](const auto& listed) { return effect->comesBefore(*listed); });
    playing.insert(at, effect);
  }
  std::uint32_t audibleSlots = 0;
  std::size_t audible = 0;
  for (int sum = 0; audible < playing.size(); ++audible) {
    sum += playing[audible]->slotCount();
    if (sum > kAudibleSlotBudget) break;
    audibleSlots |= playing[audible]->heldSlotMask();
  }
  const std::uint32_t mask = ~audibleSlots;
  sendMuteMask(mask);
  board_.setDesiredMute(mask);
  // Starts follow the list: the audible effects first, so that the last free
  // slots go to the effects heard, and each part in priority and slot-count
  // order. The list puts a newcomer ahead of its equals; among effects it holds
  // equal, the asked order decides, as it would had they been asked a moment
  // apart. Listed effects only take their muted flag.
  const auto askedRank = [&](const std::shared_ptr<Sequence>& effect) {
    return std::find(taken.begin(), taken.end(), effect) - taken.begin();
  };
  const auto equals = [&](std::size_t a, std::size_t b) {
    return (a < audible) == (b < audible) && playing[a]->priority() == playing[b]->priority() &&
           playing[a]->slotCount() == playing[b]->slotCount();
  };
  std::vector<std::shared_ptr<Sequence>> run;
  for (std::size_t first = 0; first < playing.size();) {
    std::size_t end = first + 1;
    while (end < playing.size() && equals(first, end)) ++end;
    run.assign(playing.begin() + static_cast<std::ptrdiff_t>(first), playing.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(run.begin(), run.end(), [&](const auto& a, const auto& b) { return askedRank(a) < askedRank(b); });
    for (const auto& effect : run) effect->start(first >= audible);
    first = end;
  }
}

void Sequencer::removeFinished(const Sequence& effect) {
  std::lock_guard lock(stateMutex_);
  if (auto it = effects_.find(effect.effectId()); it != effects_.end() && it->second.get() == &effect)
    effects_.erase(it);
}

void Sequencer::updatePlayingEffects() {
  auto& playing = board_.playing();
  bool paused;
  {
    std::lock_guard lock(stateMutex_);
    paused = paused_;
  }
  if (paused || requestPending()) {
    if (paused)
      for (const auto& effect : playing) effect->markPaused();
    // A paused loop says so once, not on every turn.
    if (!updateSkipLogged_) log(LogLevel::Trace) << "Playing effect update skipped.";
    updateSkipLogged_ = true;
    return;
  }
  updateSkipLogged_ = false;
  std::uint32_t audibleSlots = 0;
  int sum = 0;
  for (auto it = playing.begin(); it != playing.end();) {
    Sequence& effect = **it;
    effect.tick();
    if (effect.finished()) {
      removeFinished(effect);
      it = playing.erase(it);
      continue;
    }
    sum += effect.slotCount();
    const bool audible = sum <= kAudibleSlotBudget;
    if (audible) audibleSlots |= effect.heldSlotMask();
    effect.setMuted(!audible);
    ++it;
  }
  const std::uint32_t mask = ~audibleSlots;
  if (board_.changeDesiredMute(mask)) sendMuteMask(mask);
}

int Sequencer::registerSlot(int slot, bool muted, Sequence& holder) {
  board_.registerSlot(slot, muted, holder);
  return ORV_NO_ERROR;
}

int Sequencer::unregisterSlot(int slot) {
  if (board_.unregisterSlot(slot)) return ORV_NO_ERROR;
  log(LogLevel::Debug) << "Cannot unregister slot (ID " << slot << "), slot is already free.";
  return ORV_ERROR_INVALID_PARAMETER;
}

// The earliest time a playing effect needs a tick; never while paused.
Sequencer::Clock::time_point Sequencer::nextEffectDue() {
  auto due = Clock::time_point::max();
  for (const auto& effect : board_.playing()) due = std::min(due, effect->nextDue());
  return due;
}

}  // namespace orv
