#pragma once
// Distance-to-weight profiles of a vicinity. Distances are in units of the
// vicinity's ellipsoid: 1 lies on its surface.

#include <memory>
#include <span>
#include <string>

namespace orv {

class IWeightDistribution {
 public:
  IWeightDistribution(std::string name, float amplitude) : name_(std::move(name)), amplitude_(amplitude) {}
  virtual ~IWeightDistribution() = default;

  // Clamped to 0..100 (a NaN stays NaN).
  virtual void setAmplitude(float amplitude) = 0;
  virtual void setParameters(float a, float b, float c, float e) = 0;
  // Turns scaled distances into weights, in place.
  virtual void apply(std::span<double> values) const = 0;

  const std::string& name() const { return name_; }
  float amplitude() const { return amplitude_; }

 protected:
  std::string name_;
  float amplitude_;
};

// A bell made of two cubic flanks: rising over [a, b), flat at the amplitude
// over [b, c), falling over [c, e), zero outside. The flanks use the
// third-order expansion of exp(-u), times six, in place of an exponential.
class WDFastGaussian final : public IWeightDistribution {
 public:
  WDFastGaussian(float amplitude, float a, float b, float c, float e, std::string name);

  void setAmplitude(float amplitude) override;
  void setParameters(float a, float b, float c, float e) override;
  void apply(std::span<double> values) const override;

  // The derived values, exposed for tests.
  double k1() const { return k1_; }
  double k2() const { return k2_; }
  double m() const { return m_; }

 private:
  void precompute();
  double weightAt(double d) const;

  float a_, b_, c_, e_;
  double k1_ = 0, k2_ = 0, m_ = 0;
};

// The distribution every VicinitySphere starts with.
std::shared_ptr<IWeightDistribution> makeNormalizedDistribution();

}  // namespace orv
