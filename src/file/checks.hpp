// What a loaded pattern must satisfy beyond its record: the editor part
// completed, and every sample within the catalogue and the numeric limits.
#pragma once

#include "pattern/records.hpp"

#include <optional>
#include <string>

namespace qs {

// Each track is a row of the editor, which files the row's samples under its
// id: the track's `gui` entry's id, else its position. Refuses a pattern
// whose rows do not all have distinct ids that an i8 holds: more tracks than
// there are such ids, a track without id at a position beyond 127, or an id
// that an earlier track has.
std::optional<std::string> check_row_ids(const Pattern& pattern);

// Gives every `gui` entry a lock (false) and an id (its position) when it
// has none, or a `gui` with one plain entry per track when there is none.
// Refuses an entry without id at a position an i8 cannot hold.
std::optional<std::string> complete_gui(Pattern& pattern);

// Removes every `gui` colour that is not of the palette's form bg-[#rrggbb],
// so the interface gives that row its palette colour and no other text of
// the file reaches a class attribute.
void drop_foreign_colours(Pattern& pattern);

// The message of the first sample, track by track, that breaks a rule.
std::optional<std::string> check_samples(const Pattern& pattern);

// The rules after the index one, for a sample of a signal of that duration;
// all in 32-bit arithmetic.
std::optional<std::string> check_sample(const Sample& sample, float duration);

}  // namespace qs
