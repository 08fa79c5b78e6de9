// Result of one frequency of a site (CMtFreq): the frequency, the axis angle
// of its transfer functions, the point flags the user toggles, the stored
// impedance tensor, the stacked cross powers and the segment cross powers of
// the processing, with the quantities the curves, sections and exports show.
//
// Two sources exist: the stacked cross powers whenever their weight is not 0,
// otherwise the stored tensor (records imported from files without cross
// powers). Reference types: 0 remote, 1 local H, 2 local E, 3 single station.
// TE/TM mode: 1 XY is TM (YX is TE), 2 XY is TE (YX is TM), other none.
// Resistivities in ohm-metres, phases in degrees, depths in metres; factor s
// multiplies a resistivity (a static-shift factor), never its error.
#pragma once

#include <string>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/ImpTensor.h"

class CMtFreq {
 public:
  // Frequency, angle and bandwidth 0, all five flags on, zero tensor and a
  // 7 x 7 zero stack with weight 0, no segments.
  CMtFreq();
  explicit CMtFreq(double freq);
  // A record holding a tensor (values and variances) without cross powers.
  CMtFreq(const CImpTensor& tensor, double freq, double angle);
  // A record holding cross powers (matrix and weight) without a tensor; the
  // tipper flag is on.
  CMtFreq(bool rhoX, bool rhoY, bool phsX, bool phsY, const CCrossPow& crossPow, double freq,
          double angle, double bandwidth);

  bool HasStack() const { return m_crossPow.Weight != 0.0; }
  // The record has a tipper: a stack that holds the Hz channel (its auto
  // power not 0). A site recorded without Hz has none, whatever its flag.
  bool HasTipper() const;

  // Apparent resistivity of Zxy (Zyx) from the stack at the record's
  // frequency, else from the stored tensor. No flag test.
  double CalcRhoXy(double* error, ImpRefType refType, double factor) const;
  double CalcRhoYx(double* error, ImpRefType refType, double factor) const;
  // Impedance phase of Zxy (of Zyx, or of -Zyx with negate). No flag test.
  double CalcPhaseXy(double* error, ImpRefType refType) const;
  double CalcPhaseYx(double* error, ImpRefType refType, bool negate) const;

  // As CalcRhoXy (CalcRhoYx), but false, rho untouched, when the RhoX (RhoY)
  // flag is off or the record holds no data (empty tensor, no stack).
  [[nodiscard]] bool GetRhoXy(double& rho, double* error, ImpRefType refType, double factor) const;
  [[nodiscard]] bool GetRhoYx(double& rho, double* error, ImpRefType refType, double factor) const;
  // The TE and TM curves by mode; false for a mode other than 1 and 2.
  [[nodiscard]] bool GetRhoTE(double& rho, double* error, ImpRefType refType, TeTmMode teTmMode, double factor) const;
  [[nodiscard]] bool GetRhoTM(double& rho, double* error, ImpRefType refType, TeTmMode teTmMode, double factor) const;
  // TE and TM phases by mode, the YX phase taken of -Zyx (first quadrant);
  // false when the element's phase flag is off or the record holds no data.
  [[nodiscard]] bool GetPhaseTE(double& phase, double* error, ImpRefType refType, TeTmMode teTmMode) const;
  [[nodiscard]] bool GetPhaseTM(double& phase, double* error, ImpRefType refType, TeTmMode teTmMode) const;

  // Niblett-Bostick transform of the TE (TM) curve: depth
  // sqrt(rho s / (2 pi mu0 f)) and resistivity rho s (90 - phase)/phase.
  // False, outputs untouched, when the curve's getters fail, the phase is
  // not strictly between 1 and 89 degrees, f <= 0 or rho <= 0.
  [[nodiscard]] bool GetBostickTE(double& depth, double& rho, ImpRefType refType, TeTmMode teTmMode, double factor) const;
  [[nodiscard]] bool GetBostickTM(double& depth, double& rho, ImpRefType refType, TeTmMode teTmMode, double factor) const;
  // The same transform of the XY (YX, with the phase of -Zyx) values without
  // flag test; the outputs are written whenever the transform exists, but
  // the result is true only when both of the element's flags (RhoX and PhsX;
  // RhoY and PhsY) are on.
  [[nodiscard]] bool CalcBostickXy(double& depth, double& rho, ImpRefType refType, double factor) const;
  [[nodiscard]] bool CalcBostickYx(double& depth, double& rho, ImpRefType refType, double factor) const;

  // sqrt of the stack's auto powers of Ex, Ey, Hx, Hy, Hz; returns the
  // frequency.
  double GetChanAmps(double& ex, double& ey, double& hx, double& hy, double& hz) const;

  // Values the curve pages plot beside the strike. Skew: Swift's skew of the
  // stack's estimate, else of the stored tensor (error 0). Beta: beta of the
  // stack's estimate, else of the stored tensor (error 0).
  double GetPlotSkew(double* error, ImpRefType refType) const;
  double GetPlotBeta(double* error, ImpRefType refType) const;
  // Bostick depth and resistivity of the XY (YX) curve for the plots: as
  // CalcBostickXy (CalcBostickYx).
  [[nodiscard]] bool GetBostickXY(double& depth, double& rho, ImpRefType refType, double factor) const {
    return CalcBostickXy(depth, rho, refType, factor);
  }
  [[nodiscard]] bool GetBostickYX(double& depth, double& rho, ImpRefType refType, double factor) const {
    return CalcBostickYx(depth, rho, refType, factor);
  }

