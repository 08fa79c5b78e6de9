// Box channel, input network, digital filters and the system response of a
// spectral plan.
#include "libprs/mt/processing/BoxResponse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "libprs/mt/processing/SpecPlan.h"

using cplx = std::complex<double>;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr cplx kJ(0.0, 1.0);

// Impedance of a capacitor at angular frequency w.
cplx Cap(double w, double c) { return 1.0 / (kJ * w * c); }
cplx Parallel(cplx a, cplx b) { return a * b / (a + b); }

// 100 kohm in parallel with 2 nF: the input of the gain stage.
cplx StageInput(double w) { return Parallel(100000.0, Cap(w, 2e-09)); }

// Magnetic-type front end: 150 ohm into 1 nF, then 100 ohm into the stage.
cplx MagneticFrontEnd(double f) {
  const double w = kTwoPi * f;
  const cplx z1 = Cap(w, 1e-09);
  const cplx zq = Parallel(150.0, z1);
  const cplx zp = StageInput(w);
  return (z1 / (150.0 + z1)) * (zp / (zp + 100.0 + zq));
}

// First half (centre tap last) of the symmetric 101-tap FIR at 12 kHz.
constexpr std::array<double, 51> kFir1 = {
    -3.0994419e-06,  -2.9444698e-05,  -9.79900477e-05, -0.000162363072, -0.000100016606,
    0.000120639815,  0.00026190284,   2.52723724e-05,  -0.000410437633, -0.000366807028,
    0.000376224563,  0.000854492289,  3.05175818e-05,  -0.00127661243,  -0.000911235918,
    0.00127708927,   0.00215232398,   -0.000461697633, -0.00333869497,  -0.00140976923,
    0.00377190158,   0.00419545224,   -0.00264370473,  -0.0072034606,   -0.000644207078,
    0.00918686499,   0.00608635021,   -0.0085809241,   -0.0127440706,   0.00398349809,
    0.0186319373,    0.00520682397,   -0.0209472204,   -0.0181685708,   0.0166721364,
    0.0322548189,    -0.00346696418,  -0.0429662517,   -0.0193325304,   0.0443228536,
    0.0498064816,    -0.0294256245,   -0.0826336244,   -0.0093445789,   0.107586039,
    0.0816859104,    -0.103141916,    -0.204272056,    -3.12328376e-05, 0.390554475,
    0.590142201};

// First half of the symmetric 78-tap FIR at 192 kHz.
constexpr std::array<double, 39> kFir2 = {
    -0.0001667827455, -0.0003155360755, -0.0005183296162, -0.0007804185152, -0.001104435883,
    -0.001489589689,  -0.001930917031,  -0.002418646822,  -0.002937726444,  -0.00346756028,
    -0.003982003313,  -0.004449645523,  -0.004834402353,  -0.00509642344,   -0.005193303805,
    -0.005081568845,  -0.004718389362,  -0.004063463304,  -0.003080987604,  -0.001741635031,
    -2.443836092e-05, 0.002081508515,   0.004575631116,   0.00744481897,    0.01066281088,
    0.01419007033,    0.01797420159,    0.0219508931,     0.02604540437,    0.03017454222,
    0.03424905241,    0.03817636892,    0.04186358675,    0.04522057623,    0.04816306382,
    0.05061559379,    0.05251422152,    0.05380881205,    0.05446488783};

// Sum over n of h(n) e^{-j 2 pi f n / fs} for a symmetric filter of `taps`
// taps given by its first half.
template <size_t N>
cplx SymmetricFir(const std::array<double, N>& half, int taps, double f, double fs) {
  cplx sum = 0.0;
  for (int n = 0; n < taps; ++n) {
    const int i = n < static_cast<int>(N) ? n : taps - 1 - n;
    sum += half[static_cast<size_t>(i)] * std::exp(-kJ * (kTwoPi * f * n / fs));
  }
  return sum;
}

struct Section {
  double b0, b1, b2, a1, a2;
};

