// bench-sdk-timing: plays scenarios through the SDK's C interface on the
// simulated vest (the USB bench, in-process) with answer latencies of 0, 1
// and 20 ms, on every core and again on cores 0 and 1 only (as under
// `taskset -c 0,1`), and prints one JSON object:
//   start latency      orv_playEffect to the first play message at the board
//   lateness           of each play message against its scheduled time, the
//                      schedule starting with the effect's first message
//   drift              along a chain of back-to-back samples on one track
//   exchanges/s        frames the board received per second
//   cpu                of each SDK thread, idle-connected and while playing
// `--quick` plays shorter scenarios (a smoke run).

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "measure.hpp"
#include "orv_sdk.h"
#include "scenarios.hpp"
#include "thread_cpu.hpp"
#include "usb/usb_vests.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Json;
using Clock = std::chrono::steady_clock;

// Serial of the simulated vest that each Session plugs in and connects to.
constexpr std::uint32_t kSerial = 4242;

struct Options {
  bool quick = false;
};

// singles, bursts, links and starts are counts handed to the scenario builders and to
// startLatency; longSeconds and idleSeconds are lengths in seconds.
struct Sizes {
  int singles, bursts, links, starts;
  float longSeconds, idleSeconds;
};

Sizes sizesFor(const Options& o) {
  return o.quick ? Sizes{10, 3, 10, 5, 1.0f, 1.0f} : Sizes{60, 12, 50, 20, 6.0f, 3.0f};
}

// Polls every 2 ms, so a condition met just before the timeout can still be seen a little late;
// false only when the deadline passed with the condition unmet.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One SDK instance connected to a fresh simulated vest.
class Session {
 public:
  // Clearing all simulated vests before plugging means each Session's board starts with no frames,
  // and no two latency runs share a board. The log path carries the process id and is removed
  // again by the destructor.
  explicit Session(int latencyMs) {
    orv::sim::UsbVests::instance().clear();
    board_ = orv::sim::UsbVests::instance().plug(kSerial);
    board_->setLatency(std::chrono::milliseconds(latencyMs));
    board_->setSampleSeconds(10);  // every sample lasts its maxDuration
    log_ = std::filesystem::temp_directory_path() / ("bench-sdk-timing-" + std::to_string(::getpid()) + ".log");
    id_ = orv_createSDKInstance(log_.c_str());
  }
  // The SDK instance is freed only if creation gave a valid id.
  ~Session() {
    if (id_ >= 0) orv_freeSDKInstance(id_);
    orv::sim::UsbVests::instance().clear();
    std::filesystem::remove(log_);
  }
  // False when the instance was not created, the connect call failed, or the connected status did
  // not come within 15 s.
  bool connect() {
    if (id_ < 0 || orv_connectDevice(id_, ORV_OUTPUT_USB, kSerial) != 0) return false;
    if (!waitFor([&] { return orv_connectionStatus(id_) == ORV_CONNECTION_CONNECTED; }, 15s)) return false;
    // The first turn's mute mask, then a moment to settle.
    if (!waitFor([&] { return framesSince(0, 0x06) > 0; }, 5s)) return false;
    std::this_thread::sleep_for(300ms);
    return true;
  }
  // Counts frames from index from onward, all of them when code is negative, otherwise those whose
  // first byte equals code; connect waits on 0x06 and the latency waits on 0x01.
  std::size_t framesSince(std::size_t from, int code = -1) const {
    const auto frames = board_->received();
    std::size_t n = 0;
    for (std::size_t i = from; i < frames.size(); ++i)
      if (code < 0 || frames[i].bytes[0] == code) ++n;
    return n;
  }
  // Loads the scenario text, plays it with default properties and unloads the pattern straight
  // after the play call; the returned effect id is what waitFinished polls.
  int32_t play(const bench::Scenario& scenario) {
    const int32_t pattern = orv_loadPatternFromJSON(id_, scenario.json.c_str());
    orv_effect_properties_t p;
    orv_defaultEffectProperties(&p);
    const int32_t effect = orv_playEffect(id_, pattern, &p);
    orv_unloadPattern(id_, pattern);
    return effect;
  }
  bool waitFinished(int32_t effect, std::chrono::milliseconds timeout) {
    return waitFor([&] { return orv_effectState(id_, effect) == ORV_EFFECT_FINISHED; }, timeout);
  }
  orv::sim::Board& board() { return *board_; }

