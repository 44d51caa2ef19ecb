#pragma once
// The three movements an effect applies to a vicinity before its weights are
// computed: tilting along the torso profile, turning about the vertical axis
// and shifting up or down. Each moves a position (and turns an orientation)
// in place.
//
// The torso profile in the x-y plane is a stadium: a straight vertical part
// for -h <= y <= h, closed by half circles above and below.

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace orv {

// Half the height of the straight part, h (metres).
inline constexpr double kTorsoHalfHeight = static_cast<double>(0.09f);

// Turns q by `angle` about z and moves p along the stadium profile by that angle.
void tiltAlongTorso(Eigen::Vector3d& p, Eigen::Quaterniond& q, float angle);
// Turns p and q by `angle` about the vertical axis.
void rotateHeading(Eigen::Vector3d& p, Eigen::Quaterniond& q, float angle);
// Moves p up by `delta`, keeping its distance to the torso's central segment.
void shiftHeight(Eigen::Vector3d& p, float delta);

}  // namespace orv
