#include "sequencer/sequence.hpp"

#include "core/log.hpp"
#include "pattern/pattern.hpp"

namespace orv {

Sequence::Sequence(std::shared_ptr<Pattern> pattern, std::int32_t patternId, const orv_effect_properties_t& properties)
    : pattern_(std::move(pattern)),
      patternId_(patternId),
      properties_(properties),
      slotCount_(pattern_ ? pattern_->getMaxSimultaneousSlots() : 0) {}

int Sequence::stop(float) {
  if (state_ == ORV_EFFECT_NOT_STARTED) {
    logLine(LogLevel::Trace, "Sequence") << "Cannot stop sequence (ID: " << effectId_ << "): never started playing";
    state_ = ORV_EFFECT_FINISHED;
    return -1;
  }
  state_ = ORV_EFFECT_FINISHED;
  return 0;
}

}  // namespace orv
