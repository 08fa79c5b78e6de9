// Impedance and tipper estimation from a cross-power stack, with the error
// model every error bar of the program is derived from.
//
// E = Z H is solved against a pair of reference channels R1, R2 (Cramer's
// rule on the 2 x 2 system of cross powers with the reference): remote
// reference (Gamble, Goubau and Clarke 1979) for type 0, ordinary least
// squares for type 1 (R = local H), local E reference for type 2.
//
// Error model: the residual of each E row (power A or B, cross power Rxy) is
// taken as noise independent of the reference channels, averaged over w
// degrees of freedom (the stack weight). With det the reference determinant,
// F = |det|^2 and C, D, X the quadratic forms of the reference below:
//   var Zxx = A C/(F w)   var Zxy = A D/(F w)   cov(Zxx, Zxy) = A X/(F w)
//   var Zyx = B C/(F w)   var Zyy = B D/(F w)   cov(Zyx, Zyy) = B X/(F w)
//   cov(Zxx, Zyx) = Rxy C/(F w), cov(Zxx, Zyy) = Rxy X/(F w),
//   cov(Zxy, Zyx) = Rxy conj(X)/(F w), cov(Zxy, Zyy) = Rxy D/(F w),
// with cov(a, b) = E[da conj(db)]. The tipper row Hz = Tx Hx + Ty Hy follows
// the same model with its residual power R.
#include <cmath>

#include "libprs/mt/estimation/CrossPow.h"

using cplx = std::complex<double>;

namespace {

using enum ChannelSlot::Index;

struct RefPair {
  int r1, r2;
};

// Reference channels of a reference type; the single-station type 3 and any
// unknown type use the remote pair (the tipper has no single-station form).
RefPair RefChannels(ImpRefType refType) {
  switch (refType) {
    case ImpRefType::LocalH: return {Hx, Hy};
    case ImpRefType::LocalE: return {Ex, Ey};
    default: return {Rx, Ry};
  }
}

cplx RefDet(const CCrossPow& cp, RefPair r) {
  return cp.GetElement(Hx, r.r1) * cp.GetElement(Hy, r.r2) -
         cp.GetElement(Hx, r.r2) * cp.GetElement(Hy, r.r1);
}

// The reference of a tipper: the tipper is of Hz, Hx and Hy alone, so where
// the asked reference pair relates to no H (its determinant 0 or no number:
// a stack without that pair, the remote channels of a site without a remote
// box, an Ey the file does not give) or holds a power no measurement gives
// (a damaged channel), the local H take its place.
ImpRefType TipperRef(const CCrossPow& cp, ImpRefType refType) {
  const RefPair r = RefChannels(refType);
  const cplx det = RefDet(cp, r);
  const auto power = [&cp](int c) {
    const double p = cp.GetElement(c, c).real();
    return std::isfinite(p) && p >= 0.0;
  };
  const bool usable = det != cplx() && std::isfinite(det.real()) && std::isfinite(det.imag()) && power(r.r1) &&
                      power(r.r2);
  return usable ? refType : ImpRefType::LocalH;
}

// Degrees of freedom of a stack: a rejected segment (negative weight) still
// averages the data of its former weight.
double Dof(const CCrossPow& cp) { return std::abs(cp.Weight); }

// One off-diagonal element of the single-station estimate: the mean of the
// prediction from H (S(e, h)/S(h, h)) and from E (S(e, e)/S(h, e)); the error
// measure 100 |Z_E - Z_H| / w. A dead channel (either divisor 0) gives 0
// with error 0.
void SingleStationElement(const CCrossPow& cp, int e, int h, cplx& z, double& err) {
  const double shh = cp.GetElement(h, h).real();
  const cplx she = cp.GetElement(h, e);
  z = {};
  err = 0.0;
  if (shh == 0.0 || she == cplx()) return;
  const cplx zh = cp.GetElement(e, h) / shh;
  const cplx ze = cp.GetElement(e, e).real() / she;
  z = 0.5 * (zh + ze);
  const double w = Dof(cp);
  if (w > 0.0) err = 100.0 * std::abs(ze - zh) / w;
}

}  // namespace

void CCrossPow::CalcSingleStationXy(cplx& zxy, double& err) const {
  SingleStationElement(*this, Ex, Hy, zxy, err);
}

void CCrossPow::CalcSingleStationYx(cplx& zyx, double& err) const {
  SingleStationElement(*this, Ey, Hx, zyx, err);
}

void CCrossPow::CalcSingleStation(cplx& zxy, double& errXy, cplx& zyx, double& errYx) const {
  CalcSingleStationXy(zxy, errXy);
  CalcSingleStationYx(zyx, errYx);
}

