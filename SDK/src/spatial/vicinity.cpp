/*
 * Turns a vicinity into actuator weights. compute copies the stored pose, applies tilt, heading
 * and height, and builds the matrix that takes world offsets into the vicinity's axes.
 * fillDistances then measures each actuator's ellipsoidal distance with that matrix. The first
 * distribution maps each distance to a weight in place, so compute must run the steps in this
 * order.
 */
#include "spatial/vicinity.hpp"

#include <cmath>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "spatial/torso_moves.hpp"

namespace orv {
namespace {

double square(double v) { return v * v; }

// Rotation matrix of a quaternion by the unit-quaternion formula, without
// normalising (a zero quaternion gives the identity).
Eigen::Matrix3d rotationOf(const Eigen::Quaterniond& q) {
  const double x = q.x(), y = q.y(), z = q.z(), w = q.w();
  Eigen::Matrix3d r;
  // For a unit quaternion this is its rotation matrix. A longer or shorter quaternion gives a
  // matrix that also scales.
  r << 1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),  //
      2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),   //
      2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y);
  return r;
}

// The inverse of a quaternion of any length; a zero quaternion stays zero.
Eigen::Quaterniond inverseOf(const Eigen::Quaterniond& q) {
  const double n2 = q.squaredNorm();
  // conjugate / |q|² inverts a quaternion of any length. For a unit quaternion this is just the
  // conjugate.
  if (n2 > 0) return Eigen::Quaterniond(q.conjugate().coeffs() / n2);
  return Eigen::Quaterniond(0, 0, 0, 0);
}

}  // namespace

int IVicinity::checkDistributionIndex(int index) const {
  // Returns 0 only for an index of an existing distribution.
  if (index >= 0 && static_cast<std::size_t>(index) < distributions_.size()) return 0;
  logLine(LogLevel::Error, "IV") << errorText(ORV_ERROR_INVALID_PARAMETER) << " (" << ORV_ERROR_INVALID_PARAMETER
                                 << ") -- The provided index does not correspond to a valid weight distribution.";
  return ORV_ERROR_INVALID_PARAMETER;
}

int IVicinity::getDistributionAmplitude(int index, float& amplitude) const {
  if (int rc = checkDistributionIndex(index); rc != 0) return rc;
  amplitude = distributions_[static_cast<std::size_t>(index)]->amplitude();
  return 0;
}

int IVicinity::setDistributionAmplitude(int index, float amplitude) {
  if (int rc = checkDistributionIndex(index); rc != 0) return rc;
  distributions_[static_cast<std::size_t>(index)]->setAmplitude(amplitude);
  return 0;
}

VicinitySphere::VicinitySphere(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation,
                               const Eigen::Vector3d& scale)
    : IVicinity(position, orientation, scale) {
  distributions_.push_back(makeNormalizedDistribution());
}

void VicinitySphere::compute(float height, float heading, float tilting, ActuatorWeights& weights) {
  // The stored pose is never changed. Every call starts again from it, so repeated computes do not
  // accumulate moves.
  workPosition_ = position_;
  workOrientation_ = orientation_;
  // Moves run tilt, heading, height. Each is skipped when its value is zero.
  if (tilting != 0) tiltAlongTorso(workPosition_, workOrientation_, tilting);  // NaN tilts too
  if (heading != 0) rotateHeading(workPosition_, workOrientation_, heading);
  if (height != 0) shiftHeight(workPosition_, height);
  // The inverse orientation takes offsets from world axes into the vicinity's own axes.
  workRotation_ = rotationOf(inverseOf(workOrientation_));

  fillDistances(weights);
  // front() relies on the constructor's distribution. The buffer of distances is overwritten with
  // weights.
  distributions_.front()->apply(std::span<double>(weights.data(), kActuatorCount));
}

void VicinitySphere::fillDistances(ActuatorWeights& distances) const {
  const ActuatorMatrix& actuators = actuatorPositions();
  const Eigen::Matrix3d& r = workRotation_;
  for (int n = 0; n < kActuatorCount; ++n) {
    const Eigen::Vector3d d = actuators.col(n) - workPosition_;
    // The actuator in the vicinity's own axes; each row summed left to right.
    const double vx = r(0, 0) * d.x() + r(0, 1) * d.y() + r(0, 2) * d.z();
    const double vy = r(1, 0) * d.x() + r(1, 1) * d.y() + r(1, 2) * d.z();
    const double vz = r(2, 0) * d.x() + r(2, 1) * d.y() + r(2, 2) * d.z();
    // The distance is in ellipsoid units: a point on the ellipsoid's surface gives 1. A zero scale
    // component gives infinity, or NaN for a zero offset, and both yield weight 0 under the
    // default distribution.
    distances(n) = std::sqrt(square(vy / scale_.y()) + square(vz / scale_.z()) + square(vx / scale_.x()));
  }
}

}  // namespace orv
