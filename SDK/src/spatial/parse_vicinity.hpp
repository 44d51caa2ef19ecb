#pragma once
// A vicinity from its JSON object:
//   {"position": [x, y, z], "orientation": [w, x, y, z], "scale": [sx, sy, sz], "amplitude": a}
// Every number is read as a 32-bit float and widened. The caller has checked
// the object's form (arrays of 3, 4 and 3 numbers and a number).

#include <memory>
#include <nlohmann/json.hpp>

#include "spatial/vicinity.hpp"

namespace orv {

std::shared_ptr<VicinitySphere> parseVicinity(const nlohmann::json& object);

// The numbers of a vicinity object, each read as a 32-bit float.
struct VicinityNumbers {
  float position[3];
  float orientation[4];  // w, x, y, z
  float scale[3];
  float amplitude;
};

// The vicinity parseVicinity makes of an object holding these numbers.
std::shared_ptr<VicinitySphere> makeVicinity(const VicinityNumbers& numbers);

// Whether `object` has the form parseVicinity expects.
bool isVicinityObject(const nlohmann::json& object);

}  // namespace orv
