// Columns of the EMAP resistivity section (display mode 8): the XY impedance
// of every enabled site brought onto one frequency grid, filtered along the
// profile with a raised-cosine window whose length follows the Bostick depth
// of the filtered value (Torres-Verdin and Bostick's EMAP), and turned into
// Bostick depth and resistivity, one column per site.
//
// Units: offsets, dipole lengths, elevations and depths in metres,
// frequencies in Hz, resistivities in ohm-metres, phases in degrees. The
// Bostick depth of a point is sqrt(rho / (2 pi mu0 f)) = 355.88 sqrt(rho / f)
// and its resistivity rho (90 - phase) / phase.
#pragma once

#include <complex>
#include <span>
#include <string>
#include <vector>

class CMtStn;

// One vertical column of a resistivity section. The section page owns the
// list; the builder fills it, the drawing sorts, merges and shifts it.
struct SectionColumn {
  double elevShift = 0.0;     // metres the drawing added to every depth (topography); 0 when built
  double offset = 0.0;        // position of the site along the profile, metres
  double elevation = 0.0;     // elevation of the site, metres
  double topDepth = -1.0;     // depth limits of the site's usable band; negative: none
  double bottomDepth = -1.0;
  std::vector<double> depths;  // Bostick depth of each point, metres, not decreasing
  std::vector<double> values;  // Bostick resistivity of each point, ohm-metres; one per depth
  std::string name;            // the site's name as its pages give it (CMtStn::GetPageName)
};

// Fills columns (replacing them) from the enabled sites of the list, in
// profile order; a run of sites within 10 m along the profile of the run's
// first site gives one column, of the run's last site. fmin and fmax (Hz)
// limit each site's curve, 0 standing for the data's limits. smooth scales
// the filter window (0 or less, or fewer than four sites: no filtering;
// above 999 taken as 1). A site without a usable XY point gives no column.
// Each column carries its site's name.
// Returns an error text, always empty. Changes no site.
[[nodiscard]] std::string BuildEmapSection(const std::vector<CMtStn>& sites, double smooth, double fmin, double fmax,
                             std::vector<SectionColumn>& columns);

// Complex value sqrt(rho) e^(i phase) of the curve at every grid point
// (log10 f) into out, interpolating log10 rho and phase linearly in log10 f;
// beyond the curve's ends its end values continue. A curve out of order is
// sorted first. An empty curve gives no values (out empty).
void InterpCurveToGrid(const std::vector<double>& gridLogFreq, std::vector<double> logFreq,
                       std::vector<double> logRho, std::vector<double> phase,
                       std::vector<std::complex<double>>& out);

// The columns of the sites in the order given: optional EMAP filter of the
// complex curves (one per site, each with one value per grid frequency), then
// the Bostick transform of each site. False, columns untouched, when the grid
// frequencies are not strictly ascending or a list does not hold one entry
// per offset (a curve one value per frequency).
[[nodiscard]] bool CalcEmapSection(const std::vector<double>& offsets, const std::vector<double>& dipoles,
                     const std::vector<double>& elevations, const std::vector<double>& freqs,
                     const std::vector<std::vector<std::complex<double>>>& curves, double smooth,
                     const std::vector<double>& fLow, const std::vector<double>& fHigh,
                     std::vector<SectionColumn>& columns);

// The EMAP adaptive filter of n sites at m grid frequencies (ascending).
// The complex values are site-major (index k * m + j) real and imaginary
// parts. work holds 2n doubles of scratch. Each output value is the
// raised-cosine weighted mean of the inputs of the sites its window covers,
// the window length iterated until it matches smooth times the Bostick depth
// of the filtered value. False, outputs untouched, when a size does not fit.
[[nodiscard]] bool EmapAdaptiveFilter(int n, int m, double smooth, const std::vector<double>& offsets,
                        const std::vector<double>& dipoles, const std::vector<double>& freqs,
                        std::vector<double>& work, const std::vector<double>& inRe,
                        const std::vector<double>& inIm, std::vector<double>& outRe,
                        std::vector<double>& outIm);

// Replaces the cell centres (positions) by the weights of the cells (widths
// alike) under a raised-cosine window 1 + cos(2 pi u / window) of the given
// length centred at centre: the integral of the window over the cell divided
// by its length, then all weights divided by their sum.
void HanningWeights(std::span<double> positions, std::span<const double> widths, double window,
                    double centre);

// Fills the column's depths and values (and depth limits) with the Bostick
// transform of the curve, highest frequency first: points whose phase is not
// strictly between 1 and 89 degrees, f <= 0 or rho <= 0 are left out; with
// keepMonotonic a point shallower than the last kept one is dropped too.
// fLow and fHigh (Hz, 0: none) are the site's own band: points beyond it
// are left out, so that the section shows no value where the site has none.
// False when no point is left, the frequency list is empty or the lists
// differ in length.
[[nodiscard]] bool BostickTransform(SectionColumn& column, bool keepMonotonic, std::vector<double> freqs,
                      std::vector<double> rho, std::vector<double> phase, double fLow, double fHigh);

// Bubble sorts of keys, ascending (descending), moving the companions alike;
// equal keys keep their order. A companion of another length stays as it is.
void SortAscWithIndex(std::vector<double>& keys, std::vector<double>& companion);
void SortDescWithIndex(std::vector<double>& keys, std::vector<double>& companion1,
                       std::vector<double>& companion2);
