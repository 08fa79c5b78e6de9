// Rotation of a cross-power stack, and the strike, skew and beta of its
// impedance estimate with their error bars.
//
// Turning the axes by d = b - a maps every horizontal pair (Ex, Ey),
// (Hx, Hy), (Rx, Ry) to R (x, y) with R = [[c, s], [-s, c]]; Hz stays. With T
// the 7 x 7 matrix holding R on those three pairs and 1 for Hz, the stack
// becomes S' = T S T^T: blocks between pairs turn as R M R^T, the cross
// spectra of Hz with a pair as R times that column, S(Hz, Hz) is kept.
#include <cmath>
#include <numbers>

#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/detail/CrossPowMath.h"
#include "libprs/mt/estimation/CrossPow.h"

using cplx = std::complex<double>;

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

}  // namespace

double CCrossPow::Rotate(double a, double b) {
  if (Weight == 0.0) return a;
  const int n = Size();
  const double d = (b - a) / kDeg;
  const double c = std::cos(d);
  const double s = std::sin(d);
  std::vector<std::vector<double>> t(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) t[i][i] = 1.0;
  for (int p : {ChannelSlot::Ex, ChannelSlot::Hx, ChannelSlot::Rx}) {  // the first of each pair
    if (p + 1 >= n) continue;
    t[p][p] = c;
    t[p][p + 1] = s;
    t[p + 1][p] = -s;
    t[p + 1][p + 1] = c;
  }
  const mt_detail::HermitianMatrix m = mt_detail::Unpack(*this);
  // tm = T S, then r = tm T^T; T has at most two entries per row.
  mt_detail::HermitianMatrix tm(n, std::vector<cplx>(n));
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      if (t[i][k] != 0.0)
        for (int j = 0; j < n; ++j) tm[i][j] += t[i][k] * m[k][j];
  mt_detail::HermitianMatrix r(n, std::vector<cplx>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l)
        if (t[j][l] != 0.0) r[i][j] += tm[i][l] * t[j][l];
  if (n > ChannelSlot::Hz) r[ChannelSlot::Hz][ChannelSlot::Hz] = m[ChannelSlot::Hz][ChannelSlot::Hz];
  mt_detail::Pack(r, *this);
  return NormalizeAngle180(b);
}

double CCrossPow::RotateToAngle(double a) {
  const double a0 = NormalizeAngle360(a);
  const double b = NormalizeAngle360(a0 < 90.0 ? a0 + 90.0 : a0 - 90.0);
  return Rotate(a0, b);
}

double CCrossPow::RotateByType(RotateType rotateType, ImpRefType refType, double origAngle, double fixedAngle,
                               double currentAngle) {
  double target = currentAngle;
  switch (rotateType) {
    case RotateType::OrigAxis: target = origAngle; break;
    case RotateType::MaxZxy:
    case RotateType::MaxZyx: target = CalcImpedance(false, refType).SwiftStrike(rotateType, currentAngle); break;
    case RotateType::FixStrike: target = fixedAngle; break;
    case RotateType::Quarter: target = currentAngle + 90.0; break;
    default: break;
  }
  return Rotate(currentAngle, target);
}

// Skew k = |S| / |D| with S = Zxx + Zyy, D = Zxy - Zyx. Its error propagates
// k^2 = |S|^2/|D|^2, whose derivatives are conj(S)/|D|^2 by Zxx and Zyy and
// -+k^2 conj(D)/|D|^2 by Zxy and Zyx; dk = dk^2 / (2k).
double CCrossPow::GetSkew(double* error, ImpRefType refType) const {
  const CImpTensor z = CalcImpedance(error != nullptr, refType);
  const cplx s = z.Zxx + z.Zyy;
  const cplx d = z.Zxy - z.Zyx;
  const double skew = d == cplx() ? 0.0 : std::abs(s / d);
  if (error) {
    *error = 0.0;
    if (skew > 0.0) {
      const double nd = std::norm(d);
      const double k2 = skew * skew;
      const cplx p = (2.0 * k2 / nd) * s / d;
      const double wd = 2.0 * k2 / nd;
      const double wo = 2.0 * k2 * k2 / nd;
      *error = ImpedanceError(z, refType, wd, wo, wo, wd, -std::conj(p), std::conj(p), wd, -wo,
                              -p, p, 1.0 / (2.0 * skew));
    }
  }
  return skew;
}

// Strike t = atan2(y, x)/4 with A = Zxx - Zyy, B = Zxy + Zyx,
// x = |A|^2 - |B|^2, y = 2 Re(A conj B). The derivatives of atan2(y, x) are
// (x conj B - y conj A)/Q by A and (x conj A + y conj B)/Q by B with
// Q = x^2 + y^2, whose squared moduli are |B|^2/Q and |A|^2/Q and whose
// product term is -conj(A) B/Q. A strike with Q = 0 (a one-dimensional
// tensor) is undefined and gets no error bar.
double CCrossPow::GetStrikeError(ImpRefType refType) const {
  const CImpTensor z = CalcImpedance(true, refType);
  const cplx a = z.Zxx - z.Zyy;
  const cplx b = z.Zxy + z.Zyx;
  const double x = std::norm(a) - std::norm(b);
  const double y = 2.0 * std::real(a * std::conj(b));
  const double q = x * x + y * y;
  if (q == 0.0) return 0.0;
  const double wb = 2.0 * std::norm(b) / q;
  const double wa = 2.0 * std::norm(a) / q;
  const cplx kab = -2.0 * std::conj(a) * b / q;
  return ImpedanceError(z, refType, wb, wa, wa, wb, kab, kab, -wb, wa, -std::conj(kab),
                        -std::conj(kab), 0.25) *
         kDeg;
}

// Beta^2 = |U|^2/|W|^2 with U = A c2 + B s2 and W = B c2 - A s2 the sums of
// the tensor turned to the Swift angle t (c2 = cos 2t, s2 = sin 2t). The
// Swift angle makes |W| stationary while |U|^2 + |W|^2 does not depend on
// the angle, so beta is stationary in t there and only its explicit
// derivatives by A and B enter; dbeta = dbeta^2 / (2 beta).
double CCrossPow::GetBeta(double* error, ImpRefType refType) const {
  const CImpTensor z = CalcImpedance(error != nullptr, refType);
  double theta = 0.0;
  const double beta = z.GetBeta(&theta);
  if (error) {
    *error = 0.0;
    const double c2 = std::cos(2.0 * theta);
    const double s2 = std::sin(2.0 * theta);
    const cplx a = z.Zxx - z.Zyy;
    const cplx b = z.Zxy + z.Zyx;
    const cplx u = a * c2 + b * s2;
    const cplx w = b * c2 - a * s2;
    const double nu = std::norm(u);
    const double nw = std::norm(w);
    if (beta > 0.0 && nw > 0.0) {
      const cplx da = (c2 * std::conj(u) * nw + s2 * std::conj(w) * nu) / (nw * nw);
      const cplx db = (s2 * std::conj(u) * nw - c2 * std::conj(w) * nu) / (nw * nw);
      const double wa = 2.0 * std::norm(da);
      const double wb = 2.0 * std::norm(db);
      const cplx kab = 2.0 * da * std::conj(db);
      *error = ImpedanceError(z, refType, wa, wb, wb, wa, kab, kab, -wa, wb, -std::conj(kab),
                              -std::conj(kab), 1.0 / (2.0 * beta));
    }
  }
  return beta;
}
