#include "spatial/parse_vicinity.hpp"

namespace orv {
namespace {

double widened(const nlohmann::json& number) { return static_cast<double>(number.get<float>()); }

bool isNumberArray(const nlohmann::json& object, const char* key, std::size_t size) {
  auto it = object.find(key);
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
  const auto& p = object.at("position");
  const auto& o = object.at("orientation");
  const auto& s = object.at("scale");
  const Eigen::Vector3d position(widened(p[0]), widened(p[1]), widened(p[2]));
  const Eigen::Quaterniond orientation(widened(o[0]), widened(o[1]), widened(o[2]), widened(o[3]));  // w, x, y, z
  const Eigen::Vector3d scale(widened(s[0]), widened(s[1]), widened(s[2]));
  auto vicinity = std::make_shared<VicinitySphere>(position, orientation, scale);
  vicinity->setDistributionAmplitude(0, object.at("amplitude").get<float>());
  return vicinity;
}

}  // namespace orv
