// The EDI reader: the fixtures read back, what a malformed file gives, and
// the lenient reading of head keys, degrees, definitions and SPECTRA blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "EdiRecords.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiRead.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

std::string Read(CEdiFile& edi, const std::string& text) {
  std::istringstream in(text);
  return edi.Read(in, 50.0);
}

bool Warns(const CEdiFile& edi, const std::string& warning) {
  return std::find(edi.m_warnings.begin(), edi.m_warnings.end(), warning) != edi.m_warnings.end();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EdiReader, ReadsTheImpedanceFixtureBackAsWritten) {
  const CEdiFile want = edirecords::Impedance();
  CEdiFile edi;
  ASSERT_EQ(edi.Read((zr7test::DataDir() / "exchange" / "impedance.edi").string(), 50.0), "");
  EXPECT_EQ(edi.m_dataId, want.m_dataId);
  EXPECT_EQ(edi.m_boxSn, want.m_boxSn);
  EXPECT_EQ(edi.m_acqBy, want.m_acqBy);
  EXPECT_EQ(edi.m_acqTime, want.m_acqTime);  // written and read in UTC here
  EXPECT_EQ(edi.m_refCode, 0);
  EXPECT_EQ(edi.m_maxMeas, 7);
  EXPECT_NEAR(edi.m_lat, want.m_lat, 1e-6);  // to the written hundredths of a second
  EXPECT_NEAR(edi.m_lon, want.m_lon, 1e-6);
  EXPECT_EQ(edi.m_elev, 123.0);
  EXPECT_EQ(edi.m_refLat, -33.75);
  EXPECT_EQ(edi.m_refLon, 151.25);
  EXPECT_EQ(edi.m_refElev, 100.0);
  EXPECT_EQ(edi.m_azimuth, -10.0);
  EXPECT_EQ(edi.m_exDipole, 80.0);
  EXPECT_EQ(edi.m_eyDipole, 75.5);
  EXPECT_EQ(edi.m_hxId, "H101");
  EXPECT_EQ(edi.m_hyId, "H102");
  EXPECT_EQ(edi.m_hzId, "H103");
  EXPECT_EQ(edi.m_rmtHxId, "R201");
  EXPECT_EQ(edi.m_rmtHyId, "R202");
  EXPECT_EQ(edi.m_rmtExDipole, 0.0);
  EXPECT_EQ(edi.m_freqs, want.m_freqs);
  EXPECT_EQ(edi.m_rotAngles, want.m_rotAngles);
  EXPECT_TRUE(edi.m_spectra.empty());
  ASSERT_EQ(edi.m_impedances.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const CImpTensor& a = edi.m_impedances[i];
    const CImpTensor& b = want.m_impedances[i];
    for (auto [x, y] : {std::pair{a.Zxx, b.Zxx}, {a.Zxy, b.Zxy}, {a.Zyx, b.Zyx}, {a.Zyy, b.Zyy}}) {
      EXPECT_DOUBLE_EQ(x.real(), y.real());
      EXPECT_DOUBLE_EQ(x.imag(), y.imag());
    }
    EXPECT_DOUBLE_EQ(a.VarZxx, b.VarZxx);
    EXPECT_DOUBLE_EQ(a.VarZxy, b.VarZxy);
    EXPECT_DOUBLE_EQ(a.VarZyx, b.VarZyx);
    EXPECT_DOUBLE_EQ(a.VarZyy, b.VarZyy);
  }
  EXPECT_EQ(edi.m_rhoFlags[1], std::vector<bool>(7, true));
}

TEST(EdiReader, ReadsTheSpectraFixtureBackAsWritten) {
  const CEdiFile want = edirecords::Spectra();
  CEdiFile edi;
  ASSERT_EQ(edi.Read((zr7test::DataDir() / "exchange" / "spectra.edi").string(), 50.0), "");
  EXPECT_EQ(edi.m_acqTime, want.m_acqTime);
  EXPECT_EQ(edi.m_refCode, 1);
  EXPECT_EQ(edi.m_maxMeas, 5);
  EXPECT_EQ(edi.m_lat, 45.5);
  EXPECT_EQ(edi.m_lon, -0.5);
  EXPECT_EQ(edi.m_refLat, 0.0);
  EXPECT_EQ(edi.m_azimuth, 350.0);
  EXPECT_EQ(edi.m_hzId, "C3");  // its line has no AZM
  // The frequency with weight 0 had no block; angles come back whole.
  EXPECT_EQ(edi.m_freqs, (std::vector<double>{256.0, 64.0}));
  EXPECT_EQ(edi.m_rotAngles, (std::vector<double>{12.0, -31.0}));
  EXPECT_EQ(edi.m_bandwidths, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(edi.m_rhoFlags[0], (std::vector<bool>{true, false}));
  EXPECT_EQ(edi.m_rhoFlags[1], (std::vector<bool>{false, true}));
  EXPECT_EQ(edi.m_phsFlags[0], (std::vector<bool>{true, true}));
  EXPECT_EQ(edi.m_phsFlags[1], (std::vector<bool>{true, false}));
  ASSERT_EQ(edi.m_spectra.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const CCrossPow& got = edi.m_spectra[i];
    const CCrossPow& sent = want.m_spectra[i == 0 ? 0 : 2];
    EXPECT_EQ(got.Weight, sent.Weight);
    ASSERT_EQ(got.Size(), 7);
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(got.Matrix[r][c], r < 5 && c < 5 ? sent.Matrix[r][c] : 0.0) << r << "," << c;
      }
    }
  }
}

// The data of one frequency in impedance form: the four elements.
constexpr const char* kOneFrequency =
    ">FREQ //1\n1\n>ZXXR //1\n0\n>ZXXI //1\n0\n>ZXYR //1\n1\n>ZXYI //1\n1\n>ZXY.VAR //1\n0.1\n>ZYXR //1\n-1\n"
    ">ZYXI //1\n-1\n>ZYX.VAR //1\n0.1\n>ZYYR //1\n0\n>ZYYI //1\n0\n";

// A small impedance file: FREQ of three values and the given blocks.
std::string ImpedanceFile(const std::string& blocks) {
  return ">HEAD\nDATAID=\"X\"\n>=DEFINEMEAS\nMAXMEAS=4\n>FREQ //3\n100 10 1\n" + blocks + ">END\n";
}

TEST(EdiReader, ChecksTheImpedanceBlocksAgainstTheFrequencies) {
  const std::string xy = ">ZXYR //3\n1 2 3\n>ZXYI //3\n4 5 6\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;
    std::function<void(const CEdiFile&)> check;
  };
  const std::vector<Case> cases = {
      {"ZXYI missing", ImpedanceFile(">ZXYR //3\n1 2 3\n"), "ZXYR and ZXYI must hold", nullptr},
      {"ZXYR short", ImpedanceFile(">ZXYR //2\n1 2\n>ZXYI //3\n4 5 6\n"), "ZXYR and ZXYI must hold", nullptr},
      {"ZYXI missing", ImpedanceFile(xy + ">ZYXR //3\n1 1 1\n"), "ZYXR and ZYXI must hold", nullptr},
      {"ZYXR too few values before the next header", ImpedanceFile(xy + ">ZYXR //3\n1 1\n>ZYXI //3\n1 1 1\n"),
       "The ZYXR block holds 2 of its 3 values.", nullptr},
      {"ZXYR more values than its count", ImpedanceFile(">ZXYR //3\n1 2 3 4\n>ZXYI //3\n4 5 6\n"),
       "The ZXYR block holds more values than its count 3.", nullptr},
      {"a Z value that is not a number", ImpedanceFile(">ZXYR //3\n1 NaN 3\n>ZXYI //3\n4 5 6\n"),
       "ZXYR and ZXYI must hold", nullptr},
      // No Zyx blocks: the YX points have no data, and the file says so.
      {"XY only, no ZROT", ImpedanceFile(xy), "",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_rotAngles, (std::vector<double>{0, 0, 0}));
         EXPECT_EQ(e.m_impedances[2].Zxy, std::complex<double>(3, 6));
         EXPECT_EQ(e.m_impedances[2].Zyx, std::complex<double>());
         // No ZXY.VAR: the error is unknown, never 0.
         EXPECT_TRUE(IsUnknownVariance(e.m_impedances[2].VarZxy));
         EXPECT_EQ(e.m_rhoFlags[0], std::vector<bool>(3, true));
         EXPECT_EQ(e.m_rhoFlags[1], std::vector<bool>(3, false));
         EXPECT_EQ(e.m_phsFlags[1], std::vector<bool>(3, false));
         EXPECT_TRUE(Warns(e, "The file has no ZYXR and ZYXI blocks: it holds XY data only."));
       }},
      {"commas, one per line, ZXXI missing, a variance short",
       ImpedanceFile(xy + ">ZROT //3\n5,6,\n7\n>ZYXR //3\n-1\n-2\n-3\n>ZYXI //3\n-4, -5, -6\n>ZXXR //3\n9 9 9\n"
                          ">ZYYR //3\n1 1 1\n>ZYYI //3\n2 2 2\n>ZYY.VAR //2\n8 8\n>ZYX.VAR //3\n7 7 7\n"),
       "",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_rotAngles, (std::vector<double>{5, 6, 7}));
         EXPECT_EQ(e.m_impedances[1].Zyx, std::complex<double>(-2, -5));
         EXPECT_EQ(e.m_impedances[1].Zxx, std::complex<double>());
         EXPECT_EQ(e.m_impedances[1].Zyy, std::complex<double>(1, 2));
         EXPECT_EQ(e.m_impedances[1].VarZyx, 7.0);
         EXPECT_TRUE(IsUnknownVariance(e.m_impedances[1].VarZyy));  // a block of another count gives none
         EXPECT_EQ(e.m_rhoFlags[1], std::vector<bool>(3, true));
         EXPECT_TRUE(Warns(e, "The ZXXR and ZXXI blocks do not hold a number for each of the 3 frequencies: Zxx is "
                              "taken as 0."));
         EXPECT_FALSE(Warns(e, "The file has no ZYYR and ZYYI blocks: Zyy is taken as 0."));
       }},
      {"INF and NaN variances are no variances: their points are off", ImpedanceFile(xy + ">ZXY.VAR //3\n0.5 INF -1.#IND\n"), "",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_impedances[0].VarZxy, 0.5);
         EXPECT_EQ(e.m_impedances[1].VarZxy, std::numeric_limits<double>::infinity());
         EXPECT_TRUE(std::isnan(e.m_impedances[2].VarZxy) && !IsUnknownVariance(e.m_impedances[2].VarZxy));
         EXPECT_EQ(e.m_rhoFlags[0], (std::vector<bool>{true, false, false}));
         EXPECT_EQ(e.m_phsFlags[0], (std::vector<bool>{true, false, false}));
       }},
      {"a piece that is no number is named", ImpedanceFile(xy + ">ZXY.VAR //3\n0.5 abc 2\n"),
       "The ZXY.VAR block holds \"abc\", which is not a number, as its value 2 of 3.", nullptr},
      {"a piece with junk after its number", ImpedanceFile(">ZXYR //3\n1 12abc 3\n>ZXYI //3\n4 5 6\n"),
       "The ZXYR block holds \"12abc\", which is not a number, as its value 2 of 3.", nullptr},
      {"a piece with a second point", ImpedanceFile(">ZXYR //3\n1 2 3\n>ZXYI //3\n4 1.5.5 6\n"),
       "The ZXYI block holds \"1.5.5\", which is not a number, as its value 2 of 3.", nullptr},
      {"a frequency in hexadecimal", ">HEAD\n>FREQ //2\n0x10 1\n>END\n",
       "The FREQ block holds \"0x10\", which is not a number, as its value 1 of 2.", nullptr},
      {"a count with junk", ">HEAD\n>FREQ //3x\n1 2 3\n>END\n", "The FREQ block's count 3x is not a number.",
       nullptr},
      {"FREQ short before the next header", ">HEAD\n>FREQ //3\n1 2\n>ZXYR //3\n1 2 3\n>END\n",
       "The FREQ block holds 2 of its 3 values.", nullptr},
      {"FREQ without a count", ">HEAD\n>FREQ\n1 2\n>END\n", "The FREQ block has no count of values.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    const std::string error = Read(edi, c.text);
    if (*c.error == 0) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error.rfind("Wrong EDI Format! ", 0), 0u) << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    if (c.check) c.check(edi);
  }
  CEdiFile edi;
  edi.m_dataId = "kept";
  EXPECT_EQ(edi.Read("/no/such/file.edi", 50.0), "Fail to Open EDI file: it does not exist.");
  EXPECT_EQ(edi.m_dataId, "kept");
}

