// What saving does to a pattern before writing it.
#pragma once

#include "pattern/records.hpp"

namespace qs {

// Drops the tracks without samples together with their `gui` entries, so
// entry i still belongs to track i; entries beyond the last track, which
// belong to none, are dropped too.
void drop_empty_tracks(Pattern& pattern);

// Samples, then each sample's key frames and volume keys, in time order;
// equal times keep the order they came in.
void sort_by_time(Pattern& pattern);

}  // namespace qs
