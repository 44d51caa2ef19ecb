// Playback requests from the C interface: each only queues work under the
// state lock and wakes the sequencing thread, which carries it out
// (schedule.cpp).
#include <algorithm>
#include <cmath>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// NaN becomes no fade, and any other value is held to 0–0.3 seconds: 0.5 gives 0.3, and -1 gives
// 0.
float clampFade(float seconds) { return std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, 0.3f); }

}  // namespace

// The pattern is copied out under the lock and the Sequence is built outside it. A second locked
// step then gives the effect the next id (one higher per call), records it in effects_ and queues
// it in newList_, where the sequencing thread's play-list step takes it up.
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
  auto effect = std::make_shared<Sequence>(*this, std::move(pattern), patternId, p);
  int id;
  {
    std::lock_guard lock(stateMutex_);
    id = nextEffectId_++;
    // The id is set before the effect is visible in newList_, so removeFinished can find it under
    // that id.
    effect->setEffectId(id);
    effects_[id] = effect;
    newList_.push_back(effect);
  }
  // This wakes waitForWork, whose pending check now sees a non-empty newList_.
  wake_.notify_all();
  log(LogLevel::Info) << "Effect assigned to ID: " << id;
  return id;
}

// The fade is queued in stopFades_ at the same index as the id in stopList_, because
// processStopList pairs them by position.
int Sequencer::stopEffect(int effectId, float fadeSeconds) {
  log(LogLevel::Info) << "Command: stopEffect(" << effectId << ", " << fadeSeconds << ")";
  const char* refusal = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    // A pending id is refused, so each id appears in stopList_ at most once per turn.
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
    // A pending pause is only set again. A pending stop-all or resume-all refuses it with
    // ORV_ERROR_PRIORITY_COMMAND_WAITING.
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
    // Only a pending stop-all refuses a resume. A pending pause does not.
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

// Stops what was played before the call; an effect played after it is not
// part of the stop, even while the request is still being carried out.
int Sequencer::stopAll() {
  log(LogLevel::Info) << "Command: stopAll";
  {
    std::lock_guard lock(stateMutex_);
    // The queued stops and plays are dropped, because the stop-all covers them. The call is never
    // refused and always returns ORV_NO_ERROR.
    stopAllRequested_ = true;
    stopList_.clear();
    stopFades_.clear();
    newList_.clear();
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

}  // namespace orv
