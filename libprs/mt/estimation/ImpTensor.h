// Impedance tensor of one frequency (CImpTensor): E = Z H with the four
// complex elements in mV/km per nT and their variances, plus its rotation and
// the strike and beta of Swift's method.
#pragma once

#include "libprs/mt/records/MtCodes.h"

#include <complex>

class CImpTensor {
 public:
  CImpTensor() = default;  // all zeros
  // Real and imaginary parts of Zxx, Zxy, Zyx, Zyy in that order; variances 0.
  CImpTensor(double xxRe, double xxIm, double xyRe, double xyIm, double yxRe, double yxIm,
             double yyRe, double yyIm);

  // True when all eight parts are exactly 0 (the variances are not looked at):
  // such a tensor holds no impedance.
  bool IsEmpty() const;
  // True when the real part of Zxy is exactly 0.
  bool IsZxyZero() const;

  // Modified impedances S1 = (Zxx + Zyy)/2, D1 = (Zxx - Zyy)/2,
  // S2 = (Zxy + Zyx)/2, D2 = (Zxy - Zyx)/2.
  void GetModified(std::complex<double>& s1, std::complex<double>& d1, std::complex<double>& s2,
                   std::complex<double>& d2) const;

  // Turns the axes from angle a to angle b (degrees): Z' = R Z R^T with
  // R = [[c, s], [-s, c]] of b - a. The variances are kept. A tensor whose Zyx
  // is exactly 0 (an XY-only import) keeps its elements. Returns b in
  // (-180, 180].
  double Rotate(double a, double b);

  // Swift's strike (degrees, absolute: the current axis angle added, folded
  // into [-90, 90]): the direction of the principal axes from
  // tan 4t = 2 Re(D1 conj S2) / (|D1|^2 - |S2|^2), of the two candidate
  // directions the one where the off-diagonal elements carry the most power.
  // Rotate type 1 picks the axis in which |Zxy| is the larger, type 2 the one
  // in which |Zyx| is, any other leaves the choice as found.
  double SwiftStrike(RotateType rotateType, double currentAngle) const;

  // Beta |Zxx' - Zyy'| / |Zxy' + Zyx'| of the tensor turned to the Swift angle
  // (the ellipticity of Word, Smith and Bostick); 0 for a one-dimensional
  // tensor. When swiftAngle is given it receives that angle in radians,
  // relative to the tensor's own axes.
  double GetBeta(double* swiftAngle = nullptr) const;

  std::complex<double> Zxx;
  std::complex<double> Zxy;
  std::complex<double> Zyx;
  std::complex<double> Zyy;
  double VarZxx = 0.0;
  double VarZxy = 0.0;
  double VarZyx = 0.0;
  double VarZyy = 0.0;
};

// A variance the data do not give (an EDI file's EMPTY): an error that is
// unknown, never one of 0. Unlike a variance that is no number (NaN, an
// infinity) or below 0, which no estimate gives and which makes its point
// impossible, it leaves its point as its value is: shown and used, with no
// error bar. It is a quiet NaN of a bit pattern of its own, so a project
// stores and opens it as it is, every error worked out of it is no number
// (drawn as no bar), and the exports write it as their mark of a missing
// value.
double UnknownVariance();
// True for UnknownVariance() whatever its sign bit.
bool IsUnknownVariance(double variance);
