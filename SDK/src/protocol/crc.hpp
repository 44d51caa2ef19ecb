#pragma once
// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, most significant bit
// first, no reflection, no final XOR. "123456789" gives 0x29B1.

#include <cstddef>
#include <cstdint>

namespace orv::protocol {

std::uint16_t crc16(const std::uint8_t* data, std::size_t length) noexcept;

}  // namespace orv::protocol