constexpr std::array<Section, 4> kIir = {{
    {0.810783713929475, -1.62156742785895, 0.810783713929475, 1.9620298549500812,
     -0.9686143990072623},
    {1.0, -2.0, 1.0, 1.9067410117964019, -0.913140007288816},
    {1.0, -2.0, 1.0, 1.866485425989942, -0.8727493243136654},
    {1.0, -2.0, 1.0, 1.8454001325685534, -0.8515932689499235},
}};

// The sum over n of h(n) z^n for a symmetric filter of `taps` taps given by
// its first half, by Horner's rule (z = e^{-j 2 pi f / fs}).
template <size_t N>
cplx SymmetricFirAt(const std::array<double, N>& half, int taps, cplx z) {
  cplx sum = 0.0;
  for (int n = taps; n-- > 0;) sum = sum * z + half[static_cast<size_t>(n < static_cast<int>(N) ? n : taps - 1 - n)];
  return sum;
}

// Frequencies of the grid over a level-0 band on which a window's view of
// the box's digital filters is summed: the middles of kGridPoints equal
// parts of 0 .. rate / 2.
constexpr int kGridPoints = 512;

double GridFrequency(int g, double rate) { return (g + 0.5) * 0.5 * rate / kGridPoints; }

// |B(f)|^2 of the digital filters of a rate (6000 or 192000 Hz) at the
// grid's frequencies; empty for other rates (B = 1).
std::vector<double> FilterPowerGrid(int64_t rate) {
  std::vector<double> power;
  if (rate != 6000 && rate != 192000) return power;
  for (int g = 0; g < kGridPoints; ++g) {
    const double f = GridFrequency(g, static_cast<double>(rate));
    double b = 0.0;
    if (rate == 6000) {
      const cplx fir1 = SymmetricFirAt(kFir1, 101, std::exp(-kJ * (kTwoPi * f / 12000.0)));
      const cplx fir2 = SymmetricFirAt(kFir2, 78, std::exp(-kJ * (kTwoPi * f / 192000.0)));
      b = std::abs(f > 2650.0 ? fir1 * 2.3 : fir1) * std::abs(fir2);
    } else {
      b = std::abs(GetIirFilterResp(f));
    }
    power.push_back(b * b);
  }
  return power;
}

// The gain of the digital filters that broadband data see through a
// level-0 window: sqrt(sum |W|^2 |B|^2 / sum |W|^2) over the grid, W the
// window's response to e^{+j 2 pi f t} at f and at -f,
// W(f) = sum K(t) e^{+j 2 pi f t / rate}. power holds |B|^2 on the grid.
double WindowFilterGain(const std::vector<cplx>& kernel, double rate, const std::vector<double>& power) {
  double num = 0.0, den = 0.0;
  for (int g = 0; g < kGridPoints; ++g) {
    const cplx z = std::exp(kJ * (kTwoPi * GridFrequency(g, rate) / rate));
    cplx up = 0.0, down = 0.0;  // W(f) and W(-f), by Horner's rule
    for (size_t t = kernel.size(); t-- > 0;) {
      up = up * z + kernel[t];
      down = down * std::conj(z) + kernel[t];
    }
    const double w = std::norm(up) + std::norm(down);
    num += w * power[static_cast<size_t>(g)];
    den += w;
  }
  return den > 0.0 ? std::sqrt(num / den) : 1.0;
}

// Response of the decimation low-pass h (m taps) at f for a stage running at
// stageRate, centred on its middle tap so that it has no phase.
double DecimationStage(const std::vector<double>& h, double f, double stageRate) {
  const double centre = (static_cast<double>(h.size()) - 1.0) / 2.0;
  cplx sum = 0.0;
  for (size_t t = 0; t < h.size(); ++t)
    sum += h[t] * std::exp(-kJ * (kTwoPi * f * (static_cast<double>(t) - centre) / stageRate));
  return sum.real();
}

}  // namespace

