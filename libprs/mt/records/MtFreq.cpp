// Per-frequency result quantities of a site.
#include "libprs/mt/records/MtFreq.h"

#include <cmath>

#include "libprs/mt/detail/CrossPowMath.h"

namespace {

// 2 pi mu0 in SI units: the Bostick depth is sqrt(rho / (2 pi mu0 f)).
constexpr double kTwoPiMu0 = 7.895683520871486e-06;

// Niblett-Bostick transform of (rho, phase) at f; false outside the phase
// window 1 < phase < 89 degrees or for f <= 0 or rho <= 0.
bool Bostick(double rho, double phase, double freq, double& depth, double& res) {
  if (phase <= 1.0 || phase >= 89.0 || freq <= 0.0 || rho <= 0.0) return false;
  depth = std::sqrt(rho / (freq * kTwoPiMu0));
  res = rho * (90.0 - phase) / phase;
  return true;
}

}  // namespace

CMtFreq::CMtFreq() = default;

CMtFreq::CMtFreq(double freq) : m_freq(freq) {}

CMtFreq::CMtFreq(const CImpTensor& tensor, double freq, double angle)
    : m_freq(freq), m_angle(angle), m_tensor(tensor) {}

CMtFreq::CMtFreq(bool rhoX, bool rhoY, bool phsX, bool phsY, const CCrossPow& crossPow,
                 double freq, double angle, double bandwidth)
    : m_freq(freq),
      m_angle(angle),
      m_bandwidth(bandwidth),
      m_bRhoX(rhoX),
      m_bRhoY(rhoY),
      m_bPhsX(phsX),
      m_bPhsY(phsY),
      m_crossPow(crossPow) {}

double CMtFreq::CalcRhoXy(double* error, ImpRefType refType, double factor) const {
  if (HasStack()) return m_crossPow.CalcRhoXy(error, refType, factor, m_freq);
  return mt_detail::ApparentRho(m_tensor.Zxy, m_tensor.VarZxy, factor, m_freq, error);
}

double CMtFreq::CalcRhoYx(double* error, ImpRefType refType, double factor) const {
  if (HasStack()) return m_crossPow.CalcRhoYx(error, refType, factor, m_freq);
  return mt_detail::ApparentRho(m_tensor.Zyx, m_tensor.VarZyx, factor, m_freq, error);
}

double CMtFreq::CalcPhaseXy(double* error, ImpRefType refType) const {
  if (HasStack()) return m_crossPow.GetPhaseXy(error, refType);
  return mt_detail::PhaseDeg(m_tensor.Zxy, m_tensor.VarZxy, false, error);
}

double CMtFreq::CalcPhaseYx(double* error, ImpRefType refType, bool negate) const {
  if (HasStack()) return m_crossPow.GetPhaseYx(error, refType, negate);
  return mt_detail::PhaseDeg(m_tensor.Zyx, m_tensor.VarZyx, negate, error);
}

bool CMtFreq::GetRhoXy(double& rho, double* error, ImpRefType refType, double factor) const {
  if (!m_bRhoX || (m_tensor.IsEmpty() && !HasStack())) return false;
  rho = CalcRhoXy(error, refType, factor);
  return true;
}

bool CMtFreq::GetRhoYx(double& rho, double* error, ImpRefType refType, double factor) const {
  if (!m_bRhoY || (m_tensor.IsEmpty() && !HasStack())) return false;
  rho = CalcRhoYx(error, refType, factor);
  return true;
}

bool CMtFreq::GetRhoTE(double& rho, double* error, ImpRefType refType, TeTmMode teTmMode,
                       double factor) const {
  if (teTmMode == TeTmMode::XyIsTm) return GetRhoYx(rho, error, refType, factor);
  if (teTmMode == TeTmMode::XyIsTe) return GetRhoXy(rho, error, refType, factor);
  return false;
}

bool CMtFreq::GetRhoTM(double& rho, double* error, ImpRefType refType, TeTmMode teTmMode,
                       double factor) const {
  if (teTmMode == TeTmMode::XyIsTm) return GetRhoXy(rho, error, refType, factor);
  if (teTmMode == TeTmMode::XyIsTe) return GetRhoYx(rho, error, refType, factor);
  return false;
}

bool CMtFreq::GetPhaseTE(double& phase, double* error, ImpRefType refType, TeTmMode teTmMode) const {
  if (teTmMode != TeTmMode::XyIsTm && teTmMode != TeTmMode::XyIsTe) return false;
  const bool yx = teTmMode == TeTmMode::XyIsTm;
  if (!(yx ? m_bPhsY : m_bPhsX) || (m_tensor.IsEmpty() && !HasStack())) return false;
  phase = yx ? CalcPhaseYx(error, refType, true) : CalcPhaseXy(error, refType);
  return true;
}

