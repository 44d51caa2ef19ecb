// One effect played on the simulated vest: the play messages the board
// receives, when, and how the effect ends. Timing bounds are loose: a sample
// is never early, and late by less than a loaded machine can explain.
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "playback_fixture.hpp"

namespace orv::test {
namespace {

using sim::Fault;
// Used only by EXPECT_AT below, as the slack under the expected delay: a delay of 0.3 s passes
// from 0.297 s.
constexpr double kEarly = 0.003;  // seconds a message may seem early (clock reads)
// Slack over the expected delay in EXPECT_AT: a delay of 0.3 s passes up to 0.45 s.
constexpr double kLate = 0.15;    // seconds a message may be late on a loaded machine

// Measures `arrival` from `reference` once, into at_, and checks it against both bounds. The
// do-while(0) makes the macro a single statement, so it can follow an unbraced if.
#define EXPECT_AT(arrival, reference, seconds)                  \
  do {                                                           \
    const double at_ = secondsBetween((reference), (arrival));   \
    EXPECT_GE(at_, (seconds) - kEarly);                          \
    EXPECT_LE(at_, (seconds) + kLate);                           \
  } while (0)

// Three samples at 0, 0.3 and 0.6 s on signal 7, in a track of volume 50. Each header must carry
// that signal, volume 50, no mute flag and no offset, and the first actuator of key frame 0 must
// read 100.
TEST_F(Playback, EachSampleReachesTheBoardAtItsTimeWithItsBytes) {
  auto board = connected();
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.3, 0.1}, {0.6, 0.1}}, 7, 50)}));
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  // Exactly three frames: a sample is neither dropped nor sent twice.
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.header.signalIndex, 7);
    EXPECT_EQ(f.header.volume, static_cast<uint8_t>(50.0f * 0.01f * 100.0f));
    EXPECT_EQ(f.header.flags & protocol::play::kFlagMuted, 0);
    EXPECT_EQ(f.header.startOffset, 0.0f);
    EXPECT_EQ(f.firstIntensity, 100);
  }
  // Times are taken from the first frame's arrival rather than from the play call, so connection
  // and first-send latency do not count.
  EXPECT_AT(frames[1].arrival, frames[0].arrival, 0.3);
  EXPECT_AT(frames[2].arrival, frames[0].arrival, 0.6);
  EXPECT_TRUE(logged("[T | Sequence] Track -  0/2 is playing on slot "));
}

// Each 0.1 s sample ends just as the next begins, so frames 1 and 2 follow at 0.1 s and 0.2 s.
TEST_F(Playback, BackToBackSamplesOnATrackFollowAsTheBoardFreesEachSlot) {
  auto board = connected();
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.1, 0.1}, {0.2, 0.1}})}));
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_AT(frames[1].arrival, frames[0].arrival, 0.1);
  EXPECT_AT(frames[2].arrival, frames[0].arrival, 0.2);
}

// Three passes with 0.2 s of delay between them. Each pass is 0.1 s, so a pass starts every 0.3 s:
// at 0, 0.3 and 0.6. Three frames show that repeatCount counts every pass, the first included.
TEST_F(Playback, RepeatsWaitTheirDelayAfterEachPass) {
  auto board = connected();
  auto p = properties();
  p.repeatCount = 3;
  p.repeatDelay = 0.2f;
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}})}), p);
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_AT(frames[1].arrival, frames[0].arrival, 0.3);
  EXPECT_AT(frames[2].arrival, frames[0].arrival, 0.6);
}

// At speed 2 the sample at 0.4 s on the effect's clock arrives 0.2 s after the first. The header
// also carries the speed, so the board plays each sample at double speed.
TEST_F(Playback, SpeedScalesTheEffectsClockAndEverySamplesSpeed) {
  auto board = connected();
  auto p = properties();
  p.speed = 2.0f;
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.4, 0.1}})}), p);
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header.speed, 2.0f);
  EXPECT_AT(frames[1].arrival, frames[0].arrival, 0.2);
}

// Starting at 0.3 s falls inside the first sample (0 to 0.5). That sample is sent at once with
// offset 0.3, and the one at 0.6 s follows 0.3 s later with no offset.
TEST_F(Playback, APlayAtTimeInsideASampleSendsItWithItsOffset) {
  auto board = connected();
  auto p = properties();
  p.playAtTime = 0.3f;
  const int32_t effect = play(patternOf({trackOf({{0, 0.5}, {0.6, 0.1}})}), p);
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header.startOffset, 0.3f);
  EXPECT_EQ(frames[1].header.startOffset, 0.0f);
  EXPECT_AT(frames[1].arrival, frames[0].arrival, 0.3);
}

