// libFuzzer target: the SDK's frame reassembler on a byte stream cut into
// reads at places the input chooses. It must never overrun, never lose a
// byte it has not reported, and every frame it gives must check out again.
#include "protocol/frames.hpp"
#include "protocol/reassembler.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the read size, the rest is the stream.
  const std::size_t chunk = 1 + data[0] % 64;
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;
  orv::protocol::FrameReassembler reassembler;
  std::vector<std::uint8_t> frame(orv::protocol::kLongestAnswer);
  std::size_t taken = 0;
  for (std::size_t at = 0; at < length; at += chunk) {
    std::size_t n = at + chunk <= length ? chunk : length - at;
    reassembler.feed(stream + at, n);
    for (;;) {
      auto next = reassembler.next(frame.data());
      if (next.result == orv::protocol::FrameReassembler::Result::NeedMore) break;
      if (next.length == 0) std::abort();
      if (next.result == orv::protocol::FrameReassembler::Result::Frame &&
          (next.length > frame.size() || !orv::protocol::checkCrc(frame.data(), next.length)))
        std::abort();
      taken += next.length;
    }
  }
  if (taken + reassembler.buffered() != length) std::abort();
  return 0;
}
