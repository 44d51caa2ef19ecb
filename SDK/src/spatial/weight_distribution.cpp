/*
 * Implements a weight curve of distance: zero below a, rising flank to b, flat amplitude to c,
 * falling flank to e, zero beyond. Each flank is the cubic series of exp(-u) times the amplitude.
 * The flank factors and amplitude / 6 are recomputed on every setter so weightAt only multiplies.
 */
#include "spatial/weight_distribution.hpp"

#include <cmath>

namespace orv {
namespace {

constexpr double kFlankWidth = 1.7858;

float clampAmplitude(float amplitude) {
  // NaN fails both tests and is kept.
  if (amplitude <= 0.0f) return 0.0f;
  if (amplitude >= 100.0f) return 100.0f;
  return amplitude;  // in range, or NaN
}

// 0.5 x (1.7858 / width)^2, the width taken in 32 bits; 0 for an empty flank.
double flankFactor(float from, float to) {
  if (from == to) return 0.0;
  // The width is taken in float before widening. Swapped ends give the same factor, since it is
  // squared.
  const double q = kFlankWidth / static_cast<double>(to - from);
  return 0.5 * (q * q);
}

}  // namespace

WDFastGaussian::WDFastGaussian(float amplitude, float a, float b, float c, float e, std::string name)
    : IWeightDistribution(std::move(name), clampAmplitude(amplitude)), a_(a), b_(b), c_(c), e_(e) {
  precompute();
}

void WDFastGaussian::setAmplitude(float amplitude) {
  amplitude_ = clampAmplitude(amplitude);
  precompute();
}

void WDFastGaussian::setParameters(float a, float b, float c, float e) {
  a_ = a;
  b_ = b;
  c_ = c;
  e_ = e;
  precompute();
}

void WDFastGaussian::precompute() {
  k1_ = flankFactor(a_, b_);
  k2_ = flankFactor(c_, e_);
  // amplitude / 6, multiplied in float. The series' leading 6 restores the full amplitude where u
  // is 0.
  m_ = static_cast<double>(amplitude_ * 0.16666667f);
}

double WDFastGaussian::weightAt(double d) const {
  const double a = a_, b = b_, c = c_, e = e_;
  if (d < a) return 0.0;
  if (d < b) {
    const double u = k1_ * ((d - b) * (d - b));
    // 6 - 6u + 3u² - u³ is 6·(1 - u + u²/2 - u³/6). At d = b, u = 0 and the result is the
    // amplitude.
    return (6.0 - (6.0 - (3.0 - u) * u) * u) * m_;
  }
  if (d < c) return static_cast<double>(amplitude_);
  // NaN fails every comparison and lands here, giving 0.
  if (!(d < e)) return 0.0;  // beyond the tail, or NaN
  const double u = k2_ * ((d - c) * (d - c));
  return (6.0 - (6.0 - (3.0 - u) * u) * u) * m_;
}

void WDFastGaussian::apply(std::span<double> values) const {
  for (double& v : values) v = weightAt(v);
}

std::shared_ptr<IWeightDistribution> makeNormalizedDistribution() {
  // With a = b = c = 0 and e = 1, only the falling flank acts. k2 = 0.5 × 1.7858² ≈ 1.5945, so d =
  // 1 gives about 0.001 of the amplitude, meeting the 0 beyond e.
  return std::make_shared<WDFastGaussian>(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, "Normalized");
}

}  // namespace orv