// A file cut short says so, wherever the cut falls: here at every byte
// from its ZXX blocks to its end, which leaves it without its >END line and
// often without whole blocks. It is refused, or read with a warning that
// it may be cut short; an element it lost is missing (the YX points of a
// file without Zyx are disabled), never zero data.
TEST(EdiReader, AFileCutShortSaysSo) {
  const std::string whole = zr7test::ReadFileBytes(zr7test::DataDir() / "exchange" / "impedance.edi").value_or("");
  const std::size_t from = whole.find(">ZXXR");
  ASSERT_NE(from, std::string::npos);
  const std::string cutShort = "The file has no >END line: it may be cut short, and what followed is missing.";
  std::size_t refused = 0;
  for (std::size_t cut = from; cut < whole.rfind(">END"); ++cut) {
    SCOPED_TRACE(cut);
    CEdiFile edi;
    if (!Read(edi, whole.substr(0, cut)).empty()) {
      ++refused;
      continue;
    }
    EXPECT_TRUE(Warns(edi, cutShort));
    for (std::size_t i = 0; i < edi.m_impedances.size(); ++i) {
      if (edi.m_impedances[i].Zyx == std::complex<double>()) {
        EXPECT_FALSE(edi.m_rhoFlags[1][i] || edi.m_phsFlags[1][i]) << i;
      }
    }
  }
  EXPECT_GT(refused, 0u);
  CEdiFile edi;
  ASSERT_EQ(Read(edi, whole), "");
  EXPECT_TRUE(edi.m_warnings.empty());
}

TEST(EdiReader, ValuesEqualToEmptyAreMissingNeverData) {
  const std::string xyMissing = ">ZXYR //3\n1 1.0E32 3\n>ZXYI //3\n4 5 6\n";
  struct Case {
    const char* name;
    std::string text;  // after >HEAD, before >END
    std::vector<double> freqs;  // kept; none when the file is refused
    std::function<void(const CEdiFile&)> check;
  };
  const std::vector<Case> cases = {
      {"the standard's mark when the file gives none",
       ">FREQ //3\n100 10 1\n" + xyMissing + ">ZXY.VAR //3\n1.0E+32 2 3\n>ZYXR //3\n-1 -2 1.000000E+32\n"
           ">ZYXI //3\n-4 -5 -6\n>ZYX.VAR //3\n7 8 9\n>ZXXR //3\n0 0 0\n>ZXXI //3\n0 1E32 0\n",
       {100, 10, 1},
       [](const CEdiFile& e) {
         // A missing element is no number, never 0, and its variance unknown.
         const auto missing = [](std::complex<double> z) { return std::isnan(z.real()) && std::isnan(z.imag()); };
         EXPECT_TRUE(missing(e.m_impedances[1].Zxy));
         EXPECT_TRUE(IsUnknownVariance(e.m_impedances[1].VarZxy));
         EXPECT_TRUE(IsUnknownVariance(e.m_impedances[0].VarZxy));  // a missing variance: unknown, no error bar
         EXPECT_EQ(e.m_impedances[2].VarZxy, 3.0);
         EXPECT_TRUE(missing(e.m_impedances[2].Zyx));
         EXPECT_TRUE(IsUnknownVariance(e.m_impedances[2].VarZyx));
         EXPECT_EQ(e.m_impedances[1].Zyx, std::complex<double>(-2, -5));
         EXPECT_TRUE(missing(e.m_impedances[1].Zxx));
         EXPECT_EQ(e.m_rhoFlags[0], (std::vector<bool>{true, false, true}));
         EXPECT_EQ(e.m_phsFlags[0], (std::vector<bool>{true, false, true}));
         EXPECT_EQ(e.m_rhoFlags[1], (std::vector<bool>{true, true, false}));
         EXPECT_EQ(e.m_phsFlags[1], (std::vector<bool>{true, true, false}));
       }},
      {"the file's own mark: a missing frequency and one without Zxy and Zyx are left out",
       "EMPTY=-999\nELEV=-999.0\n>FREQ //4\n100 -999 1 0.1\n>ZROT //4\n5 6 -999 8\n>ZXYR //4\n1 2 -999 1E32\n"
       ">ZXYI //4\n4 5 6 7\n>ZYXR //4\n-1 -2 -3 -4\n>ZYXI //4\n-4 -5 -999 -6\n",
       {100, 0.1},
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_elev, 0.0);
         EXPECT_EQ(e.m_rotAngles, (std::vector<double>{5, 8}));
         EXPECT_EQ(e.m_impedances[1].Zxy, std::complex<double>(1e32, 7));  // not this file's mark: data
         EXPECT_EQ(e.m_impedances[1].Zyx, std::complex<double>(-4, -6));
         EXPECT_EQ(e.m_rhoFlags[0], (std::vector<bool>{true, true}));
       }},
      {"XY data only: a missing Zxy leaves its frequency out", ">FREQ //3\n100 10 1\n" + xyMissing, {100, 1},
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_impedances[1].Zxy, std::complex<double>(3, 6));
         EXPECT_EQ(e.m_rhoFlags[0], (std::vector<bool>{true, true}));
       }},
      {"the mark written from a float; a missing rotation angle is 0",
       "EMPTY=1.0E32\n>FREQ //3\n100 10 1\n>ZROT //3\n1 1.00000002E+32 2\n>ZXYR //3\n1 2 3\n"
       ">ZXYI //3\n4 1.00000002E+32 6\n",
       {100, 1},
       [](const CEdiFile& e) { EXPECT_EQ(e.m_rotAngles, (std::vector<double>{1, 2})); }},
      {"every frequency missing", ">FREQ //2\n1E32 1E32\n>ZXYR //2\n1 2\n>ZXYI //2\n4 5\n", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    const std::string error = Read(edi, ">HEAD\n" + c.text + ">END\n");
    if (c.freqs.empty()) {
      EXPECT_EQ(error, "Wrong EDI Format! Every frequency of the file is marked as a missing value (EMPTY).");
      continue;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(edi.m_freqs, c.freqs);
    const std::size_t n = c.freqs.size();
    EXPECT_EQ(edi.m_rotAngles.size(), n);
    EXPECT_EQ(edi.m_impedances.size(), n);
    for (const auto* flags : {&edi.m_rhoFlags, &edi.m_phsFlags}) {
      EXPECT_EQ((*flags)[0].size(), n);
      EXPECT_EQ((*flags)[1].size(), n);
    }
    // Nothing of the size of a mark is taken as a number.
    for (const CImpTensor& z : edi.m_impedances) {
      for (double v : {z.VarZxx, z.VarZxy, z.VarZyx, z.VarZyy}) EXPECT_FALSE(std::fabs(v) >= 1e30) << v;
    }
    c.check(edi);
  }
}

TEST(EdiReader, ReadsHeadKeysLeniently) {
  struct Case {
    const char* head;
    std::function<void(const CEdiFile&)> check;
  };
  const Case cases[] = {
      // A number of the head that is not wholly one is missing, and named.
      {"  dataid = \"Site 4\"  \r\n\tboxsn=12abc\nacqby=Ann\nREFTYPE=cart\nMAXMEAS=7\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_dataId, "Site 4");
         EXPECT_EQ(e.m_boxSn, 0);
         EXPECT_TRUE(Warns(e, "The value BOXSN=12abc is not a number; the box serial is taken as 0."));
         EXPECT_EQ(e.m_acqBy, "Ann");
         EXPECT_EQ(e.m_refCode, 0);
         EXPECT_EQ(e.m_maxMeas, 7);
       }},
      {"BOXSN=A12\nREFTYPE=RMT\nMAXMEAS=5\nELEV=1e\nEMPTY=0x10\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_boxSn, 0);
         EXPECT_EQ(e.m_refCode, 2);  // a remote reference needs 7 channels
         EXPECT_EQ(e.m_elev, 0.0);
         EXPECT_TRUE(Warns(e, "The value ELEV=1e is not a number; it is taken as missing."));
         EXPECT_TRUE(Warns(e, "The value EMPTY=0x10 is not a number; the mark of a missing value is taken as "
                              "1.0E+32."));
       }},
      {"MAXMEAS=5.5\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_maxMeas, 4);
         EXPECT_TRUE(Warns(e, "The value MAXMEAS=5.5 is not a number; 4 channels are taken."));
       }},
      {"BOXSN=\nREFTYPE=LOCH\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_boxSn, 0);
         EXPECT_EQ(e.m_refCode, 1);
         EXPECT_EQ(e.m_maxMeas, 4);  // MAXMEAS missing
       }},
      {"REFTYPE=LOCE\nACQDATE=2021-05-04\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_refCode, 2);
         EXPECT_EQ(e.m_acqTime, MakeTime(2021, 5, 4, 0, 0));  // no ACQTIME: midnight
       }},
      {"ACQTIME=05:06:07\nACQDATE=04/05/2021\n",
       [](const CEdiFile& e) { EXPECT_EQ(e.m_acqTime, MakeTime(2021, 5, 4, 5, 6) + 7); }},
      // The first line that begins with a key is taken: LATITUDE before LAT.
      {"LATITUDE=N:10:30\nLAT=45:30:0\nLONG=-0:30:0.00\nELEV=-12.5\nREFLAT=1:0:0\nREFELEV=\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_lat, 10.5);
         EXPECT_EQ(e.m_lon, -0.5);
         EXPECT_EQ(e.m_elev, -12.5);
         EXPECT_EQ(e.m_refLat, 1.0);
         EXPECT_EQ(e.m_refElev, 0.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    CEdiFile edi;
    edi.m_progVers = "kept";
    EXPECT_EQ(Read(edi, std::string(">HEAD\n") + c.head + kOneFrequency + ">END\n"), "");
    c.check(edi);
    EXPECT_EQ(edi.m_progVers, "kept");
  }
}

