// Cross-power stack of a site's channels at one frequency (CCrossPow): the
// averaged Hermitian matrix of cross spectra packed into a real matrix, with
// the weight that says how much data it averages. Every MT estimate of the
// program (impedance, tipper, coherency, strike, skew, beta, apparent
// resistivity, phases) is computed from such a stack.
//
// Channel indices, the same in every stack: the slots of ChannelSlot, 0 Ex,
// 1 Ey, 2 Hx, 3 Hy, 4 Hz, 5 Rx, 6 Ry (the remote-reference pair: remote
// Hx/Hy or remote Ex/Ey).
//
// Packing rule, with S(i, j) = mean of X_i * conj(X_j):
//   Matrix[i][i] = S(i, i)            auto power, real, not negative
//   Matrix[j][i] = Re S(i, j)  (i < j) real parts below the diagonal
//   Matrix[i][j] = Im S(i, j)  (i < j) imaginary parts above the diagonal
//
// Units: calibrated E spectra in mV/km (uV/m) per root hertz, H spectra in nT
// per root hertz, so that impedances come out in mV/km per nT and the
// apparent resistivity is 0.2 |Z|^2 / f ohm-metres.
//
// Every operation here only reads or changes its own object; processing
// workers call them on their own site's stacks without locks.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "libprs/mt/estimation/ImpTensor.h"

// Tipper (Hz = Tx * Hx + Ty * Hy) with the variances of its two elements.
// Computed on demand, never stored.
struct TipperResult {
  std::complex<double> Tx;
  std::complex<double> Ty;
  double VarTx = 0.0;
  double VarTy = 0.0;
};

// The packed matrix of a stack: n x n (n at most 7) in fixed storage, so a
// stack is one block of memory (segments are kept by the hundred thousand).
// Rows are indexed like nested vectors; a row always holds 7 values, of
// which the first n belong to the matrix.
class CrossPowMatrix {
 public:
  static constexpr int kMax = ChannelSlot::kCount;
  using Row = std::array<double, kMax>;
  using value_type = Row;
  using iterator = Row*;
  using const_iterator = const Row*;

  CrossPowMatrix() = default;
  // n x n zeros; n is clamped to 0 .. kMax.
  explicit CrossPowMatrix(int n) : m_n(n < 0 ? 0 : n > kMax ? kMax : n) {}

  size_t size() const { return static_cast<size_t>(m_n); }
  bool empty() const { return m_n == 0; }
  Row& operator[](size_t i) { return m_rows[i]; }
  const Row& operator[](size_t i) const { return m_rows[i]; }
  iterator begin() { return m_rows.data(); }
  iterator end() { return m_rows.data() + m_n; }
  const_iterator begin() const { return m_rows.data(); }
  const_iterator end() const { return m_rows.data() + m_n; }
  // Same size and the same n x n values.
  bool operator==(const CrossPowMatrix& other) const;

 private:
  std::array<Row, kMax> m_rows{};
  int32_t m_n = 0;
};

class CCrossPow {
 public:
  // Number of channels of every stack the program builds.
  static constexpr int kChannels = ChannelSlot::kCount;

  CCrossPow();                        // 7 x 7 zeros, weight 0
  CCrossPow(int n, double weight);    // n x n zeros (n at most 7) with the given weight

  // ----- Stack basics ---------------------------------------------------------
  void Init(int n);                   // n x n zeros (n at most 7), weight 0
  void Zero();                        // zeros and weight 0, size kept
  int Size() const { return static_cast<int>(Matrix.size()); }
  bool IsRejected() const { return Weight < 0.0; }

  // S(i, j) by the packing rule; S(j, i) = conj S(i, j). An index at or beyond
  // the matrix size reads as 0 (a stack read from a file may be smaller).
  std::complex<double> GetElement(int i, int j) const;
  // Stores S(i, j) by the packing rule: the real part of a diagonal entry;
  // for i > j the conjugate goes in as S(j, i). The only place where the
  // rule is written; an index at or beyond the size is ignored.
  void SetElement(int i, int j, std::complex<double> value);

  // Weighted merge of a member into this stack: the matrix stays the
  // weighted mean and the weights add. Nothing happens when this stack is
  // rejected (weight < 0) or the member's weight is not positive; an empty
  // stack (weight 0) becomes a copy of the member.
  void Add(const CCrossPow& other);
  // The inverse of Add: takes a member out. Acts only when
  // Weight > other.Weight > 0.
  void Remove(const CCrossPow& other);

  // Coherency (not squared) |S(i,j)| / sqrt(S(i,i) S(j,j)); 0 when either auto
  // power is exactly 0.
  double Coherency(int i, int j) const;
  // sqrt S(c, c).
  double GetChanAmp(int c) const;
  // Electric amplitudes sqrt S(c,c) * 1e6 for Ex (0), Ey (1), Rx (5), divided
  // by the dipole length in metres when it is above 0.
  double GetExAmp(double length) const;
  double GetEyAmp(double length) const;
  double GetRxAmp(double length) const;
  // Magnetic amplitudes sqrt S(c,c) * 1000 for Hx (2), Hy (3).
  double GetHxAmp() const;
  double GetHyAmp() const;

