// Faults on the link to the vest, one at a time at every frame in turn: for
// N = 1, 2, ... the Nth frame of one direction is dropped, corrupted or held
// past the answer wait, while an instance scans, connects, plays a short
// pattern, pauses, resumes, stops and disconnects. After each run the
// instance must have come to rest within its own time limits, connect and
// play again, and leave no thread behind when freed. The loop ends with the
// first run whose frames run out before N.
//
// The exchange's time limits are shortened (ExchangeTiming) so that the whole
// walk takes well under a minute per direction and kind.
#include <dirent.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "core/log.hpp"
#include "fixture.hpp"
#include "link/usb/hid_messenger.hpp"
#include "sequencer/sequencer.hpp"

namespace orv::sim {
// A short name for the parameter in the test list.
void PrintTo(const std::pair<FrameFault::Direction, FrameFault::Kind>& p, std::ostream* out) {
  const char* kinds[] = {"dropped", "corrupted", "held"};
  *out << (p.first == FrameFault::Direction::ToBoard ? "to the vest, " : "from the vest, ") << kinds[int(p.second)];
}
}  // namespace orv::sim

namespace orv::test {
namespace {

using sim::FrameFault;

constexpr auto kAnswerWait = 50ms;
constexpr float kLinkAnswerWait = 0.05f;
constexpr auto kHeld = 2 * kAnswerWait;  // past the sequencer's and the link's answer waits
constexpr auto kQuiet = kHeld + 2 * kAnswerWait;  // longer than any wait or stall of a fault
constexpr auto kBound = 10s;  // far beyond what any step needs with one fault: a hang
constexpr std::uint32_t kSerial = 77;

enum class Step { Scan, Connect, Play, Pause, Resume, Stop, Disconnect, Count };
constexpr const char* kStepNames[] = {"scan", "connect", "play", "pause", "resume", "stop", "disconnect", "afterwards"};

int threadCount() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') ++n;
    ::closedir(dir);
  }
  return n;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = kBound) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Until no frame has moved either way for kQuiet: every resend and late
// answer of the step has come and gone.
bool quiet(const sim::Board& board) {
  const auto end = std::chrono::steady_clock::now() + kBound;
  for (std::size_t before = board.framesMoved();;) {
    std::this_thread::sleep_for(kQuiet);
    const std::size_t now = board.framesMoved();
    if (now == before) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    before = now;
  }
}

std::string patternJson(std::vector<std::pair<double, double>> samples) {
  nlohmann::json list = nlohmann::json::array();
  double end = 0;
  for (auto [at, length] : samples) {
    nlohmann::json key = {{"timestamp", 0}, {"weights", std::vector<int>(20, 100)}};
    list.push_back({{"timestamp", at}, {"signalIndex", 1}, {"speed", 1}, {"repeatCount", 1}, {"preDelay", 0},
                    {"postDelay", 0}, {"maxDuration", length}, {"repeatSpat", false}, {"spatKeyframes", {key}},
                    {"volumeKeyframes", nlohmann::json::array()}, {"startCrop", 0}, {"stopCrop", 0}});
    end = std::max(end, at + length);
  }
  nlohmann::json track = {{"name", "t"}, {"volume", 100}, {"samples", list}};
  return nlohmann::json{{"duration", end}, {"author", "a"}, {"tracks", {track}}}.dump();
}

std::string shortPattern() {
  return patternJson({{0.0, 0.05}, {0.1, 0.05}});
}

struct Walk {
  bool injected = false;
  Step hitAt = Step::Count;
  std::vector<std::string> problems;
};

class LinkFaultLoop : public ::testing::TestWithParam<std::pair<FrameFault::Direction, FrameFault::Kind>> {
 protected:
  static void SetUpTestSuite() {
    // A sanitizer's run time starts a thread of its own with the first one
    // the process makes: it belongs to the baseline, not to any instance.
    std::thread([] {}).join();
  }
  void SetUp() override {
    sim::UsbVests::instance().clear();
    logPath_ = std::filesystem::temp_directory_path() / ("orv-fault-loop-" + std::to_string(::getpid()) + ".log");
    setLogPath(logPath_.string());
  }
  void TearDown() override {
    sim::UsbVests::instance().clear();
    std::filesystem::remove(logPath_);
  }

