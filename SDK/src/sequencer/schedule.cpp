// The sequencing loop's scheduling steps: the playing list ordered by
// priority, the audible budget, the slot table and masks kept in step with
// the board status, and the queued requests carried out in their fixed order.
#include <algorithm>

#include "core/log.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

using protocol::CommandId;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// Sets one bit per slot; with the 20 slots of the comment below, it is 0xFFFFF.
constexpr std::uint32_t kSlotBits = (1u << protocol::kSlotCount) - 1;
// Effects are audible, in playing-list order, while the running sum of their slot counts stays at
// 10 or below.
constexpr int kAudibleSlotBudget = 10;

}  // namespace

// While a pause, resume or stop-all is pending, the release, mute, stop-list, play-list and update
// steps skip their turn.
bool Sequencer::requestPending() {
  std::lock_guard lock(stateMutex_);
  return stopAllRequested_ || resumeAllRequested_ || pauseAllRequested_;
}

// Each slot where the board's reserved bit differs from registeredMask_ is handled one at a time.
// A slot in slotTable_ tells its holder it was released, and its entry and registered bit are
// dropped. A differing slot with no holder gets a stop.
void Sequencer::releaseFreedSlots() {
  if (requestPending()) return;
  std::uint32_t reserved, registered;
  {
    std::lock_guard lock(exchangeMutex_);
    reserved = boardReservedMask_;
    registered = registeredMask_;
  }
  // Equal masks mean the board and the table agree, and nothing is done.
  if (reserved == registered) return;
  bool freed = false;
  for (int n = 0; n < protocol::kSlotCount; ++n) {
    const std::uint32_t bit = 1u << n;
    if ((reserved & bit) == (registered & bit)) continue;
    if (const auto it = slotTable_.find(n); it != slotTable_.end()) {
      it->second->onSlotReleased(n);
      slotTable_.erase(it);
      freed = true;
      std::lock_guard lock(exchangeMutex_);
      registeredMask_ &= ~bit;
    } else {
      log(LogLevel::Trace) << "Slot " << n << " should be free. Stop called.";
      sendStopSlot(static_cast<std::uint8_t>(n), 0.0f);
    }
  }
  // A freed slot may be what a waiting effect needs, so every playing effect is told to retry
  // soon.
  if (freed)
    for (const auto& effect : playingList_) effect->retrySoon();
}

void Sequencer::checkMuteMask() {
  if (requestPending()) return;
  std::uint32_t board, desired;
  {
    std::lock_guard lock(exchangeMutex_);
    board = boardMutedMask_;
    desired = desiredMuteMask_;
  }
  // Only the 20 slot bits count: bits 20-31 name no slot, and comparing them
  // would resend the same mask forever while the desired mask has them clear.
  if ((board ^ desired) & kSlotBits) sendMuteMask(desired);
}

void Sequencer::processResumeAll() {
  bool run;
  {
    std::lock_guard lock(stateMutex_);
    // A pending stop-all drops the resume, and the flag is cleared either way.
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
    // A pending resume or stop-all drops the pause, and the flag is cleared either way.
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

// The resume and pause steps ran first and cleared their flags, so once this step ends no request
// is pending and the stop-list and play-list steps run in the same turn.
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
    playingList_.clear();
    slotTable_.clear();
    stopAllRequested_ = false;
  }
  std::lock_guard lock(exchangeMutex_);
  registeredMask_ = 0;
  // Every bit is muted until the next play-list step sets the audible mask.
  desiredMuteMask_ = 0xFFFFFFFFu;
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
    // The ids and fades are swapped out together, which keeps their indices paired.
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
    // Only an effect whose stop finished it at once leaves effects_ here. One still fading stays
    // until its ticks finish it.
    if (effect->state() == ORV_EFFECT_FINISHED) {
      std::lock_guard lock(stateMutex_);
      effects_.erase(ids[i]);
    }
  }
  std::lock_guard lock(stateMutex_);
  std::erase_if(playingList_, [](const auto& e) { return e->state() == ORV_EFFECT_FINISHED; });
}

