// The largest number of samples of a pattern that sound at the same moment.
// A sample without an end counts as sounding for ever.

#include "pattern/pattern.hpp"

#include <algorithm>

namespace orv {

std::int32_t Pattern::countSimultaneousSlots(const std::vector<std::shared_ptr<Track>>& tracks) {
  std::vector<float> starts, ends;
  for (const auto& track : tracks) {
    bool giving = true;  // a track gives ends up to its first sample without one
    for (const TrackSample& s : track->samples) {
      starts.push_back(s.timestamp);
      const float end = sampleEnd(s);
      giving = giving && end > 0.0f;
      if (giving) ends.push_back(end);
    }
  }
  // Sorted, so that a track whose samples are out of order cannot hide an overlap.
  std::stable_sort(starts.begin(), starts.end());
  std::stable_sort(ends.begin(), ends.end());

  std::int32_t count = 0, maximum = 0;
  std::size_t nextEnd = 0;
  for (std::size_t nextStart = 0; nextStart < starts.size();) {
    // An end at the very time of a start comes first: samples that only touch do not overlap.
    if (nextEnd < ends.size() && ends[nextEnd] <= starts[nextStart]) {
      ++nextEnd;
      --count;
    } else {
      ++nextStart;
      maximum = std::max(maximum, ++count);
    }
  }
  return maximum;
}

}  // namespace orv
