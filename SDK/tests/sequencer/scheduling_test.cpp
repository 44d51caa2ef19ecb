// Effects sharing the board: the playing list by priority, the audible budget
// of ten slots, the mute masks, and the queued requests carried out by the
// sequencing loop in their fixed order.
#include <atomic>

#include "playback_fixture.hpp"

namespace orv::test {
namespace {

using Scheduling = Playback;

constexpr uint32_t kSlotBits = 0xFFFFF;

TEST_F(Scheduling, FewerSlotsLeadAtEqualPriorityAndTheBudgetMutesTheRest) {
  auto board = plug(41);
  board->setSampleSeconds(10);
  // Queued before the vest connects, so the first turn takes all three.
  const int32_t five = play(parallelPattern(5, 2.0, 5));
  const int32_t four = play(parallelPattern(4, 2.0, 4));
  const int32_t two = play(parallelPattern(2, 2.0, 2));
  ASSERT_EQ(connectUsb(41), (CallbackCall{0, 0, 41}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 11; }));

  std::vector<int> signals;
  for (const auto& f : playFrames(*board)) {
    signals.push_back(f.header.signalIndex);
    EXPECT_EQ((f.header.flags & protocol::play::kFlagMuted) != 0, f.header.signalIndex == 5) << int(f.header.signalIndex);
  }
  // Started, as heard, in the list's order, the audible first.
  EXPECT_EQ(signals, (std::vector<int>{2, 2, 4, 4, 4, 4, 5, 5, 5, 5, 5}));
  // The states follow the frames on the sequencing thread: wait for them, not just the frames.
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, two) == ORV_EFFECT_PLAYING; }));
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, four) == ORV_EFFECT_PLAYING; }));
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, five) == ORV_EFFECT_MUTED; }));
  // Slots 0-1 and 2-5 sound; the five-slot effect's 6-10 and every free slot are muted.
  EXPECT_TRUE(eventually([&] { return board->mutedMask() == (kSlotBits & ~0x3Fu); }));

  // A newcomer of priority 1 goes first and pushes the four-slot effect over the budget.
  auto urgent = properties();
  urgent.priority = 1;
  const int32_t first = play(parallelPattern(5, 2.0, 9), urgent);
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 16; }));
  for (const auto& f : playFrames(*board))
    if (f.header.signalIndex == 9) {
      EXPECT_EQ(f.header.flags & protocol::play::kFlagMuted, 0);
    }
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, four) == ORV_EFFECT_MUTED; }));
  EXPECT_EQ(orv_effectState(id_, first), ORV_EFFECT_PLAYING);
  EXPECT_EQ(orv_effectState(id_, two), ORV_EFFECT_PLAYING);
  EXPECT_EQ(orv_effectState(id_, five), ORV_EFFECT_MUTED);
  const uint32_t audible = 0x3u | 0x1Fu << 11;  // the two-slot effect and the newcomer (slots 11-15)
  EXPECT_TRUE(eventually([&] { return board->mutedMask() == (kSlotBits & ~audible); }));
  EXPECT_TRUE(logged("[T | Sequence] Sequence already playing (ID: "));
}

TEST_F(Scheduling, AnEffectWithoutAFreeSlotWaitsForOne) {
  auto board = connected();
  board->setHoldSlots(true);
  std::vector<int32_t> effects;
  for (int i = 0; i < 4; ++i) effects.push_back(play(parallelPattern(5, 1.0)));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 20; }));
  const int32_t late = play(patternOf({trackOf({{0, 0.1}}, 8)}));
  ASSERT_TRUE(eventually([&] { return logged("[E | Sequence] Send play msg failed: no slot available"); }));
  // Retries are paced, not sent back to back.
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(playFrames(*board).size(), 20u + 30u);
  ASSERT_EQ(orv_stopEffect(id_, effects[0], 0.0f), 0);  // frees five slots at once
  board->setHoldSlots(false);
  EXPECT_TRUE(finishes(late));
}

TEST_F(Scheduling, APauseHoldsTheEffectsClockAndTheSamplesDueMeanwhile) {
  auto board = connected();
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.5, 0.1}})}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 1; }));
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(orv_pauseAll(id_), 0);
  ASSERT_TRUE(eventually([&] { return board->paused(); }));
  for (int i = 0; i < 3; ++i) {  // turns of a paused loop
    board->pushStatus();
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(playFrames(*board).size(), 1u);
  const auto resumed = sim::Clock::now();
  ASSERT_EQ(orv_resumeAll(id_), 0);
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 2u);
  // About 0.1 s of the effect had passed before the pause: 0.4 s remain.
  EXPECT_GE(secondsBetween(resumed, frames[1].arrival), 0.3);
  EXPECT_LE(secondsBetween(resumed, frames[1].arrival), 0.4 + 0.15);
  EXPECT_EQ(countLogged("Playing effect update skipped."), 1u);
}

TEST_F(Scheduling, AfterStopAllWhilePausedNewEffectsStartButWaitForTheResume) {
  auto board = connected();
  ASSERT_EQ(orv_pauseAll(id_), 0);
  ASSERT_TRUE(eventually([&] { return board->paused(); }));
  ASSERT_EQ(orv_stopAll(id_), 0);
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x04) == 1; }));
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.2, 0.1}})}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 1; }));  // its start sends what is due at once
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(playFrames(*board).size(), 1u);
  EXPECT_EQ(orv_effectState(id_, effect), ORV_EFFECT_PLAYING);
  ASSERT_EQ(orv_resumeAll(id_), 0);
  ASSERT_TRUE(finishes(effect));
  EXPECT_EQ(playFrames(*board).size(), 2u);
}

