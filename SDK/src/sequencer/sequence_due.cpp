// When an effect next needs a tick: the sequencing loop sleeps until the
// earliest of these times instead of ticking without pause.
#include <algorithm>
#include <cmath>

#include "pattern/pattern.hpp"
#include "sequencer/sequence.hpp"

namespace orv {
namespace {

using Clock = Sequence::Clock;
constexpr Clock::time_point kNever = Clock::time_point::max();
// Beyond this the time is as good as never (and would overflow the clock).
constexpr double kFarSeconds = 1e7;

// base + seconds, a little late rather than early: the tick compares float
// seconds, and waking before its comparison holds would only wake again.
Clock::time_point after(Clock::time_point base, double seconds, double scale) {
  if (!(seconds < kFarSeconds)) return kNever;
  seconds = std::max(seconds, -kFarSeconds);
  const double margin = 2e-6 + scale * 4e-7;
  return base + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + margin));
}

}  // namespace

Clock::time_point Sequence::nextDue() const {
  const std::int32_t state = state_.load();
  if (state == ORV_EFFECT_FINISHED || state == ORV_EFFECT_NOT_STARTED) return kNever;
  const int trackCount = pattern_->getTrackCount();
  if (pausedMark_ || (stopping_ && tracksDone_ >= trackCount)) return Clock::now();
  Clock::time_point due = kNever;
  if (maxDuration_ != 0.0f)
    due = after(startTime_, static_cast<double>(pausedTime_) + maxDuration_, std::abs(maxDuration_));
  if (waiting_) {
    const double delay = static_cast<double>(repeatDelay_) - waitTime_;
    return std::min(due, after(repetitionStart_, pausedTime_ + delay, std::abs(delay)));
  }
  if (tracksDone_ >= trackCount) return Clock::now();  // the pass ends at the next tick
  if (static_cast<std::int32_t>(heldSlots_.size()) >= slotCount_ || !(speed_ > 0.0f)) return due;
  for (int k = 0; k < trackCount; ++k) {
    const TrackCursor& cursor = tracks_[static_cast<std::size_t>(k)];
    if (cursor.state != kIdle) continue;
    const double timestamp = pattern_->getSampleTimestamp(k, cursor.nextSample);
    const double patternSeconds = timestamp - playAtTime_;
    const Clock::time_point sampleDue = after(repetitionStart_, pausedTime_ + patternSeconds / speed_,
                                              (std::abs(timestamp) + std::abs(playAtTime_)) / speed_);
    due = std::min(due, std::max(sampleDue, retryAt_));
  }
  return due;
}

}  // namespace orv
