// The EDI writer: the exact text of both data forms, the pieces whose layout
// depends on the record, local acquisition times and the file it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>
#include <sstream>

#include "EdiRecords.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiRead.h"
#include "support/TestSupport.h"

namespace {

std::string Joined(const std::vector<std::string>& pieces) {
  return std::accumulate(pieces.begin(), pieces.end(), std::string());
}

std::string Text(const CEdiFile& edi) {
  std::ostringstream out;
  edi.Write(out);
  return out.str();
}

std::string Fixture(const std::string& name) {
  return zr7test::ReadFileBytes(zr7test::DataDir() / "exchange" / name).value_or("(missing fixture)");
}

TEST(EdiWriter, WritesTheFixturesTextOfBothForms) {
  zr7test::TempDir dir;
  for (const auto& [record, fixture] : {std::pair{edirecords::Impedance(), "impedance.edi"},
                                        std::pair{edirecords::Spectra(), "spectra.edi"}}) {
    SCOPED_TRACE(fixture);
    const std::string path = (dir / fixture).string();
    ASSERT_EQ(record.Write(path), "");
    const std::string written = zr7test::ReadFileBytes(path).value_or("");
    EXPECT_EQ(edirecords::MaskFileDate(written), Fixture(fixture));
  }
}

TEST(EdiWriter, WritesPositionsAsSignDegreesMinutesSeconds) {
  struct Case {
    bool reference;
    double lat, lon, elev;
    const char* text;
  };
  const Case cases[] = {
      {false, -33.865, 151.2093, 0.0, "    LAT=-33:51:54.00\n    LONG=151:12:33.48\n    ELEV=0\n"},
      // The sign follows the value; rounded seconds carry into minutes and degrees.
      {false, -0.5, 12.999999, -0.4, "    LAT=-0:30:0.00\n    LONG=13:00:0.00\n    ELEV=-0\n"},
      {true, 45.5, -120.25, 1234.5, "    REFLAT=45:30:0.00\n    REFLONG=-120:15:0.00\n    REFELEV=1234\n"},
  };
  std::vector<std::string> pieces;
  for (const Case& c : cases) {
    MakeEdiLocationLines(pieces, c.reference, c.lat, c.lon, c.elev);
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Joined(pieces), c.text);
  }
}

TEST(EdiWriter, RoundsDegreesMinutesAndSecondsAsAWhole) {
  const std::pair<double, const char*> cases[] = {
      {45.6, "45:36:0.00"},           {-45.6, "-45:36:0.00"},
      {0.0, "0:00:0.00"},             {-0.0000001, "0:00:0.00"},  // rounds to 0: no sign
      {12.999999, "13:00:0.00"},      {12.9999, "12:59:59.64"},
      {59.99999999, "60:00:0.00"},    {179.9999999, "180:00:0.00"},
      {10.0166666, "10:01:0.00"},     {-0.008333333, "-0:00:30.00"},
      {-33.865, "-33:51:54.00"},      {151.2093, "151:12:33.48"},
      {0.0000013889, "0:00:0.01"},    {std::nan(""), "0:00:0.00"},
  };
  std::vector<std::string> pieces;
  for (const auto& [value, text] : cases) {
    MakeEdiLocationLines(pieces, false, value, 0.0, 0.0);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string("    LAT=") + text + "\n") << value;
    // What the reader makes of it is the value to the hundredth of a second.
    if (std::isfinite(value)) {
      EXPECT_NEAR(ParseDms(std::string(text)), value, 0.005 / 3600.0) << value;
    }
  }
}

