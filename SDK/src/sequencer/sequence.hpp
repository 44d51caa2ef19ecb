#pragma once
// One played effect: a loaded pattern played with the properties given to
// orv_playEffect. It keeps its own clock, walks each track sample by sample,
// sends a play message for every sample that falls due while it holds fewer
// slots than its pattern needs at most, repeats, stops at its maximum
// duration, and stops on request with or without a fade.
//
// The sequencer's tables hold it from the play request until it finishes.
// Everything but state() belongs to the sequencing thread (the constructor
// runs on the caller's thread before the effect is handed over under the
// state lock).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "orv_types.h"
#include "protocol/play_message.hpp"

namespace orv {

class Pattern;
class Sequencer;

class Sequence {
 public:
  using Clock = std::chrono::steady_clock;

  Sequence(Sequencer& owner, std::shared_ptr<Pattern> pattern, std::int32_t patternId,
           const orv_effect_properties_t& properties);

  std::int32_t effectId() const { return effectId_; }
  void setEffectId(std::int32_t id) { effectId_ = id; }
  std::int32_t patternId() const { return patternId_; }
  std::int32_t priority() const { return priority_; }
  std::int32_t slotCount() const { return slotCount_; }
  // An orv_effect_state code. Written by the sequencing thread, read by any thread.
  std::int32_t state() const { return state_.load(); }
  bool finished() const { return state() == ORV_EFFECT_FINISHED; }

  // Starts the clock and sends what is due: 0, -1 when already started, or
  // the error of the first tick.
  int start(bool muted);
  // Sends the samples that are due, finishes, or begins the next pass: 0 or -2.
  int tick();
  // 0, or -1 when the effect never started (it is then finished).
  int stop(float fadeSeconds);
  // The board freed `slot` or another effect took it over: 0, or -1 when
  // this effect does not hold it.
  int onSlotReleased(int slot);
  void setMuted(bool muted);
  // A slot came free: a send the board refused for want of one may go at once.
  void retrySoon();
  // Notes the start of a pause (once per pause); the next tick discounts it.
  void markPaused();

  // Whether this effect, newly played, goes ahead of `listed` in the playing
  // list: lower priority values first, then fewer slots; ahead of equals.
  bool comesBefore(const Sequence& listed) const;
  // Bit n set for each slot n this effect holds.
  std::uint32_t heldSlotMask() const;
  // Whether the board still holds a slot of this effect after its sample
  // should have ended there: the push that frees it may have been lost.
  bool holdsASlotPastItsEnd(Clock::time_point now) const;
  // The earliest time at which a tick may send, finish or begin a pass;
  // Clock::time_point::max() when only a board status can move it on.
  Clock::time_point nextDue() const;

 private:
  enum TrackState : std::int8_t { kIdle = 0, kPlaying = 1, kDone = 2 };
  struct TrackCursor {
    int nextSample = 0;
    float startOffset = 0.0f;  // seconds into the first sample when starting inside it
    TrackState state = kIdle;
  };

  void prepare();
  void reducePlayAtTime(float duration);
  void sendDueSamples(Clock::time_point now, float patternTime, int& result);
  bool sendSample(int track, int& result);
  void endWithRefusedMessage();
  void finishTrack(TrackCursor& cursor);
  void beginNextPass(Clock::time_point now);
  float secondsSince(Clock::time_point from, Clock::time_point now) const;
  // Seconds into the current pass, pauses not counted (also the one going on).
  float passSeconds(Clock::time_point now) const;
  // Notes until when the board may hold `slot`, which now plays sample
  // `sample` of track k from `offset` seconds into it.
  void noteSlotEnd(int slot, int k, int sample, float offset);

  Sequencer& owner_;
  std::shared_ptr<Pattern> pattern_;  // kept alive after orv_unloadPattern
  const std::int32_t patternId_;

  Clock::time_point startTime_{};
  Clock::time_point repetitionStart_{};
  Clock::time_point pauseStart_{};
  float pausedTime_ = 0.0f;  // seconds of pauses since the current pass began
  float playAtTime_;
  const float volume_;
  const float speed_;
  std::int32_t repeatCount_;  // counts down; 1 = last pass; 0 = until stopped
  const float repeatDelay_;
  const float maxDuration_;
  const std::int32_t priority_;
  const float height_;   // metres
  const float heading_;  // radians
  const float tilting_;  // radians
  bool muted_ = false;
  bool pausedMark_ = false;
  bool stopping_ = false;
  const std::int32_t slotCount_;
  bool waiting_ = false;  // in the delay between passes
  int tracksDone_ = 0;
  float waitTime_ = 0.0f;  // part of the delay already spent when starting inside it
  std::int32_t effectId_ = -1;
  std::atomic<std::int32_t> state_{ORV_EFFECT_NOT_STARTED};
  std::map<int, int> heldSlots_;  // slot number -> track index
  // slot number -> pass seconds (passSeconds) by which the board should have
  // freed it; infinity for a sample without end, which plays until stopped
  std::map<int, float> heldUntil_;
  std::vector<TrackCursor> tracks_;
  // A send the board could not take (no slot, no device) is tried again
  // from this time on, or as soon as a slot comes free (retrySoon).
  Clock::time_point retryAt_{};
  protocol::play::Buffer message_{};
};

}  // namespace orv
