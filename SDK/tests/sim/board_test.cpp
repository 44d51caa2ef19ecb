/*
 * Drives the simulated board directly through its byte interface. Each test encodes frames with
 * the protocol helpers, hands them to receive under the board's current generation, and reads back
 * what the board answers or pushes with takeFrame. The helpers build complete frames with their
 * CRC set, so a test that wants a malformed frame changes it after building it. Slot holding,
 * latency and scripted faults are set on the board before the frames they should affect are
 * written. After an unplug, bytes under an old generation are refused and takeFrame reports Gone.
 */
#include "board.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "protocol/bytes.hpp"
#include "protocol/frames.hpp"
#include "protocol/play_message.hpp"

namespace {

using namespace std::chrono_literals;
using orv::sim::Board;
using orv::sim::Bytes;
using orv::sim::Fault;
namespace p = orv::protocol;

Bytes command(p::CommandId id) {
  auto f = p::shortCommand(id);
  return Bytes(f.begin(), f.end());
}

// Only the signal index, keyframe count and a speed of 1 are set in the header of a zeroed buffer,
// and the CRC is set last over the whole buffer, so any later edit to the bytes invalidates it.
Bytes playMessage(std::uint8_t signal = 3, std::uint8_t keyframes = 1) {
  p::play::Buffer m{};
  p::play::Header h;
  h.signalIndex = signal;
  h.keyframeCount = keyframes;
  h.speed = 1.0f;
  p::play::writeHeader(m, h);
  p::setCrc(m.data(), m.size());
  return Bytes(m.begin(), m.end());
}

// The fade defaults to zero; slot values of 20 and above are answered as out of range, as
// RefusedFramesGetErrorFrames shows.
Bytes stopSlot(std::uint8_t slot, float fade = 0.0f) {
  std::array<std::uint8_t, p::kStopSlotLength> f{};
  p::encodeStopSlot(f, slot, fade);
  return Bytes(f.begin(), f.end());
}

// Writes a command and takes the board's next frame (or an empty one after `wait`).
Bytes roundTrip(Board& board, const Bytes& command, std::chrono::milliseconds wait = 200ms) {
  // The generation is read at the call for both the write and the take, so both go to the current
  // plug-in. Any take result other than Frame, such as a timeout, yields an empty frame, which
  // tests use to detect a dropped or delayed answer.
  EXPECT_TRUE(board.receive(command.data(), command.size(), board.generation()));
  Bytes frame;
  return board.takeFrame(wait, board.generation(), frame) == Board::Take::Frame ? frame : Bytes{};
}

// Keeps the slot-reservation mask from the board-status block of an answer or push, one bit per
// slot.
std::uint32_t reservedOf(const Bytes& frame) { return p::decodeBoardStatus(p::boardStatusOf(frame.data())).reserved; }

TEST(SimBoard, AnswersTheIdentityQueries) {
  // The board is built from its serial, version text and type word, and each identity query must
  // give back the value it was built with.
  Board board(4242, "FW-2.1", 0x01100101);
  Bytes serial = roundTrip(board, command(p::CommandId::GetSerialNumber));
  ASSERT_EQ(serial.size(), 9u);
  EXPECT_TRUE(p::checkCrc(serial.data(), serial.size()));
  EXPECT_EQ(p::decodeWord(serial.data()), 4242u);
  Bytes version = roundTrip(board, command(p::CommandId::GetVersion));
  ASSERT_EQ(version.size(), 105u);
  EXPECT_EQ(p::decodeVersionText(version.data()), "FW-2.1");
  EXPECT_EQ(p::decodeWord(roundTrip(board, command(p::CommandId::GetType)).data()), 0x01100101u);
  EXPECT_EQ(roundTrip(board, command(p::CommandId::KeepAlive)).size(), 5u);
}

TEST(SimBoard, EveryCommandGetsItsAnswerCodeAndLength) {
  Board board(1);
  const std::pair<Bytes, std::uint8_t> cases[] = {
      {playMessage(), 0x81},
      {stopSlot(0), 0x82},
      {command(p::CommandId::ResumeAll), 0x83},
      {command(p::CommandId::StopAll), 0x84},
      {command(p::CommandId::PauseAll), 0x85},
      {[] { std::array<std::uint8_t, 8> f{}; p::encodeSetMute(f, 0); return Bytes(f.begin(), f.end()); }(), 0x86},
      {command(p::CommandId::GetSerialNumber), 0x88},
      {command(p::CommandId::GetVersion), 0x89},
      {command(p::CommandId::GetType), 0x8A},
      {command(p::CommandId::KeepAlive), 0x8B},
  };
  // Each answer is checked for its code in byte 0, the length answerLength gives for that code,
  // and a valid CRC.
  for (const auto& [command, code] : cases) {
    Bytes answer = roundTrip(board, command);
    ASSERT_FALSE(answer.empty()) << int(code);
    EXPECT_EQ(answer[0], code);
    EXPECT_EQ(answer.size(), p::answerLength(code));
    EXPECT_TRUE(p::checkCrc(answer.data(), answer.size())) << int(code);
  }
}

TEST(SimBoard, SlotsAreReservedAndAStatusIsPushedWhenTheyFree) {
  Board board(1);
  board.setSampleSeconds(0.3f);  // long enough for both plays to overlap on a loaded machine
  Bytes first = roundTrip(board, playMessage());
  Bytes second = roundTrip(board, playMessage());
  // Byte 3 of a play answer is the slot given, the lowest free one: 0, then 1, so the mask reads
  // 0b11 = 0x3.
  EXPECT_EQ(first[3], 0);
  EXPECT_EQ(second[3], 1);
  EXPECT_EQ(reservedOf(second), 0x3u);
  // One push per moment a slot frees: both at once, or slot 0 and then slot 1.
  Bytes pushed;
  ASSERT_EQ(board.takeFrame(1000ms, board.generation(), pushed), Board::Take::Frame);
  EXPECT_EQ(pushed[0], 0xA0);
  // A mask of 0x2 means only slot 0 has freed so far, so a second push, for slot 1, must follow
  // before the mask reaches zero.
  if (reservedOf(pushed) == 0x2u) {
    ASSERT_EQ(board.takeFrame(1000ms, board.generation(), pushed), Board::Take::Frame);
    EXPECT_EQ(pushed[0], 0xA0);
  }
  EXPECT_EQ(reservedOf(pushed), 0u);
  EXPECT_EQ(board.reservedMask(), 0u);
}

TEST(SimBoard, FullBoardAnswersSlotFFAndStopsFreeSlots) {
  Board board(1);
  // With slots held, the twenty plays stay reserved and fill slots 0 to 19 in order, and the
  // twenty-first is answered with slot 0xFF.
  board.setHoldSlots(true);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(roundTrip(board, playMessage())[3], i);
  EXPECT_EQ(roundTrip(board, playMessage())[3], 0xFF);
  Bytes stopped = roundTrip(board, stopSlot(5));
  EXPECT_EQ(stopped[3], 5);
  // Stopping slot 5 clears only bit 5: 0xFFFFF & ~0x20 leaves 0xFFFDF. StopAll then clears every
  // bit.
  EXPECT_EQ(reservedOf(stopped), 0xFFFFFu & ~(1u << 5));
  EXPECT_EQ(reservedOf(roundTrip(board, command(p::CommandId::StopAll))), 0u);
}

TEST(SimBoard, MuteMaskAndPauseShowInTheStatus) {
  Board board(1);
  std::array<std::uint8_t, 8> mute{};
  p::encodeSetMute(mute, 1u << 12);
  Bytes answer = roundTrip(board, Bytes(mute.begin(), mute.end()));
  // The status shows the requested bit 12 together with the twelve bits above the twenty slots,
  // which read as muted here too.
  EXPECT_EQ(p::decodeBoardStatus(p::boardStatusOf(answer.data())).muted, 0xFFF00000u | 1u << 12);
  roundTrip(board, command(p::CommandId::PauseAll));
  EXPECT_TRUE(board.paused());
  roundTrip(board, command(p::CommandId::ResumeAll));
  EXPECT_FALSE(board.paused());
}

TEST(SimBoard, RefusedFramesGetErrorFrames) {
  Board board(1);
  // The flipped byte breaks a CRC that was already set, while the other two frames get valid CRCs
  // after their bytes are chosen, so each fails a different check.
  Bytes badCrc = command(p::CommandId::KeepAlive);
  badCrc[4] ^= 1;
  Bytes badSync = {0x0B, 0xAD, 0xDF, 0, 0};
  p::setCrc(badSync.data(), badSync.size());
  Bytes unknown = {0x07, 0xAD, 0xDE, 0, 0};
  p::setCrc(unknown.data(), unknown.size());
  const std::pair<Bytes, std::uint8_t> cases[] = {
      {badCrc, 0xFF}, {badSync, 0xFD}, {unknown, 0xFE}, {playMessage(204), 0xFC}, {playMessage(1, 21), 0xFC},
      {stopSlot(20), 0xFC}, {Bytes{0x09, 0xAD}, 0xFF},
  };
  // Every refusal is a six-byte frame starting with 0xFF, and byte 3 tells which check failed: CRC
  // 0xFF, sync 0xFD, unknown command 0xFE, out-of-range field 0xFC. Signal 204, 21 keyframes and
  // slot 20 are out of range, and the two-byte frame is answered like a bad CRC.
  for (const auto& [command, errorByte] : cases) {
    Bytes answer = roundTrip(board, command);
    ASSERT_EQ(answer.size(), 6u);
    EXPECT_EQ(answer[0], 0xFF);
    EXPECT_EQ(answer[3], errorByte);
  }
}

TEST(SimBoard, ScriptedFaultsApplyToTheirCommandsInTurn) {
  Board board(7);
  // Faults for the same command byte are used in the order added, each for its count: the first
  // serial query is dropped, the second gets a corrupted CRC, and the third is answered normally.
  board.addFault({Fault::Kind::Drop, 0x08, 1});
  board.addFault({Fault::Kind::BadCrc, 0x08, 1});
  board.addFault({Fault::Kind::Error, 0x0B, 1, 0ms, 0xFE});
  const Bytes serial = command(p::CommandId::GetSerialNumber);
  EXPECT_TRUE(roundTrip(board, serial, 50ms).empty());  // dropped
  Bytes corrupted = roundTrip(board, serial);
  EXPECT_FALSE(p::checkCrc(corrupted.data(), corrupted.size()));
  EXPECT_EQ(roundTrip(board, serial).size(), 9u);  // faults used up
  Bytes error = roundTrip(board, command(p::CommandId::KeepAlive));
  EXPECT_EQ(error[0], 0xFF);
  EXPECT_EQ(error[3], 0xFE);
}

TEST(SimBoard, LatencyAndLateAnswersDelayTheFrame) {
  Board board(7);
  board.setLatency(30ms);
  // The late fault adds 60 ms to the 30 ms latency for the first keep-alive only, so that answer
  // takes at least 90 ms. The second keep-alive, delayed by latency alone, misses a 10 ms wait and
  // is taken afterwards.
  board.addFault({Fault::Kind::Late, 0x0B, 1, 60ms});
  const Bytes keepAlive = command(p::CommandId::KeepAlive);
  const auto start = orv::sim::Clock::now();
  EXPECT_EQ(roundTrip(board, keepAlive).size(), 5u);
  EXPECT_GE(orv::sim::Clock::now() - start, 90ms);
  EXPECT_TRUE(roundTrip(board, keepAlive, 10ms).empty());  // not yet: 30 ms latency
  Bytes frame;
  EXPECT_EQ(board.takeFrame(500ms, board.generation(), frame), Board::Take::Frame);
}

TEST(SimBoard, RecordsEveryFrameWithItsArrivalTime) {
  Board board(7);
  const auto before = orv::sim::Clock::now();
  roundTrip(board, command(p::CommandId::GetType));
  roundTrip(board, command(p::CommandId::KeepAlive));
  // The recorded frames keep the order they were written in, with arrival times no earlier than
  // the time read before the first write.
  auto frames = board.received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes[0], 0x0A);
  EXPECT_EQ(frames[1].bytes[0], 0x0B);
  EXPECT_LE(before, frames[0].arrival);
  EXPECT_LE(frames[0].arrival, frames[1].arrival);
}

