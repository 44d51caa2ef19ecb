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

// The failure answer of a play or resume naming a staged pattern that is no
// longer kept: the page then sends the pattern itself.
inline constexpr const char* not_staged = "NotStaged";

// Reads, checks, prepares and loads a pattern ahead of its play; answers
// the token that play and resume take in its place ("staged").
Answer stage(Call& call);
// Play and resume take either the pattern or the token of a staged one.
Answer play(Call& call);
Answer pause(Call& call);
Answer resume(Call& call);
Answer stop(Call& call);

}  // namespace qs