TEST(EdiReader, ParsesDegreesInEveryForm) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"45:30:0.00", 45.5},
      {"-33:51:54.00", -33.865},
      {"0:30:0.00", 0.5},
      {"-0:30:0.00", -0.5},
      {"45.5", 45.5},  // decimal degrees
      {"-37.5123", -37.5123},
      {"12:30", 12.5},  // degrees and minutes
      {"12:30.5", 12.0 + 30.5 / 60.0},
      {"N:12:30", 12.5},
      {"S:33:51:54", -33.865},
      {"W:12:30:0", -12.5},
      {"+127:7:34.907", 127.0 + 7.0 / 60.0 + 34.907 / 3600.0},  // a sign, not a label
      {"+12:30:45", 12.5125},
      {" 12 : 30 : 36 ", 12.51},
      {"12:x:0", std::nullopt},
      {"12:30:y", std::nullopt},
      {"W:12:x", std::nullopt},
      {"12:60:0", std::nullopt},
      {"12.5:30:0", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& [text, degrees] : cases) {
    SCOPED_TRACE(text);
    const std::optional<double> got = ParseEdiDegrees(text);
    ASSERT_EQ(got.has_value(), degrees.has_value());
    if (degrees) {
      EXPECT_NEAR(*got, *degrees, 1e-12);
    }
    EXPECT_EQ(ParseDms(text), degrees.value_or(0.0));
  }
  // Digits beyond the double range are no degrees, nor minutes.
  EXPECT_EQ(ParseEdiDegrees(std::string(400, '1')), std::nullopt);
  EXPECT_EQ(ParseEdiDegrees("12:" + std::string(400, '1') + ":0"), std::nullopt);
}

