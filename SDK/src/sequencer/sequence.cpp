#include "sequencer/sequence.hpp"

#include <algorithm>
#include <cmath>
#include <ios>
#include <limits>
#include <numbers>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "pattern/pattern.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequence";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// A send the board could not take is tried again after this, or sooner on a board status.
constexpr auto kRetryDelay = std::chrono::milliseconds(20);
// Beyond this many whole passes the play-at time is reduced in one step.
constexpr float kLongestPassWalk = 65536.0f;

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

Sequence::Sequence(Sequencer& owner, std::shared_ptr<Pattern> pattern, std::int32_t patternId,
                   const orv_effect_properties_t& p)
    : owner_(owner),
      pattern_(std::move(pattern)),
      patternId_(patternId),
      // A play-at time that is not a number starts at the beginning.
      playAtTime_(std::isnan(p.playAtTime) ? 0.0f : p.playAtTime),
      volume_(p.volume),
      speed_(p.speed),
      repeatCount_(p.repeatCount),
      repeatDelay_(p.repeatDelay),
      maxDuration_(p.maxDuration),
      priority_(p.priority),
      height_(p.height * 0.24f),
      heading_(radians(p.heading)),
      tilting_(radians(p.tilting)),
      slotCount_(pattern_->getMaxSimultaneousSlots()),
      tracks_(static_cast<std::size_t>(pattern_->getTrackCount())) {
  prepare();
}

void Sequence::prepare() {
  const float d = pattern_->getDuration();
  if (d != 0.0f) {
    if (repeatCount_ > 0 && playAtTime_ >= static_cast<float>(repeatCount_ - 1) * repeatDelay_ +
                                               d * static_cast<float>(repeatCount_)) {
      state_ = ORV_EFFECT_FINISHED;
      log(LogLevel::Warning) << "Effect will not play as playAt time exceed the time to repeat the pattern.";
      return;
    }
    reducePlayAtTime(d);
  }
  const int trackCount = pattern_->getTrackCount();
  for (int k = 0; k < trackCount; ++k) {
    TrackCursor& cursor = tracks_[static_cast<std::size_t>(k)];
    const int samples = pattern_->getSampleCount(k);
    for (int s = 0; s < samples; ++s) {
      const float end = pattern_->getSampleEnd(k, s);
      if (end != 0.0f && !(end > playAtTime_)) {
        ++cursor.nextSample;
        continue;
      }
      const float timestamp = pattern_->getSampleTimestamp(k, s);
      if (!(timestamp > playAtTime_)) cursor.startOffset = playAtTime_ - timestamp;
      break;
    }
    if (cursor.nextSample >= samples) finishTrack(cursor);
  }
  if (tracksDone_ >= trackCount) {
    waiting_ = true;
    waitTime_ = playAtTime_ - d;
    log(LogLevel::Trace) << "Hitting a wait!";
  }
}

// Takes whole passes (the pattern and its delay) off the play-at time. A
// play-at time of many passes is reduced in one step: walking it pass by pass
// would take as long, and a float too large for a pass to change it would
// never end.
void Sequence::reducePlayAtTime(float duration) {
  const float period = duration + repeatDelay_;
  if (!(period > 0.0f) || !std::isfinite(period) || !(playAtTime_ > period)) return;
  if (playAtTime_ / period <= kLongestPassWalk) {
    while (playAtTime_ > period) {
      playAtTime_ -= period;
      if (repeatCount_ != 0) --repeatCount_;
    }
    return;
  }
  double rest = std::fmod(static_cast<double>(playAtTime_), static_cast<double>(period));
  if (!std::isfinite(rest)) rest = 0.0;  // an infinite time: the start of a pass
  if (rest == 0.0) rest = period;
  const double passes = std::round((static_cast<double>(playAtTime_) - rest) / period);
  if (repeatCount_ > 0) repeatCount_ = static_cast<std::int32_t>(std::max(1.0, repeatCount_ - passes));
  playAtTime_ = static_cast<float>(rest);
}

int Sequence::start(bool muted) {
  muted_ = muted;
  if (state_ != ORV_EFFECT_NOT_STARTED) {
    log(LogLevel::Trace) << "Sequence already playing (ID: " << effectId_ << ")";
    return -1;
  }
  startTime_ = repetitionStart_ = Clock::now();
  pausedTime_ = 0.0f;
  if (const int result = tick(); result != 0) return result;
  // The first tick may already have ended it (a maximum duration below zero).
  std::int32_t notStarted = ORV_EFFECT_NOT_STARTED;
  state_.compare_exchange_strong(notStarted, muted ? ORV_EFFECT_MUTED : ORV_EFFECT_PLAYING);
  return 0;
}

void Sequence::markPaused() {
  if (pausedMark_) return;
  pausedMark_ = true;
  pauseStart_ = Clock::now();
}

