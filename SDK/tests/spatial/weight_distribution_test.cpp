#include "spatial/weight_distribution.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orv {
namespace {

TEST(WDFastGaussian, AmplitudeIsClampedToZeroToHundredAndNaNKept) {
  WDFastGaussian g(1.0f, 0, 0, 0, 1, "Normalized");
  g.setAmplitude(150.0f);
  EXPECT_EQ(g.amplitude(), 100.0f);
  g.setAmplitude(-3.0f);
  EXPECT_EQ(g.amplitude(), 0.0f);
  g.setAmplitude(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(g.amplitude()));
  WDFastGaussian big(400.0f, 0, 0, 0, 1, "big");  // the constructor clamps too
  EXPECT_EQ(big.amplitude(), 100.0f);
}

TEST(WDFastGaussian, DerivedValuesFollowTheParametersAndAmplitude) {
  WDFastGaussian g(100.0f, 0, 0, 0, 1, "Normalized");
  EXPECT_EQ(g.k1(), 0.0);  // a = b: no rising flank
  EXPECT_EQ(g.k2(), 0.5 * (1.7858 * 1.7858));
  EXPECT_EQ(g.m(), static_cast<double>(100.0f * 0.16666667f));
  g.setParameters(0.5f, 0.75f, 1.0f, 3.0f);
  const double q1 = 1.7858 / static_cast<double>(0.75f - 0.5f), q2 = 1.7858 / 2.0;
  EXPECT_EQ(g.k1(), 0.5 * (q1 * q1));
  EXPECT_EQ(g.k2(), 0.5 * (q2 * q2));
}

TEST(WDFastGaussian, NormalizedProfileFallsFromTheAmplitudeToZeroAtTheSurface) {
  WDFastGaussian g(100.0f, 0, 0, 0, 1, "Normalized");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> d = {0.0, 0.999999, 1.0, 2.0, nan};
  g.apply(d);
  EXPECT_DOUBLE_EQ(d[0], 100.00000762939453);  // 6 x float(100 x 0.16666667)
  EXPECT_GT(d[1], 0.0);
  EXPECT_NEAR(d[1] / g.m(), 0.0062, 0.0001);  // about 0.1 % of the amplitude
  EXPECT_EQ(d[2], 0.0);
  EXPECT_EQ(d[3], 0.0);
  EXPECT_EQ(d[4], 0.0);
}

TEST(WDFastGaussian, PlateauBetweenTwoFlanks) {
  WDFastGaussian g(50.0f, 1.0f, 2.0f, 3.0f, 4.0f, "plateau");
  std::vector<double> d = {0.5, 1.0, 1.5, 2.0, 2.9, 3.0, 3.5, 4.0};
  g.apply(d);
  const double m = g.m();
  auto flank = [m](double u) { return (6.0 - (6.0 - (3.0 - u) * u) * u) * m; };
  EXPECT_EQ(d[0], 0.0);                                  // before a
  EXPECT_EQ(d[1], flank(g.k1() * 1.0));                  // at a: bottom of the rise
  EXPECT_EQ(d[2], flank(g.k1() * 0.25));                 // rising
  EXPECT_EQ(d[3], 50.0);                                 // plateau from b
  EXPECT_EQ(d[4], 50.0);
  EXPECT_EQ(d[5], flank(0.0));                           // c: top of the fall, 6 m
  EXPECT_EQ(d[6], flank(g.k2() * 0.25));
  EXPECT_EQ(d[7], 0.0);                                  // e and beyond
}

}  // namespace
}  // namespace orv
