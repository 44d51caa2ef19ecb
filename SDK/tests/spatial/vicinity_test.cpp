/*
 * Checks how a sphere parsed from JSON becomes per-actuator weights. parseVicinity reads the
 * position, orientation, scale and amplitude, and compute takes height, heading and tilt and fills
 * one weight per actuator. weightsOf runs a single compute into a new weight vector, and distance
 * measures from an actuator's tabled position, so a test can tell which actuators lie outside the
 * sphere. Error lines are read through capturedLogLines.
 */
#include "spatial/vicinity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "log_capture.hpp"
#include "spatial/parse_vicinity.hpp"

namespace orv {
namespace {

using Json = nlohmann::json;

// Builds the JSON object parseVicinity reads, with the orientation listed as w, x, y, z.
Json sphereAt(Json position, Json orientation, Json scale, double amplitude) {
  return {{"position", position}, {"orientation", orientation}, {"scale", scale}, {"amplitude", amplitude}};
}

ActuatorWeights weightsOf(IVicinity& v, float height = 0, float heading = 0, float tilting = 0) {
  ActuatorWeights w;
  v.compute(height, heading, tilting, w);
  return w;
}

double distance(int a, const Eigen::Vector3d& p) { return (actuatorPositions().col(a) - p).norm(); }

// Each column of the table is an actuator position, and each call returns the same matrix object.
TEST(ActuatorPositions, HoldsTheTable) {
  const ActuatorMatrix& m = actuatorPositions();
  EXPECT_EQ(m.col(0), Eigen::Vector3d(0.0561, -0.18, -0.0561));
  EXPECT_EQ(m.col(11), Eigen::Vector3d(0, 0.06, 0.12));
  EXPECT_EQ(m.col(19), Eigen::Vector3d(0, -0.06, -0.12));
  EXPECT_EQ(&m, &actuatorPositions());
}

// Values are read as floats and widened, so 0.1 compares to double(0.1f), while 0.5 and the scales
// are exact in float. Eigen's coeffs order is x, y, z, w, so the JSON's leading w lands last. An
// amplitude of 150 becomes 100 in the single Normalized distribution.
TEST(ParseVicinity, ReadsFloatsWidenedAndOrientationAsWxyz) {
  auto v = parseVicinity(sphereAt({0.1, 0.2, 0.3}, {0.5, 0.1, 0.2, 0.3}, {1, 2, 3}, 150));
  EXPECT_EQ(v->position(), Eigen::Vector3d(double(0.1f), double(0.2f), double(0.3f)));
  EXPECT_EQ(v->orientation().w(), 0.5);
  EXPECT_EQ(v->orientation().x(), double(0.1f));
  EXPECT_EQ(v->orientation().coeffs(), Eigen::Vector4d(double(0.1f), double(0.2f), double(0.3f), 0.5));
  EXPECT_EQ(v->scale(), Eigen::Vector3d(1, 2, 3));
  ASSERT_EQ(v->distributions().size(), 1u);
  EXPECT_EQ(v->distributions()[0]->name(), "Normalized");
  EXPECT_EQ(v->distributions()[0]->amplitude(), 100.0f);  // clamped
}

// The sphere is centred on actuator 1 with radius 0.1. Actuator 1 gets a weight slightly above 100
// that truncates to 100, and every actuator farther than 0.1 gets exactly zero.
TEST(VicinitySphere, CentredOnAnActuatorGivesItTheAmplitudeAndFarOnesNothing) {
  auto v = parseVicinity(sphereAt({0.1039, -0.06, -0.06}, {1, 0, 0, 0}, {0.1, 0.1, 0.1}, 100));
  const ActuatorWeights w = weightsOf(*v);
  EXPECT_NEAR(w(1), 100.0000076, 1e-6);
  EXPECT_EQ(static_cast<int>(w(1)), 100);
  for (int n = 0; n < kActuatorCount; ++n) {
    if (distance(n, v->position()) > 0.1) {
      EXPECT_EQ(w(n), 0.0) << "actuator " << n;
    }
  }
}

// A quarter heading carries the centre away from actuator 1 to near actuators 7 and 19. A later
// compute without heading gives actuator 1 its full weight again, so compute leaves the stored
// position unchanged.
TEST(VicinitySphere, QuarterHeadingMovesTheSourceAwayFromItsActuator) {
  auto v = parseVicinity(sphereAt({0.1039, -0.06, -0.06}, {1, 0, 0, 0}, {0.1, 0.1, 0.1}, 100));
  const ActuatorWeights w = weightsOf(*v, 0, std::numbers::pi_v<float> / 2, 0);
  EXPECT_EQ(w(1), 0.0);
  EXPECT_GT(w(7), 0.0);   // the source now sits near actuators 7 and 19
  EXPECT_GT(w(19), 0.0);
  EXPECT_NEAR(weightsOf(*v)(1), 100.0000076, 1e-6);  // each compute starts from the stored position
}

// An all-zero quaternion gives the same weights as the identity.
TEST(VicinitySphere, ZeroOrientationBehavesLikeNoRotation) {
  const Json scale = {0.1, 0.2, 0.05};
  auto zero = parseVicinity(sphereAt({0.1, 0.0, 0.0}, {0, 0, 0, 0}, scale, 100));
  auto none = parseVicinity(sphereAt({0.1, 0.0, 0.0}, {1, 0, 0, 0}, scale, 100));
  EXPECT_EQ(weightsOf(*zero), weightsOf(*none));
}

// (√½, 0, √½, 0) is a quarter turn about y, which swaps the x and z semi-axes, so the weights
// match the unturned sphere with scales 0.3 and 0.05 exchanged, to within 1e-4. The maximum check
// keeps the match from holding only because both are all zero.
TEST(VicinitySphere, QuarterTurnAboutYSwapsTheXAndZSemiAxes) {
  const double h = std::sqrt(0.5);
  auto turned = parseVicinity(sphereAt({0.1, 0.0, 0.0}, {h, 0, h, 0}, {0.3, 0.1, 0.05}, 100));
  auto swapped = parseVicinity(sphereAt({0.1, 0.0, 0.0}, {1, 0, 0, 0}, {0.05, 0.1, 0.3}, 100));
  const ActuatorWeights a = weightsOf(*turned), b = weightsOf(*swapped);
  for (int n = 0; n < kActuatorCount; ++n) EXPECT_NEAR(a(n), b(n), 1e-4) << "actuator " << n;
  EXPECT_GT(a.maxCoeff(), 0.0);
}

// A NaN tilt and a sphere of zero scale both give all-zero weights, not NaN.
TEST(VicinitySphere, NaNMovementsAndZeroScalesGiveZeroWeights) {
  auto v = parseVicinity(sphereAt({0.1039, -0.06, -0.06}, {1, 0, 0, 0}, {0.1, 0.1, 0.1}, 100));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(weightsOf(*v, 0, 0, nan), ActuatorWeights::Zero());  // a NaN tilt counts as a tilt
  auto flat = parseVicinity(sphereAt({0.5, 0.5, 0.5}, {1, 0, 0, 0}, {0, 0, 0}, 100));
  EXPECT_EQ(weightsOf(*flat), ActuatorWeights::Zero());
}

// The sphere has one distribution, so indices 1 and -1 both lie outside it. Each call returns -2,
// writes the same error line, and leaves the output amplitude at -1. Index 0 then sets 70 and
// reads it back.
TEST(IVicinity, DistributionIndexOutsideTheListIsRefusedWithALine) {
  auto v = parseVicinity(sphereAt({0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, 40));
  float amplitude = -1;
  int get = 0, set = 0;
  auto lines = test::capturedLogLines([&] {
    get = v->getDistributionAmplitude(1, amplitude);
    set = v->setDistributionAmplitude(-1, 10);
  });
  EXPECT_EQ(get, -2);
  EXPECT_EQ(set, -2);
  EXPECT_EQ(amplitude, -1);
  const std::string line =
      "[E | IV] Invalid parameter (-2) -- The provided index does not correspond to a valid weight distribution.";
  EXPECT_EQ(lines, (std::vector<std::string>{line, line}));

  EXPECT_EQ(v->setDistributionAmplitude(0, 70), 0);
  EXPECT_EQ(v->getDistributionAmplitude(0, amplitude), 0);
  EXPECT_EQ(amplitude, 70.0f);
}

}  // namespace
}  // namespace orv