TEST(EdiReader, TakesLocalAndRemoteChannelsFromTheDefinitions) {
  struct Case {
    const char* name;
    const char* defs;
    std::function<void(const CEdiFile&)> check;
  };
  const Case cases[] = {
      {"lower ID first whatever the file order",
       ">EMEAS ID=6 CHTYPE=EX AZM=5 70\n>EMEAS ID=1 CHTYPE=EX AZM=20 90\n>EMEAS ID=2 CHTYPE=EY AZM=110 95\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_azimuth, 20.0);
         EXPECT_EQ(e.m_exDipole, 90.0);
         EXPECT_EQ(e.m_rmtExDipole, 70.0);
         EXPECT_EQ(e.m_eyDipole, 95.0);
         EXPECT_EQ(e.m_rmtEyDipole, -1.0);  // no second EY: kept
       }},
      {"SEG form with coordinates: the distance between the electrodes",
       ">EMEAS ID=1001.001 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n>EMEAS ID=1002.001 CHTYPE=EY X=0 Y=-30 X2=40 Y2=0\n"
       ">HMEAS ID=1003.001 CHTYPE=HX X=0 Y=0 AZM=30\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_exDipole, 100.0);
         EXPECT_EQ(e.m_eyDipole, 50.0);
         EXPECT_EQ(e.m_azimuth, 0.0);  // the direction of EX's electrodes
         EXPECT_EQ(e.m_hxId, "");
       }},
      {"SEG form: the azimuth from the electrodes when there is no AZM",
       ">EMEAS ID=1 CHTYPE=EX X=0 Y=0 X2=30 Y2=30\n",
       [](const CEdiFile& e) {
         EXPECT_NEAR(e.m_exDipole, 30.0 * std::sqrt(2.0), 1e-12);
         EXPECT_NEAR(e.m_azimuth, 45.0, 1e-12);
       }},
      {"no definitions", "",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_exDipole, 33.0);  // the default passed in
         EXPECT_EQ(e.m_azimuth, 0.0);
         EXPECT_EQ(e.m_hzId, "kept");
       }},
      // A value that is not wholly a number, or is the EMPTY value, is
      // missing; the first is named.
      {"values with junk or missing",
       ">EMEAS ID=1 CHTYPE=EX AZM=12abc 1.5.5\n>EMEAS ID=2 CHTYPE=EY AZM=1.0E+32 1.0E+32\n"
       ">HMEAS ID=3 CHTYPE=HX AZM=1e H1\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_azimuth, 0.0);
         EXPECT_EQ(e.m_exDipole, 50.0);
         EXPECT_EQ(e.m_eyDipole, 50.0);
         EXPECT_EQ(e.m_hxId, "H1");
         EXPECT_EQ(std::vector<std::string>(e.m_warnings.begin() + 1, e.m_warnings.end()),  // after the position's
                   (std::vector<std::string>{"The EX definition's AZM=12abc is not a number; it is taken as missing.",
                                             "The EX definition's dipole length 1.5.5 is not a number; it is taken "
                                             "as missing.",
                                             "The HX definition's AZM=1e is not a number; it is taken as missing."}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    edi.m_azimuth = 99.0;
    edi.m_rmtEyDipole = -1.0;
    edi.m_hzId = "kept";
    std::istringstream in(std::string(">HEAD\n>=DEFINEMEAS\n") + c.defs + kOneFrequency + ">END\n");
    EXPECT_EQ(edi.Read(in, 33.0), "");
    c.check(edi);
  }
}

// A hand-made spectra file of a site with Zxy = 1 + 2i and Zyx = -3 - i, in
// the layout of the writers of such files: channels Hx, Hy, Hz, Ex, Ey,
// Re S(i, j) below the diagonal and Im S(i, j) at the mirrored place above
// it, 25 values wrapped 7 a line. Two windows, H = (1, 0) and H = (0, 1),
// Hz = 0.1 Hx, E = Z H, give S(Hx,Hx) = S(Hy,Hy) = 1, S(Hz,Hx) = 0.1,
// S(Ex,Hy) = Zxy, S(Ey,Hx) = Zyx, S(Ey,Hz) = 0.1 Zyx, |Zxy|^2 = 5, |Zyx|^2 = 10.
constexpr const char* kKnownSpectra =
    ">SPECTRA FREQ=10 ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\n"
    "1 0 0 0 -1 0 1\n"
    "0 2 0 0.1 0 0.01 0\n"
    "-0.1 0 1 0 5 0 -3\n"
    "0 -0.3 0 10\n";

TEST(EdiReader, ReadsTheSpectraOfOtherWritersWithTheirSignAndChannelOrder) {
  const std::string hFirstDefinitions =
      ">HMEAS ID=1001.001 CHTYPE=HX X=0 Y=0 AZM=15\n>HMEAS ID=1002.001 CHTYPE=HY X=0 Y=0 AZM=105\n"
      ">HMEAS ID=1003.001 CHTYPE=HZ X=0 Y=0\n>EMEAS ID=1004.001 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n"
      ">EMEAS ID=1005.001 CHTYPE=EY X=0 Y=-50 X2=0 Y2=50\n";
  // The same channels defined E first, with the matrix order in >=SPECTRASECT.
  const std::string eFirstWithSection =
      ">EMEAS ID=14 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n>EMEAS ID=15 CHTYPE=EY X=0 Y=-50 X2=0 Y2=50\n"
      ">HMEAS ID=21 CHTYPE=HX X=0 Y=0 AZM=15\n>HMEAS ID=22 CHTYPE=HY X=0 Y=0 AZM=105\n"
      ">HMEAS ID=23 CHTYPE=HZ X=0 Y=0\n"
      ">=SPECTRASECT\nSECTID=\"K\"\nNCHAN=5\nNFREQ=1\n// 5\n21 22 23\n14 15\n";
  for (const std::string& definitions : {hFirstDefinitions, eFirstWithSection}) {
    SCOPED_TRACE(definitions);
    CEdiFile edi;
    ASSERT_EQ(Read(edi, ">HEAD\nLAT=1\nLONG=2\n>=DEFINEMEAS\nMAXMEAS=9999\n" + definitions + kKnownSpectra + ">END\n"),
              "");
    ASSERT_EQ(edi.m_spectra.size(), 1u);
    const CCrossPow& s = edi.m_spectra[0];
    EXPECT_EQ(s.Weight, 20.0);
    EXPECT_EQ(edi.m_bandwidths[0], 2.5);
    const double autos[] = {5, 10, 1, 1, 0.01};  // Ex Ey Hx Hy Hz
    for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(s.Matrix[c][c], autos[c]) << c;
    EXPECT_EQ(s.GetElement(Ex, Hy), std::complex<double>(1, 2));    // S(Ex, Hy) = Zxy
    EXPECT_EQ(s.GetElement(Ey, Hx), std::complex<double>(-3, -1));  // S(Ey, Hx) = Zyx
    const CImpTensor z = s.CalcImpedance(false, ImpRefType{1});
    EXPECT_NEAR(std::abs(z.Zxy - std::complex<double>(1, 2)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(z.Zyx - std::complex<double>(-3, -1)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(z.Zxx) + std::abs(z.Zyy), 0.0, 1e-12);
    EXPECT_NEAR(s.CalcTipper(ImpRefType{1}).Tx.real(), 0.1, 1e-12);
    EXPECT_EQ(edi.m_exDipole, 100.0);
  }
}

// kKnownSpectra without its Ey: Hx, Hy, Hz and Ex, 16 values.
constexpr const char* kSpectraWithoutEy =
    ">SPECTRA FREQ=10 ROTSPEC=0 AVGT=20 // 16\n"
    "1 0 0 0\n"
    "0 1 0 2\n"
    "0.1 0 0.01 0\n"
    "0 1 0 5\n";

// A channel that the SPECTRA blocks lack is missing, never zeros: the
// elements that need it have their points disabled, a file without an
// impedance is refused, and the file's own reference gives way to the local
// H one where it lacks a channel. Each is named.
TEST(EdiReader, AChannelTheSpectraLackIsMissing) {
  const std::string hFirst = ">HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n>HMEAS ID=3 CHTYPE=HZ\n";
  const std::string noEy = hFirst + ">EMEAS ID=4 CHTYPE=EX\n";
  const std::string allFive = noEy + ">EMEAS ID=5 CHTYPE=EY\n";
  const std::string noEyWarning = "The file has no EY channel: its YX points are disabled.";
  const std::string localH =
      "The local E reference needs EX and EY: the impedance is estimated with the local H reference.";
  struct Case {
    const char* name;
    std::string head;     // keys of the head
    std::string defs;     // >=DEFINEMEAS lines
    std::string blocks;
    std::string error;    // of a refused file
    int32_t refCode;      // of a file read
    std::vector<bool> xy, yx;  // RhoX (= PhsX), RhoY (= PhsY) of each block
    std::vector<std::string> warnings;
  };
  const std::string eyBlock = std::string(kKnownSpectra);
  // The same block at 5 Hz: a frequency is given once.
  const auto at5 = [](std::string block) { return block.replace(block.find("FREQ=10 "), 8, "FREQ=5 "); };
  const Case cases[] = {
      {"every channel", "", allFive, eyBlock + at5(eyBlock), "", 2, {true, true}, {true, true}, {}},
      {"no EY with the local E reference", "", noEy, kSpectraWithoutEy + at5(kSpectraWithoutEy), "", 1,
       {true, true}, {false, false}, {noEyWarning, localH}},
      {"no EY with the local H reference", "REFTYPE=LOCH\n", noEy, kSpectraWithoutEy, "", 1, {true}, {false},
       {noEyWarning}},
      {"no EY, defined after the data", "", "", kSpectraWithoutEy + noEy, "", 1, {true}, {false},
       {noEyWarning, localH}},
      // Without definitions the blocks hold Ex, Ey, Hx, Hy, Hz, Rx, Ry in turn.
      {"one block of two without HY", "REFTYPE=LOCH\n", "",
       ">SPECTRA FREQ=10 // 16\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n"
       ">SPECTRA FREQ=5 // 9\n1 0 0\n0 1 0\n0 0 1\n",
       "", 1, {true}, {true},
       {"1 of the file's 2 SPECTRA blocks have no HY channel: no impedance can be estimated from them, and they are "
        "left out."}},
      {"a remote reference without its remote channels", "REFTYPE=RMT\n", "MAXMEAS=7\n" + allFive, eyBlock, "", 1,
       {true}, {true},
       {"The SPECTRA blocks lack the remote-reference channels: the impedance is estimated with the local H "
        "reference."}},
      {"no HX", "", ">HMEAS ID=2 CHTYPE=HY\n>HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX\n>EMEAS ID=5 CHTYPE=EY\n",
       eyBlock, "Wrong EDI Format! The SPECTRA blocks have no HX channel: no impedance can be estimated.", 0, {}, {},
       {}},
      {"no E channel", "", hFirst, ">SPECTRA FREQ=10 // 9\n1 0 0\n0 1 0\n0 0 1\n",
       "Wrong EDI Format! The SPECTRA blocks have no EX and EY channels: no impedance can be estimated.", 0, {}, {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        ">HEAD\nLAT=1:0:0\nLONG=2:0:0\n" + c.head + ">=DEFINEMEAS\n" + c.defs + c.blocks + ">END\n";
    CEdiFile edi;
    const std::string error = Read(edi, text);
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(edi.m_refCode, c.refCode);
    EXPECT_EQ(edi.m_rhoFlags[0], c.xy);
    EXPECT_EQ(edi.m_phsFlags[0], c.xy);
    EXPECT_EQ(edi.m_rhoFlags[1], c.yx);
    EXPECT_EQ(edi.m_phsFlags[1], c.yx);
    EXPECT_EQ(edi.m_warnings, c.warnings);
  }

  // The site of a file without EY: Zxy as the file holds it, no YX point.
  zr7test::TempDir dir;
  const std::string path = (dir / "noey.edi").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(path, ">HEAD\nLAT=1:0:0\nLONG=2:0:0\n>=DEFINEMEAS\n" + noEy +
                                                std::string(kSpectraWithoutEy) + ">END\n"));
  CMtStn site;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
  // The tipper is of HZ, HX and HY: without EY it keeps its point, Hz =
  // 0.1 Hx referred to the local H.
  EXPECT_EQ(warnings, (std::vector<std::string>{noEyWarning, localH}));
  EXPECT_TRUE(site.m_freqs.at(0).m_bTipper);
  double magnitude = 0.0, error = -1.0;
  site.m_freqs.at(0).m_crossPow.GetTipperMag(magnitude, error, site.m_tipRefType, 0.0);
  EXPECT_NEAR(magnitude, 0.1, 1e-12);
  EXPECT_EQ(site.m_impRefType, ImpRefType::LocalH);
  ASSERT_EQ(site.m_freqs.size(), 1u);
  const CMtFreq& f = site.m_freqs[0];
  EXPECT_TRUE(f.m_bRhoX && f.m_bPhsX);
  EXPECT_FALSE(f.m_bRhoY || f.m_bPhsY);
  const CImpTensor z = f.m_crossPow.CalcImpedance(false, site.m_impRefType);
  EXPECT_NEAR(std::abs(z.Zxy - std::complex<double>(1, 2)), 0.0, 1e-12);
  double rho = 0.0;
  EXPECT_TRUE(f.GetRhoXy(rho, nullptr, site.m_impRefType, 1.0));
  EXPECT_NEAR(rho, 0.2 / 10.0 * 5.0, 1e-12);
  EXPECT_FALSE(f.GetRhoYx(rho, nullptr, site.m_impRefType, 1.0));
}

TEST(EdiReader, TakesEveryWholeSpectraBlockAndRefusesOneThatDisagreesWithItsCount) {
  // Blocks of Ex, Ey, Hx and Hy, the fewest channels that give an impedance.
  const std::string block =
      ">SPECTRA FREQ=8 ROTSPEC=3 AVGT=2 RhoXFlag=0 RhoYFlag=2 // 16\n1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n";
  // Another frequency: a frequency is given once.
  const std::string block9 = ">SPECTRA FREQ=9 // 16\n1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n";
  std::string wrapped = ">SPECTRA FREQ=2 // 49\n";
  for (int v = 1; v <= 49; ++v) wrapped += std::to_string(v) + (v % 5 == 0 ? "\n" : " ");
  wrapped += "\n";
  std::string eight = ">SPECTRA FREQ=4 // 64\n";
  for (int r = 0; r < 8; ++r) eight += "1 1 1 1 1 1 1 9\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t blocks;  // or, with a reason, none: the file is refused
    const char* reason;
  };
  const Case cases[] = {
      {"closed by >END", block + block9 + ">END\n", 2, ""},
      {"the last block ends the file", block + block9, 2, ""},
      {"tab-separated row", block + ">SPECTRA FREQ=4 // 16\n1\t2\t3\t4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n" + block9 +
       ">END\n", 3, ""},
      {"49 values wrapped 5 a line", wrapped + block + ">END\n", 2, ""},
      {"eight channels keep seven", eight + ">END\n", 1, ""},
      {"SPECTRASECT NFREQ agrees", ">=SPECTRASECT\nNFREQ=2\n" + block + block9 + ">END\n", 2, ""},
      {"a row of three values", block + ">SPECTRA FREQ=4 // 4\n1 2 3\n3 4\n>END\n", 0, "more values than its count 4"},
      {"too few values before the next block", ">SPECTRA FREQ=4 // 4\n1 2 3\n" + block + ">END\n", 0,
       "holds 3 of its 4 values"},
      {"no FREQ", ">SPECTRA AVGT=1 BW=2 // 4\n1 2\n3 4\n>END\n", 0, "has no FREQ"},
      {"count below one", ">SPECTRA FREQ=4 // 0\n>END\n", 0, "not a number of channels squared"},
      {"count not a square", ">SPECTRA FREQ=4 // 5\n1 2 3 4 5\n>END\n", 0, "not a number of channels squared"},
      {"a NaN in the matrix", ">SPECTRA FREQ=4 // 4\n1 NaN\n3 4\n>END\n", 0, "not a number"},
      {"a block with a missing value is left out", block + ">SPECTRA FREQ=6 // 4\n1 1.0E32\n3 4\n" + block9 + ">END\n",
       2, ""},
      {"a block of a missing frequency is left out",
       ">=SPECTRASECT\nNFREQ=2\n" + block + ">SPECTRA FREQ=1.0E32 // 4\n1 2\n3 4\n>END\n", 1, ""},
      {"every block missing", ">SPECTRA FREQ=1.0E32 // 4\n1 2\n3 4\n>END\n", 0, "marked as a missing value"},
      {"SPECTRASECT NFREQ disagrees", ">=SPECTRASECT\nNFREQ=3\n" + block + block9 + ">END\n", 0,
       "NFREQ=3 but the file holds 2"},
      // A header value or count that is not wholly a number is named, never
      // read by its numeric start.
      {"FREQ with junk", block + ">SPECTRA FREQ=12abc // 4\n1 2\n3 4\n>END\n", 0,
       "SPECTRA block 2 (FREQ=12abc) has FREQ=12abc, which is not a number."},
      {"AVGT of two points", ">SPECTRA FREQ=4 AVGT=1.5.5 // 4\n1 2\n3 4\n>END\n", 0, "has AVGT=1.5.5, which is not"},
      {"ROTSPEC in hexadecimal", ">SPECTRA FREQ=4 ROTSPEC=0x10 // 4\n1 2\n3 4\n>END\n", 0, "ROTSPEC=0x10, which"},
      {"AVGT NaN", ">SPECTRA FREQ=4 AVGT=NaN // 4\n1 2\n3 4\n>END\n", 0, "has AVGT=NaN, which is not a number"},
      {"a flag that is no integer", ">SPECTRA FREQ=4 PhsYFlag=1x // 4\n1 2\n3 4\n>END\n", 0,
       "has PhsYFlag=1x, which is not an integer"},
      {"a count with junk", ">SPECTRA FREQ=4 // 4x\n1 2\n3 4\n>END\n", 0, "not a number of channels squared: 4x"},
      {"a matrix value with junk", ">SPECTRA FREQ=4 // 4\n1 2\n3 4O\n>END\n", 0,
       "holds \"4O\", which is not a number, as its value 4 of 4"},
      {"NFREQ with junk", ">=SPECTRASECT\nNFREQ=2x\n" + block + block9 + ">END\n", 0, "NFREQ=2x is not a number."},
      {"no block at all", ">END\n", 0, "holds no frequency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    const std::string error = Read(edi, ">HEAD\n" + c.text);
    if (*c.reason != 0) {
      EXPECT_EQ(error.rfind("Wrong EDI Format! ", 0), 0u) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(error, "");
    ASSERT_EQ(edi.m_spectra.size(), c.blocks);
    EXPECT_EQ(edi.m_freqs.size(), c.blocks);
    EXPECT_EQ(edi.m_rhoFlags[1].size(), c.blocks);
    for (const CCrossPow& s : edi.m_spectra) {
      EXPECT_EQ(s.Size(), 7);
      for (const auto& row : s.Matrix) EXPECT_EQ(row.size(), 7u);
      for (const auto& row : s.Matrix) EXPECT_NE(row.back(), 9.0);
    }
  }
  CEdiFile edi;
  ASSERT_EQ(Read(edi, ">HEAD\n" + wrapped + block + ">END\n"), "");
  // The wrapped 7 x 7 block: row 1 holds 8 to 14; above the diagonal the
  // stack holds the negated mirror.
  EXPECT_EQ(edi.m_spectra[0].Matrix[1][0], 8.0);
  EXPECT_EQ(edi.m_spectra[0].Matrix[0][1], -2.0);
  EXPECT_EQ(edi.m_spectra[0].Matrix[6][6], 49.0);
  EXPECT_EQ(edi.m_freqs[1], 8.0);
  EXPECT_EQ(edi.m_rotAngles[1], 3.0);
  EXPECT_EQ(edi.m_spectra[1].Weight, 2.0);
  EXPECT_EQ(edi.m_spectra[1].Matrix[1][0], 5.0);
  EXPECT_FALSE(edi.m_rhoFlags[0][1]);
  EXPECT_TRUE(edi.m_rhoFlags[1][1]);  // an integer other than 0 sets the flag
  EXPECT_TRUE(edi.m_phsFlags[0][1]);  // a missing flag is set

  // Header values that are missing take the values of missing keys.
  ASSERT_EQ(Read(edi, ">HEAD\nEMPTY=-1\n>SPECTRA FREQ=8 ROTSPEC=-1 AVGT=-1 BW=-1.0 // 16\n1 2 3 4\n5 6 7 8\n"
                      "9 10 11 12\n13 14 15 16\n>END\n"),
            "");
  ASSERT_EQ(edi.m_spectra.size(), 1u);
  EXPECT_TRUE(std::isnan(edi.m_spectra[0].Weight));  // a missing weight is none, never 1
  EXPECT_EQ(edi.m_rotAngles[0], 0.0);
  EXPECT_EQ(edi.m_bandwidths[0], 0.0);
}

// Soundings of other writers whose remote HX and HY carry the IDs of the
// local HX and HY, in their definitions and in the >=SPECTRASECT list
// (HX, HY, HZ, EX, EY with the IDs 11.001 to 15.001, then 11.001 and 12.001
// again), made from Zxy of 100 ohm-m at 45 degrees and Zyx of 400 ohm-m
// whose phase (of -Zyx) is 60 degrees, with small diagonal elements. The 6th
// and 7th channels are the remote pair, read from their own rows and
// columns:
// - local-reference-spectra.edi: three windows at 100, 10 and 1 Hz, its
//   remote rows and columns a copy of the local H's, so that the remote
//   estimate is the local-reference one;
// - remote-pair-with-local-ids.edi, in the layout of a real sounding of
//   this kind (IEA00184_Qut.edi: no REFTYPE, MAXMEAS=99999, definitions by
//   electrode and coil positions, a matrix of five values a line): at
//   9939.1, 100 and 0.97656 Hz, three windows of the field with a remote
//   pair of its own (Rx = 0.95 Hx + 0.1i Hy, Ry = 0.05 Hx + 1.05 Hy), two of
//   noise in the local Hx and Hy alone and one in the remote pair alone. Its
//   remote estimate is the model's; the local H one lies more than 20 %
//   below it.
// The sounding of remote-pair-with-local-ids.edi with its EY channel and
// its remote pair taken out (spectra-without-ey.edi: HX, HY, HZ, EX): the
// tipper is of Hz, Hx and Hy, so every tipper point stays on, with the
// tipper of the same matrices referred to the local H in the whole file;
// the site's pages and exports have it, HZ and all.
TEST(EdiReader, ASoundingWithoutEyKeepsItsTipper) {
  const std::string dir = (zr7test::DataDir() / "exchange").string();
  CMtStn whole, site;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(dir + "/remote-pair-with-local-ids.edi", 50.0, whole, warnings), "");
  ASSERT_EQ(ImportEdiFile(dir + "/spectra-without-ey.edi", 50.0, site, warnings), "");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "The file has no EY channel: its YX points are disabled.",
                          "The local E reference needs EX and EY: the impedance is estimated with the local H "
                          "reference."}));
  ASSERT_EQ(site.m_freqs.size(), 3u);
  ASSERT_EQ(whole.m_freqs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CMtFreq& f = site.m_freqs[i];
    SCOPED_TRACE(f.m_freq);
    ASSERT_TRUE(f.HasTipper());
    EXPECT_TRUE(f.m_bTipper);
    EXPECT_EQ(f.m_crossPow.GetElement(ChannelSlot::Ey, ChannelSlot::Ey).real(), 0.0);
    const TipperResult local = whole.m_freqs[i].m_crossPow.CalcTipper(ImpRefType::LocalH);
    const double want = std::sqrt(std::norm(local.Tx) + std::norm(local.Ty));
    ASSERT_GT(want, 0.0);
    double magnitude = 0.0, error = 0.0;
    f.m_crossPow.GetTipperMag(magnitude, error, site.m_tipRefType, f.m_angle);
    EXPECT_NEAR(magnitude / want, 1.0, 1e-9);
    EXPECT_TRUE(std::isfinite(error));
  }
  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(site, edi, dir + "/spectra-without-ey.edi"));
  EXPECT_EQ(edi.m_maxMeas, 5);
}