bool CMtFreq::GetPhaseTM(double& phase, double* error, ImpRefType refType, TeTmMode teTmMode) const {
  // TM is the element that is not TE: mode 1 makes it XY, mode 2 YX.
  if (teTmMode == TeTmMode::XyIsTm) return GetPhaseTE(phase, error, refType, TeTmMode::XyIsTe);
  if (teTmMode == TeTmMode::XyIsTe) return GetPhaseTE(phase, error, refType, TeTmMode::XyIsTm);
  return false;
}

bool CMtFreq::GetBostickTE(double& depth, double& rho, ImpRefType refType, TeTmMode teTmMode,
                           double factor) const {
  double r = 0.0, phase = 0.0;
  if (!GetRhoTE(r, nullptr, refType, teTmMode, 1.0)) return false;
  if (!GetPhaseTE(phase, nullptr, refType, teTmMode)) return false;
  return Bostick(r * factor, phase, m_freq, depth, rho);
}

bool CMtFreq::GetBostickTM(double& depth, double& rho, ImpRefType refType, TeTmMode teTmMode,
                           double factor) const {
  double r = 0.0, phase = 0.0;
  if (!GetRhoTM(r, nullptr, refType, teTmMode, 1.0)) return false;
  if (!GetPhaseTM(phase, nullptr, refType, teTmMode)) return false;
  return Bostick(r * factor, phase, m_freq, depth, rho);
}

bool CMtFreq::CalcBostickXy(double& depth, double& rho, ImpRefType refType, double factor) const {
  if (!Bostick(CalcRhoXy(nullptr, refType, factor), CalcPhaseXy(nullptr, refType), m_freq, depth,
               rho))
    return false;
  return m_bRhoX && m_bPhsX;
}

bool CMtFreq::CalcBostickYx(double& depth, double& rho, ImpRefType refType, double factor) const {
  if (!Bostick(CalcRhoYx(nullptr, refType, factor), CalcPhaseYx(nullptr, refType, true), m_freq,
               depth, rho))
    return false;
  return m_bRhoY && m_bPhsY;
}

double CMtFreq::GetChanAmps(double& ex, double& ey, double& hx, double& hy, double& hz) const {
  ex = m_crossPow.GetChanAmp(ChannelSlot::Ex);
  ey = m_crossPow.GetChanAmp(ChannelSlot::Ey);
  hx = m_crossPow.GetChanAmp(ChannelSlot::Hx);
  hy = m_crossPow.GetChanAmp(ChannelSlot::Hy);
  hz = m_crossPow.GetChanAmp(ChannelSlot::Hz);
  return m_freq;
}

double CMtFreq::GetPlotSkew(double* error, ImpRefType refType) const {
  if (HasStack()) return m_crossPow.GetSkew(error, refType);
  if (error) *error = 0.0;
  const std::complex<double> d = m_tensor.Zxy - m_tensor.Zyx;
  return d == std::complex<double>() ? 0.0 : std::abs((m_tensor.Zxx + m_tensor.Zyy) / d);
}

double CMtFreq::GetPlotBeta(double* error, ImpRefType refType) const {
  if (HasStack()) return m_crossPow.GetBeta(error, refType);
  if (error) *error = 0.0;
  return m_tensor.GetBeta();
}

RecordPoints NonFinitePoints(const CMtFreq& record, ImpRefType refType) {
  RecordPoints bad;
  if (record.m_tensor.IsEmpty() && !record.HasStack()) return bad;
  const bool freq = record.m_freq > 0.0 && std::isfinite(record.m_freq);
  const auto finite = [](double value, double error) { return std::isfinite(value) && std::isfinite(error); };
  double error = 0.0;
  if (record.m_bRhoX) bad.rhoX = !freq || !finite(record.CalcRhoXy(&error, refType, 1.0), error);
  if (record.m_bRhoY) bad.rhoY = !freq || !finite(record.CalcRhoYx(&error, refType, 1.0), error);
  if (record.m_bPhsX) bad.phsX = !freq || !finite(record.CalcPhaseXy(&error, refType), error);
  if (record.m_bPhsY) bad.phsY = !freq || !finite(record.CalcPhaseYx(&error, refType, true), error);
  if (record.m_bTipper && record.HasStack()) {
    double magnitude = 0.0;
    double phase = 0.0;
    double phaseError = 0.0;
    record.m_crossPow.GetTipperMag(magnitude, error, refType, record.m_angle);
    record.m_crossPow.GetTipperMeanPhase(phase, phaseError, refType, record.m_angle);
    bad.tipper = !freq || !finite(magnitude, error) || !finite(phase, phaseError);
  }
  return bad;
}

RecordPoints DisableNonFinitePoints(CMtFreq& record, ImpRefType refType) {
  const RecordPoints bad = NonFinitePoints(record, refType);
  if (bad.rhoX) record.m_bRhoX = false;
  if (bad.rhoY) record.m_bRhoY = false;
  if (bad.phsX) record.m_bPhsX = false;
  if (bad.phsY) record.m_bPhsY = false;
  if (bad.tipper) record.m_bTipper = false;
  return bad;
}
