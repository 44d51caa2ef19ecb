/*
 * Packs 32-bit values lowest byte first, one byte at a time, so frame layout never depends on host
 * byte order. Floats travel as their IEEE bit pattern through the same path.
 */
#pragma once
// Little-endian fields of frames: integers and IEEE 754 single-precision floats.

#include <bit>
#include <cstdint>

namespace orv::protocol {

inline std::uint32_t readU32(const std::uint8_t* p) noexcept {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void writeU32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// Bytes 00 00 80 3F read as 1.0f.
inline float readFloat(const std::uint8_t* p) noexcept { return std::bit_cast<float>(readU32(p)); }
inline void writeFloat(std::uint8_t* p, float v) noexcept { writeU32(p, std::bit_cast<std::uint32_t>(v)); }

}  // namespace orv::protocol
