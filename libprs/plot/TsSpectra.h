// Amplitude spectra of time-series records for the spectrum view of the
// time-series display: per-channel spectra in dB, a radix-2 and a direct
// transform, linear detrending, window functions and the dB axis shared by
// all channels. Free functions without state; any thread may call them.
//
// Lengths and counts: 0, or a value above the number of samples, means all
// samples; otherwise the first `length` (or `count`) samples are used.
//
// Scaling: a spectrum entry is (2 / L) / M times the transform sum, M being
// the mean of the window, so that a sinusoid of amplitude A on bin k
// (0 < k < L/2) reads close to A whatever the window.
#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

// Window kinds of ApplyWindow: 0 none, 1 Hann, 2 Hamming, 3 triangular,
// 4 Welch, 5 Blackman, 6 4-term Blackman-Harris, 7 Gaussian; any other kind
// is none.
inline constexpr int kHannWindow = 1;

// The single-sided amplitude spectrum of one channel in dB, entry k for the
// frequency k * rate / L, k = 0 .. L/2 - 1. L is the requested length when
// 16 <= L < n (n samples), otherwise the largest power of two not above n
// (0 for no samples); the length used is written back. Hann window with
// detrending; values below floorDb (and values that are not a number) become
// floorDb.
void CalcChannelSpectrumDb(const std::vector<float>& samples, std::vector<float>& out, int32_t& length,
                           double floorDb);

// Radix-2 transform of the first `length` samples (windowed, and detrended
// when asked, unless the kind is 0) into length / 2 entries, each the complex
// conjugate of the scaled sum X_k = sum x_n e^(-2 pi i k n / L). The tables
// hold cos and sin of 2 pi k / L; unless both hold `length` entries they are
// rebuilt. False, with out untouched, unless the length is a power of two.
[[nodiscard]] bool CalcSpectrumFft(std::vector<std::complex<float>>& out, int window, std::vector<float> samples,
                     int32_t length, bool detrend, std::vector<float>& cosTable, std::vector<float>& sinTable);

// The same spectrum by the direct sum, for any length (quadratic in the
// length); entries are the scaled sums themselves.
void CalcSpectrumDft(std::vector<std::complex<float>>& out, int window, std::vector<float> samples,
                     int32_t length, bool detrend);

// Removes the straight line fitted to the first `count` samples when the
// correlation between sample index and value exceeds 0.3, otherwise only
// their mean.
void DetrendLinear(std::vector<float>& samples, int32_t count);

// Multiplies the first `count` samples by the window and returns its mean
// (1.0 for no window).
double ApplyWindow(std::vector<float>& samples, int window, int32_t count);

// The dB axis over all channel spectra: the lowest value rounded down to a
// multiple of ten (a further ten down when it is negative) and the highest
// rounded up to a multiple of ten (a further ten up when it is 0 or more):
// -123.4 and 37.2 give -130 and 40. Values that are not finite are left out;
// spectra without values give 0 and 10. The upper end always lies above the
// lower.
std::pair<double, double> GetSpectraRange(const std::vector<std::vector<float>>& spectra);
// The least and the largest finite value over all channel spectra; false
// when there is none.
bool GetSpectraExtent(const std::vector<std::vector<float>>& spectra, double& lo, double& hi);
