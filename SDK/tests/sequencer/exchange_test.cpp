// The command exchange and the sequencing loop against the simulated vest.
#include "fixture.hpp"
#include "protocol/frames.hpp"

namespace orv::test {
namespace {

using sim::Fault;

class Exchange : public SdkTest {
 protected:
  std::shared_ptr<sim::Board> connected(uint32_t serial = 21) {
    auto board = plug(serial);
    EXPECT_EQ(connectUsb(serial), (CallbackCall{0, 0, serial}));
    return board;
  }
};

TEST_F(Exchange, AnAnswerToTheThirdSendCompletesTheCommand) {
  auto board = plug(21);
  board->addFault({Fault::Kind::Drop, 0x09, 2});
  EXPECT_EQ(connectUsb(21), (CallbackCall{0, 0, 21}));
  EXPECT_EQ(framesWithCode(*board, 0x09), 3u);
  EXPECT_EQ(countLogged("No answer from Orvantis, retry sending command."), 2u);
}

TEST_F(Exchange, AnswerToTheFirstSendAfterTheResendCompletesItAndTheSecondIsUnknown) {
  auto board = plug(21);
  board->addFault({Fault::Kind::Late, 0x08, 1, 0ms});     // the link's own serial check
  board->addFault({Fault::Kind::Late, 0x08, 1, 1100ms});  // the first query's answer comes after the resend
  board->addFault({Fault::Kind::Late, 0x08, 1, 300ms});   // the resend's answer comes later still
  EXPECT_EQ(connectUsb(21), (CallbackCall{0, 0, 21}));
  EXPECT_EQ(framesWithCode(*board, 0x08), 3u);
  EXPECT_TRUE(eventually([&] { return logged("[E | Sequencer] Unknown answer received from Orvantis."); }));
}

TEST_F(Exchange, FirstTurnMutesEveryFreeSlotOnce) {
  auto board = connected();
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x06) == 1; }));
  for (const auto& f : board->received()) {
    if (f.bytes[0] == 0x06) {
      EXPECT_EQ(std::vector<uint8_t>(f.bytes.begin() + 3, f.bytes.begin() + 6), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    }
  }
  EXPECT_TRUE(eventually([&] { return board->mutedMask() == 0xFFFFFu; }));
}

TEST_F(Exchange, IdleConnectionSendsAKeepAliveAboutEverySecondAndNothingElse) {
  auto board = connected();
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x06) == 1; }));
  board->pushStatus();  // a status push wakes the loop, which finds nothing to do
  const std::size_t before = board->receivedCount();
  std::this_thread::sleep_for(2500ms);
  const auto frames = board->received();
  std::vector<sim::Clock::time_point> keepAlives;
  for (std::size_t i = before; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].bytes[0], 0x0B) << i;
    keepAlives.push_back(frames[i].arrival);
  }
  ASSERT_GE(keepAlives.size(), 1u);
  EXPECT_LE(keepAlives.size(), 3u);
  for (std::size_t i = 1; i < keepAlives.size(); ++i) EXPECT_GE(keepAlives[i] - keepAlives[i - 1], 1s);
}

TEST_F(Exchange, AStraySlotOnTheBoardIsStoppedWithoutFade) {
  auto board = connected();
  // After the first turn's mute mask (whose answer carries the board's own status)...
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x06) == 1 && logged("Board muted ffffffff"); }));
  // ...a status that says slot 3 plays, though no effect holds it.
  sim::Bytes status = {0xA0, 0xAD, 0xDE, 0x40, 0x00, 0x00, 0x00, 0x00, 0, 0};
  protocol::setCrc(status.data(), status.size());
  board->pushFrame(status);
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x02) >= 1; }));
  for (const auto& f : board->received())
    if (f.bytes[0] == 0x02) {
      EXPECT_EQ(f.bytes[3], 3);
      EXPECT_EQ(f.bytes[4] | f.bytes[5] | f.bytes[6] | f.bytes[7], 0);  // fade 0.0f
    }
  EXPECT_TRUE(logged("[T | Sequencer] Slot 3 should be free. Stop called."));
  EXPECT_TRUE(logged("[T | Sequencer]    Board reserved 8"));
}

TEST_F(Exchange, ResumeThenPauseAreSentInTheLoopsOrder) {
  // Both requests wait for the first turn of the loop, which runs the resume step first.
  ASSERT_EQ(orv_pauseAll(id_), 0);
  ASSERT_EQ(orv_resumeAll(id_), 0);
  auto board = connected();
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x03) + framesWithCode(*board, 0x05) >= 2; }));
  std::vector<uint8_t> order;
  for (const auto& f : board->received())
    if (f.bytes[0] == 0x03 || f.bytes[0] == 0x05) order.push_back(f.bytes[0]);
  EXPECT_EQ(order, (std::vector<uint8_t>{0x03, 0x05}));
  EXPECT_TRUE(eventually([&] { return board->paused(); }));
  // Paused, the loop has nothing to send but keep-alives, and says it skips once.
  const std::size_t before = board->receivedCount();
  board->pushStatus();
  std::this_thread::sleep_for(1200ms);
  const auto frames = board->received();
  for (std::size_t i = before; i < frames.size(); ++i) EXPECT_EQ(frames[i].bytes[0], 0x0B) << i;
  EXPECT_EQ(countLogged("Playing effect update skipped."), 1u);
}

TEST_F(Exchange, StopAllReachesTheBoardAndEmptiesTheEffects) {
  auto board = connected();
  const std::string json = validPatternJson();
  const int32_t pattern = orv_loadPatternFromJSON(id_, json.c_str());
  orv_effect_properties_t properties;
  orv_defaultEffectProperties(&properties);
  const int32_t effect = orv_playEffect(id_, pattern, &properties);
  ASSERT_GE(effect, 0);
  ASSERT_EQ(orv_stopAll(id_), 0);
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x04) == 1; }));
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, effect) == -1; }));
  EXPECT_TRUE(logged("[T | Sequencer] Processing stop all request."));
}

TEST_F(Exchange, ErrorFramesAreLoggedAndTheCommandIsResent) {
  auto board = plug(21);
  board->addFault({Fault::Kind::Error, 0x0A, 1, 0ms, 0xFD});
  EXPECT_EQ(connectUsb(21), (CallbackCall{0, 0, 21}));
  EXPECT_EQ(framesWithCode(*board, 0x0A), 2u);
  EXPECT_TRUE(logged("[E | Sequencer] Orvantis was not able to process the last command."));
  EXPECT_TRUE(logged("[E | Sequencer] The received message had an invalid sync word."));
}

TEST_F(Exchange, CorruptedAnswersAreDroppedByTheLink) {
  auto board = plug(21);
  board->addFault({Fault::Kind::Late, 0x08, 1, 0ms});  // the link's own serial check passes
  board->addFault({Fault::Kind::BadCrc, 0x08, 1});     // the sequencer's first query does not
  EXPECT_EQ(connectUsb(21), (CallbackCall{0, 0, 21}));
  EXPECT_TRUE(logged("[E | HIDStandalone] Could not process the answer, waiting for the next message."));
  EXPECT_EQ(framesWithCode(*board, 0x08), 3u);  // the link's check, the query and its resend
}

}  // namespace
}  // namespace orv::test
