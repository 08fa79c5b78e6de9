// Helpers shared by the cross-power sources of this library only: the
// Hermitian matrix of a stack and the resistivity and phase of an element.
#pragma once

#include <complex>
#include <vector>

class CCrossPow;

namespace mt_detail {

// The full complex Hermitian matrix S(i, j) of a stack.
using HermitianMatrix = std::vector<std::vector<std::complex<double>>>;

HermitianMatrix Unpack(const CCrossPow& cp);
// Writes a Hermitian matrix into the stack by the packing rule (top-left
// block of the smaller size); the weight is kept.
void Pack(const HermitianMatrix& s, CCrossPow& cp);

// Apparent resistivity 0.2 |z|^2 s / f of one element with variance var;
// 0 when f is 0. The error (when asked for) is (0.2/f) sqrt(2 |z|^2 var),
// 0 when f <= 0, and not scaled by s; no number (NaN) for a variance that is
// infinite, not a number or below 0.
double ApparentRho(std::complex<double> z, double var, double factor, double freq,
                   double* error);
// Phase in degrees of z (of -z with negate), atan2 from -180 to 180; the error
// (180/pi) sqrt(var/2) / |z| is finite at +-90 degrees and 0 for z = 0; no
// number (NaN) for a variance that is infinite, not a number or below 0.
double PhaseDeg(std::complex<double> z, double var, bool negate, double* error);

}  // namespace mt_detail