  std::filesystem::path logPath_;

  static std::unique_ptr<Sequencer> makeInstance() {
    ExchangeTiming timing;
    timing.answerWait = kAnswerWait;
    timing.keepAliveAfter = 4 * kQuiet;  // the loop's quiet waits fit between keep-alives
    timing.usbSettle = 10ms;
    auto links = [](int outputType) -> std::unique_ptr<IMessenger> {
      if (outputType != ORV_OUTPUT_USB) return nullptr;
      return std::make_unique<MessengerHIDStandalone>(kLinkAnswerWait);
    };
    return std::make_unique<Sequencer>(links, timing);
  }

  // Plays `json` and waits until it has ended and the board is free again.
  static bool playsToItsEnd(Sequencer& sdk, const sim::Board& board, const std::string& json) {
    const int pattern = sdk.loadPatternFromJSON(json.c_str());
    orv_effect_properties_t properties;
    orv_defaultEffectProperties(&properties);
    const int effect = sdk.playEffect(pattern, properties);
    sdk.unloadPattern(pattern);
    return effect >= 0 && eventually([&] {
             return sdk.effectState(effect) == ORV_EFFECT_FINISHED && board.reservedMask() == 0;
           });
  }

  static bool connects(Sequencer& sdk, CallbackRecorder& recorder) {
    const std::size_t before = recorder.calls().size();
    if (sdk.connect(ORV_OUTPUT_USB, kSerial) != 0 || !recorder.waitFor(before + 1, kBound)) return false;
    return recorder.calls()[before] == CallbackCall{0, 0, kSerial};
  }

  // One walk through the steps with `fault` armed.
  Walk walk(const FrameFault& fault) {
    Walk run;
    const int baseline = threadCount();
    auto board = sim::UsbVests::instance().plug(kSerial);
    CallbackRecorder recorder;
    auto sdk = makeInstance();
    sdk->setConnectionCallback(&CallbackRecorder::record, &recorder);
    const auto problem = [&](Step step, const std::string& what) {
      run.problems.push_back(std::string(kStepNames[int(step)]) + ": " + what);
    };
    board->armFrameFault(fault);
    int held = -1;
    for (int s = 0; s < int(Step::Count); ++s) {
      const Step step = Step(s);
      bool reached = true;
      switch (step) {
        case Step::Scan:
          reached = sdk->scanDevices(ORV_OUTPUT_USB) == 0 && eventually([&] { return sdk->scanStatus() == 0; });
          break;  // a scan answer lost is a vest missing from this list, nothing more
        case Step::Connect:
          // The link's own queries are not resent: a fault there may fail this
          // attempt; the next one must connect.
          reached = connects(*sdk, recorder) || connects(*sdk, recorder);
          break;
        case Step::Play: {
          reached = playsToItsEnd(*sdk, *board, shortPattern());
          // Something that holds its slot, for the pause, resume and stop to act on.
          board->setHoldSlots(true);
          const int pattern = sdk->loadPatternFromJSON(shortPattern().c_str());
          orv_effect_properties_t properties;
          orv_defaultEffectProperties(&properties);
          held = sdk->playEffect(pattern, properties);
          reached = reached && eventually([&] { return sdk->effectState(held) == ORV_EFFECT_PLAYING; });
          break;
        }
        case Step::Pause:
          reached = sdk->pauseAll() == 0 && eventually([&] { return board->paused(); });
          break;
        case Step::Resume:
          reached = sdk->resumeAll() == 0 && eventually([&] { return !board->paused(); });
          break;
        case Step::Stop:
          reached = sdk->stopAll() == 0 && eventually([&] {
                      return sdk->effectState(held) == ORV_EFFECT_FINISHED && board->reservedMask() == 0;
                    });
          board->setHoldSlots(false);
          break;
        case Step::Disconnect: {
          const std::size_t before = recorder.calls().size();
          reached = sdk->disconnect() == 0 && recorder.waitFor(before + 1, kBound) &&
                    recorder.calls()[before] == CallbackCall{-1, 0, kSerial};
          break;
        }
        case Step::Count: break;
      }
      if (!reached) problem(step, "did not complete");
      if (!quiet(*board)) problem(step, "frames never stopped moving");
      if (run.hitAt == Step::Count && board->frameFaultHit()) run.hitAt = step;
    }
    run.injected = board->disarmFrameFault();

    // Afterwards the same instance connects and plays again.
    if (sdk->connectionStatus() != ORV_CONNECTION_DISCONNECTED) problem(Step::Disconnect, "still connected");
    if (!connects(*sdk, recorder)) problem(Step::Count, "does not connect again");
    else if (!playsToItsEnd(*sdk, *board, shortPattern())) problem(Step::Count, "does not play again");
    sdk.reset();
    // At most the baseline: a thread joined just before it was counted (the
    // suite's first) can still be listed then, and leave while the walk runs.
    if (!eventually([&] { return threadCount() <= baseline; }, 5s))
      problem(Step::Count, std::to_string(threadCount() - baseline) + " thread(s) left behind");
    if (sim::UsbVests::instance().openHandles() != 0) problem(Step::Count, "a USB handle left open");
    sim::UsbVests::instance().clear();
    return run;
  }
};