cplx GetIirFilterResp(double f) {
  const cplx zi = std::exp(-kJ * (kTwoPi * f / 96000.0));  // z^-1
  cplx h = 1.0;
  for (const Section& s : kIir) {
    const cplx den = 1.0 - s.a1 * zi - s.a2 * zi * zi;
    if (std::abs(den) < 1e-10) return 0.0;
    h *= (s.b0 + s.b1 * zi + s.b2 * zi * zi) / den;
  }
  return h;
}

cplx GetFirFilterResp(double f) {
  if (f < 0.0 || f > 6000.0) return 1.0;
  const cplx h = SymmetricFir(kFir1, 101, f, 12000.0);
  return f > 2650.0 ? h * 2.3 : h;
}

cplx GetFirFilterResp2(double f) { return SymmetricFir(kFir2, 78, f, 192000.0); }

cplx CalcInputNetResp(double f, double sourceResistance) {
  const double w = kTwoPi * f;
  const cplx z1 = Cap(w, 1e-10);
  const cplx z2 = Cap(w, 2e-11);
  const double rs = sourceResistance;
  return z1 * z2 / (200.0 * (rs + 3900.0) + (rs + 4100.0) * z1 + z1 * z2);
}

cplx CalcInputNetRespC(double f, double capacitance) {
  const double w = kTwoPi * f;
  const cplx zc = Cap(w, capacitance);
  const cplx zq = Parallel(50.0, zc);
  const cplx z1 = Cap(w, 1e-09);
  const cplx zr = Parallel(100.0 + zq, z1);
  const cplx zp = StageInput(w);
  return (zc / (50.0 + zc)) * (z1 / (100.0 + zq + z1)) * (zp / (zp + 100.0 + zr));
}

double GainFactor(int32_t gain) {
  switch (gain) {
    case 1: return 1.0;
    case 2: return 1.0 + 6000.0 / 5902.5;
    case 5: return 1.0 + 6000.0 / 1502.5;
    case 10: return 1.0 + 6000.0 / 667.5;
    case 20: return 1.0 + 6000.0 / 311.5;
    default: return 0.0;
  }
}

cplx BoxChannelResponse(int32_t gain, bool kind, double f) {
  if (!(f > 0.0)) return 0.0;
  const cplx front = kind ? CalcInputNetRespC(f, 1.3492e-08) : MagneticFrontEnd(f);
  const cplx jwt = kJ * (kTwoPi * f * 3400.0 * 4.4e-06);
  return front * GainFactor(gain) * (jwt / (1.0 + jwt));
}

void CalcSystemResp(CSpecPlan& plan, int32_t channels) {
  const double rate = plan.m_rate;
  const int64_t rounded = static_cast<int64_t>(rate + 0.5);
  const std::vector<double> filterPower = FilterPowerGrid(rounded);
  for (CSpecLevel& level : plan.m_levels) {
    const int k = level.m_level;
    for (CSpecFreq& e : level.m_freqs) {
      const double f = e.m_freq;
      const double kernel = static_cast<double>(e.m_kernel.size());
      const double a = plan.m_densityFlag && kernel > 0.0
                           ? std::sqrt(2.0 * rate / (kernel * std::ldexp(1.0, k)))
                           : 1.0;
      double d = 1.0;
      if (plan.m_decimFlag)
        for (int s = 1; s <= k; ++s)
          d *= DecimationStage(plan.m_decimFilter, f, rate / std::ldexp(1.0, s - 1));
      // Level 0 reaches the edges of the box's filters: a window there sees
      // its mean over the window (the top 6 kHz target lies on the FIR's
      // edge, where |B| falls five-fold within the window). The decimated
      // levels' windows are narrow beside the filters' features.
      double b = 1.0;
      if (k == 0 && !filterPower.empty())
        b = WindowFilterGain(e.m_kernel, rate, filterPower);
      else if (rounded == 6000)
        b = std::abs(GetFirFilterResp(f)) * std::abs(GetFirFilterResp2(f));
      else if (rounded == 192000)
        b = std::abs(GetIirFilterResp(f));
      const cplx r = a * 1.1850996862655618 * d * b;
      e.m_calib.assign(static_cast<size_t>(std::max(channels, 0)), 1.0 / r);
    }
  }
}
