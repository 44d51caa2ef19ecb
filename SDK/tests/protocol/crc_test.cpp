/*
 * Checks the protocol's 16-bit CRC against a known check value and an empty input, then checks
 * that setCrc and checkCrc agree on where the CRC sits in a frame. A one-bit flip in any byte, CRC
 * bytes included, must make checkCrc fail.
 */
#include "protocol/crc.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "protocol/frames.hpp"

namespace {

// The nine ASCII digits are the usual CRC check input, so 0x29B1 fixes the polynomial, initial
// value and bit order together.
TEST(Crc16, CheckValueOfTheNineDigits) {
  const char* digits = "123456789";
  EXPECT_EQ(orv::protocol::crc16(reinterpret_cast<const std::uint8_t*>(digits), std::strlen(digits)), 0x29B1);
}

// With no bytes, the result is the register's starting value.
TEST(Crc16, EmptyInputIsTheInitialValue) { EXPECT_EQ(orv::protocol::crc16(nullptr, 0), 0xFFFF); }

TEST(Crc16, SetCrcWritesLowByteFirstAndCheckCrcAcceptsOnlyThatFrame) {
  // Bytes 3 and 4 are left zero because setCrc fills the last two bytes from the CRC of the bytes
  // before them.
  std::uint8_t frame[5] = {0x08, 0xAD, 0xDE, 0, 0};
  orv::protocol::setCrc(frame, sizeof frame);
  // The CRC here is 0x24AC, stored low byte first; the same five bytes appear as the
  // GetSerialNumber frame in frames_test.
  EXPECT_EQ(frame[3], 0xAC);
  EXPECT_EQ(frame[4], 0x24);
  EXPECT_TRUE(orv::protocol::checkCrc(frame, sizeof frame));
  for (std::size_t i = 0; i < sizeof frame; ++i) {
    frame[i] ^= 0x01;
    EXPECT_FALSE(orv::protocol::checkCrc(frame, sizeof frame)) << "flipped byte " << i;
    frame[i] ^= 0x01;
  }
  // A one-byte frame cannot hold the two CRC bytes and is rejected.
  EXPECT_FALSE(orv::protocol::checkCrc(frame, 1));
}

}  // namespace
