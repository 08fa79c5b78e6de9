// The box's channel and filter responses against their known values, and the
// coil with its calibration file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

#include "support/TestSupport.h"
#include "tools/tsgen/Instrument.h"

namespace {

using cplx = std::complex<double>;

double PhaseDeg(cplx z) { return std::arg(z) * 180 / std::numbers::pi; }

TEST(BoxResponse, GainsFiltersAndCornersHaveTheirKnownValues) {
  const std::pair<int, double> gains[] = {{1, 1.0},           {2, 2.0165184243964421},
                                          {5, 4.9933444259567388}, {10, 9.9887640449438209},
                                          {20, 20.261637239165328}, {3, 0.0}};
  for (const auto& [code, gain] : gains) {
    EXPECT_NEAR(tsgen::GainFactor(code), gain, 1e-12) << code;
    if (gain > 0) {  // the gain stage scales the whole channel
      EXPECT_NEAR(std::abs(tsgen::BoxChannelResponse(code, true, 50) /
                           tsgen::BoxChannelResponse(1, true, 50)),
                  gain, 1e-12);
    }
  }
  // The taps sum to the filters' DC gains; symmetric taps give linear phase.
  EXPECT_NEAR(tsgen::FirFilter(0).real(), 1.000000001116, 1e-12);
  EXPECT_NEAR(tsgen::FirFilter2(0).real(), 0.99355968073736, 1e-12);
  EXPECT_NEAR(std::remainder(PhaseDeg(tsgen::FirFilter(1000)) + 360.0 * 1000 * 50 / 12000, 360),
              0.0, 1e-9);
  EXPECT_NEAR(PhaseDeg(tsgen::FirFilter2(1000)), -180.0 * 2 * 1000 * 38.5 / 192000, 1e-9);
  EXPECT_EQ(tsgen::FirFilter(6000.1), cplx(1));
  EXPECT_EQ(tsgen::FirFilter(-1), cplx(1));
  EXPECT_NE(tsgen::FirFilter(6000), cplx(1));
  // The 192 kHz band's IIR is a high-pass: nothing at DC, unity in the band.
  EXPECT_EQ(std::abs(tsgen::IirFilter(0)), 0.0);
  EXPECT_NEAR(std::abs(tsgen::IirFilter(20000)), 1.0, 1e-9);
  EXPECT_EQ(tsgen::DigitalFilterGain(75, 10), 1.0);
  EXPECT_NEAR(tsgen::DigitalFilterGain(6000, 100),
              std::abs(tsgen::FirFilter(100)) * std::abs(tsgen::FirFilter2(100)), 1e-15);

  // Coupling high-pass corner 1/(2 pi 3400 x 4.4 us): -3 dB and +45 degrees on
  // top of the front end's DC divider 100k / (100k + 250).
  const double corner = 1 / (2 * std::numbers::pi * 3400 * 4.4e-6);
  const cplx h = tsgen::BoxChannelResponse(1, false, corner);
  EXPECT_NEAR(std::abs(h), std::sqrt(0.5) * 100000 / 100250, 1e-5);
  EXPECT_NEAR(PhaseDeg(h), 45.0, 0.01);
  EXPECT_EQ(tsgen::BoxChannelResponse(1, false, 0), cplx(0));
  // The electrode network passes low frequencies and cuts high ones.
  EXPECT_NEAR(std::abs(tsgen::InputNetwork(1, 3000)), 1.0, 1e-6);
  EXPECT_LT(std::abs(tsgen::InputNetwork(1e6, 3000)), 0.8);
  EXPECT_GT(std::abs(tsgen::InputNetwork(1e6, 0)), std::abs(tsgen::InputNetwork(1e6, 3000)));
}

TEST(CoilFile, FieldsHoldSixCharactersWithoutBlanks) {
  const std::pair<double, const char*> cases[] = {
      {0.01, "0.0100"},  {1, "1.0000"},     {12.5, "12.500"}, {12345, "12345."},
      {100000, "100000"}, {-179.94, "-179.9"}, {-0.5, "-0.500"}, {0.000123, "1.2e-4"},
      {1e7, "1.00e7"},   {0, "0.0000"},     {1e300, ""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(tsgen::Field6(value), text) << value;
}

TEST(CoilFile, TextTabulatesTheCoilAsItsReaderSeesIt) {
  const tsgen::CoilModel coil{0.3, 1.0, 5000.0};
  const auto table = tsgen::TabulateCoil(coil);
  ASSERT_EQ(table.size(), 81u);  // 1e-3 to 1e5 Hz, ten per decade
  std::istringstream text(tsgen::CoilFileText(table));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "Freq  Amp   Phz");
  std::getline(text, line);  // the units line
  EXPECT_EQ(line.find_first_of("0123456789"), std::string::npos);
  double previous = 0;
  std::size_t rows = 0;
  while (std::getline(text, line)) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.size(), 18u);
    ASSERT_EQ(line.find(' '), std::string::npos);
    std::size_t used = 0;
    const double f = std::stod(line.substr(0, 6), &used);
    ASSERT_EQ(used, 6u);
    const double amp = std::stod(line.substr(6, 6), &used);
    ASSERT_EQ(used, 6u);
    const double phase = std::stod(line.substr(12, 6), &used);
    ASSERT_EQ(used, 6u);
    EXPECT_GT(f, previous);
    previous = f;
    EXPECT_EQ(f, table[rows].frequency);
    EXPECT_EQ(amp, table[rows].amplitude);
    EXPECT_EQ(phase, table[rows].phaseDeg);
    // Rounded to the field, still the coil.
    const cplx r = coil.Response(f);
    EXPECT_NEAR(amp, std::abs(r), 0.05 * std::abs(r));
    EXPECT_NEAR(phase, PhaseDeg(r), 0.05);
    ++rows;
  }
  EXPECT_EQ(rows, table.size());
}

TEST(CoilFile, ResponseBetweenPointsIsLogLinearTakingTheShortWayRound) {
  const std::vector<tsgen::CoilPoint> table = {
      {1, 0.1, 10}, {100, 10, 50}, {1000, 10, 170}, {10000, 10, -170}};
  const struct {
    double f;
    double amp;
    double phase;
  } cases[] = {
      {1, 0.1, 10},
      {10, 1.0, 30},             // log midpoint: geometric mean, mean phase
      {0.01, 0.001, -30},        // below the table, along the first pair
      {std::sqrt(1e7), 10, 180},  // 170 to -170 through 180, not through 0
      {1e5, 10, -150},           // above, along the last pair
  };
  for (const auto& c : cases) {
    const cplx r = tsgen::InterpolateCoil(table, c.f);
    EXPECT_NEAR(std::abs(r), c.amp, 1e-9 * c.amp) << c.f;
    EXPECT_NEAR(std::remainder(PhaseDeg(r) - c.phase, 360.0), 0.0, 1e-9) << c.f;
  }
  EXPECT_EQ(tsgen::InterpolateCoil({}, 10), cplx(0));
}

TEST(CoilFile, WrittenForEveryCoilOfTheHeadButNeverOutsideTheFolder) {
  zr7test::TempDir dir;
  const auto table = tsgen::TabulateCoil({});
  EXPECT_EQ(tsgen::WriteCoilFile(dir.path(), "Q123", table), "");
  EXPECT_EQ(zr7test::ReadFileBytes(dir / "Q123.rsp"), tsgen::CoilFileText(table));
  for (const char* bad : {"", "..", "a/b"})
    EXPECT_NE(tsgen::WriteCoilFile(dir.path(), bad, table), "") << bad;
}

}  // namespace