 private:
  std::shared_ptr<orv::sim::Board> board_;
  std::filesystem::path log_;
  int32_t id_ = -1;
};

// Each thread's CPU seconds gained over the wall seconds, as a percent of one core rounded to
// three decimals: 0.02 s over 4 s gives 0.5. A thread absent from before counts from zero; threads
// only in before are left out.
Json cpuPercent(const std::map<std::string, double>& before, const std::map<std::string, double>& after,
                double seconds) {
  Json out = Json::object();
  for (const auto& [name, cpu] : after) {
    const auto b = before.find(name);
    out[name + "_percent"] = std::round((cpu - (b == before.end() ? 0.0 : b->second)) / seconds * 1e5) / 1e3;
  }
  return out;
}

// The measured elapsed time, not the requested seconds, is the divisor, so an overlong sleep does
// not inflate the CPU and exchange rates. Exchanges are rounded to one decimal: 150 frames over
// 3.0 s gives 50.0.
Json idleFigures(Session& s, float seconds) {
  const auto cpu0 = bench::sdkThreadCpuSeconds();
  const std::size_t frames0 = s.board().receivedCount();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
  const double elapsed = secondsSince(start);
  Json out = cpuPercent(cpu0, bench::sdkThreadCpuSeconds(), elapsed);
  out["seconds"] = std::round(elapsed * 1e3) / 1e3;
  out["exchanges_per_s"] = std::round(static_cast<double>(s.board().receivedCount() - frames0) / elapsed * 10) / 10;
  return out;
}

// Each play is timed from just before orv_playEffect to the arrival of its first play message
// after from. A 5 s timeout ends the loop early, so there can be fewer than count values. The wait
// for the effect to finish plus 30 ms keeps each play apart from the next one.
Json startLatency(Session& s, int count) {
  const bench::Scenario one = bench::oneSample();
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const std::size_t from = s.board().receivedCount();
    const auto called = Clock::now();
    const int32_t effect = s.play(one);
    if (!waitFor([&] { return s.framesSince(from, 0x01) > 0; }, 5s)) break;
    const auto arrivals = bench::playArrivals(s.board().received(), from);
    ms.push_back(std::chrono::duration<double>(arrivals.front().at - called).count() * 1e3);
    s.waitFinished(effect, 5s);
    std::this_thread::sleep_for(30ms);
  }
  return bench::stats(ms);
}

struct ScenarioRun {
  Json figures;
  std::vector<double> nonChained, alone;
};

// CPU figures are written only when cpu is given. Lateness is worked out from the play messages
// received since from, so frames of earlier scenarios are left out.
ScenarioRun playScenario(Session& s, const bench::Scenario& scenario, Json* cpu) {
  const std::size_t from = s.board().receivedCount();
  const auto cpu0 = bench::sdkThreadCpuSeconds();
  const auto start = Clock::now();
  const int32_t effect = s.play(scenario);
  // A 60 s timeout still yields figures from whatever arrived, with finished set to false.
  const bool finished = s.waitFinished(effect, 60s);
  const double elapsed = secondsSince(start);
  if (cpu) *cpu = cpuPercent(cpu0, bench::sdkThreadCpuSeconds(), elapsed);
  const auto late = bench::lateness(scenario, bench::playArrivals(s.board().received(), from));
  ScenarioRun run;
  run.figures = bench::scenarioFigures(scenario, late);
  run.figures["finished"] = finished;
  run.figures["exchanges_per_s"] = std::round(static_cast<double>(s.framesSince(from)) / elapsed * 10) / 10;
  run.nonChained = bench::nonChainedMs(scenario, late, false);
  run.alone = bench::nonChainedMs(scenario, late, true);
  std::this_thread::sleep_for(100ms);
  return run;
}

struct RunResult {
  Json json;
  std::vector<double> nonChained, alone;
  double idleCpuPercent = 0;
};