TEST(EdiWriter, DefinesTheChannelsOfEachMeasurementCount) {
  struct Case {
    int32_t maxMeas;
    double azimuth;
    const char* az;
    const char* az90;
    double rmtEx;
    const char* rmtHx;
    const char* lines;  // after the EY line
  };
  const Case cases[] = {
      {4, 350.0, "350.0", "80.0", 0.0, "", "    >HMEAS ID=3 CHTYPE=HX  AZM=  350.0 HX1\n    >HMEAS ID=4 CHTYPE=HY  AZM=  80.0 HY1\n\n"},
      {5, -10.0, "-10.0", "80.0", 0.0, "",
       "    >HMEAS ID=3 CHTYPE=HX  AZM=  -10.0 HX1\n    >HMEAS ID=4 CHTYPE=HY  AZM=  80.0 HY1\n"
       "    >HMEAS ID=5 CHTYPE=HZ             \n\n"},
      // Remote E channels (one blank before their length), ids 5 and 6 without HZ.
      {6, 0.0, "0.0", "90.0", 40.0, "R1",
       "    >HMEAS ID=3 CHTYPE=HX  AZM=  0.0 HX1\n    >HMEAS ID=4 CHTYPE=HY  AZM=  90.0 HY1\n"
       "    >EMEAS ID=5 CHTYPE=EX  AZM=  0.0 40.0\n    >EMEAS ID=6 CHTYPE=EY  AZM=  90.0 30.0\n\n"},
      // Remote H channels: a remote HX id and no remote EX length.
      {7, 0.0, "0.0", "90.0", 0.0, "R1",
       "    >HMEAS ID=3 CHTYPE=HX  AZM=  0.0 HX1\n    >HMEAS ID=4 CHTYPE=HY  AZM=  90.0 HY1\n"
       "    >HMEAS ID=5 CHTYPE=HZ             \n"
       "    >HMEAS ID=6 CHTYPE=HX  AZM=  0.0 R1\n    >HMEAS ID=7 CHTYPE=HY  AZM=  90.0 R2\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxMeas);
    CEdiFile edi;
    edi.m_maxMeas = c.maxMeas;
    edi.m_azimuth = c.azimuth;
    edi.m_exDipole = 100.0;
    edi.m_eyDipole = 99.95;
    edi.m_hxId = "HX1";
    edi.m_hyId = "HY1";
    edi.m_rmtExDipole = c.rmtEx;
    edi.m_rmtEyDipole = 30.0;
    edi.m_rmtHxId = c.rmtHx;
    edi.m_rmtHyId = "R2";
    std::vector<std::string> pieces;
    edi.MakeDefineMeasLines(pieces);
    EXPECT_EQ(Joined(pieces), ">=DEFINEMEAS\n\n    MAXMEAS=" + std::to_string(c.maxMeas) +
                                  "\n    >EMEAS ID=1 CHTYPE=EX  AZM=  " + c.az + "  100.0\n" +
                                  "    >EMEAS ID=2 CHTYPE=EY  AZM=  " + c.az90 + "  100.0\n" + c.lines);
  }
}

TEST(EdiWriter, SpectraBlocksCarryTheChannelsTheDefinitionsName) {
  // Three windows of the seven channels Ex Ey Hx Hy Hz Rx Ry, each channel
  // with its own amplitudes and phases, so that every power differs.
  using cd = std::complex<double>;
  CCrossPow stack(7, 6.0);
  const auto x = [](int c, int w) {
    return std::polar(1.0 + c + 0.25 * w * c, 0.7 * c * c + 1.3 * w * (c + 1));
  };
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd s = 0.0;
      for (int w = 0; w < 3; ++w) s += x(i, w) * std::conj(x(j, w));
      stack.SetElement(i, j, s);
    }
  }
  struct Case {
    int32_t maxMeas;
    double rmtEx;       // remote electric channels when not 0
    const char* rmtHx;  // else remote magnetic ones
    std::vector<int> channels;  // of the stack that the file carries
  };
  const Case cases[] = {
      {4, 0.0, "", {0, 1, 2, 3}},
      {5, 0.0, "", {0, 1, 2, 3, 4}},
      // Six: no Hz; the remote pair follows the four horizontal channels.
      {6, 40.0, "", {0, 1, 2, 3, 5, 6}},
      {6, 0.0, "R1", {0, 1, 2, 3, 5, 6}},
      {7, 0.0, "R1", {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxMeas) + " " + c.rmtHx);
    CEdiFile edi;
    edi.m_maxMeas = c.maxMeas;
    edi.m_rmtExDipole = c.rmtEx;
    edi.m_rmtEyDipole = c.rmtEx;
    edi.m_rmtHxId = c.rmtHx;
    edi.m_rmtHyId = c.rmtHx;
    edi.m_freqs = {16.0};
    edi.m_rotAngles = {0.0};
    edi.m_bandwidths = {1.0};
    edi.m_spectra = {stack};
    const std::string text = Text(edi);
    EXPECT_NE(text.find("// " + std::to_string(c.maxMeas * c.maxMeas) + "\r\n"), std::string::npos);
    CEdiFile back;
    std::istringstream in(text);
    ASSERT_EQ(back.Read(in, 50.0), "");
    ASSERT_EQ(back.m_spectra.size(), 1u);
    const CCrossPow& got = back.m_spectra[0];
    const auto carried = [&](int k) { return std::find(c.channels.begin(), c.channels.end(), k) != c.channels.end(); };
    for (int i = 0; i < 7; ++i) {
      for (int j = 0; j < 7; ++j) {
        const cd want = carried(i) && carried(j) ? stack.GetElement(i, j) : cd();
        // Seven significant digits in the file.
        EXPECT_LE(std::abs(got.GetElement(i, j) - want), 1e-6 * std::abs(want)) << i << "," << j;
      }
    }
  }
}