TEST(EdiReader, ReadsARemotePairNamedByTheLocalHIdsFromItsOwnRowsAndColumns) {
  const std::string warning =
      "The reference channels HX 11.001 and HY 12.001 of the SPECTRA blocks repeat the IDs of local channels: they "
      "are read from their own rows and columns as the remote-reference pair.";
  struct Case {
    const char* file;
    std::size_t frequencies;
    bool ownRemote;  // the remote rows and columns hold a field of their own
  };
  for (const Case& c : {Case{"local-reference-spectra.edi", 3, false}, Case{"remote-pair-with-local-ids.edi", 3, true}}) {
    SCOPED_TRACE(c.file);
    const std::string path = (zr7test::DataDir() / "exchange" / c.file).string();
    CMtStn site;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
    EXPECT_EQ(warnings, std::vector<std::string>{warning});
    EXPECT_EQ(site.m_impRefType, ImpRefType::Remote);
    // Magnetic remote channels, though the file names no remote coil, at
    // the place of its remote sensors: the measurement reference.
    EXPECT_EQ(site.m_rmtHxCoil, "HX");
    EXPECT_EQ(site.m_rmtHyCoil, "HY");
    EXPECT_EQ(site.m_rmtExDipole, 0.0);
    EXPECT_EQ(site.m_rmtLat, site.m_lat);
    EXPECT_EQ(site.m_rmtLon, site.m_lon);
    EXPECT_EQ(site.GetRefTypeName(site.m_impRefType), "RmtH");
    EXPECT_EQ(site.m_exDipole, 100.0);
    ASSERT_EQ(site.m_freqs.size(), c.frequencies);
    for (const CMtFreq& f : site.m_freqs) {
      SCOPED_TRACE(f.m_freq);
      EXPECT_TRUE(f.m_bRhoX && f.m_bRhoY && f.m_bPhsX && f.m_bPhsY);
      double rho = 0.0;
      ASSERT_TRUE(f.GetRhoXy(rho, nullptr, site.m_impRefType, 1.0));
      EXPECT_NEAR(rho, 100.0, 1e-3 * 100.0);
      ASSERT_TRUE(f.GetRhoYx(rho, nullptr, site.m_impRefType, 1.0));
      EXPECT_NEAR(rho, 400.0, 1e-3 * 400.0);
      EXPECT_NEAR(f.CalcPhaseXy(nullptr, site.m_impRefType), 45.0, 0.05);
      EXPECT_NEAR(f.CalcPhaseYx(nullptr, site.m_impRefType, true), 60.0, 0.05);
      // The local H estimate of the same matrices: the reference pair's
      // own data are what tell the two apart.
      const double local = f.CalcRhoXy(nullptr, ImpRefType::LocalH, 1.0);
      if (c.ownRemote) {
        EXPECT_LT(local, 0.8 * 100.0);
      } else {
        EXPECT_NEAR(local, 100.0, 1e-3 * 100.0);
      }
    }
    // The program's own export of the site keeps the remote pair.
    CEdiFile edi;
    ASSERT_TRUE(ToEdiFile(site, edi, path));
    EXPECT_EQ(edi.m_maxMeas, 7);
    std::stringstream text;
    edi.Write(text);
    CEdiFile back;
    ASSERT_EQ(back.Read(text, 50.0), "");
    EXPECT_EQ(back.m_refCode, 0);
    ASSERT_EQ(back.m_spectra.size(), c.frequencies);
    const CImpTensor z = back.m_spectra[0].CalcImpedance(false, ImpRefType::Remote);
    EXPECT_NEAR(0.2 * std::norm(z.Zxy) / back.m_freqs[0], 100.0, 1e-3 * 100.0);
  }
  // The impedance form names its remote pair the same way: by the place of
  // its definitions, magnetic without sensor ids, 1 km north of the
  // measurement reference.
  CEdiFile edi;
  ASSERT_EQ(Read(edi, ">HEAD\nLAT=1\nLONG=2\nREFTYPE=RMT\n>=DEFINEMEAS\nMAXMEAS=7\nREFLAT=1\nREFLONG=2\n"
                      ">HMEAS ID=11.001 CHTYPE=HX X=0 Y=0 AZM=0\n>HMEAS ID=12.001 CHTYPE=HY X=0 Y=0 AZM=90\n"
                      ">EMEAS ID=14.001 CHTYPE=EX X=-50 Y=0 X2=50 Y2=0\n>EMEAS ID=15.001 CHTYPE=EY X=0 Y=-50 X2=0 Y2=50\n"
                      ">HMEAS ID=11.001 CHTYPE=HX X=1000 Y=0 AZM=0\n>HMEAS ID=12.001 CHTYPE=HY X=1000 Y=0 AZM=90\n" +
                      std::string(kOneFrequency) + ">END\n"),
            "");
  EXPECT_EQ(edi.m_refCode, 0);
  EXPECT_EQ(edi.m_rmtHxId, "HX");
  EXPECT_EQ(edi.m_rmtHyId, "HY");
  EXPECT_EQ(edi.m_rmtExDipole, 0.0);
  EXPECT_NEAR(edi.m_refLat, 1.0 + 1000.0 / (6371000.0 * std::acos(-1.0) / 180.0), 1e-12);
  EXPECT_NEAR(edi.m_refLon, 2.0, 1e-12);
  // Spectra without the remote pair's rows and columns have no remote
  // channels, whatever the definitions say.
  ASSERT_EQ(Read(edi, ">HEAD\nLAT=1\nLONG=2\n>=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n"
                      ">HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX\n>EMEAS ID=5 CHTYPE=EY\n>HMEAS ID=1 CHTYPE=HX X=1000\n"
                      ">HMEAS ID=2 CHTYPE=HY X=1000\n>SPECTRA FREQ=10 // 25\n1 0 0 0 0\n0 1 0 0 0\n0 0 1 0 0\n"
                      "0 5 0 25 0\n-5 0 0 0 25\n>END\n"),
            "");
  EXPECT_EQ(edi.m_rmtHxId, "");
  EXPECT_EQ(edi.m_rmtHyId, "");
  EXPECT_EQ(edi.m_refLat, 0.0);
  EXPECT_EQ(edi.m_refLon, 0.0);
  // Offsets that lead off the earth give no remote place.
  for (const char* offsets : {"X=1e7 Y=0", "X=0 Y=1e300", "X=0 Y=1e9"}) {
    SCOPED_TRACE(offsets);
    ASSERT_EQ(Read(edi, ">HEAD\nLAT=1\nLONG=2\n>=DEFINEMEAS\nMAXMEAS=7\n>HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n"
                        ">EMEAS ID=3 CHTYPE=EX\n>EMEAS ID=4 CHTYPE=EY\n>HMEAS ID=6 CHTYPE=HX " +
                        std::string(offsets) + "\n>HMEAS ID=7 CHTYPE=HY\n" + kOneFrequency + ">END\n"),
              "");
    EXPECT_EQ(edi.m_rmtHxId, "HX");
    EXPECT_EQ(edi.m_refLat, 0.0);
    EXPECT_EQ(edi.m_refLon, 0.0);
  }
}

