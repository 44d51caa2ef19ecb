#pragma once
// The merge of a sample's spatial key frames with its volume key frames into
// the one list of key frames its play message carries. The merge only decides
// times, which spatial keys each key frame takes its intensities from, and
// with which volume; turning that into bytes (weights) or vicinity lists is
// the reader's job.

#include <cstdint>
#include <vector>

namespace orv {

struct MergeKey {
  double order;  // the timestamp as written, which decides equality and order
  float time;    // the timestamp read as a 32-bit float
};

struct MergeVolumeKey {
  double order;
  float time;
  std::int32_t volume;
};

struct MergeStep {
  float time;
  int spatial;         // index of the spatial key whose intensities are used
  int previous = -1;   // >= 0: interpolate from `previous` to `spatial` by `ratio`
  float ratio = 0.0f;
  bool scaled = true;  // false only when there are no volume keys at all
  std::int32_t volume = 0;
};

// Both lists in array order; `spatial` is not empty.
std::vector<MergeStep> mergeKeyframes(const std::vector<MergeKey>& spatial, const std::vector<MergeVolumeKey>& volume);

}  // namespace orv
