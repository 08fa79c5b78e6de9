// Static-shift correction along a profile. Near-surface bodies shift a
// site's apparent-resistivity curves by a factor that does not depend on
// frequency. Assuming the mean resistivity varies smoothly along the
// profile, the correction fits a polynomial trend of log10 of every site's
// mean apparent resistivity against its offset (XY and YX apart) and gives
// each site the factor that moves its mean onto the trend:
//   factor = 10^trend(offset) / mean.
// The trend is the least-squares polynomial of degree "filter order" in the
// offset, formed in the Legendre basis of the offset mapped onto [-1, 1]
// (the same polynomial as in the raw offset, far better conditioned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "libprs/mt/records/MtStn.h"

// Which factors a correction sets: the XY ones, the YX ones or both.
enum class StaticShiftMode : int32_t { Xy = 0, Yx = 1, Both = 2 };

// What the correction measures and sets: the frequency range (Hz, either
// way round) whose records make a site's means, and the mode. A static
// shift is measured where the curves see only the near surface, at the
// high frequencies; the default range takes every record.
struct StaticShiftChoice {
  double freqMin = 0.0;
  double freqMax = std::numeric_limits<double>::infinity();
  StaticShiftMode mode = StaticShiftMode::Both;
};

// What a correction could do, XY ([0]) and YX ([1]) apart: whether the trend
// was fitted, and the enabled sites (list positions) that took no part for
// want of a usable mean within the range (left[1] stays empty where no YX
// fit is tried).
struct StaticShiftFits {
  bool fitted[2] = {false, false};
  std::vector<size_t> left[2];
};

// Fits the trend over the enabled sites and stores in each of them (slots of
// CMtStn::m_staticShift): the means over the choice's range (2 and 3,
// CMtStn::GetAvgRho) and the trend values at the site (4 and 5); with apply
// also the factors (0 and 1) of the modes the choice names. Sites without a
// usable XY (YX) mean take no part in that fit and keep those slots;
// disabled sites keep all six. No YX fit runs when the first site holds XY
// data only (impedance reference type 8). A fit needs at least
// filterOrder + 1 sites of distinct offsets; with fewer it is skipped and its
// slots stay as they were.
//
// The reference curves of the reference page: ref0 the offsets (100 values
// from the first to just short of the last fitted site, in list order), ref1
// the XY trend and ref2 the YX trend at those offsets, each empty when its
// fit did not run. When both fits run the offsets are those of the YX fit
// and the XY trend is given at them too.
StaticShiftFits SplineFilterStaticShift(int32_t filterOrder, std::vector<CMtStn>& sites, std::vector<double>& ref0,
                                        std::vector<double>& ref1, std::vector<double>& ref2, bool apply,
                                        const StaticShiftChoice& choice = {});

// The trend of log10(values) against the offsets: fitted gets 10^trend at
// every offset, refOffsets 100 offsets from the first offset towards the
// last (step (last - first) / 100) and refValues 10^trend at them. False,
// the outputs untouched, when the lists differ in length, a value is not
// finite and positive, the order is negative or fewer than filterOrder + 1
// distinct offsets exist.
[[nodiscard]] bool FitProfileTrend(const std::vector<double>& offsets, const std::vector<double>& values,
                     std::vector<double>& fitted, std::vector<double>& refOffsets,
                     std::vector<double>& refValues, int32_t filterOrder);

// General linear least squares in the Legendre basis: the coefficients a of
// sum a_j P_j(x) (j = 0 .. parameters - 1) that minimise
// sum ((y_i - sum a_j P_j(x_i)) / sigma_i)^2, from the normal equations. False,
// coefficients untouched, when the lists differ in length or the normal
// matrix is singular.
[[nodiscard]] bool LinearLsqFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sigma,
                  int32_t parameters, std::vector<double>& coefficients);

// Solves matrix * a = rhs in place by Gauss-Jordan elimination with full
// pivoting (order x order matrix, rows of equal length): rhs becomes the
// solution and matrix its inverse. False, on a zero or non-finite pivot,
// with both left part-way.
[[nodiscard]] bool GaussJordan(std::vector<std::vector<double>>& matrix, int32_t order, std::vector<double>& rhs);

// Legendre polynomials P0 .. P(count - 1) at x: P0 = 1, P1 = x,
// Pk = ((2k - 1) x P(k-1) - (k - 1) P(k-2)) / k.
void LegendreBasis(double x, std::vector<double>& out, int32_t count);

// sum a_j P_j(x) over the first count coefficients.
double EvalSeries(const std::vector<double>& coefficients, int32_t count, double x);
