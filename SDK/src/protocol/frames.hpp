#pragma once
// Frames between the host and the vest's board.
//
//   byte 0      code: a command, its answer (command | 0x80), 0xA0 status, 0xFF error
//   bytes 1-2   sync word 0xDEAD, low byte first
//   bytes 3..   payload (may be empty)
//   last two    CRC-16 of everything before, low byte first
//
// The host fills in the sync word and CRC of what it sends; of what it
// receives it checks the code (known length) and the CRC, not the sync word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::protocol {

constexpr std::uint16_t kSyncWord = 0xDEAD;
constexpr std::uint8_t kSyncLow = 0xAD;
constexpr std::uint8_t kSyncHigh = 0xDE;

enum class CommandId : std::uint8_t {
  PlaySample = 0x01,
  StopSlot = 0x02,
  ResumeAll = 0x03,
  StopAll = 0x04,
  PauseAll = 0x05,
  SetMute = 0x06,
  GetSerialNumber = 0x08,
  GetVersion = 0x09,
  GetType = 0x0A,
  KeepAlive = 0x0B,
};

constexpr std::uint8_t kAnswerBit = 0x80;
constexpr std::uint8_t kStatusCode = 0xA0;
constexpr std::uint8_t kErrorCode = 0xFF;

constexpr std::uint8_t answerCode(CommandId c) noexcept { return static_cast<std::uint8_t>(c) | kAnswerBit; }

// Bytes of the error frame (0xFF) payload.
enum class DeviceError : std::uint8_t {
  InvalidParameters = 0xFC,
  InvalidSyncWord = 0xFD,
  InvalidCommandId = 0xFE,
  InvalidCrc = 0xFF,
};

constexpr std::size_t kShortCommandLength = 5;
constexpr std::size_t kStopSlotLength = 10;
constexpr std::size_t kSetMuteLength = 8;
constexpr std::size_t kPlaySampleLength = 518;
constexpr std::size_t kLongestCommand = kPlaySampleLength;
constexpr std::size_t kLongestAnswer = 105;
constexpr std::size_t kVersionTextBytes = 100;
constexpr std::size_t kBoardStatusBytes = 5;
constexpr int kSlotCount = 20;

// Length of a host command frame; 0 for a code that is not a command.
std::size_t commandLength(std::uint8_t code) noexcept;

// Length of a frame from the board by its code; 0 for a code not in the table
// (0x87 is in it although no command 0x07 is sent).
std::size_t answerLength(std::uint8_t code) noexcept;

// Writes the CRC of the first length - 2 bytes into the last two. length >= 2.
void setCrc(std::uint8_t* frame, std::size_t length) noexcept;
// Whether the last two bytes hold the CRC of the others. False for length < 2.
bool checkCrc(const std::uint8_t* frame, std::size_t length) noexcept;

// A five-byte command with sync word and CRC (ResumeAll, StopAll, PauseAll,
// GetSerialNumber, GetVersion, GetType, KeepAlive).
std::array<std::uint8_t, kShortCommandLength> shortCommand(CommandId id) noexcept;

// Refills a StopSlot frame: byte 3 slot, bytes 4-7 fade time (s), CRC.
void encodeStopSlot(std::array<std::uint8_t, kStopSlotLength>& frame, std::uint8_t slot, float fadeSeconds) noexcept;

// Refills a SetMute frame: bytes 3-5 the low 24 bits of the mask, CRC.
void encodeSetMute(std::array<std::uint8_t, kSetMuteLength>& frame, std::uint32_t mask) noexcept;

// ---- decoding of board frames (the caller has checked code and length) ----

// The 40-bit little-endian status: slot n reserved at bit 2n, muted at bit 2n+1.
struct BoardStatus {
  std::uint32_t reserved = 0;  // bit n: slot n reserved; bits 20-31 clear
  std::uint32_t muted = 0;     // bit n: slot n muted; bits 20-31 set
};
BoardStatus decodeBoardStatus(const std::uint8_t* fiveBytes) noexcept;

// Where the BoardStatus sits in a frame of this code; nullptr when it has none.
const std::uint8_t* boardStatusOf(const std::uint8_t* frame) noexcept;

// Serial number (0x88) or device type code (0x8A): bytes 3-6.
std::uint32_t decodeWord(const std::uint8_t* frame) noexcept;

// Firmware version (0x89): bytes 3..102 up to the first zero byte.
std::string decodeVersionText(const std::uint8_t* frame);

}  // namespace orv::protocol
