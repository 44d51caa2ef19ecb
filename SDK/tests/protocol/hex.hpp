/*
 * Converts between byte sequences and lowercase hex text so that tests can compare frames with
 * fixed strings.
 */
#pragma once
// Hex texts for golden frames in tests.

#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  // Reads two digits per byte and drops a trailing odd digit; std::stoi throws on a pair that is
  // not hex.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

template <class Bytes>
std::string toHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace orv::test