TEST(EdiWriter, HeadNamesTheReferenceAndItsPositionOnlyWhenGiven) {
  struct Case {
    int32_t code;
    double refLat, refLon;
    const char* refType;
    bool refLines;
  };
  const Case cases[] = {{0, 1.0, 2.0, "RMT", true},   {1, 0.0, 2.0, "LOCH", false},
                        {2, 1.0, 0.0, "LOCE", false}, {3, 1.0, 2.0, "", true},
                        {8, 0.0, 0.0, "", false}};
  for (const Case& c : cases) {
    CEdiFile edi;
    edi.m_refCode = c.code;
    edi.m_refLat = c.refLat;
    edi.m_refLon = c.refLon;
    std::vector<std::string> pieces;
    edi.MakeHeadLines(pieces);
    const std::string head = Joined(pieces);
    EXPECT_NE(head.find("\n    REFTYPE=" + std::string(c.refType) + "\n"), std::string::npos) << c.code;
    EXPECT_EQ(head.find("REFLAT=") != std::string::npos, c.refLines) << c.code;
    EXPECT_EQ(pieces.size(), c.refLines ? 18u : 15u);
  }
}

TEST(EdiWriter, WritesTheAcquisitionTimeInTheLocalTimeOfThatDay) {
  // Central Europe: UTC+1 in winter, UTC+2 in summer, whatever today is.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    int64_t utc;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {MakeTime(2021, 1, 15, 23, 30), "2021-01-16", "00:30:00"},
      {MakeTime(2021, 7, 15, 12, 0) + 7, "2021-07-15", "14:00:07"},
      {0, "0000-00-00", "00:00:00"},
  };
  for (const Case& c : cases) {
    CEdiFile edi;
    edi.m_acqTime = c.utc;
    const std::string text = Text(edi);
    EXPECT_NE(text.find("    ACQDATE=" + std::string(c.date) + "\r\n    ACQTIME=" + c.time + "\r\n"),
              std::string::npos)
        << c.utc;
  }
  // West of Greenwich a time just after 0 is before 1970 in local time.
  zr7test::ScopedEnv west("TZ", "EST5");
  CEdiFile edi;
  edi.m_acqTime = 60;
  EXPECT_NE(Text(edi).find("ACQDATE=0000-00-00\r\n    ACQTIME=00:00:00\r\n"), std::string::npos);
}

TEST(EdiWriter, ImpedanceRunsAndBlocksFollowTheData) {
  CEdiFile edi;
  std::vector<std::string> pieces;
  const auto section = [&](std::size_t n, bool withZyx) {
    edi.m_freqs.assign(n, 1.0);
    edi.m_rotAngles.assign(n, 0.0);
    edi.m_impedances.assign(n, CImpTensor(0, 0, 1, 1, 0, 0, 0, 0));
    if (withZyx) edi.m_impedances.back().Zyx = {0.0, -1e-300};
    edi.MakeImpedanceLines(pieces);
    return Joined(pieces);
  };
  // Every Zyx 0: only the three XY blocks.
  const std::string xyOnly = section(5, false);
  EXPECT_NE(xyOnly.find(">ZXY.VAR ROT=ZROT //5"), std::string::npos);
  EXPECT_EQ(xyOnly.find(">ZXX"), std::string::npos);
  EXPECT_EQ(xyOnly.find(">ZYX"), std::string::npos);
  // Five values: the next header follows the row; six: the row's own LF
  // leaves an empty line.
  EXPECT_NE(xyOnly.find("    1.000000e+00\n>ZXYI ROT=ZROT //5\n"), std::string::npos);
  const std::string six = section(6, true);
  EXPECT_NE(six.find("    1.000000e+00\n\n>ZXYI ROT=ZROT //6\n"), std::string::npos);
  EXPECT_NE(six.find("    1.000000e+00\n\n\n>!****IMPEDANCE ROTATION ANGLES****!\n"), std::string::npos);
  EXPECT_NE(six.find(">ZYY.VAR ROT=ZROT //6\n"), std::string::npos);
  // A single non-zero part of one Zyx is enough for every block.
  EXPECT_NE(six.find("  -1.000000e-300"), std::string::npos);

  // Vectors of different lengths: no data section, the rest of the file stays.
  edi.m_rotAngles.pop_back();
  edi.MakeImpedanceLines(pieces);
  EXPECT_TRUE(pieces.empty());
  const std::string text = Text(edi);
  EXPECT_NE(text.find(">=DEFINEMEAS"), std::string::npos);
  EXPECT_EQ(text.find(">FREQ"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 12), "\r\n\r\n\r\n>END\r\n");
}