// Each latency gets a fresh Session. When connecting fails, the result holds only the latency and
// an error, with empty lateness lists and zero idle CPU.
RunResult runOnce(int latencyMs, const Sizes& sizes) {
  RunResult result;
  Session s(latencyMs);
  result.json["latency_ms"] = latencyMs;
  if (!s.connect()) {
    result.json["error"] = "could not connect to the simulated vest";
    return result;
  }
  Json idle = idleFigures(s, sizes.idleSeconds);
  // Sums every _percent entry of the idle figures: the total idle CPU of the SDK threads, as a
  // percent of one core.
  for (const auto& [key, value] : idle.items())
    if (key.ends_with("_percent")) result.idleCpuPercent += value.get<double>();
  result.json["start_latency_ms"] = startLatency(s, sizes.starts);
  Json scenarios = Json::object();
  Json playingCpu;
  // Only the long pattern measures CPU, into playingCpu; the other scenarios pass no target.
  for (const bench::Scenario& scenario :
       {bench::singleSamples(sizes.singles), bench::fiveAtOnce(sizes.bursts), bench::chain(sizes.links),
        bench::longPattern(sizes.longSeconds)}) {
    ScenarioRun run = playScenario(s, scenario, scenario.name == "long_pattern" ? &playingCpu : nullptr);
    scenarios[scenario.name] = std::move(run.figures);
    // Lateness lists of all four scenarios are joined, so the run's percentiles span every
    // scenario.
    result.nonChained.insert(result.nonChained.end(), run.nonChained.begin(), run.nonChained.end());
    result.alone.insert(result.alone.end(), run.alone.begin(), run.alone.end());
  }
  result.json["scenarios"] = std::move(scenarios);
  result.json["cpu"] = {{"idle_connected", std::move(idle)}, {"playing_long_pattern", std::move(playingCpu)}};
  result.json["non_chained_lateness_ms"] = bench::stats(result.nonChained);
  result.json["non_chained_not_queued_in_burst_lateness_ms"] = bench::stats(result.alone);
  return result;
}

// The first two CPUs this process may run on, as "a,b"; empty when fewer.
std::string twoCores(const cpu_set_t& allowed, cpu_set_t& two) {
  CPU_ZERO(&two);
  std::string names;
  int found = 0;
  // found++ yields its old value, so the comma goes only before the second core: with cores 2, 5
  // and 7 allowed, the result is "2,5" and only 2 and 5 are set in two.
  for (int c = 0; c < CPU_SETSIZE && found < 2; ++c) {
    if (!CPU_ISSET(c, &allowed)) continue;
    CPU_SET(c, &two);
    if (found++) names.push_back(',');
    names.append(std::to_string(c));
  }
  return found == 2 ? names : "";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Any argument equal to --quick turns quick mode on; other arguments are ignored.
  for (int i = 1; i < argc; ++i) options.quick |= std::strcmp(argv[i], "--quick") == 0;
  const Sizes sizes = sizesFor(options);
  cpu_set_t allowed;
  // The process's own mask, kept to be restored after the pinned runs.
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t two;
  const std::string twoNames = twoCores(allowed, two);

  Json runs = Json::array();
  Json goals = Json::object();
  // Unpinned runs come first, then pinned; the pinned ones are skipped when fewer than two cores
  // are allowed.
  for (const bool pinned : {false, true}) {
    if (pinned && twoNames.empty()) break;
    // Threads inherit the mask: every SDK thread of the runs below stays on these cores.
    if (pinned) sched_setaffinity(0, sizeof two, &two);
    for (const int latency : {0, 1, 20}) {
      RunResult r = runOnce(latency, sizes);
      r.json["cores"] = pinned ? twoNames : std::to_string(CPU_COUNT(&allowed)) + " allowed";
      // Goals come only from the pinned run at 1 ms latency, so goals stays empty when there is no
      // pinned pass.
      if (pinned && latency == 1) {
        const Json p = bench::stats(r.nonChained);
        goals["p99_non_chained_lateness_ms_at_1ms_two_cores"] = p["p99"];
        goals["p99_non_chained_not_queued_in_burst_ms_at_1ms_two_cores"] = bench::stats(r.alone)["p99"];
        goals["p99_goal_ms"] = 2.0;
        // p99 is null when no lateness value was recorded, and then the goal counts as unmet.
        goals["p99_met"] = !p["p99"].is_null() && p["p99"].get<double>() <= 2.0;
        goals["idle_cpu_percent_of_one_core_two_cores"] = std::round(r.idleCpuPercent * 1e3) / 1e3;
        goals["idle_goal_percent"] = 1.0;
        goals["idle_met"] = r.idleCpuPercent < 1.0;
      }
      runs.push_back(std::move(r.json));
    }
  }
  // Restores the original mask before printing the results.
  sched_setaffinity(0, sizeof allowed, &allowed);
  const Json out = {{"bench", "sdk-timing"}, {"quick", options.quick}, {"runs", std::move(runs)}, {"goals", std::move(goals)}};
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}
