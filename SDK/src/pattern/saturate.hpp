#pragma once
// Float-to-integer conversions that never overflow: truncation toward zero,
// then clamping to the target's range; a NaN gives 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace orv {

template <class Int, class Real>
Int saturatingTrunc(Real value) {
  constexpr Real lo = static_cast<Real>(std::numeric_limits<Int>::min());
  // The largest power of two above the range is exact in any float type.
  constexpr Real hiExclusive = static_cast<Real>(std::numeric_limits<Int>::max() / 2 + 1) * 2;
  if (std::isnan(value)) return 0;
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hiExclusive) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

inline std::uint8_t byteOf(float value) { return saturatingTrunc<std::uint8_t>(value); }
inline std::uint8_t byteOf(double value) { return saturatingTrunc<std::uint8_t>(value); }
inline std::int32_t int32Of(float value) { return saturatingTrunc<std::int32_t>(value); }

// A float read where an integer byte belongs gives what that integer would: it is
// truncated toward zero to a 64-bit integer (saturating beyond the integers'
// range; a NaN gives 0), and that keeps its low 8 bits. -3.0 gives 253, 300.7 gives 44.
inline std::uint8_t lowByteOf(double value) {
  if (value < 0) return static_cast<std::uint8_t>(saturatingTrunc<std::int64_t>(value));
  return static_cast<std::uint8_t>(saturatingTrunc<std::uint64_t>(value));
}

// max(lo, min(hi, value)); a NaN gives 0.
inline float clampOrZero(float value, float lo, float hi) {
  if (std::isnan(value)) return 0.0f;
  return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace orv
