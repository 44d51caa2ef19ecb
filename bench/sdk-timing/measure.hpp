#pragma once
// Figures from the frames the simulated board received.

#include <nlohmann/json.hpp>
#include <vector>

#include "board.hpp"
#include "scenarios.hpp"

namespace bench {

using Json = nlohmann::ordered_json;

// {"n", "p50", "p99", "max"} of values in milliseconds (null figures when empty).
Json stats(std::vector<double> ms);

struct Arrival {
  int track = 0;
  int index = 0;
  orv::sim::Clock::time_point at;
};
// The play messages among `frames`, from the `from`-th frame on, identified by
// the track and index they carry.
std::vector<Arrival> playArrivals(const std::vector<orv::sim::ReceivedFrame>& frames, std::size_t from);

// Lateness of each scheduled sample against the schedule started by the
// effect's first play message, in milliseconds; missing and repeated sends
// are counted.
struct Lateness {
  std::vector<double> ms;  // parallel to the scenario's samples; NaN when never sent
  int missing = 0;
  int repeated = 0;
  std::size_t reference = 0;  // the sample whose message started the schedule (lateness 0)
};
Lateness lateness(const Scenario& scenario, const std::vector<Arrival>& arrivals);

// Lateness of the non-chained messages (not the reference). With
// `firstOfEachBurst`, of the messages due together only the first one sent:
// the others wait, one exchange each, behind it.
std::vector<double> nonChainedMs(const Scenario& scenario, const Lateness& late, bool firstOfEachBurst);

// The scenario's figures: every message, non-chained and chained ones apart,
// and the scenario's own (position in a burst, drift along a chain).
Json scenarioFigures(const Scenario& scenario, const Lateness& late);

}  // namespace bench
