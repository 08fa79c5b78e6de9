// Impedance tensor: construction, tests, rotation, Swift strike and beta.
#include "libprs/mt/estimation/ImpTensor.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "libprs/common/NumberHelpers.h"

namespace {

using cplx = std::complex<double>;

// The tensor's elements turned by theta (radians) expressed through the
// modified impedances.
struct Turned {
  cplx xx, xy, yx, yy;
};

Turned TurnBy(const CImpTensor& z, double theta) {
  cplx s1, d1, s2, d2;
  z.GetModified(s1, d1, s2, d2);
  const double c2 = std::cos(2.0 * theta);
  const double sn2 = std::sin(2.0 * theta);
  return {s1 + d1 * c2 + s2 * sn2, d2 + s2 * c2 - d1 * sn2, -d2 + s2 * c2 - d1 * sn2,
          s1 - d1 * c2 - s2 * sn2};
}

// Swift's angle (radians, relative to the tensor's axes): of the two
// stationary directions of tan 4t, the one with the larger |Zxy + Zyx|;
// ties keep the first.
double SwiftAngle(const CImpTensor& z) {
  cplx s1, d1, s2, d2;
  z.GetModified(s1, d1, s2, d2);
  const double theta0 = 0.25 * std::atan2(2.0 * std::real(d1 * std::conj(s2)),
                                          std::norm(d1) - std::norm(s2));
  const double theta1 = theta0 + std::numbers::pi / 4.0;
  const Turned t0 = TurnBy(z, theta0);
  const Turned t1 = TurnBy(z, theta1);
  return std::norm(t1.xy + t1.yx) > std::norm(t0.xy + t0.yx) ? theta1 : theta0;
}

}  // namespace

CImpTensor::CImpTensor(double xxRe, double xxIm, double xyRe, double xyIm, double yxRe,
                       double yxIm, double yyRe, double yyIm)
    : Zxx(xxRe, xxIm), Zxy(xyRe, xyIm), Zyx(yxRe, yxIm), Zyy(yyRe, yyIm) {}

namespace {

// The bits of UnknownVariance: a quiet NaN whose payload spells "UNKNOWN",
// which no arithmetic of numbers gives.
constexpr uint64_t kUnknownVarianceBits = 0x7FF8'554E'4B4E'4F57ULL;
constexpr uint64_t kSignBit = 0x8000'0000'0000'0000ULL;

}  // namespace

double UnknownVariance() { return std::bit_cast<double>(kUnknownVarianceBits); }

bool IsUnknownVariance(double variance) {
  return (std::bit_cast<uint64_t>(variance) & ~kSignBit) == kUnknownVarianceBits;
}

bool CImpTensor::IsEmpty() const {
  return Zxx == cplx() && Zxy == cplx() && Zyx == cplx() && Zyy == cplx();
}

bool CImpTensor::IsZxyZero() const { return Zxy.real() == 0.0; }

void CImpTensor::GetModified(cplx& s1, cplx& d1, cplx& s2, cplx& d2) const {
  s1 = 0.5 * (Zxx + Zyy);
  d1 = 0.5 * (Zxx - Zyy);
  s2 = 0.5 * (Zxy + Zyx);
  d2 = 0.5 * (Zxy - Zyx);
}

double CImpTensor::Rotate(double a, double b) {
  if (Zyx != cplx()) {
    const Turned t = TurnBy(*this, (b - a) * std::numbers::pi / 180.0);
    Zxx = t.xx;
    Zxy = t.xy;
    Zyx = t.yx;
    Zyy = t.yy;
  }
  return NormalizeAngle180(b);
}

double CImpTensor::SwiftStrike(RotateType rotateType, double currentAngle) const {
  const double theta = SwiftAngle(*this);
  const Turned t = TurnBy(*this, theta);
  double deg = theta * 180.0 / std::numbers::pi;
  if (rotateType == RotateType::MaxZxy && std::norm(t.yx) > std::norm(t.xy)) deg += 90.0;
  if (rotateType == RotateType::MaxZyx && std::norm(t.xy) > std::norm(t.yx)) deg += 90.0;
  return NormalizeAngle90(deg + currentAngle);
}

double CImpTensor::GetBeta(double* swiftAngle) const {
  const double theta = SwiftAngle(*this);
  if (swiftAngle) *swiftAngle = theta;
  const Turned t = TurnBy(*this, theta);
  const cplx den = t.xy + t.yx;
  // At the Swift angle |Zxy + Zyx| is at its largest, so it is 0 only for a
  // one-dimensional tensor (Zxx = Zyy, Zxy = -Zyx), whose beta is 0.
  if (den == cplx()) return 0.0;
  return std::abs((t.xx - t.yy) / den);
}