double CCrossPow::GetRefDetPower(ImpRefType refType) const {
  return std::norm(RefDet(*this, RefChannels(refType)));
}

namespace {

// |S(h,R2)|^2 S(R1,R1) + |S(h,R1)|^2 S(R2,R2) - 2 Re[S(R1,R2) S(h,R1) conj S(h,R2)]:
// the quadratic form of the reference that scales the variance of the
// element predicted from the other magnetic channel than h.
double RefQuad(const CCrossPow& cp, int h, RefPair r) {
  const cplx u1 = cp.GetElement(h, r.r1);
  const cplx u2 = cp.GetElement(h, r.r2);
  return std::abs(std::norm(u2) * cp.GetElement(r.r1, r.r1).real() +
                  std::norm(u1) * cp.GetElement(r.r2, r.r2).real() -
                  2.0 * std::real(cp.GetElement(r.r1, r.r2) * u1 * std::conj(u2)));
}

}  // namespace

double CCrossPow::GetRefQuadX(ImpRefType refType) const {
  return RefQuad(*this, Hy, RefChannels(refType));
}

double CCrossPow::GetRefQuadY(ImpRefType refType) const {
  return RefQuad(*this, Hx, RefChannels(refType));
}

cplx CCrossPow::GetRefQuadXY(ImpRefType refType) const {
  const RefPair r = RefChannels(refType);
  const cplx hy2 = GetElement(Hy, r.r2);
  const cplx hy1 = GetElement(Hy, r.r1);
  const cplx r1hx = GetElement(r.r1, Hx);
  const cplx r2hx = GetElement(r.r2, Hx);
  // The covariance of the two elements of one row needs all four products
  // of the reference's cross powers, auto powers included.
  return GetElement(r.r2, r.r1) * hy2 * r1hx + GetElement(r.r1, r.r2) * hy1 * r2hx -
         GetElement(r.r1, r.r1).real() * hy2 * r2hx - GetElement(r.r2, r.r2).real() * hy1 * r1hx;
}

namespace {

// Residual power of channel e after prediction z1 * Hx + z2 * Hy.
double Residual(const CCrossPow& cp, int e, cplx z1, cplx z2) {
  return std::abs(cp.GetElement(e, e).real() + std::norm(z1) * cp.GetElement(Hx, Hx).real() +
                  std::norm(z2) * cp.GetElement(Hy, Hy).real() -
                  2.0 * std::real(z1 * cp.GetElement(Hx, e)) -
                  2.0 * std::real(z2 * cp.GetElement(Hy, e)) +
                  2.0 * std::real(z1 * std::conj(z2) * cp.GetElement(Hx, Hy)));
}

}  // namespace

double CCrossPow::GetResidualEx(const CImpTensor& z) const {
  return Residual(*this, Ex, z.Zxx, z.Zxy);
}

double CCrossPow::GetResidualEy(const CImpTensor& z) const {
  return Residual(*this, Ey, z.Zyx, z.Zyy);
}

cplx CCrossPow::GetResidualExEy(const CImpTensor& z) const {
  return GetElement(Ex, Ey) - z.Zxx * GetElement(Hx, Ey) - z.Zxy * GetElement(Hy, Ey) -
         std::conj(z.Zyx) * GetElement(Ex, Hx) - std::conj(z.Zyy) * GetElement(Ex, Hy) +
         z.Zxx * std::conj(z.Zyx) * GetElement(Hx, Hx) +
         z.Zxx * std::conj(z.Zyy) * GetElement(Hx, Hy) +
         z.Zxy * std::conj(z.Zyx) * GetElement(Hy, Hx) +
         z.Zxy * std::conj(z.Zyy) * GetElement(Hy, Hy);
}

