#pragma once
// Spatial sources: where on the torso a sensation is felt. A vicinity is an
// ellipsoid placed, turned and sized around the vest; `compute` gives the
// weight of each actuator from its distance to the vicinity's centre, in
// units of the ellipsoid, through the vicinity's first distribution.
//
// `compute` rewrites working copies held by the vicinity, so one vicinity
// must not compute on two threads at once.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <memory>
#include <vector>

#include "spatial/actuator_positions.hpp"
#include "spatial/weight_distribution.hpp"

namespace orv {

class IVicinity {
 public:
  virtual ~IVicinity() = default;

  // height in metres, heading and tilting in radians.
  virtual void compute(float height, float heading, float tilting, ActuatorWeights& weights) = 0;

  // 0, or -2 (with a log line) when `index` names no distribution.
  int getDistributionAmplitude(int index, float& amplitude) const;
  int setDistributionAmplitude(int index, float amplitude);
  int checkDistributionIndex(int index) const;

  const Eigen::Vector3d& position() const { return position_; }
  const Eigen::Quaterniond& orientation() const { return orientation_; }
  const Eigen::Vector3d& scale() const { return scale_; }
  const std::vector<std::shared_ptr<IWeightDistribution>>& distributions() const { return distributions_; }

 protected:
  IVicinity(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation, const Eigen::Vector3d& scale)
      : position_(position), orientation_(orientation), scale_(scale) {}

  Eigen::Vector3d position_;
  Eigen::Quaterniond orientation_;  // need not be of unit length
  Eigen::Vector3d scale_;           // semi-axes along the vicinity's own x, y, z
  std::vector<std::shared_ptr<IWeightDistribution>> distributions_;

  // Rewritten by every compute.
  Eigen::Vector3d workPosition_ = Eigen::Vector3d::Zero();
  Eigen::Quaterniond workOrientation_ = Eigen::Quaterniond::Identity();
  Eigen::Matrix3d workRotation_ = Eigen::Matrix3d::Identity();
};

class VicinitySphere final : public IVicinity {
 public:
  // Starts with one distribution: "Normalized", amplitude 1, parameters (0, 0, 0, 1).
  VicinitySphere(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation,
                 const Eigen::Vector3d& scale);

  void compute(float height, float heading, float tilting, ActuatorWeights& weights) override;

 private:
  void fillDistances(ActuatorWeights& distances) const;
};

}  // namespace orv
