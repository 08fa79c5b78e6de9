// Box channel, input network, digital filters and the induction coil.
#include "tools/tsgen/Instrument.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>

namespace tsgen {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr cplx kJ(0, 1);

cplx Parallel(cplx a, cplx b) { return a * b / (a + b); }
cplx Capacitor(double w, double c) { return 1.0 / (kJ * w * c); }

// Magnetic-type front end: 150 ohm with 1 nF to ground, then 100 ohm into
// 100 kohm parallel 2 nF.
cplx MagneticFrontEnd(double f) {
  if (f <= 0) return 100000.0 / (100000.0 + 100.0 + 150.0);
  const double w = 2 * kPi * f;
  const cplx z1 = Capacitor(w, 1e-9);
  const cplx zq = Parallel(150.0, z1);
  const cplx zp = Parallel(100000.0, Capacitor(w, 2e-9));
  return z1 / (150.0 + z1) * (zp / (zp + 100.0 + zq));
}

// The 101 taps of the 6 kHz band's first FIR stage (at 12 kHz), first half
// with the centre tap; the second half mirrors it.
constexpr std::array<double, 51> kFir1 = {
    -3.0994419e-06,  -2.9444698e-05, -9.79900477e-05, -0.000162363072, -0.000100016606,
    0.000120639815,  0.00026190284,  2.52723724e-05,  -0.000410437633, -0.000366807028,
    0.000376224563,  0.000854492289, 3.05175818e-05,  -0.00127661243,  -0.000911235918,
    0.00127708927,   0.00215232398,  -0.000461697633, -0.00333869497,  -0.00140976923,
    0.00377190158,   0.00419545224,  -0.00264370473,  -0.0072034606,   -0.000644207078,
    0.00918686499,   0.00608635021,  -0.0085809241,   -0.0127440706,   0.00398349809,
    0.0186319373,    0.00520682397,  -0.0209472204,   -0.0181685708,   0.0166721364,
    0.0322548189,    -0.00346696418, -0.0429662517,   -0.0193325304,   0.0443228536,
    0.0498064816,    -0.0294256245,  -0.0826336244,   -0.0093445789,   0.107586039,
    0.0816859104,    -0.103141916,   -0.204272056,    -3.12328376e-05, 0.390554475,
    0.590142201};

// The 78 taps of the second FIR stage (at 192 kHz), first half; mirrored.
constexpr std::array<double, 39> kFir2 = {
    -0.0001667827455, -0.0003155360755, -0.0005183296162, -0.0007804185152, -0.001104435883,
    -0.001489589689,  -0.001930917031,  -0.002418646822,  -0.002937726444,  -0.00346756028,
    -0.003982003313,  -0.004449645523,  -0.004834402353,  -0.00509642344,   -0.005193303805,
    -0.005081568845,  -0.004718389362,  -0.004063463304,  -0.003080987604,  -0.001741635031,
    -2.443836092e-05, 0.002081508515,   0.004575631116,   0.00744481897,    0.01066281088,
    0.01419007033,    0.01797420159,    0.0219508931,     0.02604540437,    0.03017454222,
    0.03424905241,    0.03817636892,    0.04186358675,    0.04522057623,    0.04816306382,
    0.05061559379,    0.05251422152,    0.05380881205,    0.05446488783};

// Sum over n of h(n) e^{-j 2 pi f n / fs} for a symmetric filter of `length`
// taps given by its first half.
template <std::size_t N>
cplx SymmetricFir(const std::array<double, N>& half, int length, double f, double fs) {
  cplx sum = 0;
  for (int n = 0; n < length; ++n) {
    const double h = half[static_cast<std::size_t>(n < static_cast<int>(N) ? n : length - 1 - n)];
    sum += h * std::exp(-kJ * (2 * kPi * f * n / fs));
  }
  return sum;
}

struct Biquad {
  double b0, b1, b2, a1, a2;
};
constexpr std::array<Biquad, 4> kIir = {{
    {0.810783713929475, -1.62156742785895, 0.810783713929475, 1.9620298549500812,
     -0.9686143990072623},
    {1.0, -2.0, 1.0, 1.9067410117964019, -0.913140007288816},
    {1.0, -2.0, 1.0, 1.866485425989942, -0.8727493243136654},
    {1.0, -2.0, 1.0, 1.8454001325685534, -0.8515932689499235},
}};

std::optional<double> ParseWhole(const std::string& s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

double WrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

float BoxSample(double volts) {
  return static_cast<float>(std::clamp(volts, -kConverterRange, kConverterRange));
}

double GainFactor(int gainCode) {
  switch (gainCode) {
    case 1: return 1.0;
    case 2: return 1 + 6000 / 5902.5;
    case 5: return 1 + 6000 / 1502.5;
    case 10: return 1 + 6000 / 667.5;
    case 20: return 1 + 6000 / 311.5;
    default: return 0.0;
  }
}

cplx ElectricFrontEnd(double f, double capacitance) {
  // 50 ohm with C to ground, 100 ohm with 1 nF to ground, then 100 ohm into
  // 100 kohm parallel 2 nF.
  if (f <= 0) return 100000.0 / (100000.0 + 100.0 + 150.0);
  const double w = 2 * kPi * f;
  const cplx zc = Capacitor(w, capacitance);
  const cplx zq = Parallel(50.0, zc);
  const cplx z1 = Capacitor(w, 1e-9);
  const cplx zr = Parallel(100.0 + zq, z1);
  const cplx zp = Parallel(100000.0, Capacitor(w, 2e-9));
  return zc / (50.0 + zc) * (z1 / (100.0 + zq + z1)) * (zp / (zp + 100.0 + zr));
}

cplx InputNetwork(double f, double rs) {
  if (f <= 0) return 1.0;
  const double w = 2 * kPi * f;
  const cplx z1 = Capacitor(w, 1e-10), z2 = Capacitor(w, 2e-11);
  return z1 * z2 / (200.0 * (rs + 3900.0) + (rs + 4100.0) * z1 + z1 * z2);
}

cplx BoxChannelResponse(int gainCode, bool electric, double f) {
  if (f <= 0) return 0.0;  // the coupling high-pass blocks DC
  const cplx front = electric ? ElectricFrontEnd(f, 1.3492e-08) : MagneticFrontEnd(f);
  const cplx jwt = kJ * (2 * kPi * f * 3400 * 4.4e-06);
  return front * GainFactor(gainCode) * (jwt / (1.0 + jwt));
}

cplx IirFilter(double f) {
  const cplx zi = std::exp(-kJ * (2 * kPi * f / 96000));  // z^-1
  cplx h = 1;
  for (const Biquad& s : kIir) {
    const cplx den = 1.0 - s.a1 * zi - s.a2 * zi * zi;
    if (std::abs(den) < 1e-10) return 0;
    h *= (s.b0 + s.b1 * zi + s.b2 * zi * zi) / den;
  }
  return h;
}

cplx FirFilter(double f) {
  if (f < 0 || f > 6000) return 1.0;
  const cplx h = SymmetricFir(kFir1, 101, f, 12000);
  return f > 2650 ? h * 2.3 : h;
}

cplx FirFilter2(double f) { return SymmetricFir(kFir2, 78, f, 192000); }

double DigitalFilterGain(int sampleRate, double f) {
  if (sampleRate == 6000) return std::abs(FirFilter(f)) * std::abs(FirFilter2(f));
  if (sampleRate == 192000) return std::abs(IirFilter(f));
  return 1.0;
}

cplx ChannelPath::Response(double f) const {
  cplx r = BoxChannelResponse(gainCode, electricFrontEnd, f) * DigitalFilterGain(sampleRate, f);
  if (electricFrontEnd) r *= InputNetwork(f, sourceResistance);
  return r;
}

cplx CoilModel::Response(double f) const {
  cplx r = sensitivity;
  if (lowCorner > 0) r *= (kJ * f / lowCorner) / (1.0 + kJ * f / lowCorner);
  if (highCorner > 0) r /= 1.0 + kJ * f / highCorner;
  return r;
}

std::string Field6(double value) {
  if (value == 0) return "0.0000";
  std::string best;
  double bestError = 0;
  auto consider = [&](std::string s) {
    if (s.size() != 6) return;
    const auto v = ParseWhole(s);
    if (!v) return;
    const double error = std::abs(*v - value) / std::abs(value);
    if (best.empty() || error < bestError) {
      best = s;
      bestError = error;
    }
  };
  char buf[64];
  for (int p = 0; p <= 5; ++p) {
    std::snprintf(buf, sizeof buf, "%.*f", p, value);
    std::string s = buf;
    if (p == 0 && s.size() == 5) s += '.';
    consider(s);
  }
  for (int p = 0; p <= 2; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p, value);
    // Compact exponent: "1.2e-05" -> "1.2e-5", "3e+04" -> "3e4".
    std::string s = buf;
    const auto e = s.find('e');
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    const bool neg = exp[0] == '-';
    exp = exp.substr(1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    consider(mant + "e" + (neg ? "-" : "") + exp);
  }
  // A candidate that rounds a non-zero value to zero is no answer.
  if (!best.empty() && *ParseWhole(best) == 0) return "";
  return best;
}

std::vector<CoilPoint> TabulateCoil(const CoilModel& coil, double fmin, double fmax,
                                    int perDecade) {
  std::vector<CoilPoint> table;
  if (fmin <= 0 || fmax < fmin || perDecade <= 0) return table;
  const int steps = static_cast<int>(std::round(std::log10(fmax / fmin) * perDecade));
  for (int i = 0; i <= steps; ++i) {
    const double f = fmin * std::pow(10.0, static_cast<double>(i) / perDecade);
    const cplx r = coil.Response(f);
    const std::string fs = Field6(f), as = Field6(std::abs(r)),
                      ps = Field6(std::arg(r) * 180 / kPi);
    if (fs.empty() || as.empty() || ps.empty()) continue;
    const CoilPoint point{*ParseWhole(fs), *ParseWhole(as), *ParseWhole(ps)};
    if (point.amplitude <= 0) continue;
    if (!table.empty() && point.frequency <= table.back().frequency) continue;
    table.push_back(point);
  }
  return table;
}

cplx InterpolateCoil(const std::vector<CoilPoint>& table, double f) {
  if (table.empty()) return 0;
  if (table.size() == 1 || f <= 0)
    return std::polar(table.front().amplitude, table.front().phaseDeg * kPi / 180);
  std::size_t i = 0;  // the pair (i, i+1) to interpolate or extrapolate along
  while (i + 2 < table.size() && f > table[i + 1].frequency) ++i;
  const CoilPoint& a = table[i];
  const CoilPoint& b = table[i + 1];
  const double t = std::log(f / a.frequency) / std::log(b.frequency / a.frequency);
  const double amp = std::exp(std::log(a.amplitude) + t * std::log(b.amplitude / a.amplitude));
  const double phase = a.phaseDeg + t * WrapDegrees(b.phaseDeg - a.phaseDeg);
  return std::polar(amp, phase * kPi / 180);
}

std::string CoilFileText(const std::vector<CoilPoint>& table) {
  std::string text = "Freq  Amp   Phz\nHz    V/nT  Deg\n";
  for (const CoilPoint& p : table)
    text += Field6(p.frequency) + Field6(p.amplitude) + Field6(p.phaseDeg) + "\n";
  return text;
}

std::string WriteCoilFile(const std::filesystem::path& folder, const std::string& coilId,
                          const std::vector<CoilPoint>& table) {
  if (coilId.empty() || coilId == "." || coilId == ".." ||
      coilId.find_first_of("/\\") != std::string::npos)
    return "coil id \"" + coilId + "\" cannot name a file";
  const std::filesystem::path path = folder / (coilId + ".rsp");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string text = CoilFileText(table);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return "cannot write " + path.string();
  return "";
}

}  // namespace tsgen