TEST_F(Playback, APlayAtTimeCountsWholePassesAndBeyondTheLastOneNothingPlays) {
  auto board = connected();
  auto p = properties();
  p.repeatCount = 2;
  p.repeatDelay = 0.1f;
  // Each cycle is 0.3 s of pass plus 0.1 s of delay, 0.4 s in all, so 0.45 lands at 0.05 s into
  // the second pass.
  p.playAtTime = 0.45f;  // 0.05 s into the second and last pass of 0.3 s
  const Json pass = patternOf({trackOf({{0, 0.3}})});
  const int32_t second = play(pass, p);
  ASSERT_TRUE(finishes(second));
  auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NEAR(frames[0].header.startOffset, 0.05f, 1e-5f);

  // The second pass starts at 0.4 s and ends at 0.7 s.
  p.playAtTime = 0.75f;  // after the end of the second pass
  const int32_t none = play(pass, p);
  // Finished as soon as playEffect returns, without any frame being sent.
  EXPECT_EQ(orv_effectState(id_, none), ORV_EFFECT_FINISHED);
  EXPECT_TRUE(logged("[W | Sequence] Effect will not play as playAt time exceed the time to repeat the pattern."));
  // Leaves time for any stray frame to arrive before the count is checked.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(playFrames(*board).size(), 1u);
}

TEST_F(Playback, LargePlayAtTimesReturnAtOnceAndStillPlay) {
  auto board = connected();
  struct Case {
    int32_t repeatCount;
    float playAtTime;
  };
  const Case cases[] = {
      {0, 1e30f},
      {0, std::numeric_limits<float>::infinity()},
      {std::numeric_limits<int32_t>::max(), 1e9f},  // one pass never changes this float
  };
  const Json pass = patternOf({trackOf({{0, 0.1}})});
  // The frame count is cumulative across cases: each case must add one frame, and then it is
  // stopped with no fade.
  std::size_t expected = 0;
  for (const Case& c : cases) {
    auto p = properties();
    p.repeatCount = c.repeatCount;
    p.repeatDelay = 0.4f;
    p.playAtTime = c.playAtTime;
    const int32_t effect = play(pass, p);
    ++expected;
    EXPECT_TRUE(eventually([&] { return playFrames(*board).size() >= expected; })) << c.playAtTime;
    ASSERT_EQ(orv_stopEffect(id_, effect, 0.0f), 0);
    EXPECT_TRUE(finishes(effect));
  }
}

// Two parallel 5 s samples, cut by a maxDuration of 0.2 s. Both slots, 0 and 1, must get a stop
// frame (code 0x02) with zero fade about 0.2 s after the first play. The slot number sits in byte
// 3 of the stop frame.
TEST_F(Playback, MaxDurationStopsEveryHeldSlotWithoutFade) {
  auto board = connected();
  board->setSampleSeconds(10);
  auto p = properties();
  p.maxDuration = 0.2f;
  const int32_t effect = play(parallelPattern(2, 5.0), p);
  ASSERT_TRUE(finishes(effect));
  const auto frames = playFrames(*board);
  ASSERT_EQ(frames.size(), 2u);
  const auto stops = framesOf(*board, 0x02);
  ASSERT_EQ(stops.size(), 2u);
  std::set<int> slots;
  for (const auto& s : stops) {
    EXPECT_EQ(fadeOf(s), 0.0f);
    EXPECT_AT(s.arrival, frames[0].arrival, 0.2);
    slots.insert(s.bytes[3]);
  }
  EXPECT_EQ(slots, (std::set<int>{0, 1}));
  EXPECT_TRUE(logged("[T | Sequence] Effect max duration reached."));
  EXPECT_TRUE(eventually([&] { return board->reservedMask() == 0; }));
}

