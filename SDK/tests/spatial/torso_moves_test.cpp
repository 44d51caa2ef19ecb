/*
 * Checks the torso moves, which change a point and an orientation in place: tilting along the
 * torso, turning the heading and shifting the height. Expected values are worked out in double
 * from float angles that are widened, so exact comparisons hold only where the moves compute in
 * the same precision. distanceToSegment measures a point's distance to the upright segment of half
 * height kH on the torso axis, the quantity shiftHeight must keep.
 */
#include "spatial/torso_moves.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orv {
namespace {

constexpr double kH = kTorsoHalfHeight;

// Clamping y onto [-kH, kH] picks the segment's nearest point; for y = 0.15 and kH = 0.09 the
// vertical part of the distance is 0.06.
double distanceToSegment(const Eigen::Vector3d& p) {
  const double y = std::clamp(p.y(), -kH, kH);
  return std::sqrt(p.x() * p.x() + (p.y() - y) * (p.y() - y) + p.z() * p.z());
}

// The half height is 0.09 stored as a float, so it compares equal to the widened float and not to
// the double 0.09.
TEST(TorsoHalfHeight, IsTheFloatNineCentimetresWidened) { EXPECT_EQ(kH, static_cast<double>(0.09f)); }

// On the front, a small tilt t keeps x and z, sets y to x·tan t, and turns the orientation about z
// by t. For t = 0.1f this gives w = cos(t/2) and z = sin(t/2).
TEST(TiltAlongTorso, SmallAngleOnTheFrontKeepsXAndMovesYByTheTangent) {
  Eigen::Vector3d p(0.1039, 0.0, 0.05);
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  tiltAlongTorso(p, q, 0.1f);
  const double t = 0.1f;
  EXPECT_EQ(p.x(), 0.1039);
  EXPECT_DOUBLE_EQ(p.y(), 0.1039 * std::tan(t));
  EXPECT_EQ(p.z(), 0.05);
  EXPECT_DOUBLE_EQ(q.w(), std::cos(t / 2));
  EXPECT_DOUBLE_EQ(q.z(), std::sin(t / 2));
  EXPECT_EQ(q.x(), 0.0);
  EXPECT_EQ(q.y(), 0.0);
}

// Starting from y = 0.05, a tilt of 0.5 carries the point past y = kH, where it follows a circle
// about (0, kH) instead of the flat front and keeps its 0.1039 distance.
TEST(TiltAlongTorso, PastTheTopCornerTheFrontPointRidesTheUpperHalfCircle) {
  Eigen::Vector3d p(0.1039, 0.05, -0.02);
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  tiltAlongTorso(p, q, 0.5f);
  EXPECT_GT(p.y(), kH);
  EXPECT_NEAR(std::hypot(p.x(), p.y() - kH), 0.1039, 1e-12);  // radius kept about the corner's centre
  EXPECT_GT(p.x(), 0.0);
  EXPECT_EQ(p.z(), -0.02);
}

// With x negative, the same tangent rule y = x·tan t makes a positive tilt move the point down.
TEST(TiltAlongTorso, OnTheBackAPositiveTiltMovesDown) {
  Eigen::Vector3d p(-0.1039, 0.0, 0.06);
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  tiltAlongTorso(p, q, 0.1f);
  EXPECT_EQ(p.x(), -0.1039);
  EXPECT_NEAR(p.y(), -0.1039 * std::tan(static_cast<double>(0.1f)), 1e-15);
}

// With x = 0 the tangent rule gives y an offset of zero, so the point stays, yet the orientation
// still turns by the angle.
TEST(TiltAlongTorso, PointOnTheCentreLineStaysButTheOrientationTurns) {
  Eigen::Vector3d p(0.0, 0.05, 0.1);
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  tiltAlongTorso(p, q, 1.0f);
  EXPECT_EQ(p, Eigen::Vector3d(0.0, 0.05, 0.1));
  EXPECT_NE(q.z(), 0.0);
}

// A quarter turn about y maps x 0.1039 and z -0.06 to x ≈ -0.06 and z ≈ -0.1039, leaving y
// unchanged. The position uses cosine and sine taken in float and then widened, while the
// quaternion uses the double half angle; the double cosine gives a different x.
TEST(RotateHeading, QuarterTurnUsesThe32BitCosineAndSine) {
  Eigen::Vector3d p(0.1039, -0.06, -0.06);
  Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
  const float angle = std::numbers::pi_v<float> / 2;
  rotateHeading(p, q, angle);
  EXPECT_NEAR(p.x(), -0.06, 1e-7);
  EXPECT_EQ(p.y(), -0.06);
  EXPECT_NEAR(p.z(), -0.1039, 1e-7);

  const double c32 = std::cos(angle), s32 = std::sin(angle);
  const double c64 = std::cos(static_cast<double>(angle));
  EXPECT_EQ(p.x(), 0.1039 * c32 + -0.06 * s32);
  EXPECT_NE(p.x(), 0.1039 * c64 + -0.06 * s32);
  EXPECT_DOUBLE_EQ(q.w(), std::cos(static_cast<double>(angle) / 2));
  EXPECT_DOUBLE_EQ(q.y(), std::sin(static_cast<double>(angle) / 2));
}

// y moves by exactly delta while the distance to the segment and the direction in the x–z plane
// are kept, so only the horizontal radius changes. From (0.1, 0, 0.05), 0.1118 from the axis, a
// shift of 0.12 puts y 0.03 above the top end, and the radius becomes sqrt(0.0125 − 0.0009) ≈
// 0.1077.
TEST(ShiftHeight, KeepsTheDistanceToTheCentralSegment) {
  struct Case {
    Eigen::Vector3d from;
    float delta;
  };
  const Case cases[] = {
      {{0.1, 0.0, 0.05}, 0.12f},    // from the straight part to above the top end
      {{0.05, 0.15, 0.0}, -0.15f},  // from above the top back onto the straight part
      {{0.08, -0.12, 0.03}, 0.1f},  // from below the bottom onto the straight part
      {{0.1, 0.0, 0.05}, 0.05f},    // along the straight part: x and z unchanged
  };
  for (const Case& c : cases) {
    Eigen::Vector3d p = c.from;
    shiftHeight(p, c.delta);
    EXPECT_EQ(p.y(), c.from.y() + static_cast<double>(c.delta));
    EXPECT_NEAR(distanceToSegment(p), distanceToSegment(c.from), 1e-12) << c.from.transpose();
    EXPECT_NEAR(std::atan2(p.z(), p.x()), std::atan2(c.from.z(), c.from.x()), 1e-12);  // pulled straight in
  }
}

// When the new height is farther from the segment than the kept distance, no radius fits, so x and
// z become zero. A point on the axis has radius zero, so only its y moves.
TEST(ShiftHeight, PullsOntoTheAxisWhenTooFarAndMovesAxisPointsOnlyUp) {
  Eigen::Vector3d far(0.05, 0.0, 0.0);
  shiftHeight(far, 0.24f);  // 0.15 above the top end, farther than its 0.05 from the segment
  EXPECT_EQ(far.x(), 0.0);
  EXPECT_EQ(far.z(), 0.0);
  Eigen::Vector3d axis(0.0, 0.0, 0.0);
  shiftHeight(axis, 0.24f);
  EXPECT_EQ(axis, Eigen::Vector3d(0.0, static_cast<double>(0.24f), 0.0));
}

}  // namespace
}  // namespace orv
