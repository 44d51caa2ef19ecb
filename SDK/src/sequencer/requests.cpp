// Playback requests from the C interface (queued under the state lock) and the
// sequencing loop's steps that carry them out.
#include <algorithm>
#include <cmath>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

using protocol::CommandId;
constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

constexpr std::uint32_t kSlotBits = (1u << protocol::kSlotCount) - 1;

float clampFade(float seconds) { return std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, 0.3f); }

}  // namespace

int Sequencer::playEffect(int patternId, const orv_effect_properties_t& p) {
  log(LogLevel::Info) << "Command: playEffect(" << patternId << ", pr-" << p.priority << ", vol-" << p.volume
                      << ", spd-" << p.speed << ", rpc" << p.repeatCount << ", rpd" << p.repeatDelay << ", pat"
                      << p.playAtTime << ", md" << p.maxDuration << ", het" << p.height << ", hng" << p.heading
                      << ", tng" << p.tilting << ")";
  std::shared_ptr<Pattern> pattern;
  {
    std::lock_guard lock(stateMutex_);
    if (auto it = patterns_.find(patternId); it != patterns_.end()) pattern = it->second;
  }
  if (!pattern) {
    log(LogLevel::Error) << "Could not play effect: Pattern ID " << patternId << " not found.";
    return ORV_ERROR_INVALID_PARAMETER;
  }
  auto effect = std::make_shared<Sequence>(std::move(pattern), patternId, p);
  int id;
  {
    std::lock_guard lock(stateMutex_);
    id = nextEffectId_++;
    effect->setEffectId(id);
    effects_[id] = effect;
    newList_.push_back(effect);
  }
  wake_.notify_all();
  log(LogLevel::Info) << "Effect assigned to ID: " << id;
  return id;
}

int Sequencer::stopEffect(int effectId, float fadeSeconds) {
  log(LogLevel::Info) << "Command: stopEffect(" << effectId << ", " << fadeSeconds << ")";
  const char* refusal = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    if (std::find(stopList_.begin(), stopList_.end(), effectId) != stopList_.end()) {
      refusal = ") is already set to stop.";
    } else if (!effects_.count(effectId)) {
      refusal = ") cannot be stopped as it is not found.";
    } else {
      stopList_.push_back(effectId);
      stopFades_.push_back(clampFade(fadeSeconds));
    }
  }
  if (refusal) {
    log(LogLevel::Error) << "Effect (ID: " << effectId << refusal;
    return ORV_ERROR_INVALID_PARAMETER;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

int Sequencer::pauseAll() {
  log(LogLevel::Info) << "Command: pauseAll";
  bool accepted;
  {
    std::lock_guard lock(stateMutex_);
    accepted = !stopAllRequested_ && !resumeAllRequested_;
    if (accepted) pauseAllRequested_ = true;
  }
  if (!accepted) {
    log(LogLevel::Warning) << "Unable to pause all effects: " << errorText(ORV_ERROR_PRIORITY_COMMAND_WAITING);
    return ORV_ERROR_PRIORITY_COMMAND_WAITING;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

int Sequencer::resumeAll() {
  log(LogLevel::Info) << "Command: resumeAll";
  bool accepted;
  {
    std::lock_guard lock(stateMutex_);
    accepted = !stopAllRequested_;
    if (accepted) resumeAllRequested_ = true;
  }
  if (!accepted) {
    log(LogLevel::Warning) << "Unable to resume all effects: " << errorText(ORV_ERROR_PRIORITY_COMMAND_WAITING);
    return ORV_ERROR_PRIORITY_COMMAND_WAITING;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

int Sequencer::stopAll() {
  log(LogLevel::Info) << "Command: stopAll";
  {
    std::lock_guard lock(stateMutex_);
    stopAllRequested_ = true;
    stopList_.clear();
    stopFades_.clear();
    newList_.clear();
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

bool Sequencer::requestPending() {
  std::lock_guard lock(stateMutex_);
  return stopAllRequested_ || resumeAllRequested_ || pauseAllRequested_;
}

void Sequencer::releaseFreedSlots() {
  if (requestPending()) return;
  std::uint32_t reserved, registered;
  {
    std::lock_guard lock(exchangeMutex_);
    reserved = boardReservedMask_;
    registered = registeredMask_;
  }
  if (reserved == registered) return;
  for (int n = 0; n < protocol::kSlotCount; ++n) {
    const std::uint32_t bit = 1u << n;
    if ((reserved & bit) == (registered & bit)) continue;
    if (slotTable_.erase(n)) {
      std::lock_guard lock(exchangeMutex_);
      registeredMask_ &= ~bit;
    } else {
      log(LogLevel::Trace) << "Slot " << n << " should be free. Stop called.";
      sendStopSlot(static_cast<std::uint8_t>(n), 0.0f);
    }
  }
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
    effects_.clear();
    playingList_.clear();
    slotTable_.clear();
    stopAllRequested_ = false;
  }
  std::lock_guard lock(exchangeMutex_);
  registeredMask_ = 0;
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
  std::lock_guard lock(stateMutex_);
  std::erase_if(playingList_, [](const auto& e) { return e->state() == ORV_EFFECT_FINISHED; });
}

// Effects wait in newList until a slot scheduler starts them on the board;
// this build queues them only, so a stop or stop-all ends them before they play.
void Sequencer::processPlayList() {}

void Sequencer::updatePlayingEffects() {
  bool paused;
  {
    std::lock_guard lock(stateMutex_);
    paused = paused_;
  }
  if (paused || requestPending()) {
    // A paused loop says so once, not on every turn.
    if (!updateSkipLogged_) log(LogLevel::Trace) << "Playing effect update skipped.";
    updateSkipLogged_ = true;
    return;
  }
  updateSkipLogged_ = false;
  // Every slot that no audible effect holds is muted; bits 20-31 stay set.
  std::uint32_t audible = 0;
  for (const auto& [slot, holder] : slotTable_) audible |= 1u << slot;
  const std::uint32_t mask = ~audible;
  bool changed;
  {
    std::lock_guard lock(exchangeMutex_);
    changed = desiredMuteMask_ != mask;
    desiredMuteMask_ = mask;
  }
  if (changed) sendMuteMask(mask);
}

void Sequencer::keepAlive() {
  const auto last = Clock::time_point(Clock::duration(lastAnswerTime_.load()));
  if (std::chrono::duration<float>(Clock::now() - last).count() <= 1.0f) return;
  const auto frame = protocol::shortCommand(CommandId::KeepAlive);
  sendCommand(frame.data(), frame.size());
}

}  // namespace orv
