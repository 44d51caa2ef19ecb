/*
 * Implements crc16 with a 256-entry table built at compile time. Each entry is one byte pushed
 * through eight polynomial steps, so each data byte costs one lookup.
 */
#include "protocol/crc.hpp"

#include <array>

namespace orv::protocol {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t reg = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) reg = static_cast<std::uint16_t>(reg & 0x8000 ? (reg << 1) ^ 0x1021 : reg << 1);
    table[byte] = reg;
  }
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t length) noexcept {
  std::uint16_t reg = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i)
    reg = static_cast<std::uint16_t>((reg << 8) ^ kTable[((reg >> 8) ^ data[i]) & 0xFF]);
  return reg;
}

}  // namespace orv::protocol
