/*
 * Checks and reads the JSON form of a vicinity and builds a VicinitySphere from its numbers.
 * isVicinityObject is the check, and parseVicinity relies on it, since its at() lookups throw on a
 * missing key. makeVicinity builds the sphere from the numbers read, and parseVicinity goes
 * through it.
 */
#include "spatial/parse_vicinity.hpp"

namespace orv {
namespace {

bool isNumberArray(const nlohmann::json& object, const char* key, std::size_t size) {
  auto it = object.find(key);
  // A missing key, a non-array, a wrong length or any element that is not a number each fail the
  // check.
  if (it == object.end() || !it->is_array() || it->size() != size) return false;
  for (const auto& v : *it)
    if (!v.is_number()) return false;
  return true;
}

}  // namespace

bool isVicinityObject(const nlohmann::json& object) {
  if (!object.is_object()) return false;
  auto amplitude = object.find("amplitude");
  return isNumberArray(object, "position", 3) && isNumberArray(object, "orientation", 4) &&
         isNumberArray(object, "scale", 3) && amplitude != object.end() && amplitude->is_number();
}

std::shared_ptr<VicinitySphere> parseVicinity(const nlohmann::json& object) {
  VicinityNumbers n;
  const auto& p = object.at("position");
  const auto& o = object.at("orientation");
  const auto& s = object.at("scale");
  // get<float> narrows each number to 32 bits before makeVicinity widens it back to double.
  for (std::size_t k = 0; k < 3; ++k) n.position[k] = p[k].get<float>();
  for (std::size_t k = 0; k < 4; ++k) n.orientation[k] = o[k].get<float>();
  for (std::size_t k = 0; k < 3; ++k) n.scale[k] = s[k].get<float>();
  n.amplitude = object.at("amplitude").get<float>();
  return makeVicinity(n);
}

std::shared_ptr<VicinitySphere> makeVicinity(const VicinityNumbers& n) {
  auto widened = [](float v) { return static_cast<double>(v); };
  const Eigen::Vector3d position(widened(n.position[0]), widened(n.position[1]), widened(n.position[2]));
  // Eigen's quaternion constructor takes w first, matching the JSON order.
  const Eigen::Quaterniond orientation(widened(n.orientation[0]), widened(n.orientation[1]), widened(n.orientation[2]),
                                       widened(n.orientation[3]));  // w, x, y, z
  const Eigen::Vector3d scale(widened(n.scale[0]), widened(n.scale[1]), widened(n.scale[2]));
  auto vicinity = std::make_shared<VicinitySphere>(position, orientation, scale);
  // Index 0 always exists, because the sphere's constructor adds one distribution, so this call
  // replaces the default amplitude of 1.
  vicinity->setDistributionAmplitude(0, n.amplitude);
  return vicinity;
}

}  // namespace orv
