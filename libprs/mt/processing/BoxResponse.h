// Response of the Zr7 box's signal chain and of the processing's own filters,
// as complex gains at a frequency in the e^{+i w t} convention (a field of
// complex amplitude X becomes X * response at the recorded number).
//
// Analog channel of the box: front end (an RC network; the electric-type one
// has its own input capacitor), non-inverting gain stage 1 + 6000/Rg and the
// coupling high-pass jwt/(1 + jwt) with t = 3400 ohm x 4.4 uF (corner near
// 10.6 Hz). Electric channels also see the electrode input network, which
// depends on the contact (source) resistance. The box's digital filters (an
// IIR high-pass at 96 kHz for the 192 kHz band, two FIR stages for the 6 kHz
// band) enter the system response by magnitude only: their delay is the same
// on every channel and cancels in every transfer function.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <complex>
#include <cstdint>

class CSpecPlan;

// Four second-order sections at 96000 Hz; 0 at 0 Hz (each section has a
// double zero at z = 1). A section whose denominator is below 1e-10 in
// magnitude makes the product 0.
std::complex<double> GetIirFilterResp(double f);
// The 101-tap FIR at 12000 Hz of the 6 kHz band; 1 outside 0 .. 6000 Hz, and
// the sum times 2.3 above 2650 Hz.
std::complex<double> GetFirFilterResp(double f);
// The 78-tap FIR at 192000 Hz of the 6 kHz band, at every frequency.
std::complex<double> GetFirFilterResp2(double f);

// Electrode input network for a source resistance in ohms:
// Z1 Z2 / (200 (Rs + 3900) + (Rs + 4100) Z1 + Z1 Z2), Z1 = 100 pF, Z2 = 20 pF.
std::complex<double> CalcInputNetResp(double f, double sourceResistance);
// Electric-type front end with input capacitance C (farads).
std::complex<double> CalcInputNetRespC(double f, double capacitance);

// Factor of a gain code: 1, 2, 5, 10, 20 give 1 + 6000/Rg with Rg of the
// stage (1 exactly for code 1); 0 for a code the box does not offer.
double GainFactor(int32_t gain);

// One analog channel: front end (kind false: magnetic type; true: electric
// type, CalcInputNetRespC with 13.492 nF) x GainFactor x coupling high-pass.
// 0 at f <= 0 (the high-pass blocks DC).
std::complex<double> BoxChannelResponse(int32_t gain, bool kind, double f);

// Sets every target's calibration vector to `channels` copies of 1/R(f) with
// R = A x 1.1850996862655618 x D x B: A = sqrt(2 rate / (K 2^k)) for a kernel
// of K samples on level k when the plan's density flag is set (so calibrated
// values are densities per root hertz), D the zero-phase response of the
// decimation stages above the level when its decimation flag is set, and B
// the magnitude of the box's digital filters for the rate (|FIR| x |FIR2| at
// 6000 Hz, |IIR| at 192000 Hz, else 1). On level 0, whose windows reach the
// filters' edges, B is the filters' magnitude as broadband data see it
// through the target's window: the root of the mean of |B|^2 weighted by
// the window's power response (at +f and -f) over the band, so that flat
// noise reads at its density also at the top 6 kHz target, on the FIR's
// edge. R is common to every channel: transfer functions do not depend on B.
void CalcSystemResp(CSpecPlan& plan, int32_t channels);
