// The playback commands: play, pause, resume and stop, with the playback
// clock that follows them.
#pragma once

#include "pattern/records.hpp"
#include "sdk/playback_clock.hpp"
#include "shell/command.hpp"

namespace qs {

// The pattern as the SDK gets it: a gui filled in when there is none, only
// the tracks that sound and have samples, samples and key frames sorted by
// time (stable).
Pattern prepare_for_play(Pattern pattern);

// When the clock of a pattern ends: at the latest sample end, or never when
// a sample repeats until stopped.
ClockSpan clock_span(const Pattern& pattern);

Answer play(Call& call);
Answer pause(Call& call);
Answer resume(Call& call);
Answer stop(Call& call);

}  // namespace qs
