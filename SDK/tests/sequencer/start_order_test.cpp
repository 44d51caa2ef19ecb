// Effects asked for within one turn of the sequencing loop start as the playing
// list ranks them: the audible ones first, each part by priority and then slot
// count; effects the list holds equal start in the order they were asked, as
// they do when asked a moment apart. Nothing here is left
// to timing: the effects are queued before the loop's first turn, or from the
// board's side while the loop waits inside a send, so one play-list step
// always takes them all.
#include <atomic>

#include "playback_fixture.hpp"

namespace orv::test {
namespace {

struct Asked {
  int signal;
  int priority;
  int slots;  // parallel one-sample tracks: the slots the effect needs at once
};

struct Heard {
  int signal;
  bool muted;
  bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << h.signal << (h.muted ? "m" : ""); }

enum class Landing {
  BeforeTheFirstTurn,   // queued while no vest is connected
  WhileTheLoopSends,    // queued from the board's side during a send of the loop
};

struct Case {
  const char* name;
  std::vector<Asked> asked;
  std::vector<Heard> frames;  // the first play frames of the asked effects, in arrival order
  std::vector<Asked> before = {};  // played and started first (their frames precede)
  bool holdSlots = false;
};

// Played ahead of a case that lands while the loop sends: its play frame is
// the moment the case is asked for. It ranks last, so it moves no budget.
const Asked kTrigger{20, 9, 1};

Heard heard(int signal, bool muted = false) { return {signal, muted}; }

std::vector<Heard> repeated(std::vector<Heard> list, int count, Heard h) {
  list.insert(list.end(), static_cast<std::size_t>(count), h);
  return list;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> c;
    c.push_back({"TwoAtEqualPriority", {{3, 5, 1}, {7, 5, 1}}, {heard(3), heard(7)}});
    c.push_back({"FourAtEqualPriority",
                 {{3, 5, 1}, {3, 5, 1}, {7, 5, 1}, {7, 5, 1}},
                 {heard(3), heard(3), heard(7), heard(7)}});
    c.push_back({"FiveAtEqualPriority",
                 {{1, 5, 1}, {2, 5, 1}, {3, 5, 1}, {4, 5, 1}, {5, 5, 1}},
                 {heard(1), heard(2), heard(3), heard(4), heard(5)}});
    // Listed 7, 5, 3 by priority: 7 and 5 fit the budget (5 + 2), 3 makes it
    // 12 and, though asked first, starts after them.
    c.push_back({"MixedPriorities",
                 {{3, 5, 5}, {7, 1, 5}, {5, 3, 2}},
                 repeated(repeated(repeated({}, 5, heard(7)), 2, heard(5)), 5, heard(3, true))});
    // Listed 2, 4, 5 by slot count: 2 + 4 fit the budget, 5 makes it 11.
    c.push_back({"MixedSlotCounts",
                 {{5, 5, 5}, {4, 5, 4}, {2, 5, 2}},
                 repeated(repeated(repeated({}, 2, heard(2)), 4, heard(4)), 5, heard(5, true))});
    // Equals across the budget: the list puts each newcomer ahead of its
    // equals (8, 7, 3), so the first asked is the one muted; it starts after
    // the two heard, and those start in the order asked.
    c.push_back({"EqualsAcrossTheBudget",
                 {{3, 5, 5}, {7, 5, 5}, {8, 5, 5}},
                 repeated(repeated(repeated({}, 5, heard(7)), 5, heard(8)), 5, heard(3, true))});
    // Nineteen slots held: the first asked takes the last one, the second is
    // refused and tries again.
    c.push_back({"TheFirstAskedTakesTheLastFreeSlot",
                 {{3, 5, 1}, {7, 5, 1}},
                 {heard(3), heard(7), heard(7)},
                 {{11, 9, 5}, {12, 9, 5}, {13, 9, 5}, {14, 9, 4}},
                 true});
    // Nineteen slots held, ten of them heard: a muted low-priority effect asked
    // first leaves the last slot to the audible high-priority one asked with it.
    c.push_back({"TheAudibleTakesTheLastFreeSlotFromAMutedOneAskedFirst",
                 {{3, 9, 1}, {7, 1, 1}},
                 {heard(7), heard(3, true), heard(3, true)},
                 {{11, 2, 5}, {12, 2, 5}, {13, 2, 5}, {14, 2, 4}},
                 true});
    return c;
  }();
  return all;
}

// One case and how it lands in the loop's turn.
struct Landed {
  std::size_t index;
  Landing landing;
};

std::string nameOf(const Landed& l) {
  return std::string(cases()[l.index].name) +
         (l.landing == Landing::BeforeTheFirstTurn ? "_QueuedBeforeTheFirstTurn" : "_QueuedWhileTheLoopSends");
}

void PrintTo(const Landed& l, std::ostream* out) { *out << nameOf(l); }

class StartOrder : public Playback, public ::testing::WithParamInterface<Landed> {
 protected:
  int32_t play(const Asked& a, int32_t patternId) {
    auto p = properties();
    p.priority = a.priority;
    return orv_playEffect(id_, patternId, &p);
  }
  int32_t loadFor(const Asked& a) { return load(parallelPattern(a.slots, 2.0, a.signal)); }
};

TEST_P(StartOrder, AsItWasAsked) {
  const auto [index, landing] = GetParam();
  const Case& c = cases()[index];

  constexpr uint32_t kSerial = 51;
  auto board = plug(kSerial);
  board->setSampleSeconds(10);
  board->setHoldSlots(c.holdSlots);
  // Loaded beforehand: asking for an effect is then a single call.
  std::vector<int32_t> patterns;
  for (const Asked& a : c.asked) patterns.push_back(loadFor(a));
  std::vector<int32_t> effects(c.asked.size(), -100);
  const auto askAll = [&] {
    for (std::size_t i = 0; i < c.asked.size(); ++i) effects[i] = play(c.asked[i], patterns[i]);
  };

  std::size_t leading = 0;  // play frames ahead of the case's own
  if (landing == Landing::BeforeTheFirstTurn) {
    askAll();
    ASSERT_EQ(connectUsb(kSerial), (CallbackCall{0, 0, kSerial}));
  } else {
    std::vector<Asked> before = c.before.empty() ? std::vector<Asked>{kTrigger} : c.before;
    for (const Asked& a : before) leading += static_cast<std::size_t>(a.slots);
    std::vector<int32_t> beforePatterns;
    for (const Asked& a : before) beforePatterns.push_back(loadFor(a));
    ASSERT_EQ(connectUsb(kSerial), (CallbackCall{0, 0, kSerial}));
    // The observer runs on the loop's thread, inside the send of the last
    // frame played before: the loop's next play-list step takes every effect.
    // A copy of the observer taken just before it is removed may still run:
    // what it counts lives with it.
    struct Seen {
      std::atomic<bool> asked = false;
      std::size_t playFrames = 0;
    };
    auto seen = std::make_shared<Seen>();
    board->setObserver([&askAll, seen, leading](const sim::ReceivedFrame& f) {
      if (f.bytes.size() != protocol::kPlaySampleLength || f.bytes[0] != 0x01) return;
      if (++seen->playFrames != leading) return;
      askAll();
      seen->asked = true;
    });
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_GE(play(before[i], beforePatterns[i]), 0);
    ASSERT_TRUE(eventually([&] { return seen->asked.load(); }));
    board->setObserver(nullptr);
  }
  for (int32_t effect : effects) ASSERT_GE(effect, 0);

  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() >= leading + c.frames.size(); }));
  const auto frames = playFrames(*board);
  std::vector<Heard> got;
  for (std::size_t i = leading; i < leading + c.frames.size(); ++i)
    got.push_back({frames[i].header.signalIndex, (frames[i].header.flags & protocol::play::kFlagMuted) != 0});
  EXPECT_EQ(got, c.frames);
}

// Every case lands while the loop sends; those that need nothing playing
// first also land before the first turn.
std::vector<Landed> landings() {
  std::vector<Landed> out;
  for (std::size_t i = 0; i < cases().size(); ++i) {
    if (cases()[i].before.empty()) out.push_back({i, Landing::BeforeTheFirstTurn});
    out.push_back({i, Landing::WhileTheLoopSends});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(OneTurn, StartOrder, ::testing::ValuesIn(landings()),
                         [](const auto& landed) { return nameOf(landed.param); });

}  // namespace
}  // namespace orv::test
