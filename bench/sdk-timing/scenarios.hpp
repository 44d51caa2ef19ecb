#pragma once
// The patterns the benchmark plays, with the time at which each sample is due.
// Each sample carries its identity in its play message: signal index = track
// + 1, start crop = index of the sample in its track (the board ignores both).

#include <string>
#include <vector>

namespace bench {

struct ScheduledSample {
  int track = 0;
  int index = 0;
  float at = 0.0f;      // seconds on the pattern's time line
  float length = 0.0f;  // seconds
  // Starts as the sample before it on its track ends, so it waits for the
  // board to free that sample's slot.
  bool chained = false;
  int burst = -1;  // samples due together share a burst number
};

struct Scenario {
  std::string name;
  std::string json;
  std::vector<ScheduledSample> samples;
};

// Isolated samples on one track, `count` of them every 50 ms.
Scenario singleSamples(int count);
// After one sample at 0, `bursts` times five samples due at once (five tracks).
Scenario fiveAtOnce(int bursts);
// `links` samples of 40 ms back to back on one track.
Scenario chain(int links);
// Four tracks of samples of 30 to 200 ms with gaps of 0 to 100 ms, about
// `seconds` long (a fixed pseudo-random sequence).
Scenario longPattern(float seconds);
// One sample of 20 ms at 0.
Scenario oneSample();

}  // namespace bench
