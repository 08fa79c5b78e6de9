// Per-frequency result quantities of a site.
#include "libprs/mt/records/MtFreq.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "libprs/common/NumberHelpers.h"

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

bool CMtFreq::HasTipper() const {
  return HasStack() && m_crossPow.Size() > ChannelSlot::Hz &&
         m_crossPow.Matrix[ChannelSlot::Hz][ChannelSlot::Hz] != 0.0;
}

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

namespace {

// The values and error bars of a record's points, each worked out in a call
// of its own: every error is written by the call that makes its value
// before it is read.
struct PointValues {
  double rhoX = 0.0, rhoXError = 0.0;
  double rhoY = 0.0, rhoYError = 0.0;
  double phsX = 0.0, phsXError = 0.0;
  double phsY = 0.0, phsYError = 0.0;
  double tipper = 0.0, tipperError = 0.0;
  double tipperPhase = 0.0, tipperPhaseError = 0.0;
};

PointValues WorkOutPoints(const CMtFreq& record, ImpRefType refType) {
  PointValues v;
  if (record.m_bRhoX) v.rhoX = record.CalcRhoXy(&v.rhoXError, refType, 1.0);
  if (record.m_bRhoY) v.rhoY = record.CalcRhoYx(&v.rhoYError, refType, 1.0);
  if (record.m_bPhsX) v.phsX = record.CalcPhaseXy(&v.phsXError, refType);
  if (record.m_bPhsY) v.phsY = record.CalcPhaseYx(&v.phsYError, refType, true);
  if (record.m_bTipper && record.HasTipper()) {
    record.m_crossPow.GetTipperMag(v.tipper, v.tipperError, refType, record.m_angle);
    record.m_crossPow.GetTipperMeanPhase(v.tipperPhase, v.tipperPhaseError, refType, record.m_angle);
  }
  // An error the data do not give (an unknown variance) is no error bar,
  // never one beyond its bounds: such a point is judged by its value alone.
  if (!record.HasStack()) {
    if (IsUnknownVariance(record.m_tensor.VarZxy)) v.rhoXError = v.phsXError = 0.0;
    if (IsUnknownVariance(record.m_tensor.VarZyx)) v.rhoYError = v.phsYError = 0.0;
  }
  return v;
}

bool Within(double value, double low, double high) { return value >= low && value <= high; }

// The points of the record (flag on, data held) that fail the test of a
// value with its error bar, one test for resistivities, one for phases and
// one for the tipper's magnitude and mean phase; with freqOk false every
// such point fails. Without yx the YX points are not judged.
template <class RhoOk, class PhaseOk, class TipperOk>
RecordPoints FailingPoints(const CMtFreq& record, ImpRefType refType, bool freqOk, bool yx, RhoOk rhoOk,
                           PhaseOk phaseOk, TipperOk tipperOk) {
  RecordPoints bad;
  if (record.m_tensor.IsEmpty() && !record.HasStack()) return bad;
  const PointValues v = WorkOutPoints(record, refType);
  if (record.m_bRhoX) bad.rhoX = !freqOk || !rhoOk(v.rhoX, v.rhoXError);
  if (record.m_bRhoY && yx) bad.rhoY = !freqOk || !rhoOk(v.rhoY, v.rhoYError);
  if (record.m_bPhsX) bad.phsX = !freqOk || !phaseOk(v.phsX, v.phsXError);
  if (record.m_bPhsY && yx) bad.phsY = !freqOk || !phaseOk(v.phsY, v.phsYError);
  if (record.m_bTipper && record.HasTipper()) {
    bad.tipper = !freqOk || !tipperOk(v.tipper, v.tipperError) || !phaseOk(v.tipperPhase, v.tipperPhaseError);
  }
  return bad;
}

}  // namespace

RecordPoints NonFinitePoints(const CMtFreq& record, ImpRefType refType) {
  const bool freq = record.m_freq > 0.0 && std::isfinite(record.m_freq);
  const auto finite = [](double value, double error) { return std::isfinite(value) && std::isfinite(error); };
  return FailingPoints(record, refType, freq, true, finite, finite, finite);
}

namespace {

// The points of a record's stack that no estimate can give, whatever their
// numbers come to: those whose estimate reads an auto power that is not a
// finite number or is below 0 (a power is a mean of squares), every point
// of a stack whose weight (the degrees of freedom of every error bar) is
// below one window's or above what any recording gives at its frequency,
// and a tipper whose horizontal fields relate
// to no reference (the determinant of its magnitude's estimate is 0: the
// stack holds no H or no E to refer it to, and its tipper of 0 +- 0 was
// never measured).
RecordPoints UnsoundStackPoints(const CMtFreq& record, ImpRefType refType) {
  RecordPoints bad;
  if (!record.HasStack()) return bad;
  const CCrossPow& cp = record.m_crossPow;
  const bool weight = Within(cp.Weight, mt_point::kMinWeight, mt_point::kMaxWeightPerHz * record.m_freq);
  const auto unsound = [&cp, weight](std::initializer_list<int> channels) {
    if (!weight) return true;
    for (int c : channels) {
      if (c >= cp.Size()) continue;  // a channel the stack does not hold reads as 0
      const double power = cp.Matrix[static_cast<size_t>(c)][static_cast<size_t>(c)];
      if (!(std::isfinite(power) && power >= 0.0)) return true;
    }
    return false;
  };
  using enum ChannelSlot::Index;
  // The reference pair of the impedance and of the tipper's mean phase.
  const int r1 = refType == ImpRefType::LocalH ? Hx : refType == ImpRefType::LocalE ? Ex : Rx;
  const int r2 = refType == ImpRefType::LocalH ? Hy : refType == ImpRefType::LocalE ? Ey : Ry;
  const bool single = refType == ImpRefType::SingleStation;
  const bool xy = single ? unsound({Ex, Hy}) : unsound({Ex, Hx, Hy, r1, r2});
  const bool yx = single ? unsound({Ey, Hx}) : unsound({Ey, Hx, Hy, r1, r2});
  bad.rhoX = record.m_bRhoX && xy;
  bad.phsX = record.m_bPhsX && xy;
  if (refType != ImpRefType::XyOnly) {
    bad.rhoY = record.m_bRhoY && yx;
    bad.phsY = record.m_bPhsY && yx;
  }
  // The tipper is of Hz, Hx and Hy alone (CalcTipper refers it to the local
  // H where its reference pair relates to no H), never of E.
  bad.tipper = record.m_bTipper && record.HasTipper() &&
               (unsound({Hz, Hx, Hy}) || cp.GetRefDetPower(ImpRefType::LocalH) == 0.0);
  return bad;
}

}  // namespace

