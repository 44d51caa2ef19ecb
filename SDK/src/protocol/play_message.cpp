/*
 * Packs and unpacks the PlaySample message in place. writeHeader fills the code, the sync word and
 * the header fields, writeKeyframe fills one 24-byte key frame, and the read functions take the
 * same fields back from a stored or received message. None of them touches the last two bytes, so
 * setCrc must run after the last field is written.
 */
#include "protocol/play_message.hpp"

#include <cstring>

#include "protocol/bytes.hpp"

namespace orv::protocol::play {

void writeHeader(Buffer& m, const Header& h) noexcept {
  m[0] = static_cast<std::uint8_t>(CommandId::PlaySample);
  m[1] = kSyncLow;
  m[2] = kSyncHigh;
  m[kSignalIndex] = h.signalIndex;
  m[kVolume] = h.volume;
  m[kRepeatCount] = h.repeatCount;
  m[kFlags] = h.flags;
  m[kKeyframeCount] = h.keyframeCount;
  writeFloat(&m[kMaxDuration], h.maxDuration);
  writeFloat(&m[kPreDelay], h.preDelay);
  writeFloat(&m[kPostDelay], h.postDelay);
  writeFloat(&m[kSpeed], h.speed);
  writeFloat(&m[kStartOffset], h.startOffset);
  writeFloat(&m[kStartCrop], h.startCrop);
  writeFloat(&m[kStopCrop], h.stopCrop);
}

Header readHeader(const std::uint8_t* m) noexcept {
  Header h;
  h.signalIndex = m[kSignalIndex];
  h.volume = m[kVolume];
  h.repeatCount = m[kRepeatCount];
  h.flags = m[kFlags];
  h.keyframeCount = m[kKeyframeCount];
  h.maxDuration = readFloat(&m[kMaxDuration]);
  h.preDelay = readFloat(&m[kPreDelay]);
  h.postDelay = readFloat(&m[kPostDelay]);
  h.speed = readFloat(&m[kSpeed]);
  h.startOffset = readFloat(&m[kStartOffset]);
  h.startCrop = readFloat(&m[kStartCrop]);
  h.stopCrop = readFloat(&m[kStopCrop]);
  return h;
}

void writeKeyframe(Buffer& m, int k, const Keyframe& kf) noexcept {
  // k outside 0..19 leaves the buffer untouched; for example k = 20 would start at 36 + 24 × 20 =
  // 516, which is the CRC.
  if (k < 0 || k >= kMaxKeyframes) return;
  std::uint8_t* p = &m[keyframeOffset(k)];
  writeFloat(p, kf.timestamp);
  // The 20 intensity bytes follow the 4-byte timestamp and fill the 24-byte key frame exactly.
  std::memcpy(p + 4, kf.intensities.data(), kActuators);
}

Keyframe readKeyframe(const std::uint8_t* m, int k) noexcept {
  Keyframe kf;
  // Out of range, a default key frame (timestamp 0, every intensity 0) comes back and m is not
  // read.
  if (k < 0 || k >= kMaxKeyframes) return kf;
  const std::uint8_t* p = m + keyframeOffset(k);
  kf.timestamp = readFloat(p);
  std::memcpy(kf.intensities.data(), p + 4, kActuators);
  return kf;
}

}  // namespace orv::protocol::play
