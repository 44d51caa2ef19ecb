/*
 * Compares encoded command frames with fixed hex texts and checks the length lookups the
 * reassembler relies on. It also checks the decoders that read board status masks, 32-bit words
 * and version text out of answer frames. Every frame begins with a code byte and the bytes 0xAD
 * 0xDE and ends with the two CRC bytes, so payloads start at offset 3.
 */
#include "protocol/frames.hpp"

#include <gtest/gtest.h>

#include "hex.hpp"

namespace {

using orv::protocol::CommandId;
using orv::test::fromHex;
using orv::test::toHex;

TEST(Frames, FiveByteCommandsHaveSyncWordAndCrc) {
  const struct {
    CommandId id;
    const char* bytes;
  } table[] = {
      {CommandId::ResumeAll, "03adde5dd4"},       {CommandId::StopAll, "04addecd51"},
      {CommandId::PauseAll, "05addefd66"},        {CommandId::GetSerialNumber, "08addeac24"},
      {CommandId::GetVersion, "09adde9c13"},      {CommandId::GetType, "0aaddecc4a"},
      {CommandId::KeepAlive, "0baddefc7d"},
  };
  // Every five-byte command is the code, the two sync bytes and the CRC, with no payload.
  for (const auto& row : table) EXPECT_EQ(toHex(orv::protocol::shortCommand(row.id)), row.bytes);
}

TEST(Frames, StopSlotCarriesSlotAndFadeTime) {
  std::array<std::uint8_t, orv::protocol::kStopSlotLength> frame{};
  // Slot 7 and a fade of 0.25 s go into the ten-byte StopSlot frame.
  orv::protocol::encodeStopSlot(frame, 7, 0.25f);
  EXPECT_EQ(toHex(frame), "02adde070000803e5b1e");
}

TEST(Frames, SetMuteSendsTheLow24BitsOfTheMask) {
  std::array<std::uint8_t, orv::protocol::kSetMuteLength> frame{};
  // The frame has room for three mask bytes, so the mask's top byte is dropped.
  orv::protocol::encodeSetMute(frame, 0xFFFFFFFF);
  EXPECT_EQ(toHex(frame), "06addeffffffda50");
  // This mask differs from the first only in bit 11, and that bit appears as the middle payload
  // byte.
  orv::protocol::encodeSetMute(frame, 0xFFFFF7FF);
  EXPECT_EQ(toHex(frame), "06addefff7ff73d9");
}

TEST(Frames, CommandAndAnswerLengthTables) {
  // A length of 0 means the code is unknown; 0x01, the play message, is 518 bytes.
  const std::pair<int, std::size_t> commands[] = {{0x01, 518}, {0x02, 10}, {0x03, 5}, {0x04, 5}, {0x05, 5},
                                                  {0x06, 8},   {0x07, 0},  {0x08, 5}, {0x09, 5}, {0x0A, 5},
                                                  {0x0B, 5},   {0x0C, 0},  {0x81, 0}};
  for (auto [code, length] : commands) EXPECT_EQ(orv::protocol::commandLength(std::uint8_t(code)), length) << code;
  // Answer codes have the top bit set; 0x89, the version answer, is the longest at 105 bytes, and
  // codes such as 0x07 and 0x01 are unknown.
  const std::pair<int, std::size_t> answers[] = {{0x81, 11}, {0x82, 11}, {0x83, 10}, {0x84, 10}, {0x85, 10},
                                                 {0x86, 10}, {0x87, 10}, {0x88, 9},  {0x89, 105}, {0x8A, 9},
                                                 {0x8B, 5},  {0xA0, 10}, {0xFF, 6},  {0x07, 0},   {0x90, 0},
                                                 {0x80, 0},  {0x8C, 0},  {0x01, 0}};
  for (auto [code, length] : answers) EXPECT_EQ(orv::protocol::answerLength(std::uint8_t(code)), length) << code;
}

TEST(Frames, BoardStatusGivesReservedAndMutedMasks) {
  // Slots 0, 3 and 19 reserved; 12 and 19 muted.
  const auto status = fromHex("a0adde41000002c0d2b8");
  ASSERT_TRUE(orv::protocol::checkCrc(status.data(), status.size()));
  // For a status push the status begins right after the sync word.
  const auto* at = orv::protocol::boardStatusOf(status.data());
  ASSERT_EQ(at, status.data() + 3);
  const auto masks = orv::protocol::decodeBoardStatus(at);
  // Bits 0, 3 and 19 set give 0x00080009.
  EXPECT_EQ(masks.reserved, 0x00080009u);
  // Bits 12 and 19 give 0x81000, and bits 20 to 31 are always reported muted, which gives
  // 0xFFF81000.
  EXPECT_EQ(masks.muted, 0xFFF81000u);

  const std::uint8_t none[5] = {};
  // Even all-zero status bytes report every slot from 20 upward as muted.
  EXPECT_EQ(orv::protocol::decodeBoardStatus(none).muted, 0xFFF00000u);
  EXPECT_EQ(orv::protocol::decodeBoardStatus(none).reserved, 0u);
}

TEST(Frames, PlayAnswerHoldsSlotThenStatus) {
  const auto answer = fromHex("81adde0441000002c03eed");
  ASSERT_TRUE(orv::protocol::checkCrc(answer.data(), answer.size()));
  EXPECT_EQ(answer[3], 4);
  // In a play answer, byte 3 holds the slot, so the status begins one byte later than in a status
  // push.
  EXPECT_EQ(orv::protocol::boardStatusOf(answer.data()), answer.data() + 4);
  EXPECT_EQ(orv::protocol::decodeBoardStatus(answer.data() + 4).reserved, 0x00080009u);
  const auto serial = fromHex("88adde78563412414e");
  // A serial answer carries no board status, so boardStatusOf returns null.
  EXPECT_EQ(orv::protocol::boardStatusOf(serial.data()), nullptr);
}

TEST(Frames, SerialAndTypeAnswersAreLittleEndianWords) {
  const auto serial = fromHex("88adde78563412414e");
  ASSERT_TRUE(orv::protocol::checkCrc(serial.data(), serial.size()));
  // The payload bytes 78 56 34 12 are read low byte first.
  EXPECT_EQ(orv::protocol::decodeWord(serial.data()), 0x12345678u);
}

TEST(Frames, VersionTextStopsAtTheFirstZeroOrTheEndOfThePayload) {
  // A version answer is 105 bytes: three header bytes, 100 text bytes at offsets 3 to 102, and two
  // CRC bytes.
  std::vector<std::uint8_t> frame(105, 0);
  frame[0] = 0x89;
  frame[3] = 'v';
  frame[4] = '2';
  frame[6] = 'x';  // after the terminator: ignored
  EXPECT_EQ(orv::protocol::decodeVersionText(frame.data()), "v2");
  for (std::size_t i = 3; i < 103; ++i) frame[i] = 'a';
  frame[103] = 'Z';  // CRC bytes are not text
  frame[104] = 'Z';
  // With no zero in the payload, the text is the full 100 bytes and stops before the CRC.
  EXPECT_EQ(orv::protocol::decodeVersionText(frame.data()), std::string(100, 'a'));
}

}  // namespace