// Each new effect goes in before the first listed effect it comesBefore, so it lands ahead of its
// equals. The audible prefix is then measured and its mask sent and stored. Finally every listed
// effect is started, muted when it lies past that prefix.
void Sequencer::processPlayList() {
  if (requestPending()) {
    log(LogLevel::Trace) << "Processing effect play list skipped.";
    return;
  }
  std::vector<std::shared_ptr<Sequence>> taken;
  {
    std::lock_guard lock(stateMutex_);
    if (newList_.empty()) return;
    taken.swap(newList_);
    newList_.reserve(20);
  }
  for (auto& effect : taken) {
    // One that ended before it started (stopped, or its play-at time lies
    // beyond its repetitions) would only hold a place in the budget.
    if (effect->finished()) {
      removeFinished(*effect);
      continue;
    }
    const auto at = std::find_if(playingList_.begin(), playingList_.end(),
                                 [&](const auto& listed) { return effect->comesBefore(*listed); });
    playingList_.insert(at, effect);
  }
  std::uint32_t audibleSlots = 0;
  std::size_t audible = 0;
  // With slot counts 4, 7 and 1 the sums run 4 then 11, so only the first effect is audible. The
  // break means the third effect is never checked, even though it would fit.
  for (int sum = 0; audible < playingList_.size(); ++audible) {
    sum += playingList_[audible]->slotCount();
    if (sum > kAudibleSlotBudget) break;
    audibleSlots |= playingList_[audible]->heldSlotMask();
  }
  const std::uint32_t mask = ~audibleSlots;
  sendMuteMask(mask);
  {
    std::lock_guard lock(exchangeMutex_);
    desiredMuteMask_ = mask;
  }
  for (std::size_t i = 0; i < playingList_.size(); ++i) playingList_[i]->start(i >= audible);
}

// The entry is erased only when the entry under the effect's id is this very object.
void Sequencer::removeFinished(const Sequence& effect) {
  std::lock_guard lock(stateMutex_);
  if (auto it = effects_.find(effect.effectId()); it != effects_.end() && it->second.get() == &effect)
    effects_.erase(it);
}

// While paused, each effect is marked paused and none is ticked. Otherwise each effect is ticked
// in list order, finished ones are dropped, and audibility is recomputed with the same budget.
// Because the sum only grows, every effect after the first overflow is muted. The mask is sent
// only when it changes.
void Sequencer::updatePlayingEffects() {
  bool paused;
  {
    std::lock_guard lock(stateMutex_);
    paused = paused_;
  }
  if (paused || requestPending()) {
    if (paused)
      for (const auto& effect : playingList_) effect->markPaused();
    // A paused loop says so once, not on every turn.
    if (!updateSkipLogged_) log(LogLevel::Trace) << "Playing effect update skipped.";
    updateSkipLogged_ = true;
    return;
  }
  updateSkipLogged_ = false;
  std::uint32_t audibleSlots = 0;
  int sum = 0;
  for (auto it = playingList_.begin(); it != playingList_.end();) {
    Sequence& effect = **it;
    effect.tick();
    if (effect.finished()) {
      removeFinished(effect);
      it = playingList_.erase(it);
      continue;
    }
    sum += effect.slotCount();
    const bool audible = sum <= kAudibleSlotBudget;
    if (audible) audibleSlots |= effect.heldSlotMask();
    effect.setMuted(!audible);
    ++it;
  }
  const std::uint32_t mask = ~audibleSlots;
  bool changed;
  {
    std::lock_guard lock(exchangeMutex_);
    changed = desiredMuteMask_ != mask;
    desiredMuteMask_ = mask;
  }
  if (changed) sendMuteMask(mask);
}

int Sequencer::registerSlot(int slot, bool muted, Sequence& holder) {
  // A slot that is already held passes to the new holder, and the old holder is told of the
  // release first.
  if (const auto it = slotTable_.find(slot); it != slotTable_.end()) {
    it->second->onSlotReleased(slot);
    slotTable_.erase(it);
    log(LogLevel::Debug) << "Slot " << slot << "already registered detected, reregistered to the latest sample.";
  }
  const std::uint32_t bit = 1u << slot;
  {
    std::lock_guard lock(exchangeMutex_);
    registeredMask_ |= bit;
    desiredMuteMask_ &= ~bit;
    // For slot 3 the bit is 0x8. It is set in the desired mute mask only when muted is true.
    if (muted) desiredMuteMask_ |= bit;
  }
  slotTable_[slot] = &holder;
  return ORV_NO_ERROR;
}

int Sequencer::unregisterSlot(int slot) {
  // An unknown slot is refused. The desired mute mask is left unchanged.
  if (!slotTable_.erase(slot)) {
    log(LogLevel::Debug) << "Cannot unregister slot (ID " << slot << "), slot is already free.";
    return ORV_ERROR_INVALID_PARAMETER;
  }
  std::lock_guard lock(exchangeMutex_);
  registeredMask_ &= ~(1u << slot);
  return ORV_NO_ERROR;
}

// The earliest time a playing effect needs a tick; never while paused.
Sequencer::Clock::time_point Sequencer::nextEffectDue() {
  // An empty list gives time_point::max(), so waitForWork waits only for the keep-alive.
  auto due = Clock::time_point::max();
  for (const auto& effect : playingList_) due = std::min(due, effect->nextDue());
  return due;
}

}  // namespace orv
