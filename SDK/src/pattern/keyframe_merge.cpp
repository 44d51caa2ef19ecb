/*
 * Merges the two key lists in one pass, like a merge of sorted lists ordered by `order`, making
 * one step per distinct timestamp; keys with equal order share a single step. A spatial-only
 * instant takes a volume interpolated between its neighbouring volume keys. A volume-only instant
 * interpolates intensities between its neighbouring spatial keys through previous and ratio. Once
 * one list runs out, the other is copied with the last value held.
 */
#include "pattern/keyframe_merge.hpp"

#include "pattern/saturate.hpp"

namespace orv {
namespace {

// The volume at `time` between two volume keys, truncated toward zero.
std::int32_t volumeBetween(const MergeVolumeKey& before, const MergeVolumeKey& after, float time) {
  const float from = static_cast<float>(before.volume);
  const float to = static_cast<float>(after.volume);
  // Example: before {time 0, volume 100} and after {time 2, volume 50} at time 1 give ratio 0.5,
  // so (50 - 100) * 0.5 + 100 = 75.
  const float ratio = (time - before.time) / (after.time - before.time);
  return int32Of((to - from) * ratio + from);
}

}  // namespace

std::vector<MergeStep> mergeKeyframes(const std::vector<MergeKey>& s, const std::vector<MergeVolumeKey>& v) {
  const std::size_t spatialCount = s.size(), volumeCount = v.size();
  std::vector<MergeStep> out;
  out.reserve(spatialCount + volumeCount);
  std::size_t i = 0, j = 0;

  while (i < spatialCount && j < volumeCount) {
    const int si = static_cast<int>(i);
    if (s[i].order == v[j].order) {
      out.push_back({s[i].time, si, -1, 0.0f, true, v[j].volume});
      ++i;
      ++j;
    } else if (s[i].order < v[j].order) {
      const float time = s[i].time;
      // A spatial key earlier than every volume key takes the first volume as it is.
      const std::int32_t volume = j == 0 ? v[j].volume : volumeBetween(v[j - 1], v[j], time);
      out.push_back({time, si, -1, 0.0f, true, volume});
      ++i;
    } else {
      const float time = v[j].time;
      // A volume key earlier than every spatial key uses spatial key 0 without interpolation.
      if (i == 0) {
        out.push_back({time, 0, -1, 0.0f, true, v[j].volume});
      } else {
        // Example: spatial keys at times 0 and 4 with a volume key at time 1 give ratio 0.25, read
        // from key 0 toward key 1.
        const float ratio = (time - s[i - 1].time) / (s[i].time - s[i - 1].time);
        out.push_back({time, si, si - 1, ratio, true, v[j].volume});
      }
      ++j;
    }
  }
  for (; i < spatialCount; ++i) {
    if (volumeCount == 0) out.push_back({s[i].time, static_cast<int>(i), -1, 0.0f, false, 0});
    else out.push_back({s[i].time, static_cast<int>(i), -1, 0.0f, true, v[volumeCount - 1].volume});
  }
  // Volume keys after the last spatial key reuse that last key, which is why `spatial` must not be
  // empty; otherwise the index would be -1.
  for (; j < volumeCount; ++j) out.push_back({v[j].time, static_cast<int>(spatialCount) - 1, -1, 0.0f, true, v[j].volume});
  return out;
}

}  // namespace orv