TEST_P(LinkFaultLoop, EveryFrameInTurnSurvivesItsFault) {
  const auto [direction, kind] = GetParam();
  std::map<Step, int> injectedAt;
  int injected = 0, survived = 0;
  for (std::size_t n = 1;; ++n) {
    const Walk run = walk(FrameFault{direction, kind, n, kHeld});
    for (const std::string& p : run.problems) ADD_FAILURE() << "frame " << n << ": " << p;
    if (!run.injected) {
      EXPECT_TRUE(run.problems.empty());
      break;
    }
    ++injected;
    ++injectedAt[run.hitAt];
    if (run.problems.empty()) ++survived;
    ASSERT_LT(n, 200u) << "the walk never runs out of frames";
  }
  std::ostringstream counts;
  for (const auto& [step, count] : injectedAt)
    counts << " " << kStepNames[int(step)] << "=" << count;
  std::cout << "link faults, " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
            << ": injected " << injected << ", survived " << survived << " (" << counts.str().substr(1) << ")\n";
  EXPECT_GT(injected, 0);
  EXPECT_EQ(survived, injected);
}

std::string nameOf(const ::testing::TestParamInfo<LinkFaultLoop::ParamType>& info) {
  const auto [direction, kind] = info.param;
  const char* kinds[] = {"Dropped", "Corrupted", "Held"};
  return std::string(direction == FrameFault::Direction::ToBoard ? "ToTheVest" : "FromTheVest") + kinds[int(kind)];
}

INSTANTIATE_TEST_SUITE_P(
    EachDirectionAndKind, LinkFaultLoop,
    ::testing::Values(std::pair{FrameFault::Direction::ToBoard, FrameFault::Kind::Drop},
                      std::pair{FrameFault::Direction::ToBoard, FrameFault::Kind::Corrupt},
                      std::pair{FrameFault::Direction::ToBoard, FrameFault::Kind::Delay},
                      std::pair{FrameFault::Direction::FromBoard, FrameFault::Kind::Drop},
                      std::pair{FrameFault::Direction::FromBoard, FrameFault::Kind::Corrupt},
                      std::pair{FrameFault::Direction::FromBoard, FrameFault::Kind::Delay}),
    nameOf);

}  // namespace
}  // namespace orv::test