  // Reverses the polarity of channel c: S(c, j) becomes -S(c, j) for j != c.
  // An index at or beyond the size is ignored.
  void ReverseChannel(int c);
  // Exchanges rows i and j, then columns i and j, of the packed matrix
  // (indices below the size). No sign changes: use ReorderEdiCrossPow to
  // permute channels of a Hermitian stack.
  void SwapChannels(int i, int j);

  // ----- Impedance and tipper estimation --------------------------------------
  // Reference pair by reference type: 0 remote (Rx, Ry), 1 local H (Hx, Hy:
  // ordinary least squares), 2 local E (Ex, Ey), 3 single-station estimate;
  // any other type as 0.

  // Impedance (E = Z H) for the reference type, with the variances of its
  // elements when asked for. A singular reference (determinant exactly 0)
  // gives the single-station estimate. The stack's weight is its degrees of
  // freedom; a rejected segment counts with its former weight.
  CImpTensor CalcImpedance(bool withVariances, ImpRefType refType) const;
  // Single-station estimate: each off-diagonal element is the mean of the
  // estimates predicted from H and from E; the error measure
  // 100 |Z_E - Z_H| / w goes where the variance would be. An element whose
  // divisor is 0 (a dead channel) is 0 with error 0.
  void CalcSingleStation(std::complex<double>& zxy, double& errXy, std::complex<double>& zyx,
                         double& errYx) const;
  void CalcSingleStationXy(std::complex<double>& zxy, double& err) const;
  void CalcSingleStationYx(std::complex<double>& zyx, double& err) const;
  // Tipper for the reference type (types other than 1 and 2 use Rx, Ry),
  // variances always computed. The tipper is of Hz, Hx and Hy alone: where
  // that reference pair relates to no H (its determinant 0 or no number) or
  // holds an auto power that is no number or below 0, the local H take its
  // place (type 1); only a singular local H gives a zero tipper.
  TipperResult CalcTipper(ImpRefType refType) const;

  // Building blocks of the estimates and their error model.
  // F = |det|^2 of the reference system.
  double GetRefDetPower(ImpRefType refType) const;
  // C and D: the quadratic forms of the reference that scale the variances
  // of the elements predicted from Hx (C) and from Hy (D).
  double GetRefQuadX(ImpRefType refType) const;
  double GetRefQuadY(ImpRefType refType) const;
  // X: the form that scales the covariance of the two elements of one row.
  std::complex<double> GetRefQuadXY(ImpRefType refType) const;
  // Residual powers of Ex and Ey after prediction from the local H (A, B) and
  // their cross power (Rxy), for a given tensor.
  double GetResidualEx(const CImpTensor& z) const;
  double GetResidualEy(const CImpTensor& z) const;
  std::complex<double> GetResidualExEy(const CImpTensor& z) const;

  // First-order error of a real quantity q computed from an impedance: with
  // g_k the derivative of q (or of a power of q) by element k, the weights
  // are 2|g_k|^2, the pair coefficients K = 2 g_k conj(g_l) in the pair order
  // (xx,xy) (xx,yx) (xx,yy) (xy,yx) (xy,yy) (yx,yy), and s the outer factor.
  // Returns sqrt|s^2 V|.
  double ImpedanceError(const CImpTensor& z, ImpRefType refType, double cxx, double cxy, double cyx,
                        double cyy, std::complex<double> k1, std::complex<double> k2,
                        std::complex<double> k3, std::complex<double> k4,
                        std::complex<double> k5, std::complex<double> k6, double s) const;
  // The same for a quantity computed from a tipper: weights a (Tx), b (Ty),
  // coefficient K of the pair, outer factor s; with the reference CalcTipper
  // takes for the reference type.
  double TipperError(const TipperResult& t, ImpRefType refType, double a, double b,
                     std::complex<double> k, double s) const;

  // ----- Rotation, strike, skew and beta --------------------------------------
  // Angles in degrees. Turning the axes from a to b maps every horizontal
  // pair to x' = c x + s y, y' = -s x + c y (c, s of b - a). Each returns the
  // angle to store in the frequency record.

