#pragma once
// Cuts board frames out of a byte stream (Bluetooth RFCOMM): one read may hold
// part of a frame, a whole frame or several frames.
//
// A frame starts with a code of the answer-length table and ends with a CRC
// over its length. Bytes that start no valid frame are dropped, and each run of
// dropped bytes is reported once as Invalid before the frame that follows it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::protocol {

class FrameReassembler {
 public:
  enum class Result { NeedMore, Frame, Invalid };
  struct Next {
    Result result;
    std::size_t length;  // frame length for Frame, bytes dropped for Invalid, else 0
  };

  void feed(const std::uint8_t* data, std::size_t length);
  // Takes the next frame into `out` (room for kLongestAnswer bytes).
  Next next(std::uint8_t* out);
  std::size_t buffered() const noexcept { return buffer_.size(); }
  void clear() noexcept { buffer_.clear(); }

 private:
  // Length of a complete, CRC-valid frame at `offset`, else 0.
  std::size_t validFrameAt(std::size_t offset) const noexcept;
  // Offset of the first complete valid frame after `from`, or the buffer size.
  std::size_t nextValidFrame(std::size_t from) const noexcept;

  std::vector<std::uint8_t> buffer_;
};

}  // namespace orv::protocol
