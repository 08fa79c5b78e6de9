// Result quantities of a cross-power stack: apparent resistivity and
// impedance phase of the off-diagonal elements, and the tipper's magnitude,
// phases, mean phase and strike, each with its first-order error bar.
#include <cmath>
#include <limits>
#include <numbers>

#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/detail/CrossPowMath.h"
#include "libprs/mt/estimation/CrossPow.h"

using cplx = std::complex<double>;

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// A variance no estimate gives (infinite, not a number or below 0) has no
// error bar: it is given as no number, never as 0, so that its point is
// known as impossible wherever it is judged.
bool IsVariance(double var) { return std::isfinite(var) && var >= 0.0; }
constexpr double kNoError = std::numeric_limits<double>::quiet_NaN();

// Phase error (radians) of a complex value with variance var: the derivative
// of arg z by z is 1/(2i z), so the error is sqrt(var/2)/|z|; 0 for z = 0.
double PhaseErrorRad(cplx z, double var) {
  if (!IsVariance(var)) return kNoError;
  const double m = std::abs(z);
  return m > 0.0 ? std::sqrt(var / 2.0) / m : 0.0;
}

// Phase folded into [-90, 90] degrees (the principal value of atan(Im/Re),
// finite also for a zero real part).
double FoldedPhaseDeg(cplx z) { return NormalizeAngle90(std::arg(z) * kDeg); }

// Zxy or Zyx of the estimate with its variance (the single-station error
// measure for type 3).
void OffDiagonal(const CCrossPow& cp, bool xy, ImpRefType refType, bool withVariance, cplx& z,
                 double& var) {
  if (refType == ImpRefType::SingleStation) {
    if (xy)
      cp.CalcSingleStationXy(z, var);
    else
      cp.CalcSingleStationYx(z, var);
    return;
  }
  const CImpTensor t = cp.CalcImpedance(withVariance, refType);
  z = xy ? t.Zxy : t.Zyx;
  var = xy ? t.VarZxy : t.VarZyx;
}

}  // namespace

namespace mt_detail {

double ApparentRho(cplx z, double var, double factor, double freq, double* error) {
  if (error) {
    *error = !IsVariance(var) ? kNoError
             : freq <= 0.0    ? 0.0
                              : (0.2 / freq) * std::sqrt(2.0 * std::norm(z) * var);
  }
  return freq == 0.0 ? 0.0 : 0.2 * std::norm(z) * factor / freq;
}

double PhaseDeg(cplx z, double var, bool negate, double* error) {
  if (error) *error = PhaseErrorRad(z, var) * kDeg;
  return std::arg(negate ? -z : z) * kDeg;
}

}  // namespace mt_detail

double CCrossPow::CalcRhoXy(double* error, ImpRefType refType, double factor, double freq) const {
  cplx z;
  double var = 0.0;
  OffDiagonal(*this, true, refType, error != nullptr, z, var);
  return mt_detail::ApparentRho(z, var, factor, freq, error);
}

double CCrossPow::CalcRhoYx(double* error, ImpRefType refType, double factor, double freq) const {
  cplx z;
  double var = 0.0;
  OffDiagonal(*this, false, refType, error != nullptr, z, var);
  return mt_detail::ApparentRho(z, var, factor, freq, error);
}

double CCrossPow::GetPhaseXy(double* error, ImpRefType refType) const {
  cplx z;
  double var = 0.0;
  OffDiagonal(*this, true, refType, error != nullptr, z, var);
  return mt_detail::PhaseDeg(z, var, false, error);
}

double CCrossPow::GetPhaseYx(double* error, ImpRefType refType, bool negate) const {
  cplx z;
  double var = 0.0;
  OffDiagonal(*this, false, refType, error != nullptr, z, var);
  return mt_detail::PhaseDeg(z, var, negate, error);
}

void CCrossPow::GetTipperMag(double& magnitude, double& error, ImpRefType /*unused*/,
                             double angle) const {
  CCrossPow copy = *this;
  copy.Rotate(angle, 0.0);
  // The magnitude always uses the local-E reference (CalcTipper takes the
  // local H where the E pair relates to no H).
  const TipperResult t = copy.CalcTipper(ImpRefType::LocalE);
  magnitude = std::sqrt(std::norm(t.Tx) + std::norm(t.Ty));
  error = magnitude == 0.0
              ? 0.0
              : copy.TipperError(t, ImpRefType::LocalE, 2.0 * std::norm(t.Tx), 2.0 * std::norm(t.Ty),
                                 2.0 * std::conj(t.Tx) * t.Ty, 0.5 / magnitude);
}

