#include "spatial/torso_moves.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kH = kTorsoHalfHeight;

double square(double v) { return v * v; }

// Distance of a point of the x-y plane to the profile's centre line.
double profileRadius(double x, double y) {
  if (y > kH) return std::sqrt(square(y - kH) + square(x));
  if (y < -kH) return std::sqrt(square(y + kH) + square(x));
  return std::abs(x);
}

double wrapAngle(double theta) {
  while (theta > kPi) theta -= 2 * kPi;
  while (theta < -kPi) theta += 2 * kPi;
  return theta;
}

}  // namespace

void tiltAlongTorso(Eigen::Vector3d& p, Eigen::Quaterniond& q, float angle) {
  const double t = angle;
  q = Eigen::Quaterniond(std::cos(t / 2), 0.0, 0.0, std::sin(t / 2)) * q;

  double& x = p.x();
  double& y = p.y();
  const double r = profileRadius(x, y);
  if (r == 0) return;
  const double alpha = std::atan(kH / r);
  const double theta = wrapAngle(std::atan2(y, x) + t);
  const double arc = kPi - 2 * alpha;

  if (theta > kPi - alpha) {  // back, straight part
    y = r * std::tan(kPi - theta);
    x = -std::abs(x);
  } else if (theta > alpha) {  // upper half circle
    const double phi = (theta - alpha) * kPi / arc;
    x = r * std::cos(phi);
    y = r * std::sin(phi) + kH;
  } else if (theta > -alpha) {  // front, straight part
    y = r * std::tan(theta);
    x = std::abs(x);
  } else if (theta > alpha - kPi) {  // lower half circle
    const double phi = (theta + alpha) * kPi / arc;
    x = r * std::cos(phi);
    y = r * std::sin(phi) - kH;
  } else {  // back, straight part
    y = r * std::tan(kPi - theta);
    x = -std::abs(x);
  }
}

void rotateHeading(Eigen::Vector3d& p, Eigen::Quaterniond& q, float angle) {
  // The position turns with the 32-bit cosine and sine of the angle.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double x = p.x(), z = p.z();
  p.x() = x * c + z * s;
  p.z() = z * c - x * s;
  const double psi = angle;
  q = Eigen::Quaterniond(std::cos(psi / 2), 0.0, std::sin(psi / 2), 0.0) * q;
}

void shiftHeight(Eigen::Vector3d& p, float delta) {
  const double x = p.x(), y = p.y(), z = p.z();
  const double yNew = y + static_cast<double>(delta);
  const double rho2 = square(x) + square(z);
  p.y() = yNew;
  if (rho2 == 0) return;

  // Squared distance to the central segment, before and after the move.
  double d = rho2;
  if (y > kH) d = rho2 + square(y - kH);
  else if (y < -kH) d = rho2 + square(y + kH);
  if (yNew > kH) d = std::max(0.0, d - square(yNew - kH));
  else if (yNew < -kH) d = std::max(0.0, d - square(yNew + kH));

  const double factor = std::sqrt(d) / std::sqrt(rho2);
  p.x() = x * factor;
  p.z() = z * factor;
}

}  // namespace orv
