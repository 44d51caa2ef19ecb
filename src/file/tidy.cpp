/*
 * Prepares a pattern for saving: tracks without samples are dropped with their editor entries, and
 * samples and key frames are stably put in timestamp order.
 */
#include "file/tidy.hpp"

#include <algorithm>

namespace qs {

namespace {

template <class T>
void stable_sort_by_timestamp(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.timestamp < b.timestamp; });
}

}  // namespace

void drop_empty_tracks(Pattern& pattern) {
  std::vector<Track> tracks;
  std::vector<TrackData> entries;
  for (std::size_t i = 0; i < pattern.tracks.size(); ++i) {
    if (pattern.tracks[i].samples.empty()) continue;
    tracks.push_back(std::move(pattern.tracks[i]));
    // Tracks [empty A, B, C] with entries [a, b, c, d] leave [B, C] and [b, c]; a shorter entry
    // list simply yields fewer entries.
    if (pattern.gui && i < pattern.gui->tracks.size()) entries.push_back(std::move(pattern.gui->tracks[i]));
  }
  pattern.tracks = std::move(tracks);
  if (pattern.gui) pattern.gui->tracks = std::move(entries);
}

void sort_by_time(Pattern& pattern) {
  for (auto& track : pattern.tracks) {
    stable_sort_by_timestamp(track.samples);
    for (auto& sample : track.samples) {
      stable_sort_by_timestamp(sample.spat_keyframes);
      stable_sort_by_timestamp(sample.volume_keyframes);
    }
  }
}

}  // namespace qs