// The channels of SPECTRA matrices by their place in the file's order and
// their type; IDs that cannot be matched refuse the file, by name.
TEST(EdiReader, MatchesSpectraChannelsByPlaceAndType) {
  const std::string fixture =
      zr7test::ReadFileBytes(zr7test::DataDir() / "exchange" / "local-reference-spectra.edi").value();
  const auto edit = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const auto edited = [&](const std::string& from, const std::string& to) { return edit(fixture, from, to); };
  const std::string list = "11.001      12.001      13.001      14.001      15.001      11.001      12.001";
  const std::string section = ">=SPECTRASECT";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
    std::vector<int> slots;  // EdiSpectraChannels
  };
  const Case cases[] = {
      {"the list", fixture, "", {2, 3, 4, 0, 1, 5, 6}},
      {"an ID no line defines", edited(list, "11.001 12.001 13.001 14.001 15.001 21.001 22.5"),
       "Wrong EDI Format! The >=SPECTRASECT list names the channel IDs 21.001, 22.5, which no >EMEAS or >HMEAS "
       "line defines.",
       {}},
      {"an ID of two types",
       edited(">EMEAS ID=15.001 CHTYPE=EY", ">EMEAS ID=15.001 CHTYPE=EY X=0\n>EMEAS ID=13.001 CHTYPE=EX"),
       "Wrong EDI Format! The channel ID 13.001 of the >=SPECTRASECT list is defined both as HZ and as EX.", {}},
      {"a list cut short", edited(list, "11.001 12.001 13.001"),
       "Wrong EDI Format! The >=SPECTRASECT list of channel IDs holds 3 of its 7 values.", {}},
      {"a list count that is no number", edited("// 7", "// seven"),
       "Wrong EDI Format! The >=SPECTRASECT list of channel IDs has the count \"seven\", which is no number above 0.",
       {}},
      // Without a list: the definitions, those that repeat an ID after the
      // others.
      {"the definitions alone", edited(section, ">=SPECTRAX"), "", {2, 3, 4, 0, 1, 5, 6}},
      {"the definitions alone, an ID of two types",
       edit(edited(section, ">=SPECTRAX"), ">EMEAS ID=14.001 CHTYPE=EX", ">EMEAS ID=11.001 CHTYPE=EX"),
       "Wrong EDI Format! The channel ID 11.001 is defined both as HX and as EX.", {}},
      // A remote pair of its own, by place: the second HX and HY.
      {"a remote pair of its own",
       edit(edited(list, "11.001 12.001 13.001 14.001 15.001 16.001 17.001"), section,
            ">HMEAS ID=16.001 CHTYPE=HX\n>HMEAS ID=17.001 CHTYPE=HY\n" + section),
       "", {2, 3, 4, 0, 1, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    EXPECT_EQ(Read(edi, c.text), c.error);
    if (!c.error.empty()) continue;
    std::vector<std::string> lines;
    std::istringstream in(c.text);
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      while (!line.empty() && line.front() == ' ') line.erase(0, 1);
      if (!line.empty()) lines.push_back(line);
    }
    EXPECT_EQ(EdiSpectraChannels(lines).slots, c.slots);
    ASSERT_EQ(edi.m_spectra.size(), 3u);
    const CImpTensor z = edi.m_spectra[2].CalcImpedance(false, ImpRefType{edi.m_refCode});
    EXPECT_NEAR(0.2 * std::norm(z.Zxy) / edi.m_freqs[2], 100.0, 1e-2);
  }
  // Definitions without an ID repeat none: each is a channel of its own, in
  // the file's order.
  EXPECT_EQ(EdiSpectraChannels({">HMEAS CHTYPE=HX", ">HMEAS CHTYPE=HY", ">EMEAS CHTYPE=EX", ">EMEAS CHTYPE=EY",
                                ">HMEAS CHTYPE=HX"})
                .slots,
            (std::vector<int>{2, 3, 0, 1, 5}));
}

