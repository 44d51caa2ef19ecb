#pragma once
// One played effect: a loaded pattern played with the properties given to
// orv_playEffect. The sequencer's tables hold it from the play request until
// it finishes; the sequencing thread starts, ticks and stops it.

#include <atomic>
#include <cstdint>
#include <memory>

#include "orv_types.h"

namespace orv {

class Pattern;

class Sequence {
 public:
  Sequence(std::shared_ptr<Pattern> pattern, std::int32_t patternId, const orv_effect_properties_t& properties);

  std::int32_t effectId() const { return effectId_; }
  void setEffectId(std::int32_t id) { effectId_ = id; }
  std::int32_t patternId() const { return patternId_; }
  std::int32_t priority() const { return properties_.priority; }
  std::int32_t slotCount() const { return slotCount_; }
  // An orv_effect_state code.
  // Written by the sequencing thread, read by any thread.
  std::int32_t state() const { return state_.load(); }

  // Ends an effect that never started (it leaves the tables at the next stop step).
  // 0, or -1 when it was never started.
  int stop(float fadeSeconds);

 private:
  std::shared_ptr<Pattern> pattern_;  // kept alive after orv_unloadPattern
  std::int32_t patternId_;
  orv_effect_properties_t properties_;
  std::int32_t slotCount_ = 0;
  std::int32_t effectId_ = -1;
  std::atomic<std::int32_t> state_{ORV_EFFECT_NOT_STARTED};
};

}  // namespace orv