float Sequence::secondsSince(Clock::time_point from, Clock::time_point now) const {
  return static_cast<float>(std::chrono::duration<double>(now - from).count());
}

float Sequence::passSeconds(Clock::time_point now) const {
  float seconds = secondsSince(repetitionStart_, now) - pausedTime_;
  if (pausedMark_) seconds -= secondsSince(pauseStart_, now);
  return seconds;
}

int Sequence::tick() {
  const auto now = Clock::now();
  if (finished()) return 0;
  if (pausedMark_) {
    pausedMark_ = false;
    pausedTime_ += secondsSince(pauseStart_, now);
  }
  if (maxDuration_ != 0.0f && maxDuration_ <= secondsSince(startTime_, now) - pausedTime_) {
    log(LogLevel::Trace) << "Effect max duration reached.";
    stop(0.0f);
    state_ = ORV_EFFECT_FINISHED;
    return 0;
  }
  const int trackCount = pattern_->getTrackCount();
  if (stopping_ && tracksDone_ >= trackCount) {
    state_ = ORV_EFFECT_FINISHED;  // a fade-out that ended, also inside the delay between passes
    return 0;
  }
  float t = secondsSince(repetitionStart_, now) - pausedTime_;
  if (waiting_) {
    if (t < repeatDelay_ - waitTime_) return 0;
    repetitionStart_ = now;
    pausedTime_ = 0.0f;
    waiting_ = false;
    waitTime_ = 0.0f;
    t = 0.0f;
  } else {
    t = t * speed_;
  }
  int result = 0;
  sendDueSamples(now, t + playAtTime_, result);
  if (result != 0) return result;
  if (tracksDone_ < trackCount) return 0;
  if (repeatCount_ != 1 && !stopping_) {
    beginNextPass(now);
    return 0;
  }
  state_ = ORV_EFFECT_FINISHED;
  return 0;
}

void Sequence::sendDueSamples(Clock::time_point now, float patternTime, int& result) {
  if (now < retryAt_) return;  // the board took nothing a moment ago
  const int trackCount = pattern_->getTrackCount();
  for (int k = 0; k < trackCount && static_cast<std::int32_t>(heldSlots_.size()) < slotCount_; ++k) {
    const TrackCursor& cursor = tracks_[static_cast<std::size_t>(k)];
    if (cursor.state != kIdle || !(pattern_->getSampleTimestamp(k, cursor.nextSample) <= patternTime)) continue;
    if (!sendSample(k, result)) {
      if (result == 0) retryAt_ = now + kRetryDelay;
      return;
    }
  }
}

// Sends the next sample of track k: true when it holds a slot now. A failure
// leaves the track idle for a later tick, or (-2 in result) ends the effect.
bool Sequence::sendSample(int k, int& result) {
  TrackCursor& cursor = tracks_[static_cast<std::size_t>(k)];
  PlaySettings settings;
  settings.volume = volume_;
  settings.speed = speed_;
  settings.muted = muted_;
  settings.startOffset = cursor.startOffset;
  settings.height = height_;
  settings.heading = heading_;
  settings.tilting = tilting_;
  settings.boost = owner_.intensityBoost();  // through the request, with its log line
  pattern_->fillPlayMessage(k, cursor.nextSample, settings, message_);
  const float offset = cursor.startOffset;
  cursor.startOffset = 0.0f;
  const int slot = owner_.sendPlay(message_);
  log(LogLevel::Trace) << "Track -  " << k << "/" << cursor.nextSample << " is playing on slot " << std::hex << slot;
  switch (slot) {
    case ORV_ERROR_NO_AVAILABLE_SLOT: log(LogLevel::Error) << "Send play msg failed: no slot available"; return false;
    case ORV_ERROR_DEVICE_NOT_REACHABLE:
      log(LogLevel::Error) << "Send play msg failed: device not reachable";
      return false;
    case ORV_ERROR_INVALID_PARAMETER:
      log(LogLevel::Error)
          << "Send play message failed: invalid parameter in pattern, effect is stopped and pattern discarded.";
      endWithRefusedMessage();
      result = ORV_ERROR_INVALID_PARAMETER;
      return false;
    default: break;
  }
  if (slot < 0) {
    // No slot came back (the connection is going down, or the answer named no slot).
    log(LogLevel::Error) << "Send play msg failed: " << errorText(slot);
    return false;
  }
  owner_.registerSlot(slot, muted_, *this);
  heldSlots_.emplace(slot, k);
  noteSlotEnd(slot, k, cursor.nextSample, offset);
  cursor.state = kPlaying;
  return true;
}