// A number that is not finite (NaN, an infinity) is written as the file's
// EMPTY value, never as "nan" or "inf", which no reader takes: the file
// reads back with those values missing.
TEST(EdiWriter, WritesNumbersThatAreNotFiniteAsTheEmptyValue) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  CEdiFile spectra;
  spectra.m_elev = nan;
  spectra.m_freqs = {16.0, 8.0, 4.0};
  spectra.m_rotAngles = {nan, 0.0, 0.0};
  spectra.m_bandwidths = {1.0, 1.0, 1.0};
  spectra.m_spectra.assign(3, CCrossPow(7, 2.0));
  for (CCrossPow& stack : spectra.m_spectra)
    for (int c = 0; c < 7; ++c) stack.Matrix[c][c] = 1.0 + c;
  spectra.m_spectra[0].Weight = inf;
  spectra.m_spectra[1].Matrix[3][1] = nan;  // Re S(Hy, Ey): the block has no data
  spectra.m_freqs[2] = -inf;
  const std::string spectraText = Text(spectra);
  EXPECT_EQ(lower(spectraText).find("nan"), std::string::npos);
  EXPECT_EQ(lower(spectraText).find("inf"), std::string::npos);
  EXPECT_NE(spectraText.find(">SPECTRA  FREQ=1.6000e+01 ROTSPEC=1.0E+32 AVGT=1.0000e+32"), std::string::npos);
  EXPECT_NE(spectraText.find("ELEV=1.0E+32\r\n"), std::string::npos);
  EXPECT_NE(spectraText.find("    1.000000e+32"), std::string::npos);
  CEdiFile back;
  std::istringstream spectraIn(spectraText);
  ASSERT_EQ(back.Read(spectraIn, 50.0), "");
  // A block whose frequency is missing is left out; a missing weight or
  // matrix entry reads back as missing (no number), never as a stand-in.
  EXPECT_EQ(back.m_freqs, (std::vector<double>{16.0, 8.0}));
  EXPECT_EQ(back.m_rotAngles, (std::vector<double>{0.0, 0.0}));
  EXPECT_TRUE(std::isnan(back.m_spectra[0].Weight));
  EXPECT_TRUE(std::isnan(back.m_spectra[1].Matrix[3][1]));
  EXPECT_EQ(back.m_spectra[1].Matrix[3][3], 4.0);
  EXPECT_EQ(back.m_elev, 0.0);

  CEdiFile impedance;
  impedance.m_freqs = {10.0, 1.0};
  impedance.m_rotAngles = {0.0, inf};
  impedance.m_impedances = {CImpTensor(0, 0, nan, 1, 2, 2, 0, 0), CImpTensor(0, 0, 3, 3, -4, -4, 0, 0)};
  impedance.m_impedances[1].VarZxy = nan;
  const std::string impedanceText = Text(impedance);
  EXPECT_EQ(lower(impedanceText).find("nan"), std::string::npos);
  EXPECT_EQ(lower(impedanceText).find("inf"), std::string::npos);
  std::istringstream impedanceIn(impedanceText);
  ASSERT_EQ(back.Read(impedanceIn, 50.0), "");
  EXPECT_EQ(back.m_freqs, (std::vector<double>{10.0, 1.0}));
  EXPECT_EQ(back.m_rotAngles, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(back.m_rhoFlags[0], (std::vector<bool>{false, true}));  // Zxy of 10 Hz is missing
  EXPECT_EQ(back.m_impedances[1].Zxy, std::complex<double>(3, 3));
  EXPECT_TRUE(IsUnknownVariance(back.m_impedances[1].VarZxy));  // written as EMPTY: unknown, never 0
}

TEST(EdiWriter, NeverReplacesAFileAndLeavesNothingWhenItCannotWrite) {
  zr7test::TempDir dir;
  const std::string path = (dir / "A.EDI").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(path, "theirs"));
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "A(1).EDI", "theirs too"));
  const CEdiFile edi = edirecords::Spectra();
  EXPECT_EQ(edi.Write(path), "");
  EXPECT_EQ(zr7test::ReadFileBytes(path), "theirs");
  EXPECT_EQ(zr7test::ReadFileBytes(dir / "A(1).EDI"), "theirs too");
  EXPECT_EQ(edirecords::MaskFileDate(zr7test::ReadFileBytes(dir / "A(2).EDI").value_or("")), Fixture("spectra.edi"));

  const std::string missing = (dir / "no such folder" / "B.EDI").string();
  int code = 0;
  EXPECT_EQ(edi.Write(missing, &code), "Cannot open file:" + missing + ": No such file or directory");
  EXPECT_EQ(code, ENOENT);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3u);  // no temporary file left behind
}

}  // namespace
