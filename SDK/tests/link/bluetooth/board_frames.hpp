/*
 * Builds board-side frames by hand so that tests can feed the link what a vest would send.
 * boardFrame lays out a code byte, the two sync bytes and the payload, then appends two bytes that
 * protocol::setCrc fills. The answer helpers wrap boardFrame with fixed codes and payloads, and
 * joined concatenates several frames into one stream.
 */
#pragma once
// Board frames written by hand, for tests that play the vest's side.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/frames.hpp"

namespace orv::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes boardFrame(std::uint8_t code, Bytes payload = {}) {
  Bytes f{code, protocol::kSyncLow, protocol::kSyncHigh};
  f.insert(f.end(), payload.begin(), payload.end());
  // Room for the two CRC bytes; setCrc computes them over the frame and writes them there.
  f.resize(f.size() + 2);
  protocol::setCrc(f.data(), f.size());
  return f;
}

inline Bytes wordAnswer(std::uint8_t code, std::uint32_t v) {
  // The word goes out least significant byte first, so 0x01020304 gives the payload 04 03 02 01.
  return boardFrame(code, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
inline Bytes serialAnswer(std::uint32_t serial) { return wordAnswer(0x88, serial); }
inline Bytes statusFrame(std::uint8_t firstByte = 0x01) { return boardFrame(0xA0, {firstByte, 0, 0, 0, 0}); }
inline Bytes keepAliveAnswer() { return boardFrame(0x8B); }
inline Bytes versionAnswer(const std::string& text) {
  Bytes payload(100, 0);
  std::copy(text.begin(), text.end(), payload.begin());
  return boardFrame(0x89, payload);
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace orv::test