CImpTensor CCrossPow::CalcImpedance(bool withVariances, ImpRefType refType) const {
  CImpTensor z;
  if (refType == ImpRefType::SingleStation) {
    CalcSingleStation(z.Zxy, z.VarZxy, z.Zyx, z.VarZyx);
    return z;
  }
  const RefPair r = RefChannels(refType);
  const cplx det = RefDet(*this, r);
  if (det == cplx()) {
    CalcSingleStation(z.Zxy, z.VarZxy, z.Zyx, z.VarZyx);
  } else {
    const cplx hx1 = GetElement(Hx, r.r1), hx2 = GetElement(Hx, r.r2);
    const cplx hy1 = GetElement(Hy, r.r1), hy2 = GetElement(Hy, r.r2);
    const cplx ex1 = GetElement(Ex, r.r1), ex2 = GetElement(Ex, r.r2);
    const cplx ey1 = GetElement(Ey, r.r1), ey2 = GetElement(Ey, r.r2);
    z.Zxx = (ex1 * hy2 - ex2 * hy1) / det;
    z.Zxy = (ex2 * hx1 - ex1 * hx2) / det;
    z.Zyx = (ey1 * hy2 - ey2 * hy1) / det;
    z.Zyy = (ey2 * hx1 - ey1 * hx2) / det;
  }
  if (!withVariances) return z;
  const double fw = GetRefDetPower(refType) * Dof(*this);
  if (fw == 0.0) return z;
  const double a = GetResidualEx(z);
  const double b = GetResidualEy(z);
  const double c = GetRefQuadX(refType);
  const double d = GetRefQuadY(refType);
  z.VarZxx = a * c / fw;
  z.VarZxy = a * d / fw;
  z.VarZyx = b * c / fw;
  z.VarZyy = b * d / fw;
  return z;
}

namespace {

// Residual power of Hz after prediction Tx Hx + Ty Hy, clipped at 0 (a
// residual that is no number stays one: it gives no error bar).
double TipperResidual(const CCrossPow& cp, const TipperResult& t) {
  const double r = cp.GetElement(Hz, Hz).real() +
                   std::norm(t.Tx) * cp.GetElement(Hx, Hx).real() +
                   std::norm(t.Ty) * cp.GetElement(Hy, Hy).real() -
                   2.0 * std::real(t.Tx * cp.GetElement(Hx, Hz)) -
                   2.0 * std::real(t.Ty * cp.GetElement(Hy, Hz)) +
                   2.0 * std::real(t.Tx * std::conj(t.Ty) * cp.GetElement(Hx, Hy));
  return r < 0.0 ? 0.0 : r;
}

}  // namespace

TipperResult CCrossPow::CalcTipper(ImpRefType asked) const {
  TipperResult t;
  const ImpRefType refType = TipperRef(*this, asked);
  const RefPair r = RefChannels(refType);
  const cplx det = RefDet(*this, r);
  if (det != cplx()) {
    const cplx hz1 = GetElement(Hz, r.r1), hz2 = GetElement(Hz, r.r2);
    t.Tx = (hz1 * GetElement(Hy, r.r2) - hz2 * GetElement(Hy, r.r1)) / det;
    t.Ty = (GetElement(Hx, r.r1) * hz2 - hz1 * GetElement(Hx, r.r2)) / det;
  }
  const double fw = GetRefDetPower(refType) * Dof(*this);
  if (fw == 0.0) return t;
  const double res = TipperResidual(*this, t);
  t.VarTx = GetRefQuadX(refType) * res / fw;
  t.VarTy = GetRefQuadY(refType) * res / fw;
  return t;
}

double CCrossPow::ImpedanceError(const CImpTensor& z, ImpRefType refType, double cxx, double cxy,
                                 double cyx, double cyy, cplx k1, cplx k2, cplx k3, cplx k4,
                                 cplx k5, cplx k6, double s) const {
  double v = cxx * z.VarZxx + cxy * z.VarZxy + cyx * z.VarZyx + cyy * z.VarZyy;
  const double fw = GetRefDetPower(refType) * Dof(*this);
  if (fw != 0.0) {
    const double a = GetResidualEx(z);
    const double b = GetResidualEy(z);
    const cplx rxy = GetResidualExEy(z);
    const double c = GetRefQuadX(refType);
    const double d = GetRefQuadY(refType);
    const cplx x = GetRefQuadXY(refType);
    const double t = std::real(k1 * a * x) + std::real(k2 * rxy) * c + std::real(k3 * rxy * x) +
                     std::real(k4 * rxy * std::conj(x)) + std::real(k5 * rxy) * d +
                     std::real(k6 * b * x);
    v += 2.0 * t / fw;
  }
  return std::sqrt(std::abs(s * s * v));
}

double CCrossPow::TipperError(const TipperResult& t, ImpRefType asked, double a, double b, cplx k,
                              double s) const {
  const ImpRefType refType = TipperRef(*this, asked);
  const double fw = GetRefDetPower(refType) * Dof(*this);
  if (fw == 0.0) return 0.0;
  const double res = TipperResidual(*this, t);
  const cplx x = GetRefQuadXY(refType);
  const double v = a * t.VarTx + b * t.VarTy + 2.0 * std::real(k * res * x) / fw;
  return std::sqrt(std::abs(s * s * v));
}
