/*
 * Builds the 3 x 20 actuator position matrix once, on first use, from a fixed table and hands out
 * a shared read-only reference.
 */
#include "spatial/actuator_positions.hpp"

namespace orv {
namespace {

ActuatorMatrix buildPositions() {
  // Row n holds x, y, z of actuator n, four actuators per source line.
  static constexpr double kTable[kActuatorCount][3] = {
      {0.0561, -0.18, -0.0561},  {0.1039, -0.06, -0.06},   {0.1039, 0.06, -0.06},    {-0.0561, -0.18, -0.0561},
      {0, 0.06, -0.12},          {-0.0561, 0.18, -0.0561}, {-0.1039, 0.06, -0.06},   {-0.1039, -0.06, -0.06},
      {-0.1039, -0.06, 0.06},    {-0.0561, 0.18, 0.0561},  {0.1039, -0.06, 0.06},    {0, 0.06, 0.12},
      {-0.0561, -0.18, 0.0561},  {-0.1039, 0.06, 0.06},    {0.1039, 0.06, 0.06},     {0.0561, -0.18, 0.0561},
      {0.0561, 0.18, -0.0561},   {0.0561, 0.18, 0.0561},   {0, -0.06, 0.12},         {0, -0.06, -0.12},
  };
  ActuatorMatrix m;
  for (int n = 0; n < kActuatorCount; ++n)
    for (int axis = 0; axis < 3; ++axis) m(axis, n) = kTable[n][axis];
  return m;
}

}  // namespace

const ActuatorMatrix& actuatorPositions() {
  // A function-local static is initialised once, even when threads race on the first call.
  static const ActuatorMatrix positions = buildPositions();
  return positions;
}

}  // namespace orv