  double m_freq = 0.0;       // Hz
  double m_angle = 0.0;      // degrees: axis angle of the tensor and the stacks
  double m_bandwidth = 0.0;  // Hz: bandwidth of the frequency's spectral window
  bool m_bRhoX = true;       // XY apparent-resistivity point shown and used
  bool m_bRhoY = true;       // YX apparent-resistivity point
  bool m_bPhsX = true;       // XY phase point
  bool m_bPhsY = true;       // YX phase point
  bool m_bTipper = true;     // tipper point
  CImpTensor m_tensor;       // used when the stack's weight is 0
  CCrossPow m_crossPow;      // stacked cross powers; weight 0: none
  std::vector<CCrossPow> m_segments;  // segments before robust stacking
};

// The points of a record whose value or error bar is no finite number:
// the stored numbers of a file or a project that overflow when the point is
// worked out (an impedance of 1e200, a stack entry of 1e300), or a
// frequency that is not above 0. Only points whose flag is on and whose
// record holds data count; the tipper only for a record with a tipper. The
// error of an unknown variance (UnknownVariance) is no error bar, and does
// not count.
struct RecordPoints {
  bool rhoX = false;
  bool rhoY = false;
  bool phsX = false;
  bool phsY = false;
  bool tipper = false;
  bool Any() const { return rhoX || rhoY || phsX || phsY || tipper; }
};
RecordPoints NonFinitePoints(const CMtFreq& record, ImpRefType refType);
// Turns off the flags of the points NonFinitePoints names and returns them.
RecordPoints DisableNonFinitePoints(CMtFreq& record, ImpRefType refType);

// What an MT point can be: the one rule that every way by which points
// enter the program (the imports, the open of a project, a restack, the
// processing) holds them to. The bounds lie far outside anything the earth
// and an instrument give, so that only damaged or impossible numbers fall
// outside them:
// - frequency 1e-8 .. 1e8 Hz: MT is recorded from about 1e-5 Hz (periods of
//   days) to about 1e5 Hz (a box sampling at 192 kHz); 1e-8 Hz is a period
//   of three years, 1e8 Hz is radio;
// - apparent resistivity 1e-8 .. 1e12 ohm-metres: below native copper
//   (1.7e-8), the best conductor the earth holds, and ten thousand times
//   above dry crystalline rock and ice (up to about 1e8), beyond any static
//   shift or distortion (factors of tens);
// - phase -180 .. 180 degrees: any quadrant;
// - tipper magnitude 0 .. 1e4: the vertical field is at most a few times the
//   horizontal one;
// - an error bar 0 .. 1e12 in its unit (ohm-metres, degrees, none for the
//   tipper): wider says nothing of its point; only overflowing or damaged
//   numbers give one. A variance that is infinite, not a number or below 0
//   gives no error bar at all (never one of 0), so its point is beyond; a
//   variance the data do not give (UnknownVariance, ImpTensor.h) gives no
//   error bar either, but its point is judged by its value alone;
// - a value the data do not give is no number (NaN): its points are beyond,
//   and only they (a missing Zxy costs the XY points, not the YX ones);
// - a stack's auto powers finite and not below 0 (means of squares), its
//   weight from one window's, 0.5 (processing weighs each window half; an
//   EDI file's AVGT counts one average at least), up to 1e8 per hertz of its
//   frequency (two windows of half a weight in every period over three years
//   of recording): a point whose estimate reads one that is not is beyond.
//   The tipper is of Hz, Hx and Hy alone, never of E: its point is beyond
//   when one of those auto powers is, or when the local H relate to no
//   reference (their determinant 0: a tipper of 0 +- 0 never measured).
namespace mt_point {
inline constexpr double kMinFreq = 1e-8;    // Hz
inline constexpr double kMaxFreq = 1e8;     // Hz
inline constexpr double kMinRho = 1e-8;     // ohm-metres
inline constexpr double kMaxRho = 1e12;     // ohm-metres
inline constexpr double kMaxPhase = 180.0;  // degrees, either sign
inline constexpr double kMaxTipper = 1e4;
inline constexpr double kMaxError = 1e12;
inline constexpr double kMinWeight = 0.5;      // one window
inline constexpr double kMaxWeightPerHz = 1e8;  // seconds: the stack weight per hertz of its frequency
}  // namespace mt_point

// The points of a record (flag on, data held; the tipper only with a
// tipper, HasTipper) outside that rule: a value or an error bar beyond its
// bounds (no finite number is within them), every point of a frequency
// beyond its bounds, a point whose stack's auto powers or weight are beyond
// theirs, and the phase of an element whose apparent resistivity is beyond
// them. The YX points of a site of XY data only (reference type 8) are not
// judged.
RecordPoints ImpossiblePoints(const CMtFreq& record, ImpRefType refType);
// Turns off the flags of the points ImpossiblePoints names and returns them.
// The tipper flag of a stack without Hz goes off too, unnamed: there is no
// such point.
RecordPoints DisableImpossiblePoints(CMtFreq& record, ImpRefType refType);
// The same over the records of a site, named once for all of them: "3
// points beyond what a measurement can give turned off (the XY apparent
// resistivity and phase at 1.0000e+02 Hz; the tipper at 1.0000e+01 Hz)",
// the first five frequencies named and the rest counted; "" when none is.
std::string DisableImpossiblePoints(std::vector<CMtFreq>& records, ImpRefType refType);
// The same after a step that turned points on or changed their values
// (Enable All Frequencies, a click, a combine, an undo, a rotation): the
// points the rule refuses stay off, "2 points beyond what a measurement can
// give stay off (...)".
std::string RefuseImpossiblePoints(std::vector<CMtFreq>& records, ImpRefType refType);
// The points in words: "XY apparent resistivity and phase, the YX phase and
// the tipper"; "" for none.
std::string RecordPointNames(const RecordPoints& points);