TEST(EdiReader, ReadsTheLayoutsOfOtherWriters) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const CEdiFile&)> check;
  };
  const Case cases[] = {
      {"two-digit-year date, month first",
       ">HEAD\nACQDATE=11/01/15\n" + std::string(kOneFrequency),
       [](const CEdiFile& e) { EXPECT_EQ(e.m_acqTime, MakeTime(2015, 11, 1, 0, 0)); }},
      {"two-digit-year date with a time, day first when the month cannot be first",
       ">HEAD\nACQDATE=25/12/98\nACQTIME=10:20:30\n" + std::string(kOneFrequency),
       [](const CEdiFile& e) { EXPECT_EQ(e.m_acqTime, MakeTime(1998, 12, 25, 10, 20) + 30); }},
      // The program's times begin in 1970: two-digit years from 70 on are
      // the 1900s, those below it the 2000s.
      {"two-digit year 69 is 2069", ">HEAD\nACQDATE=06/30/69\nACQTIME=12:00:00\n" + std::string(kOneFrequency),
       [](const CEdiFile& e) { EXPECT_EQ(e.m_acqTime, MakeTime(2069, 6, 30, 12, 0)); }},
      {"two-digit year 70 is 1970", ">HEAD\nACQDATE=06/30/70\nACQTIME=12:00:00\n" + std::string(kOneFrequency),
       [](const CEdiFile& e) { EXPECT_EQ(e.m_acqTime, MakeTime(1970, 6, 30, 12, 0)); }},
      {"Fortran exponents, an underflow and a NaN variance",
       ">HEAD\n>FREQ //3\n5.000000D+01 2.5d-1 1E+00\n>ZXYR //3\n1e-400 -2.0D0 3\n>ZXYI //3\n4 5 6\n"
       ">ZXY.VAR //3\n0.5 NaN 1.5D-2\n",
       [](const CEdiFile& e) {
         EXPECT_EQ(e.m_freqs, (std::vector<double>{50.0, 0.25, 1.0}));
         EXPECT_EQ(e.m_impedances[0].Zxy, std::complex<double>(0.0, 4.0));
         EXPECT_EQ(e.m_impedances[1].Zxy, std::complex<double>(-2.0, 5.0));
         EXPECT_EQ(e.m_impedances[0].VarZxy, 0.5);
         // NaN is no variance: kept as it is, its points off.
         EXPECT_TRUE(std::isnan(e.m_impedances[1].VarZxy) && !IsUnknownVariance(e.m_impedances[1].VarZxy));
         EXPECT_EQ(e.m_rhoFlags[0], (std::vector<bool>{true, false, true}));
         EXPECT_EQ(e.m_impedances[2].VarZxy, 0.015);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    ASSERT_EQ(Read(edi, c.text + ">END\n"), "");
    c.check(edi);
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  const std::pair<const char*, std::optional<double>> numbers[] = {
      {"5.000000D+01", 50.0}, {"-1.5d-2", -0.015}, {"+2", 2.0},     {"1e-400", 0.0},   {".5", 0.5},
      {"nan", nan},           {"-NaN", nan},       {"INF", inf},    {"-inf", -inf},    {"+Infinity", inf},
      {"1.#INF00", inf},      {"-1.#INF", -inf},   {"-1.#IND", nan}, {"1.#QNAN", nan},  {"1.#", std::nullopt},
      {"INFO", std::nullopt}, {"1e400", std::nullopt}, {"x1", std::nullopt}, {"-", std::nullopt},
      // A piece that is not wholly a number is none, not its numeric start.
      {"12abc", std::nullopt}, {"1.5.5", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
      {"1OO", std::nullopt},   {"1e-400x", std::nullopt}, {"NaNa", std::nullopt}, {"1.#INFO", std::nullopt},
  };
  // A long number is read whole, never cut short.
  EXPECT_EQ(ParseEdiNumber(std::string(100, '1')), std::strtod(std::string(100, '1').c_str(), nullptr));
  for (const auto& [text, value] : numbers) {
    SCOPED_TRACE(text);
    const std::optional<double> got = ParseEdiNumber(text);
    ASSERT_EQ(got.has_value(), value.has_value());
    if (value && std::isnan(*value)) {
      EXPECT_TRUE(std::isnan(*got));
    } else if (value) {
      EXPECT_EQ(*got, *value);
    }
  }
}

// A position that cannot be read, or that lies beyond the degrees of a place
// on the earth, is missing: named in a warning, the measurement reference
// taken in its place where the file gives one, and the site kept.
TEST(EdiReader, TakesThePositionInEveryFormAndWarnsWhenItCannot) {
  const std::string atZero = "The file gives no readable position; the site is placed at 0.";
  const std::string reference = "REFLAT=-30:55:51.84\nREFLONG=+136:34:38.99\nREFELEV=110\n";
  const double refLat = -(30.0 + 55.0 / 60.0 + 51.84 / 3600.0);
  const double refLon = 136.0 + 34.0 / 60.0 + 38.99 / 3600.0;
  struct Case {
    const char* name;
    std::string head;
    std::string definitions;
    double lat, lon, elev, refLat, refLon;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"decimal degrees and LON", "LAT=-37.5123\nLON=145.25\nELEV=12\n", "", -37.5123, 145.25, 12, 0, 0, {}},
      {"a leading + sign", "LAT=+45:30:0\nLONG=+127:7:34.907\n", "", 45.5, 127.0 + 7.0 / 60.0 + 34.907 / 3600.0, 0,
       0, 0, {}},
      {"degrees and minutes", "LAT=12:30\nLONG=-3:15.5\n", "", 12.5, -(3.0 + 15.5 / 60.0), 0, 0, 0, {}},
      {"only the measurement reference of DEFINEMEAS", "", reference, refLat, refLon, 110, 0, 0, {}},
      {"the head's position first, its REFLAT the remote site's", "LAT=1\nLONG=2\nREFLAT=3\nREFLONG=4\n",
       "REFLAT=-30\nREFLONG=136\n", 1, 2, 0, 3, 4, {}},
      {"90 and 360 are places", "LAT=-90\nLONG=360\n", "", -90, 360, 0, 0, 0, {}},
      {"an unreadable position", "LAT=somewhere\nLONG=2\n", "", 0, 2, 0, 0, 0,
       {"The position LAT=somewhere cannot be read.", atZero}},
      {"an unreadable latitude", "LAT=abc\nLONG=2\n", "", 0, 2, 0, 0, 0, {"The position LAT=abc cannot be read.", atZero}},
      {"a latitude of 95", "LAT=95:00:00.00\nLONG=2\n", "", 0, 2, 0, 0, 0,
       {"The position LAT=95:00:00.00 lies beyond 90 degrees: it is no place on the earth, and it is taken as "
        "missing.",
        atZero}},
      {"a latitude of 95 with a measurement reference", "LAT=95:00:00.00\nLONG=2\n", reference, refLat, 2, 110, 0, 0,
       {"The position LAT=95:00:00.00 lies beyond 90 degrees: it is no place on the earth, and it is taken as "
        "missing."}},
      {"a longitude of -400", "LAT=1\nLONG=-400\n", "", 1, 0, 0, 0, 0,
       {"The position LONG=-400 lies beyond 360 degrees: it is no place on the earth, and it is taken as missing.",
        atZero}},
      {"a measurement reference of 91 degrees", "", "REFLAT=91\nREFLONG=136\n", 0, 136, 0, 0, 0,
       {"The position REFLAT=91 lies beyond 90 degrees: it is no place on the earth, and it is taken as missing.",
        atZero}},
      {"a remote latitude of -90.5", "LAT=1\nLONG=2\nREFLAT=-90.5\nREFLONG=3\n", "", 1, 2, 0, 0, 3,
       {"The position REFLAT=-90.5 lies beyond 90 degrees: it is no place on the earth, and it is taken as "
        "missing."}},
      {"an elevation beyond a number", "LAT=1\nLONG=2\nELEV=1e400\n", "", 1, 2, 0, 0, 0,
       {"The value ELEV=1e400 is not a number; it is taken as missing."}},
      {"an elevation beyond a number with a measurement reference", "LAT=1\nLONG=2\nELEV=1e400\n", reference, 1, 2,
       110, 0, 0, {"The value ELEV=1e400 is not a number; it is taken as missing."}},
      {"no position at all", "", "", 0, 0, 0, 0, 0, {atZero}},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ">HEAD\nDATAID=\"P\"\n" + c.head + ">=DEFINEMEAS\nMAXMEAS=5\n" + c.definitions +
                             ">EMEAS ID=1 CHTYPE=EX AZM=0 50\n" + kOneFrequency + ">END\n";
    CEdiFile edi;
    ASSERT_EQ(Read(edi, text), "");
    EXPECT_NEAR(edi.m_lat, c.lat, 1e-12);
    EXPECT_NEAR(edi.m_lon, c.lon, 1e-12);
    EXPECT_EQ(edi.m_elev, c.elev);
    EXPECT_EQ(edi.m_refLat, c.refLat);
    EXPECT_EQ(edi.m_refLon, c.refLon);
    EXPECT_EQ(edi.m_warnings, c.warnings);
    // The import keeps the site where it is, with the same words.
    const std::string path = (dir / "p.edi").string();
    ASSERT_TRUE(zr7test::WriteFileBytes(path, text));
    CMtStn site;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(site.m_siteName, "P");
    EXPECT_NEAR(site.m_lat, c.lat, 1e-12);
    EXPECT_EQ(site.m_freqs.size(), 1u);
  }
}

TEST(EdiReader, ValueBlocksNeedTheirWholeCount) {
  const std::vector<std::string> lines = Lines(">FREQ //4\n1 2\n3,4\n> ZROT //2\n9\n>ZXYR //x\n1\n>ZXYI //-2\n1 2\n");
  std::vector<double> values;
  EXPECT_TRUE(ReadEdiBlockValues(lines, "FREQ", values));
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_FALSE(ReadEdiBlockValues(lines, "ZROT", values));  // runs into the next header
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(ReadEdiBlockValues(lines, "ZXYR", values));
  EXPECT_FALSE(ReadEdiBlockValues(lines, "ZXYI", values));
  EXPECT_FALSE(ReadEdiBlockValues(lines, "ZYXR", values));
}

}  // namespace

namespace {

// A frequency that no sounding can have refuses the file with its place
// named; so does a text the reader cannot take, with the true reason. (A
// value that gives no finite apparent resistivity or phase costs only its
// point: ImpossiblePointsTest.)
TEST(EdiReader, RefusesImpossibleNumbersNamingTheirPlace) {
  const std::string head = ">HEAD\nLAT=1\nLONG=2\n";
  const std::string yx = ">ZYXR //2\n-1 -1\n>ZYXI //2\n-1 -1\n";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // a prefix of it
  };
  const Case cases[] = {
      {"a frequency of 0", head + ">FREQ //2\n10 0\n>ZXYR //2\n1 1\n>ZXYI //2\n1 1\n" + yx,
       "Wrong EDI Format! The FREQ block holds 0 as its value 2 of 2, which is not above 0."},
      {"a SPECTRA frequency of 0",
       head + ">SPECTRA FREQ=0 // 16\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n",
       "Wrong EDI Format! SPECTRA block 1 has FREQ=0, which is not above 0."},
      {"a negative SPECTRA frequency",
       head + ">SPECTRA FREQ=8 // 16\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n>SPECTRA FREQ=-5 // 16\n1 0 0 0\n0 1 0 0\n"
              "0 0 1 0\n0 0 0 1\n",
       "Wrong EDI Format! SPECTRA block 2 has FREQ=-5, which is not above 0."},
      {"lines that end with CR alone",
       ">HEAD\rLAT=1\rLONG=2\r>FREQ //1\r1\r>ZXYR //1\r1\r>ZXYI //1\r1\r>END\r",
       "Wrong EDI Format! The file holds no frequency; its lines end with CR alone, and the reader takes lines that "
       "end with LF or CR LF."},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "x.edi").string();
    ASSERT_TRUE(zr7test::WriteFileBytes(path, c.text + ">END\n"));
    CMtStn site;
    std::vector<std::string> warnings;
    const std::string error = ImportEdiFile(path, 50.0, site, warnings);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
  }
  CEdiFile edi;
  // UTF-16 text, with its byte-order mark, or without it.
  for (const bool mark : {true, false}) {
    std::string utf16 = mark ? "\xFF\xFE" : "";
    for (char ch : std::string(">HEAD\r\nLAT=1\r\n") + kOneFrequency + ">END\r\n") utf16 += std::string{ch, '\0'};
    EXPECT_EQ(Read(edi, utf16),
              "Wrong EDI Format! The file holds no frequency; it is UTF-16 text, and the reader takes 8-bit text "
              "(ASCII or UTF-8).");
  }
}

}  // namespace

namespace {

// Great-circle distance in metres on the mean earth sphere (haversine).
double Metres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadius = 6371000.0;
  const double rad = std::acos(-1.0) / 180.0;
  const double a = std::pow(std::sin((lat2 - lat1) * rad / 2), 2) +
                   std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lon2 - lon1) * rad / 2), 2);
  return 2 * kRadius * std::asin(std::sqrt(a));
}

// A Phoenix writer's layout: comment lines within the measurement section,
// before its reference position and its definitions, and within a value
// block. The remote sensors lie 45008.5 m east and 8.5 m north of the
// measurement reference, which is the site.
TEST(EdiReader, CommentLinesEndNoSection) {
  CMtStn site;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile((zr7test::DataDir() / "exchange" / "comments-in-definitions.edi").string(), 50.0, site,
                          warnings),
            "");
  EXPECT_EQ(warnings, std::vector<std::string>());
  const double lat = -(22 + 49 / 60.0 + 25.4 / 3600);
  const double lon = 139 + 17 / 60.0 + 40.9 / 3600;
  EXPECT_NEAR(site.m_lat, lat, 1e-12);
  EXPECT_NEAR(site.m_lon, lon, 1e-12);
  EXPECT_NEAR(Metres(lat, lon, site.m_rmtLat, site.m_rmtLon), std::hypot(8.5, 45008.5), 1.0);
  EXPECT_NEAR(Metres(lat, lon, site.m_rmtLat, lon), 8.5, 0.01);
  EXPECT_GT(site.m_rmtLat, lat);
  EXPECT_GT(site.m_rmtLon, lon);
  EXPECT_EQ(site.GetRmtRefCode(), RefChoice::RemoteH);
  ASSERT_EQ(site.m_freqs.size(), 3u);
  EXPECT_EQ(site.m_freqs[2].m_tensor.Zxy, std::complex<double>(1.5, 1.4));
  EXPECT_EQ(site.m_freqs[2].m_tensor.Zyx, std::complex<double>(-1.6, -1.3));
}

// A comment line in the spectra form, wherever it stands, reads as the file
// without it.
TEST(EdiReader, CommentLinesInTheSpectraFormAreNothing) {
  const std::optional<std::string> text =
      zr7test::ReadFileBytes(zr7test::DataDir() / "exchange" / "remote-pair-with-local-ids.edi");
  ASSERT_TRUE(text);
  CEdiFile plain;
  ASSERT_EQ(Read(plain, *text), "");
  ASSERT_EQ(plain.m_freqs.size(), 3u);
  const std::string comment = ">!****A COMMENT****!\n";
  const std::pair<const char*, std::string> places[] = {
      {"at the head of the section", ">=SPECTRASECT\n"},
      {"before the list of IDs", "//7\n"},
      {"within a matrix", " 0.00000E+00 -2.52000E-05  0.00000E+00  1.32000E-04  4.72000E-06 \n"},
      {"between blocks", ">SPECTRA  FREQ= 1.0000E+02"},
  };
  for (const auto& [name, before] : places) {
    SCOPED_TRACE(name);
    std::string commented = *text;
    // After the first line that begins with before ("between blocks":
    // before that line).
    std::size_t at = commented.find(before);
    ASSERT_NE(at, std::string::npos);
    if (before.back() == '\n') at += before.size();
    commented.insert(at, comment);
    CEdiFile edi;
    ASSERT_EQ(Read(edi, commented), "");
    EXPECT_EQ(edi.m_warnings, plain.m_warnings);
    EXPECT_EQ(edi.m_freqs, plain.m_freqs);
    EXPECT_EQ(edi.m_refCode, plain.m_refCode);
    ASSERT_EQ(edi.m_spectra.size(), plain.m_spectra.size());
    for (std::size_t i = 0; i < edi.m_spectra.size(); ++i) {
      EXPECT_EQ(edi.m_spectra[i].Matrix, plain.m_spectra[i].Matrix);
      EXPECT_EQ(edi.m_spectra[i].Weight, plain.m_spectra[i].Weight);
    }
  }
}

}  // namespace