void CCrossPow::GetTipperPhase(double& phaseX, double& errorX, double& phaseY, double& errorY,
                               ImpRefType refType, double fromAngle, double toAngle) const {
  CCrossPow copy = *this;
  copy.Rotate(fromAngle, toAngle);
  const TipperResult t = copy.CalcTipper(refType);
  phaseX = FoldedPhaseDeg(t.Tx);
  phaseY = FoldedPhaseDeg(t.Ty);
  errorX = PhaseErrorRad(t.Tx, t.VarTx) * kDeg;
  errorY = PhaseErrorRad(t.Ty, t.VarTy) * kDeg;
}

// Mean phase m = (a px + b py)/(a + b) with a = |Tx|^2, b = |Ty|^2 and the
// folded phases px, py (radians). Its derivatives are
//   dm/dTx = conj(Tx) (b (px - py) + (a + b)/(2i)) / (a + b)^2
//   dm/dTy = conj(Ty) (a (py - px) + (a + b)/(2i)) / (a + b)^2,
// finite for a zero Tx or Ty and for phases of +-90 degrees.
void CCrossPow::GetTipperMeanPhase(double& phase, double& error, ImpRefType refType,
                                   double angle) const {
  CCrossPow copy = *this;
  copy.Rotate(angle, 0.0);
  const TipperResult t = copy.CalcTipper(refType);
  const double a = std::norm(t.Tx);
  const double b = std::norm(t.Ty);
  phase = 0.0;
  error = 0.0;
  if (a + b == 0.0) return;
  const double px = FoldedPhaseDeg(t.Tx) / kDeg;
  const double py = FoldedPhaseDeg(t.Ty) / kDeg;
  phase = NormalizeAngle90((a * px + b * py) / (a + b) * kDeg);
  const cplx half(0.0, -0.5);  // 1/(2i)
  const double n2 = (a + b) * (a + b);
  const cplx gx = std::conj(t.Tx) * (b * (px - py) + (a + b) * half) / n2;
  const cplx gy = std::conj(t.Ty) * (a * (py - px) + (a + b) * half) / n2;
  error = copy.TipperError(t, refType, 2.0 * std::norm(gx), 2.0 * std::norm(gy),
                           2.0 * gx * std::conj(gy), 1.0) *
          kDeg;
}

// The strike t = atan2(y, x)/2 (+ 90) with x = |Tx|^2 - |Ty|^2 and
// y = 2 Re(Tx conj Ty) has the derivatives of the impedance strike with
// Tx, Ty in place of A, B: weights 2|Ty|^2/Q and 2|Tx|^2/Q, pair coefficient
// -2 conj(Tx) Ty/Q with Q = x^2 + y^2, outer factor 1/2.
double CCrossPow::GetTipperStrike(double& strike, double& error, ImpRefType refType,
                                  double angle) const {
  CCrossPow copy = *this;
  copy.Rotate(angle, 0.0);
  const TipperResult t = copy.CalcTipper(refType);
  strike = NormalizeAngle90(GetTipperStrikeAngle(t));
  const double x = std::norm(t.Tx) - std::norm(t.Ty);
  const double y = 2.0 * std::real(t.Tx * std::conj(t.Ty));
  const double q = x * x + y * y;
  error = q == 0.0 ? 0.0
                   : copy.TipperError(t, refType, 2.0 * std::norm(t.Ty) / q,
                                      2.0 * std::norm(t.Tx) / q,
                                      -2.0 * std::conj(t.Tx) * t.Ty / q, 0.5) *
                         kDeg;
  return strike;
}

// The tipper component along an axis t is P(t) = cos t Tx + sin t Ty;
// |P|^2 = (|Tx|^2 + |Ty|^2)/2 + r cos(2t - psi) with
// psi = atan2(2 Re(Tx conj Ty), |Tx|^2 - |Ty|^2), largest along psi/2 (the
// induction arrows) and smallest a right angle away: the strike.
double GetTipperStrikeAngle(const TipperResult& t) {
  const double psi = std::atan2(2.0 * std::real(t.Tx * std::conj(t.Ty)),
                                std::norm(t.Tx) - std::norm(t.Ty));
  double theta = psi / 2.0 * kDeg + 90.0;
  const double c = std::cos(theta / kDeg);
  const double s = std::sin(theta / kDeg);
  const cplx p = c * t.Tx + s * t.Ty;
  const cplx q = c * t.Ty - s * t.Tx;
  if (!(std::abs(q) > std::abs(p))) theta += 90.0;
  return NormalizeAngle90(theta);
}