RecordPoints ImpossiblePoints(const CMtFreq& record, ImpRefType refType) {
  using namespace mt_point;
  const auto error = [](double e) { return Within(e, 0.0, kMaxError); };
  const auto rho = [&](double value, double e) { return Within(value, kMinRho, kMaxRho) && error(e); };
  const auto phase = [&](double value, double e) { return Within(value, -kMaxPhase, kMaxPhase) && error(e); };
  const auto tipper = [&](double value, double e) { return Within(value, 0.0, kMaxTipper) && error(e); };
  // A site of XY data only has no YX points to judge (its Zyx is 0).
  RecordPoints bad = FailingPoints(record, refType, Within(record.m_freq, kMinFreq, kMaxFreq),
                                   refType != ImpRefType::XyOnly, rho, phase, tipper);
  const RecordPoints unsound = UnsoundStackPoints(record, refType);
  bad.rhoX = bad.rhoX || unsound.rhoX;
  bad.rhoY = bad.rhoY || unsound.rhoY;
  bad.phsX = bad.phsX || unsound.phsX;
  bad.phsY = bad.phsY || unsound.phsY;
  bad.tipper = bad.tipper || unsound.tipper;
  // An impedance that no earth gives has no phase either.
  if (bad.rhoX && record.m_bPhsX) bad.phsX = true;
  if (bad.rhoY && record.m_bPhsY && refType != ImpRefType::XyOnly) bad.phsY = true;
  return bad;
}

namespace {

void TurnOff(CMtFreq& record, const RecordPoints& bad) {
  if (bad.rhoX) record.m_bRhoX = false;
  if (bad.rhoY) record.m_bRhoY = false;
  if (bad.phsX) record.m_bPhsX = false;
  if (bad.phsY) record.m_bPhsY = false;
  if (bad.tipper) record.m_bTipper = false;
}

}  // namespace

RecordPoints DisableImpossiblePoints(CMtFreq& record, ImpRefType refType) {
  const RecordPoints bad = ImpossiblePoints(record, refType);
  TurnOff(record, bad);
  if (record.HasStack() && !record.HasTipper()) record.m_bTipper = false;
  return bad;
}

std::string RecordPointNames(const RecordPoints& points) {
  std::vector<std::string> names;
  for (const auto& [rho, phase, element] :
       {std::tuple{points.rhoX, points.phsX, "XY"}, std::tuple{points.rhoY, points.phsY, "YX"}}) {
    if (rho && phase) names.push_back(std::string(element) + " apparent resistivity and phase");
    else if (rho) names.push_back(std::string(element) + " apparent resistivity");
    else if (phase) names.push_back(std::string(element) + " phase");
  }
  if (points.tipper) names.emplace_back("tipper");
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and the " : ", the ") + names[i];
  }
  return text;
}

namespace {

// The rule over a site's records, the points it turned off in words ending
// with what became of them.
std::string HoldPointRule(std::vector<CMtFreq>& records, ImpRefType refType, const char* outcome,
                          const char* outcomeOfOne) {
  constexpr std::size_t kNamed = 5;  // frequencies named; the rest are counted
  int64_t points = 0;
  std::size_t freqs = 0;
  std::string named;
  for (CMtFreq& record : records) {
    const RecordPoints bad = DisableImpossiblePoints(record, refType);
    if (!bad.Any()) continue;
    points += int64_t{bad.rhoX} + bad.rhoY + bad.phsX + bad.phsY + bad.tipper;
    if (++freqs <= kNamed) {
      named += std::string(freqs == 1 ? "" : "; ") + "the " + RecordPointNames(bad) + " at " +
               DoubleToSciString(record.m_freq, 4, 0) + " Hz";
    }
  }
  if (points == 0) return "";
  if (freqs > kNamed) named += "; and " + std::to_string(freqs - kNamed) + " more frequencies";
  return std::to_string(points) + (points == 1 ? " point" : " points") +
         " beyond what a measurement can give " + (points == 1 ? outcomeOfOne : outcome) + " (" + named + ")";
}

}  // namespace

std::string DisableImpossiblePoints(std::vector<CMtFreq>& records, ImpRefType refType) {
  return HoldPointRule(records, refType, "turned off", "turned off");
}

std::string RefuseImpossiblePoints(std::vector<CMtFreq>& records, ImpRefType refType) {
  return HoldPointRule(records, refType, "stay off", "stays off");
}

RecordPoints DisableNonFinitePoints(CMtFreq& record, ImpRefType refType) {
  const RecordPoints bad = NonFinitePoints(record, refType);
  TurnOff(record, bad);
  return bad;
}