TEST_F(Playback, AStopWithFadeLastsUntilTheBoardFreesTheSlotAndPlaysNothingMore) {
  auto board = connected();
  board->setSampleSeconds(10);
  // Track 1 sounds for 5 s; track 2 would start a sample at 0.5 s.
  const int32_t effect = play(patternOf({trackOf({{0, 5.0}}), trackOf({{0.5, 0.1}})}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 1; }));
  // The stop frame carries 0.3 instead of the 2 s asked for, as checked below.
  ASSERT_EQ(orv_stopEffect(id_, effect, 2.0f), 0);  // 0.3 s at most
  ASSERT_TRUE(eventually([&] { return framesOf(*board, 0x02).size() == 1; }));
  const auto stop = framesOf(*board, 0x02)[0];
  EXPECT_EQ(fadeOf(stop), 0.3f);
  ASSERT_TRUE(finishes(effect));
  // It cannot end before the board has freed the slot, at the end of the fade.
  EXPECT_GE(secondsBetween(stop.arrival, sim::Clock::now()), 0.3 - kEarly);
  // This passes the 0.5 s start of track 2's sample, which must never be sent.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(playFrames(*board).size(), 1u);

  const int32_t other = play(patternOf({trackOf({{0, 5.0}})}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 2; }));
  // A negative fade reaches the board as 0.
  ASSERT_EQ(orv_stopEffect(id_, other, -1.0f), 0);
  ASSERT_TRUE(finishes(other));
  ASSERT_EQ(framesOf(*board, 0x02).size(), 2u);
  EXPECT_EQ(fadeOf(framesOf(*board, 0x02)[1]), 0.0f);
}

TEST_F(Playback, ARefusedPlayMessageEndsTheEffectAndDiscardsItsPattern) {
  auto board = connected();
  // The first answer to a play frame (code 0x01) comes back as an error.
  board->addFault({Fault::Kind::Error, 0x01, 1, 0ms, 0xFC});
  const int32_t pattern = load(patternOf({trackOf({{0, 0.1}})}));
  auto p = properties();
  const int32_t effect = orv_playEffect(id_, pattern, &p);
  ASSERT_TRUE(finishes(effect));
  EXPECT_TRUE(logged("[E | Sequence] Send play message failed: invalid parameter in pattern, effect is stopped and "
                     "pattern discarded."));
  // Once the pattern is discarded, playing it again returns -2.
  EXPECT_EQ(playFrames(*board).size(), 1u);  // not resent
  EXPECT_EQ(orv_playEffect(id_, pattern, &p), -2);
}

TEST_F(Playback, AnAnswerThatNamesNoSlotIsNotKeptAndTheSampleIsSentAgain) {
  auto board = connected();
  // The board's own answer to the first play frame is dropped, and a crafted answer is pushed in
  // its place.
  board->addFault({Fault::Kind::Drop, 0x01, 1});
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}})}));
  ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == 1; }));
  sim::Bytes answer = {0x81, 0xAD, 0xDE, 25, 0, 0, 0, 0, 0, 0, 0};
  // With a valid CRC, the frame passes the integrity check and is rejected only for naming slot
  // 25.
  protocol::setCrc(answer.data(), answer.size());
  board->pushFrame(answer);
  EXPECT_TRUE(finishes(effect));
  EXPECT_TRUE(logged("Orvantis answered an invalid slot number: 25"));
  EXPECT_TRUE(logged("[E | Sequence] Send play msg failed: Received an invalid message"));
  EXPECT_EQ(playFrames(*board).size(), 2u);
}

// Counted as a difference, so reads logged before this effect do not count. Three play frames must
// give exactly three reads, one per frame.
TEST_F(Playback, EveryPlayMessageReadsTheBoostThroughItsCommand) {
  auto board = connected();
  const std::size_t before = countLogged("[I | Sequencer] Command: getIntensityBoostPercent");
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}, {0.2, 0.1}, {0.4, 0.1}})}));
  ASSERT_TRUE(finishes(effect));
  ASSERT_EQ(playFrames(*board).size(), 3u);
  EXPECT_EQ(countLogged("[I | Sequencer] Command: getIntensityBoostPercent") - before, 3u);
}

TEST_F(Playback, ALostSlotFreedPushIsRepairedByTheNextKeepAlive) {
  auto board = connected();
  ASSERT_TRUE(eventually([&] { return logged("Board muted ffffffff"); }));
  // From the board: the mute mask's answer, the play's answer, then the push
  // that says the slot is free again, which is lost.
  board->armFrameFault({sim::FrameFault::Direction::FromBoard, sim::FrameFault::Kind::Drop, 3});
  const int32_t effect = play(patternOf({trackOf({{0, 0.1}})}));
  ASSERT_TRUE(finishes(effect));
  EXPECT_TRUE(board->disarmFrameFault());
}

