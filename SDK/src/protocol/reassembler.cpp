/*
 * Keeps the unconsumed stream bytes in one vector. feed appends, and next scans from the front,
 * drops whatever cannot begin a valid frame and hands out at most one frame per call. One call
 * returns either a dropped-byte count or a frame, never both, so a caller loops on next until
 * NeedMore.
 */
#include "protocol/reassembler.hpp"

#include <algorithm>
#include <cstring>

#include "protocol/frames.hpp"

namespace orv::protocol {

void FrameReassembler::feed(const std::uint8_t* data, std::size_t length) {
  buffer_.insert(buffer_.end(), data, data + length);
}

std::size_t FrameReassembler::validFrameAt(std::size_t offset) const noexcept {
  const std::size_t length = answerLength(buffer_[offset]);
  if (length == 0 || buffer_.size() - offset < length) return 0;
  return checkCrc(buffer_.data() + offset, length) ? length : 0;
}

std::size_t FrameReassembler::nextValidFrame(std::size_t from) const noexcept {
  for (std::size_t i = from; i < buffer_.size(); ++i)
    if (validFrameAt(i) != 0) return i;
  return buffer_.size();
}

FrameReassembler::Next FrameReassembler::next(std::uint8_t* out) {
  std::size_t drop = 0;
  // Skips bytes whose code has no answer length, or whose complete frame fails the CRC; stops at a
  // CRC-valid frame or at a partial frame that may still complete.
  while (drop < buffer_.size()) {
    const std::size_t length = answerLength(buffer_[drop]);
    if (length == 0) {
      ++drop;
      continue;
    }
    if (buffer_.size() - drop < length) {
      // An incomplete frame, unless a complete one follows: then this start was noise.
      const std::size_t later = nextValidFrame(drop + 1);
      // Nothing valid follows, so the partial frame stays and waits for more data.
      if (later == buffer_.size()) break;
      // drop jumps straight to the later frame's start, so the whole run before it is reported as
      // one Invalid.
      drop = later;
      break;
    }
    if (checkCrc(buffer_.data() + drop, length)) break;
    ++drop;
  }
  if (drop > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop));
    return {Result::Invalid, drop};
  }
  // Reached only when nothing was dropped, so any frame must start at offset 0.
  const std::size_t length = buffer_.empty() ? 0 : validFrameAt(0);
  if (length == 0) return {Result::NeedMore, 0};
  std::memcpy(out, buffer_.data(), length);
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
  return {Result::Frame, length};
}

}  // namespace orv::protocol