TEST(SimBoard, UnpluggingWakesAReaderAndKillsOldHandles) {
  Board board(7);
  const auto generation = board.generation();
  std::thread unplugger([&] {
    std::this_thread::sleep_for(20ms);
    board.unplug();
  });
  Bytes frame;
  // The negative wait is still pending when the other thread unplugs the board 20 ms later, and
  // the unplug wakes it with Gone.
  EXPECT_EQ(board.takeFrame(-1ms, generation, frame), Board::Take::Gone);
  unplugger.join();
  // Plugging in starts a new generation: bytes written under the old one are refused, and bytes
  // under the new one are accepted.
  board.plugIn();
  const Bytes keepAlive = command(p::CommandId::KeepAlive);
  EXPECT_FALSE(board.receive(keepAlive.data(), keepAlive.size(), generation));
  EXPECT_TRUE(board.receive(keepAlive.data(), keepAlive.size(), board.generation()));
}

TEST(SimBoard, UnplugFaultDisconnectsOnTheScriptedCommand) {
  Board board(7);
  // The fault fires on the first version query. receive still accepts the bytes, but the board is
  // left unplugged and the take under that generation reports Gone.
  board.addFault({Fault::Kind::Unplug, 0x09, 1});
  roundTrip(board, command(p::CommandId::GetSerialNumber));
  const auto generation = board.generation();
  const Bytes version = command(p::CommandId::GetVersion);
  EXPECT_TRUE(board.receive(version.data(), version.size(), generation));
  EXPECT_FALSE(board.plugged());
  Bytes frame;
  EXPECT_EQ(board.takeFrame(10ms, generation, frame), Board::Take::Gone);
}

}  // namespace
