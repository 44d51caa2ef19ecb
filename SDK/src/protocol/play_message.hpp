#pragma once
// The 518-byte PlaySample message: a 36-byte header, 20 key frames of 24 bytes
// and the CRC. It is always sent whole; key frames beyond the valid count keep
// whatever earlier sends left in the buffer.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/frames.hpp"

namespace orv::protocol::play {

// Header byte offsets.
constexpr std::size_t kSignalIndex = 3;    // u8, 0..203
constexpr std::size_t kVolume = 4;         // u8
constexpr std::size_t kRepeatCount = 5;    // u8
constexpr std::size_t kFlags = 6;          // u8: bit 1 repeatSpat, bit 0 muted
constexpr std::size_t kKeyframeCount = 7;  // u8, at most 20
constexpr std::size_t kMaxDuration = 8;    // float (s)
constexpr std::size_t kPreDelay = 12;      // float (s)
constexpr std::size_t kPostDelay = 16;     // float (s)
constexpr std::size_t kSpeed = 20;         // float
constexpr std::size_t kStartOffset = 24;   // float (s)
constexpr std::size_t kStartCrop = 28;     // float
constexpr std::size_t kStopCrop = 32;      // float
constexpr std::size_t kHeaderLength = 36;

constexpr std::uint8_t kFlagMuted = 0x01;
constexpr std::uint8_t kFlagRepeatSpat = 0x02;

constexpr int kMaxKeyframes = 20;
constexpr int kActuators = 20;
constexpr std::size_t kKeyframeLength = 24;  // float timestamp + 20 actuator bytes
constexpr std::size_t keyframeOffset(int k) { return kHeaderLength + kKeyframeLength * static_cast<std::size_t>(k); }

using Buffer = std::array<std::uint8_t, kPlaySampleLength>;

struct Header {
  std::uint8_t signalIndex = 0;
  std::uint8_t volume = 0;
  std::uint8_t repeatCount = 0;
  std::uint8_t flags = 0;
  std::uint8_t keyframeCount = 0;
  float maxDuration = 0;
  float preDelay = 0;
  float postDelay = 0;
  float speed = 0;
  float startOffset = 0;
  float startCrop = 0;
  float stopCrop = 0;
};

struct Keyframe {
  float timestamp = 0;  // seconds of sample time
  std::array<std::uint8_t, kActuators> intensities{};
};

// Writes bytes 0-35 (code, sync word and the header fields).
void writeHeader(Buffer& message, const Header& header) noexcept;
Header readHeader(const std::uint8_t* message) noexcept;

// Writes key frame k at byte 36 + 24k; k outside 0..19 writes nothing.
void writeKeyframe(Buffer& message, int k, const Keyframe& keyframe) noexcept;
Keyframe readKeyframe(const std::uint8_t* message, int k) noexcept;

}  // namespace orv::protocol::play
