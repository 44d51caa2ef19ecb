#pragma once
// Where the vest's 20 actuators sit, in metres in the vest's frame:
// x towards the front, y upwards, z towards the right side; origin at the
// centre of the torso. Column n is actuator n.

#include <Eigen/Core>

namespace orv {

inline constexpr int kActuatorCount = 20;

using ActuatorMatrix = Eigen::Matrix<double, 3, kActuatorCount>;
// One weight (or, before a distribution is applied, one distance) per actuator.
using ActuatorWeights = Eigen::Matrix<double, kActuatorCount, 1>;

// Built once per process (thread-safe static), read-only afterwards.
const ActuatorMatrix& actuatorPositions();

}  // namespace orv