namespace {

// A stream that cannot seek: the reader then reads all lines before the
// blocks.
class UnseekableText : public std::stringbuf {
 public:
  explicit UnseekableText(const std::string& text) : std::stringbuf(text) {}

 protected:
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

// Six blocks of the known spectra at 100, 50, 20, 10, 5 and 2 Hz: every
// block, value or position that the reader leaves out or replaces is named
// with its place, and the blocks that hold data are taken, whether the
// blocks are read as the lines come in or after them.
TEST(EdiReader, NamesEveryBlockItLeavesOutWithItsPlace) {
  const std::string head = ">HEAD\nLAT=1\nLONG=2\n>=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n"
                           ">HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX\n>EMEAS ID=5 CHTYPE=EY\n";
  std::vector<std::string> blocks;
  for (const char* f : {"100", "50", "20", "10", "5", "2"}) {
    std::string block = kKnownSpectra;
    blocks.push_back(block.replace(block.find("FREQ=10 "), 8, std::string("FREQ=") + f + " "));
  }
  // The file with block k (from 1) changed by edit.
  const auto file = [&](std::map<int, std::function<std::string(std::string)>> edits, const std::string& after3 = "") {
    std::string text = head;
    for (std::size_t k = 1; k <= blocks.size(); ++k) {
      const auto edit = edits.find(static_cast<int>(k));
      text += edit == edits.end() ? blocks[k - 1] : edit->second(blocks[k - 1]);
      if (k == 3) text += after3;
    }
    return text + ">END\n";
  };
  const auto replace = [](const std::string& from, const std::string& to) {
    return [=](std::string block) { return block.replace(block.find(from), from.size(), to); };
  };
  const auto avgt0 = replace("AVGT=2.0E+01", "AVGT=0");
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string text;
    std::vector<double> freqs;  // kept; none when the file is refused
    std::vector<std::string> warnings;  // or the error
    double weightAt5 = 20.0;  // AVGT of the block at 5 Hz as read
  };
  const Case cases[] = {
      // A block with a missing entry keeps every point that does not need it.
      {"the file's EMPTY value as one entry", file({{3, replace("-1 0 1\n", "1.0E+32 0 1\n")}}),
       {100, 50, 20, 10, 5, 2},
       {"SPECTRA block 3 (FREQ=20) gives the file's EMPTY value as an entry of its matrix: the points that need it "
        "are turned off, the others kept."}},
      {"the file's EMPTY value as a FREQ", file({{4, replace("FREQ=10 ", "FREQ=1.0E+32 ")}}), {100, 50, 20, 5, 2},
       {"SPECTRA block 4 gives its FREQ as the file's EMPTY value: it is left out."}},
      {"a NUL byte in three block headers",
       file({{2, replace(">SPECTRA", ">SPE" + nul + "TRA")},
             {3, replace(">SPECTRA", ">SP" + nul + "CTRA")},
             {5, replace("AVGT", "AV" + nul + "T")}}),
       {100, 10, 5, 2},
       {"3 lines hold NUL bytes: the file is damaged there, and what they say may be lost: \">SPE\\0TRA FREQ=50 "
        "ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\", \">SP\\0CTRA FREQ=20 ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\" and "
        "\">SPECTRA FREQ=5 ROTSPEC=0 BW=2.5 AV\\0T=2.0E+01 // 25\".",
        "After SPECTRA block 1 (FREQ=100), the line \">SPE\\0TRA FREQ=50 ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\" and 8 "
        "lines of values after it are no SPECTRA block: they are left out."},
       // Its AVGT key lost, the block at 5 Hz has the weight of a header without one.
       1.0},
      {"a stray >END after block 3", file({}, ">END\n"), {100, 50, 20},
       {"The file's >END line stands after SPECTRA block 3 (FREQ=20), and 3 more SPECTRA blocks follow it: they are "
        "left out."}},
      // NFREQ counts the blocks after it: the file holds them.
      {"a stray >END after block 3, NFREQ=6", ">=SPECTRASECT\nNFREQ=6\n" + file({}, ">END\n"), {100, 50, 20},
       {"The file's >END line stands after SPECTRA block 3 (FREQ=20), and 3 more SPECTRA blocks follow it: they are "
        "left out."}},
      {"AVGT=0 in one block", file({{2, avgt0}}), {100, 20, 10, 5, 2},
       {"SPECTRA block 2 (FREQ=50, AVGT=0) has an AVGT that is not above 0 (no averages, no stack): it is left out."}},
      {"AVGT=0 in every block", file({{1, avgt0}, {2, avgt0}, {3, avgt0}, {4, avgt0}, {5, avgt0}, {6, avgt0}}), {},
       {"Wrong EDI Format! No SPECTRA block of the file holds data. SPECTRA blocks 1 (FREQ=100, AVGT=0), 2 (FREQ=50, "
        "AVGT=0), 3 (FREQ=20, AVGT=0), 4 (FREQ=10, AVGT=0), 5 (FREQ=5, AVGT=0) and 1 more have an AVGT that is not "
        "above 0 (no averages, no stack): they are left out."}},
      {"the file's EMPTY value in a header", file({{2, replace("ROTSPEC=0 BW=2.5", "ROTSPEC=1.0E+32 BW=1.0E+32")}}),
       {100, 50, 20, 10, 5, 2},
       {"SPECTRA block 2 (FREQ=50) gives the file's EMPTY value in its header: ROTSPEC is taken as 0 and BW as 0."}},
      // The values of a block the reader does not use are no stray values.
      {"a tipper block after the spectra", file({{6, [](std::string b) { return b + ">TROT //6\n0 0 0 0 0 0\n"; }}}),
       {100, 50, 20, 10, 5, 2}, {}},
      {"a frequency given twice", file({{5, replace("FREQ=5 ", "FREQ=20 ")}}), {100, 50, 20, 10, 2},
       {"SPECTRA block 5 (FREQ=20, as block 3) gives the frequency of an earlier block again: it is left out."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool seekable : {true, false}) {
      SCOPED_TRACE(seekable ? "read as the lines come in" : "read after the lines");
      UnseekableText buffer(c.text);
      std::istringstream seekableIn(c.text);
      std::istream unseekableIn(&buffer);
      CEdiFile edi;
      const std::string error = edi.Read(seekable ? static_cast<std::istream&>(seekableIn) : unseekableIn, 50.0);
      if (c.freqs.empty()) {
        EXPECT_EQ(std::vector<std::string>{error}, c.warnings);
        continue;
      }
      ASSERT_EQ(error, "");
      EXPECT_EQ(edi.m_freqs, c.freqs);
      EXPECT_EQ(edi.m_warnings, c.warnings);
      for (std::size_t i = 0; i < edi.m_spectra.size(); ++i) {
        EXPECT_EQ(edi.m_spectra[i].Weight, edi.m_freqs[i] == 5.0 ? c.weightAt5 : 20.0);
      }
    }
  }
}

// The impedance form and the head name what they leave out or replace, too.
TEST(EdiReader, NamesEveryFrequencyAndPositionItLeavesOut) {
  const std::string z = ">ZXYR //4\n1 2 3 4\n>ZXYI //4\n1 2 3 4\n>ZYXR //4\n-1 -2 -3 -4\n>ZYXI //4\n-1 -2 -3 -4\n"
                        ">ZXXR //4\n0 0 0 0\n>ZXXI //4\n0 0 0 0\n>ZYYR //4\n0 0 0 0\n>ZYYI //4\n0 0 0 0\n"
                        ">ZXY.VAR //4\n1 1 1 1\n>ZYX.VAR //4\n1 1 1 1\n";
  struct Case {
    const char* name;
    std::string text;  // after >HEAD
    std::vector<double> freqs;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"the file's EMPTY value as a FREQ", "LAT=1\nLONG=2\n>FREQ //4\n100 1.0E+32 10 1\n" + z, {100, 10, 1},
       {"The FREQ block gives the file's EMPTY value as its value 2 of 4: that frequency has no data, and it is left "
        "out."}},
      {"a frequency given twice", "LAT=1\nLONG=2\n>FREQ //4\n100 10 100 1\n" + z, {100, 10, 1},
       {"The FREQ block gives a frequency a second time, its value 3 (100, as its value 1): it is left out."}},
      {"Zxy and Zyx as the file's EMPTY value",
       "LAT=1\nLONG=2\n>FREQ //4\n100 10 5 1\n>ZXYR //4\n1 1E32 3 4\n>ZXYI //4\n1 2 3 4\n>ZYXR //4\n-1 -2 -3 -4\n"
       ">ZYXI //4\n-1 1E32 -3 -4\n" + z.substr(z.find(">ZXXR")),
       {100, 5, 1},
       {"At 1.0000e+01 Hz the file gives Zxy and Zyx as its EMPTY value: that frequency has no data, and it is left "
        "out."}},
      {"the file's EMPTY value as a rotation angle and a variance",
       "LAT=1\nLONG=2\n>FREQ //4\n100 10 5 1\n>ZROT //4\n0 0 1.0E+32 0\n>ZXY.VAR //4\n1 1.0E+32 1 1\n"
       ">ZYX.VAR //4\n1 1 1 1\n" + z,
       {100, 10, 5, 1},
       {"At 5.0000e+00 Hz the ZROT block gives the file's EMPTY value: the rotation angle there is taken as 0.",
        "At 1.0000e+01 Hz the ZXY.VAR block gives the file's EMPTY value: the error of Zxy there is unknown, and its "
        "points have no error bar."}},
      {"a NUL byte in a block header that the file needs", "LAT=1\nLONG=2\n>FREQ //4\n100 10 5 1\n" +
           std::string(z).replace(0, 4, std::string(">ZX") + '\0' + "Y"),
       {},
       {"Wrong EDI Format! ZXYR and ZXYI must hold a number for each of the 4 frequencies. The line \">ZX\\0YR //4\" "
        "holds a NUL byte: the file is damaged there, and what the line says may be lost."}},
      {"a latitude of nan:00:00", "LAT=nan:00:00\nLONG=2\n>FREQ //4\n100 10 5 1\n" + z, {100, 10, 5, 1},
       {"The position LAT=nan:00:00 cannot be read.", "The file gives no readable position; the site is placed at 0."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdiFile edi;
    const std::string error = Read(edi, ">HEAD\n" + c.text + ">END\n");
    if (c.freqs.empty()) {
      EXPECT_EQ(std::vector<std::string>{error}, c.warnings);
      continue;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(edi.m_freqs, c.freqs);
    EXPECT_EQ(edi.m_warnings, c.warnings);
  }
  EXPECT_EQ(ParseEdiDegrees("nan:00:00"), std::nullopt);
  EXPECT_EQ(ParseEdiDegrees("inf:0:0"), std::nullopt);
  EXPECT_EQ(ParseEdiDegrees("LAT:12:30"), std::nullopt);
  EXPECT_EQ(ParseEdiDegrees("E:12:30"), 12.5);
}

}  // namespace
