/*
 * Turns what the simulated board received into timing figures. playArrivals picks the play
 * messages out of the frame log; lateness matches them to the scenario's samples and measures each
 * one's delay against a schedule anchored on the first arrival; nonChainedMs and scenarioFigures
 * summarise those delays through stats. Callers pass the frame index counted before the play, so
 * earlier traffic stays out.
 */
#include "measure.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "protocol/play_message.hpp"

namespace bench {
namespace {

namespace play = orv::protocol::play;

// Nearest-rank percentile: rank = ceil(p*n), clamped to 1..n. With n 60 and p 0.99, ceil(59.4) =
// 60 picks the largest; with n 200 it picks the 198th. The list must be sorted and non-empty.
double percentile(const std::vector<double>& sorted, double p) {
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

}  // namespace

// Sorts its own copy; an empty list gives n 0 and nulls rather than numbers.
Json stats(std::vector<double> ms) {
  if (ms.empty()) return {{"n", 0}, {"p50", nullptr}, {"p99", nullptr}, {"max", nullptr}};
  std::sort(ms.begin(), ms.end());
  return {{"n", ms.size()},
          {"p50", round3(percentile(ms, 0.50))},
          {"p99", round3(percentile(ms, 0.99))},
          {"max", round3(ms.back())}};
}

std::vector<Arrival> playArrivals(const std::vector<orv::sim::ReceivedFrame>& frames, std::size_t from) {
  std::vector<Arrival> out;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const auto& bytes = frames[i].bytes;
    // Only frames of exactly the play sample length whose first byte is 0x01 count as play
    // messages.
    if (bytes.size() != orv::protocol::kPlaySampleLength || bytes[0] != 0x01) continue;
    const play::Header header = play::readHeader(bytes.data());
    // The header's signal index minus one becomes the track, and the start crop cast to int
    // becomes the index; lateness looks samples up by this pair.
    out.push_back({header.signalIndex - 1, static_cast<int>(header.startCrop), frames[i].arrival});
  }
  return out;
}

Lateness lateness(const Scenario& scenario, const std::vector<Arrival>& arrivals) {
  Lateness out;
  // NaN marks a sample with no arrival yet; the loop below fills each slot once.
  out.ms.assign(scenario.samples.size(), std::nan(""));
  if (arrivals.empty()) {
    out.missing = static_cast<int>(scenario.samples.size());
    return out;
  }
  std::map<std::pair<int, int>, std::size_t> position;
  for (std::size_t i = 0; i < scenario.samples.size(); ++i)
    position[{scenario.samples[i].track, scenario.samples[i].index}] = i;
  // The effect's clock starts with its first message, which is due at its sample's time.
  const Arrival& first = arrivals.front();
  // If the first arrival matches no sample there is no schedule, so every sample counts as
  // missing.
  const auto known = position.find({first.track, first.index});
  if (known == position.end()) {
    out.missing = static_cast<int>(scenario.samples.size());
    return out;
  }
  out.reference = known->second;
  const auto firstAt = scenario.samples[out.reference].at;
  // The origin is the first arrival minus its due time. If the first sample is due at 0.5 s and
  // arrives at T, the origin is T - 0.5 s, and a sample due at 1.0 s that arrives at T + 0.52 s is
  // 20 ms late.
  const auto origin = first.at - std::chrono::duration_cast<orv::sim::Clock::duration>(std::chrono::duration<double>(firstAt));
  for (const Arrival& a : arrivals) {
    const auto found = position.find({a.track, a.index});
    if (found == position.end()) continue;
    double& slot = out.ms[found->second];
    // Only the first arrival of a sample is timed; later ones add to repeated.
    if (!std::isnan(slot)) {
      ++out.repeated;
      continue;
    }
    const double due = scenario.samples[found->second].at;
    // Negative when a message arrives before its due time.
    slot = (std::chrono::duration<double>(a.at - origin).count() - due) * 1e3;
  }
  for (double v : out.ms)
    if (std::isnan(v)) ++out.missing;
  return out;
}

// Skips the reference sample, whose lateness is 0 by construction, along with chained and missing
// samples. With firstOfEachBurst, each burst is reduced to its smallest lateness, while samples
// outside bursts pass through as they are; those come first, then one value per burst in burst
// order.
std::vector<double> nonChainedMs(const Scenario& scenario, const Lateness& late, bool firstOfEachBurst) {
  std::vector<double> out;
  std::map<int, double> firstInBurst;
  for (std::size_t i = 0; i < late.ms.size(); ++i) {
    const ScheduledSample& s = scenario.samples[i];
    if (i == late.reference || s.chained || std::isnan(late.ms[i])) continue;
    if (!firstOfEachBurst || s.burst < 0) {
      out.push_back(late.ms[i]);
    } else if (auto [it, added] = firstInBurst.emplace(s.burst, late.ms[i]); !added) {
      it->second = std::min(it->second, late.ms[i]);
    }
  }
  for (const auto& [burst, ms] : firstInBurst) out.push_back(ms);
  return out;
}

Json scenarioFigures(const Scenario& scenario, const Lateness& late) {
  std::vector<double> chained, free;
  for (std::size_t i = 0; i < late.ms.size(); ++i) {
    if (std::isnan(late.ms[i]) || i == late.reference) continue;  // it defines the schedule
    (scenario.samples[i].chained ? chained : free).push_back(late.ms[i]);
  }
  std::vector<double> all = chained;
  all.insert(all.end(), free.begin(), free.end());
  Json out = {{"messages", scenario.samples.size()},
              {"missing", late.missing},
              {"repeated", late.repeated},
              {"lateness_ms", stats(all)},
              {"non_chained_lateness_ms", stats(free)},
              {"chained_lateness_ms", stats(chained)}};
  // Each burst's values are sorted, and place p gets the p-th smallest of every burst; values past
  // the fifth are dropped, and a place with no values shows a null median.
  if (scenario.name == "five_at_once") {
    // Messages due together go one exchange after another: lateness by place in the burst.
    std::map<int, std::vector<double>> bursts;
    for (std::size_t i = 0; i < late.ms.size(); ++i)
      if (scenario.samples[i].burst >= 0 && !std::isnan(late.ms[i])) bursts[scenario.samples[i].burst].push_back(late.ms[i]);
    std::vector<std::vector<double>> byPlace(5);
    for (auto& [burst, values] : bursts) {
      std::sort(values.begin(), values.end());
      for (std::size_t p = 0; p < values.size() && p < byPlace.size(); ++p) byPlace[p].push_back(values[p]);
    }
    Json places = Json::array();
    for (auto& values : byPlace) places.push_back(stats(values)["p50"]);
    out["p50_by_place_in_burst_ms"] = places;
  }
  // Drift runs from sample 1 to the last sample and is divided by the samples after sample 1: with
  // 20 samples, sample 1 at 0.3 ms and the last at 4.1 ms, drift is 3.8 ms and 0.211 ms per link.
  if (scenario.name == "chain" && late.ms.size() > 2 && !std::isnan(late.ms[1]) && !std::isnan(late.ms.back())) {
    // Each link waits for the board to free the slot of the one before: lateness adds up.
    const double drift = late.ms.back() - late.ms[1];
    out["drift_ms"] = round3(drift);
    out["drift_per_link_ms"] = round3(drift / static_cast<double>(late.ms.size() - 2));
    out["last_link_lateness_ms"] = round3(late.ms.back());
  }
  return out;
}

}  // namespace bench