TEST_F(Scheduling, StopsAndStopAllComeBeforePlayingInOneTurn) {
  auto board = plug(43);
  const int32_t stopped = play(patternOf({trackOf({{0, 0.1}}, 3)}));
  const int32_t played = play(patternOf({trackOf({{0, 0.1}}, 4)}));
  ASSERT_EQ(orv_stopEffect(id_, stopped, 0.1f), 0);
  ASSERT_EQ(connectUsb(43), (CallbackCall{0, 0, 43}));
  ASSERT_TRUE(finishes(played));
  EXPECT_EQ(orv_effectState(id_, stopped), ORV_EFFECT_FINISHED);
  EXPECT_TRUE(logged("[T | Sequence] Cannot stop sequence (ID: 0): never started playing"));
  auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.signalIndex, 4);

}

TEST_F(Scheduling, StopAllEmptiesWhatIsQueuedAndHoldsBackAPause) {
  auto board = plug(44);
  const int32_t queued = play(patternOf({trackOf({{0, 0.1}}, 5)}));
  ASSERT_EQ(orv_stopAll(id_), 0);
  EXPECT_EQ(orv_pauseAll(id_), -7);
  EXPECT_EQ(orv_resumeAll(id_), -7);
  ASSERT_EQ(connectUsb(44), (CallbackCall{0, 0, 44}));
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x04) == 1; }));
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, queued) == ORV_EFFECT_FINISHED; }));
  EXPECT_EQ(orv_pauseAll(id_), 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(playFrames(*board).empty());
}

TEST_F(Scheduling, MuteMasksFollowTheSlotsAsTheyFree) {
  auto board = connected();
  const int32_t effect = play(parallelPattern(3, 0.2));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 3; }));
  EXPECT_TRUE(eventually([&] { return board->mutedMask() == (kSlotBits & ~0x7u); }));
  ASSERT_TRUE(finishes(effect));
  // Free again, every slot is muted, and the loop settles.
  EXPECT_TRUE(eventually([&] { return board->mutedMask() == kSlotBits && board->reservedMask() == 0; }));
  const auto masks = framesOf(*board, 0x06);
  ASSERT_GE(masks.size(), 2u);
  EXPECT_EQ(maskOf(masks.back()) & kSlotBits, kSlotBits);
  std::this_thread::sleep_for(300ms);
  const std::size_t settled = board->receivedCount();
  std::this_thread::sleep_for(600ms);
  for (std::size_t i = settled; i < board->received().size(); ++i) EXPECT_EQ(board->received()[i].bytes[0], 0x0B);
}

// A play that comes after a stop-all is not part of it: it survives the
// stop-all's processing, plays, and answers its state and its stop.
TEST_F(Scheduling, AnEffectPlayedWhileAStopAllIsOnItsWaySurvivesItAndCanBeStopped) {
  auto board = connected();
  board->setHoldSlots(true);
  const int32_t before = play(patternOf({trackOf({{0, 0.2}}, 3)}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 1; }));
  const int32_t pattern = load(patternOf({trackOf({{0, 0.2}}, 4)}));
  // Played on the sending thread the moment StopAll reaches the board, while
  // its answer is still 100 ms away: no timing decides the order.
  std::atomic<int32_t> after{-100};
  board->setLatency(100ms);
  board->setObserver([&](const sim::ReceivedFrame& f) {
    if (f.bytes[0] != 0x04 || after != -100) return;
    const auto p = properties();
    after = orv_playEffect(id_, pattern, &p);
  });
  ASSERT_EQ(orv_stopAll(id_), 0);
  ASSERT_TRUE(eventually([&] { return after >= 0; }));
  board->setObserver(nullptr);
  ASSERT_TRUE(eventually([&] { return orv_effectState(id_, after) == ORV_EFFECT_PLAYING; }, 5s));
  EXPECT_EQ(orv_effectState(id_, before), ORV_EFFECT_FINISHED);
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].header.signalIndex, 4);
  EXPECT_GT(frames[1].arrival, framesOf(*board, 0x04).at(0).arrival);
  ASSERT_EQ(orv_stopEffect(id_, after, 0.0f), 0);
  EXPECT_TRUE(finishes(after));
  EXPECT_TRUE(eventually([&] { return board->reservedMask() == 0; }));
}

TEST_F(Scheduling, AnEffectPlayedAfterAStopAllWhileDisconnectedPlaysOnceConnectedAndCanBeStopped) {
  auto board = plug(45);
  board->setHoldSlots(true);
  const int32_t before = play(patternOf({trackOf({{0, 0.2}}, 5)}));
  ASSERT_EQ(orv_stopAll(id_), 0);
  const int32_t after = play(patternOf({trackOf({{0, 0.2}}, 6)}));
  EXPECT_EQ(orv_effectState(id_, after), ORV_EFFECT_NOT_STARTED);
  ASSERT_EQ(connectUsb(45), (CallbackCall{0, 0, 45}));
  ASSERT_TRUE(eventually([&] { return orv_effectState(id_, after) == ORV_EFFECT_PLAYING; }, 5s));
  EXPECT_EQ(orv_effectState(id_, before), ORV_EFFECT_FINISHED);
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.signalIndex, 6);
  EXPECT_GT(frames[0].arrival, framesOf(*board, 0x04).at(0).arrival);
  ASSERT_EQ(orv_stopEffect(id_, after, 0.0f), 0);
  EXPECT_TRUE(finishes(after));
  EXPECT_TRUE(eventually([&] { return board->reservedMask() == 0; }));
}

}  // namespace
}  // namespace orv::test