// The command the keep-alive sent after the `plays`th play message: the first
// KeepAlive or SetMute behind it (a lone effect sends neither before then).
std::optional<sim::ReceivedFrame> keepAliveAfterPlay(const sim::Board& board, std::size_t plays) {
  // Walks the received frames in order and counts play frames. It returns the first keep-alive
  // (0x0B) or mute mask (0x06) after the `plays`th play frame, or nothing yet, so the caller can
  // poll it.
  std::size_t seen = 0;
  for (const auto& f : board.received()) {
    if (f.bytes.empty()) continue;
    if (f.bytes.size() == protocol::kPlaySampleLength && f.bytes[0] == 0x01) ++seen;
    else if (seen >= plays && (f.bytes[0] == 0x0B || f.bytes[0] == 0x06)) return f;
  }
  return std::nullopt;
}

TEST_F(Playback, AnEndlessLoopKeepsReceivingKeepAliveWhileItsSlotIsHeld) {
  auto board = connected();
  board->setSampleSeconds(2.5);
  std::atomic<int> whileHeld{0};
  // Counts keep-alives that arrive while a slot is reserved. The counter is atomic because the
  // observer runs on another thread.
  board->setObserver([&](const sim::ReceivedFrame& f) {
    if (f.bytes.size() == 5 && f.bytes[0] == 0x0B && board->reservedMask() != 0) ++whileHeld;
  });
  auto p = properties();
  p.repeatCount = 0;  // until stopped
  p.repeatDelay = 0.0f;
  // The 2.5 s sample matches the board's sample length set above.
  const int32_t effect = play(patternOf({trackOf({{0, 2.5}})}), p);
  // A keep-alive falls due twice in each pass of 2.5 s; after the second pass began, the loop still gets them.
  EXPECT_TRUE(eventually([&] { return whileHeld >= 3 && playFrames(*board).size() >= 2; }))
      << whileHeld << " keep-alives while the slot was held";
  ASSERT_EQ(orv_stopEffect(id_, effect, 0.0f), 0);
  EXPECT_TRUE(finishes(effect));
  board->setObserver({});
}

TEST_F(Playback, AHeldSlotGetsTheUnchangedMuteMaskInPlaceOfKeepAliveOnlyOnceItsSampleShouldHaveEnded) {
  auto board = connected();
  struct Case {
    const char* what;
    double length;  // of the one sample; 0: no end
    bool hold;      // the board keeps the slot until it is stopped
    bool pause;     // paused at once, so the board does not play it to its end
    uint8_t command;
  };
  const Case cases[] = {
      {"a sample that should have ended: its push may be lost", 0.2, true, false, 0x06},
      {"a sample without end, which plays until stopped", 0, true, false, 0x0B},
      {"a paused sample, which has not played to its end", 0.3, false, true, 0x0B},
  };
  for (const Case& c : cases) {
    board->setHoldSlots(c.hold);
    // This case's play is the next after those of earlier cases, so its index accounts for them.
    const std::size_t plays = playFrames(*board).size() + 1;
    const int32_t effect = play(patternOf({trackOf({{0, c.length}})}));
    ASSERT_TRUE(eventually([&] { return playFrames(*board).size() == plays; })) << c.what;
    if (c.pause) {
      ASSERT_EQ(orv_pauseAll(id_), 0);
    }
    std::optional<sim::ReceivedFrame> sent;
    ASSERT_TRUE(eventually([&] { return (sent = keepAliveAfterPlay(*board, plays)).has_value(); })) << c.what;
    EXPECT_EQ(int(sent->bytes[0]), int(c.command)) << c.what;
    if (sent->bytes[0] == 0x06) {
      // maskOf reads 24 bits; only the 20 slot bits are compared with the board's mask.
      EXPECT_EQ(maskOf(*sent) & 0xFFFFFu, board->mutedMask()) << c.what << ": changed";
    }
    if (c.pause) {
      ASSERT_EQ(orv_resumeAll(id_), 0);
    }
    ASSERT_EQ(orv_stopEffect(id_, effect, 0.0f), 0);
    EXPECT_TRUE(finishes(effect)) << c.what;
    // Waits for the slot to be free before the next case, so holds do not carry over.
    ASSERT_TRUE(eventually([&] { return board->reservedMask() == 0; })) << c.what;
  }
}

}  // namespace
}  // namespace orv::test