// The board plays the sample from the answer on, for its maxDuration at the
// latest. That length is the pattern's, so at the effect's speed it lasts
// maxDuration / speed; a board may also count it in its own seconds: the
// later of the two is the end.
void Sequence::noteSlotEnd(int slot, int k, int sample, float offset) {
  const float end = pattern_->getSampleEnd(k, sample);
  float until = std::numeric_limits<float>::infinity();  // no end: it plays until stopped
  if (end != 0.0f && std::isfinite(end)) {
    const float left = std::max(0.0f, end - pattern_->getSampleTimestamp(k, sample) - offset);
    const float stretch = speed_ > 0.0f && speed_ < 1.0f ? 1.0f / speed_ : 1.0f;
    until = passSeconds(Clock::now()) + left * stretch;
  }
  heldUntil_.insert_or_assign(slot, until);
}

void Sequence::endWithRefusedMessage() {
  for (const auto& [slot, track] : heldSlots_) {
    owner_.sendStopSlot(static_cast<std::uint8_t>(slot), 0.0f);
    owner_.unregisterSlot(slot);
  }
  heldSlots_.clear();
  heldUntil_.clear();
  state_ = ORV_EFFECT_FINISHED;
  owner_.unloadPattern(patternId_);
}

void Sequence::finishTrack(TrackCursor& cursor) {
  if (cursor.state == kDone) return;
  cursor.state = kDone;
  ++tracksDone_;
}

void Sequence::beginNextPass(Clock::time_point now) {
  for (TrackCursor& cursor : tracks_) cursor = TrackCursor{};
  // Zero (or less) repeats until stopped: it is never counted down.
  if (repeatCount_ > 1) --repeatCount_;
  waiting_ = true;
  repetitionStart_ = now;
  pausedTime_ = 0.0f;
  tracksDone_ = 0;
  playAtTime_ = 0.0f;
}

int Sequence::onSlotReleased(int slot) {
  const auto it = heldSlots_.find(slot);
  if (it == heldSlots_.end()) {
    log(LogLevel::Debug) << "Could not find slot index.";
    return -1;
  }
  const int k = it->second;
  TrackCursor& cursor = tracks_[static_cast<std::size_t>(k)];
  if (stopping_ || pattern_->isLastSample(k, cursor.nextSample)) {
    finishTrack(cursor);
  } else {
    cursor.state = kIdle;
    ++cursor.nextSample;
  }
  heldSlots_.erase(it);
  heldUntil_.erase(slot);
  return 0;
}

int Sequence::stop(float fadeSeconds) {
  if (state_ == ORV_EFFECT_NOT_STARTED) {
    log(LogLevel::Trace) << "Cannot stop sequence (ID: " << effectId_ << "): never started playing";
    state_ = ORV_EFFECT_FINISHED;
    return -1;
  }
  if (fadeSeconds > 0.0f) {
    // The held slots fade out and end their tracks as the board frees them;
    // a track between samples sends nothing more.
    stopping_ = true;
    for (TrackCursor& cursor : tracks_)
      if (cursor.state == kIdle) finishTrack(cursor);
    for (const auto& [slot, track] : heldSlots_) owner_.sendStopSlot(static_cast<std::uint8_t>(slot), fadeSeconds);
    // The board fades for 0.3 s at most.
    const float fadeEnd = passSeconds(Clock::now()) + std::min(fadeSeconds, 0.3f);
    for (auto& [slot, until] : heldUntil_) until = std::min(until, fadeEnd);
    return 0;
  }
  for (const auto& [slot, track] : heldSlots_) {
    owner_.sendStopSlot(static_cast<std::uint8_t>(slot), fadeSeconds);
    owner_.unregisterSlot(slot);
  }
  heldSlots_.clear();
  heldUntil_.clear();
  state_ = ORV_EFFECT_FINISHED;
  return 0;
}

void Sequence::retrySoon() { retryAt_ = Clock::time_point{}; }

void Sequence::setMuted(bool muted) {
  muted_ = muted;
  std::int32_t expected = muted ? ORV_EFFECT_PLAYING : ORV_EFFECT_MUTED;
  state_.compare_exchange_strong(expected, muted ? ORV_EFFECT_MUTED : ORV_EFFECT_PLAYING);
}

bool Sequence::comesBefore(const Sequence& listed) const {
  if (priority_ != listed.priority_) return priority_ < listed.priority_;
  return listed.slotCount_ >= slotCount_;
}

bool Sequence::holdsASlotPastItsEnd(Clock::time_point now) const {
  if (heldUntil_.empty()) return false;
  const float seconds = passSeconds(now);
  return std::any_of(heldUntil_.begin(), heldUntil_.end(), [&](const auto& held) { return held.second < seconds; });
}

std::uint32_t Sequence::heldSlotMask() const {
  std::uint32_t mask = 0;
  for (const auto& [slot, track] : heldSlots_) mask |= 1u << slot;
  return mask;
}

}  // namespace orv
