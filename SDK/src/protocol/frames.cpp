/*
 * Builds and checks the fixed-length frames exchanged with the board. Built commands start with
 * their code and two sync bytes. Every frame ends with a CRC over all bytes before it, stored low
 * byte first. The length tables tell a reader how many bytes a given code needs. The decoders read
 * board status bits, a word and a version string at fixed offsets of received answers.
 */
#include "protocol/frames.hpp"

#include <cstring>

#include "protocol/bytes.hpp"
#include "protocol/crc.hpp"

namespace orv::protocol {

std::size_t commandLength(std::uint8_t code) noexcept {
  switch (code) {
    case 0x01: return kPlaySampleLength;
    case 0x02: return kStopSlotLength;
    case 0x06: return kSetMuteLength;
    case 0x03: case 0x04: case 0x05: case 0x08: case 0x09: case 0x0A: case 0x0B: return kShortCommandLength;
    // Any code not listed gives length 0.
    default: return 0;
  }
}

std::size_t answerLength(std::uint8_t code) noexcept {
  switch (code) {
    case 0x81: case 0x82: return 11;
    case 0x83: case 0x84: case 0x85: case 0x86: case 0x87: return 10;
    case 0x88: case 0x8A: return 9;
    case 0x89: return kLongestAnswer;
    case 0x8B: return 5;
    case kStatusCode: return 10;
    case kErrorCode: return 6;
    default: return 0;
  }
}

void setCrc(std::uint8_t* frame, std::size_t length) noexcept {
  // length must be at least 2. For a 5-byte short command the CRC covers bytes 0 to 2 and lands in
  // bytes 3 and 4.
  const std::uint16_t crc = crc16(frame, length - 2);
  frame[length - 2] = static_cast<std::uint8_t>(crc);
  frame[length - 1] = static_cast<std::uint8_t>(crc >> 8);
}

bool checkCrc(const std::uint8_t* frame, std::size_t length) noexcept {
  // A frame of exactly 2 bytes passes only when it holds FF FF, the CRC of no data.
  if (length < 2) return false;
  const std::uint16_t crc = crc16(frame, length - 2);
  return frame[length - 2] == static_cast<std::uint8_t>(crc) && frame[length - 1] == static_cast<std::uint8_t>(crc >> 8);
}

std::array<std::uint8_t, kShortCommandLength> shortCommand(CommandId id) noexcept {
  // The two trailing zeros are placeholders that setCrc overwrites.
  std::array<std::uint8_t, kShortCommandLength> frame{static_cast<std::uint8_t>(id), kSyncLow, kSyncHigh, 0, 0};
  setCrc(frame.data(), frame.size());
  return frame;
}

void encodeStopSlot(std::array<std::uint8_t, kStopSlotLength>& frame, std::uint8_t slot, float fadeSeconds) noexcept {
  frame[0] = static_cast<std::uint8_t>(CommandId::StopSlot);
  frame[1] = kSyncLow;
  frame[2] = kSyncHigh;
  frame[3] = slot;
  writeFloat(&frame[4], fadeSeconds);
  setCrc(frame.data(), frame.size());
}

void encodeSetMute(std::array<std::uint8_t, kSetMuteLength>& frame, std::uint32_t mask) noexcept {
  frame[0] = static_cast<std::uint8_t>(CommandId::SetMute);
  frame[1] = kSyncLow;
  frame[2] = kSyncHigh;
  // Only the low 24 bits of mask are sent; bits 24 to 31 are dropped.
  frame[3] = static_cast<std::uint8_t>(mask);
  frame[4] = static_cast<std::uint8_t>(mask >> 8);
  frame[5] = static_cast<std::uint8_t>(mask >> 16);
  setCrc(frame.data(), frame.size());
}

BoardStatus decodeBoardStatus(const std::uint8_t* b) noexcept {
  std::uint64_t bits = 0;
  // Status bytes are gathered lowest first into one 64-bit value, so kBoardStatusBytes may be at
  // most 8.
  for (std::size_t i = 0; i < kBoardStatusBytes; ++i) bits |= std::uint64_t(b[i]) << (8 * i);
  BoardStatus status;
  // Bits 20 to 31 of muted are always set, whatever the frame holds.
  status.muted = 0xFFF00000u;
  // Slot n uses two bits: bit 2n for reserved and bit 2n+1 for muted. A first byte of 0b0110 marks
  // slot 0 muted and slot 1 reserved.
  for (int n = 0; n < kSlotCount; ++n) {
    if (bits >> (2 * n) & 1) status.reserved |= 1u << n;
    if (bits >> (2 * n + 1) & 1) status.muted |= 1u << n;
  }
  return status;
}

const std::uint8_t* boardStatusOf(const std::uint8_t* frame) noexcept {
  // The status starts at offset 4 for 0x81 and 0x82 and at offset 3 for the other listed codes.
  // Any other answer gives nullptr.
  switch (frame[0]) {
    case 0x81: case 0x82: return frame + 4;
    case 0x83: case 0x84: case 0x85: case 0x86: case 0x87: case kStatusCode: return frame + 3;
    default: return nullptr;
  }
}

// The word is the 4 bytes from offset 3, lowest first.
std::uint32_t decodeWord(const std::uint8_t* frame) noexcept { return readU32(frame + 3); }

std::string decodeVersionText(const std::uint8_t* frame) {
  const char* text = reinterpret_cast<const char*>(frame + 3);
  // The text ends at the first zero byte in the field, or fills the whole field if there is none.
  const void* zero = std::memchr(text, 0, kVersionTextBytes);
  return std::string(text, zero ? static_cast<const char*>(zero) - text : kVersionTextBytes);
}

}  // namespace orv::protocol