  // Rotates the matrix from axis angle a to b and returns b in (-180, 180];
  // a stack with weight 0 is not changed and a is returned.
  double Rotate(double a, double b);
  // Quarter turn: a folded into [0, 360), rotated to a + 90 below 90, else to
  // a - 90.
  double RotateToAngle(double a);
  // Rotates from the current angle to the target of the rotate type: 0 the
  // original-axis angle, 1 and 2 the Swift strike making Zxy or Zyx the
  // larger, 3 the fixed angle, 4 the current angle + 90; any other keeps the
  // current direction.
  double RotateByType(RotateType rotateType, ImpRefType refType, double origAngle, double fixedAngle,
                      double currentAngle);
  // Swift's skew |Zxx + Zyy| / |Zxy - Zyx| of the estimate (0 when the
  // denominator is 0), with its error when asked for.
  double GetSkew(double* error, ImpRefType refType) const;
  // Beta (ellipticity at the Swift angle) of the estimate, with its error.
  double GetBeta(double* error, ImpRefType refType) const;
  // Error in degrees of the Swift strike of the estimate.
  double GetStrikeError(ImpRefType refType) const;

  // ----- Result quantities ----------------------------------------------------
  // Apparent resistivity 0.2 |Z|^2 s / f (ohm-metres) of Zxy or Zyx of the
  // estimate; 0 when f is 0. The error (when asked for) is not scaled by s.
  double CalcRhoXy(double* error, ImpRefType refType, double factor, double freq) const;
  double CalcRhoYx(double* error, ImpRefType refType, double factor, double freq) const;
  // Impedance phases in degrees (atan2, -180 to 180); with negate the phase of
  // -Zyx (the YX phase brought from the third into the first quadrant).
  double GetPhaseXy(double* error, ImpRefType refType) const;
  double GetPhaseYx(double* error, ImpRefType refType, bool negate) const;

  // Tipper quantities for plots; each works on a rotated copy, the stack is
  // never changed. Magnitude sqrt(|Tx|^2 + |Ty|^2) in the measurement axes,
  // always with the local-E reference (the integer is not used), the local H
  // where the E pair relates to no H (CalcTipper).
  void GetTipperMag(double& magnitude, double& error, ImpRefType unused, double angle) const;
  // Phases of Tx and Ty (degrees, folded into [-90, 90]) with the stack turned
  // from one angle to another.
  void GetTipperPhase(double& phaseX, double& errorX, double& phaseY, double& errorY, ImpRefType refType,
                      double fromAngle, double toAngle) const;
  // Mean of the two phases weighted by |Tx|^2 and |Ty|^2, in the measurement
  // axes, folded into [-90, 90].
  void GetTipperMeanPhase(double& phase, double& error, ImpRefType refType, double angle) const;
  // Tipper strike in the measurement axes, folded into [-90, 90]; also
  // returned.
  double GetTipperStrike(double& strike, double& error, ImpRefType refType, double angle) const;

  CrossPowMatrix Matrix;
  double Weight = 0.0;
};

// Tipper strike in degrees in [-90, 90]: the axis along which the tipper
// component is smallest, from tan 2t = 2 Re(Tx conj Ty) / (|Tx|^2 - |Ty|^2).
// Finite for every tipper (0 for a zero tipper).
double GetTipperStrikeAngle(const TipperResult& t);

// Weighted mean of the members with positive weight; an empty mask selects
// every member, otherwise member k needs bit k set.
// Defined here so that the estimates, which read a few dozen elements for
// every trial of the robust stacking, take it inline.
inline std::complex<double> CCrossPow::GetElement(int i, int j) const {
  const int n = Size();
  if (i < 0 || j < 0 || i >= n || j >= n) return {};
  if (i == j) return {Matrix[i][i], 0.0};
  const int hi = i < j ? j : i;
  const int lo = i < j ? i : j;
  const double sign = i < j ? 1.0 : -1.0;
  return {Matrix[hi][lo], sign * Matrix[lo][hi]};
}

CCrossPow SumCrossPowList(const std::vector<CCrossPow>& list, const std::vector<bool>& mask);

// Cross powers of every window at one frequency: spectra holds one vector of
// window values per channel (at most 7 are used; the window count is the
// shortest vector's length). Each window (weight 1/divisor, or 1 when the
// divisor is below 2) is merged into total, and every groupSize windows (the
// last group may be shorter) form one segment appended to segments; groupSize
// 0 appends one segment of all windows. False, nothing changed, with fewer
// than two channels.
[[nodiscard]] bool CalcSegCrossPow(CCrossPow& total, std::vector<CCrossPow>& segments,
                     const std::vector<std::vector<std::complex<double>>>& spectra, int groupSize,
                     int divisor);

// Turns a stack whose first five channels are in the EDI order Hx, Hy, Hz,
// Ex, Ey (packed by the rule above) into the internal order Ex, Ey, Hx, Hy,
// Hz; channels 5 and 6 stay. The Hermitian matrix is unpacked, permuted and
// packed again, so conjugate pairs whose order flips keep their meaning.
void ReorderEdiCrossPow(CCrossPow& stack);

// Display name of a channel index: "Ex", "Ey", "Hx", "Hy", "Hz", "Rx1",
// "Ry1", "Rx2", "Ry2" for 0 to 8; empty for any other index.
std::string GetChanName(int index);
