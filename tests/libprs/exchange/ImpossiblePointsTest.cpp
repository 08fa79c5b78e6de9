// Points that no measurement can give, entering by the imports: each is
// turned off and named once for its site, and the file is still imported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/UsfFile.h"
#include "libprs/exchange/Zr6Import.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The flags of the record at freq: "rhoX phsX rhoY phsY" as they are on.
std::string On(const CMtStn& site, double freq) {
  for (const CMtFreq& r : site.m_freqs) {
    if (r.m_freq != freq) continue;
    return std::string(r.m_bRhoX ? "rhoX " : "") + (r.m_bPhsX ? "phsX " : "") + (r.m_bRhoY ? "rhoY " : "") +
           (r.m_bPhsY ? "phsY" : "");
  }
  return "no record";
}

TEST(ImpossiblePoints, EdiImportTurnsThemOffAndNamesThem) {
  const std::string head = ">HEAD\nLAT=1\nLONG=2\n";
  const std::string yx = ">ZYXR //2\n-1 -1\n>ZYXI //2\n-1 -1\n";
  const std::string channels =
      ">=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n>HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX\n"
      ">EMEAS ID=5 CHTYPE=EY\n";
  // Zxy = 1 + 2i, Zyx = -3 - i at 10 Hz (0.1 and 0.2 ohm-metres), in the
  // layout of other writers' spectra.
  const std::string known =
      ">SPECTRA FREQ=10 ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\n1 0 0 0 -1 0 1\n0 2 0 0.1 0 0.01 0\n"
      "-0.1 0 1 0 5 0 -3\n0 -0.3 0 10\n";
  std::string zeros = ">SPECTRA FREQ=1 ROTSPEC=0 BW=0.25 AVGT=2.0E+01 // 25\n";
  for (int i = 0; i < 25; ++i) zeros += "0 ";
  zeros += "\n";
  // The known spectra at 1 Hz with every value times 1e300: its products
  // overflow, and no point of it gives a finite number.
  std::string huge = ">SPECTRA FREQ=1 ROTSPEC=0 AVGT=20 // 25\n";
  for (const char* v : {"1", "0", "0", "0", "-1", "0", "1", "0", "2", "0", "0.1", "0", "0.01", "0", "-0.1", "0", "1",
                        "0", "5", "0", "-3", "0", "-0.3", "0", "10"}) {
    huge += std::string(v) + "e300 ";
  }
  huge += "\n";
  // The known spectra at 1 Hz averaged over less than one window, and over
  // more than any recording gives (1e8 per hertz): no error bar they give
  // says anything.
  const auto averaged = [&](const std::string& avgt) {
    std::string block = known;
    block.replace(block.find("FREQ=10"), 7, "FREQ=1");
    block.replace(block.find("AVGT=2.0E+01"), 12, "AVGT=" + avgt);
    return block;
  };
  struct Case {
    const char* name;
    std::string text;
    double freq;     // the frequency whose points go
    const char* on;  // its points left on
    std::string warning;
  };
  const Case cases[] = {
      // 0.2 |Z|^2 / f: 2e279 ohm-metres.
      {"ZXYR 1e140", head + ">FREQ //2\n10 1\n>ZXYR //2\n1 1e140\n>ZXYI //2\n1 1\n" + yx, 1.0, "rhoY phsY",
       "2 points beyond what a measurement can give turned off (the XY apparent resistivity and phase at "
       "1.0000e+00 Hz)."},
      {"FREQ=1e-300", head + ">FREQ //2\n10 1e-300\n>ZXYR //2\n1 1\n>ZXYI //2\n1 1\n" + yx, 1e-300, "",
       "4 points beyond what a measurement can give turned off (the XY apparent resistivity and phase and the YX "
       "apparent resistivity and phase at 1.0000e-300 Hz)."},
      // Without Hz it has no tipper at all: no tipper point to name.
      {"a SPECTRA block of zeros", head + channels + known + zeros, 1.0, "",
       "4 points beyond what a measurement can give turned off (the XY apparent resistivity and phase and the YX "
       "apparent resistivity and phase at 1.0000e+00 Hz)."},
      // Values whose apparent resistivity is no finite number.
      {"ZXYR 1e308", head + ">FREQ //2\n10 1\n>ZXYR //2\n1 1e308\n>ZXYI //2\n1 1\n" + yx, 1.0, "rhoY phsY",
       "2 points beyond what a measurement can give turned off (the XY apparent resistivity and phase at "
       "1.0000e+00 Hz)."},
      {"ZYXR -1.0e+200", head + ">FREQ //2\n10 1\n>ZXYR //2\n1 1\n>ZXYI //2\n1 1\n>ZYXR //2\n-1 -1.0e+200\n"
                              ">ZYXI //2\n-1 -1\n",
       1.0, "rhoX phsX ",
       "2 points beyond what a measurement can give turned off (the YX apparent resistivity and phase at "
       "1.0000e+00 Hz)."},
      {"spectra whose products overflow", head + channels + known + huge, 1.0, "",
       "4 points beyond what a measurement can give turned off (the XY apparent resistivity and phase and the YX "
       "apparent resistivity and phase at 1.0000e+00 Hz)."},
      {"AVGT=1.0e-306", head + channels + known + averaged("1.0e-306"), 1.0, "",
       "5 points beyond what a measurement can give turned off (the XY apparent resistivity and phase, the YX "
       "apparent resistivity and phase and the tipper at 1.0000e+00 Hz)."},
      {"AVGT=1e300", head + channels + known + averaged("1e300"), 1.0, "",
       "5 points beyond what a measurement can give turned off (the XY apparent resistivity and phase, the YX "
       "apparent resistivity and phase and the tipper at 1.0000e+00 Hz)."},
      // A variance below 0 gives no error bar (never one of 0): its point
      // goes, named by the reader with its value.
      {"ZXY.VAR -1", head + ">FREQ //2\n10 1\n>ZXYR //2\n1 1\n>ZXYI //2\n1 1\n>ZXY.VAR //2\n0.01 -1\n" + yx, 1.0,
       "rhoY phsY",
       "At 1.0000e+00 Hz (-1) the ZXY.VAR block gives a value no variance can be (not a number, infinite or below 0): "
       "the XY points there are turned off."},
      {"ZYX.VAR -1e-300", head + ">FREQ //2\n10 1\n>ZXYR //2\n1 1\n>ZXYI //2\n1 1\n" + yx + ">ZYX.VAR //2\n0.01 -1e-300\n",
       1.0, "rhoX phsX ",
       "At 1.0000e+00 Hz (-1e-300) the ZYX.VAR block gives a value no variance can be (not a number, infinite or "
       "below 0): the YX points there are turned off."},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "x.edi").string();
    ASSERT_TRUE(zr7test::WriteFileBytes(path, c.text + ">END\n"));
    CMtStn site;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
    ASSERT_EQ(site.m_freqs.size(), 2u);
    EXPECT_EQ(On(site, 10.0), "rhoX phsX rhoY phsY");
    EXPECT_EQ(On(site, c.freq), c.on);
    // Named once, beside the file's other warnings.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.warning), 1);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("turned off") != std::string::npos; }),
              1);
  }
}

// The tipper of the record at freq is on.
bool TipperOn(const CMtStn& site, double freq) {
  for (const CMtFreq& r : site.m_freqs)
    if (r.m_freq == freq) return r.m_bTipper;
  return false;
}

// An auto power below 0 (a mean of squares cannot be), and a stack of
// zeros, which has no tipper: the points their estimates read are turned
// off and named, the rest of the file is taken.
TEST(ImpossiblePoints, EdiImportTurnsOffWhatImpossibleAutoPowersGive) {
  // The impedance referred to the local H: Ex feeds the XY estimate alone
  // (the tipper is of Hz, Hx and Hy alone).
  const std::string head = ">HEAD\nLAT=1\nLONG=2\nREFTYPE=LOCH\n>=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX\n>HMEAS ID=2 CHTYPE=HY\n"
                           ">HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX\n>EMEAS ID=5 CHTYPE=EY\n";
  // Hx, Hy, Hz, Ex, Ey: Zxy = 1 + 2i, Zyx = -3 - i, Hz = 0.1 Hx (auto power
  // 0.01), at 10 and 5 Hz.
  const auto block = [](double freq, const std::string& hz, const std::string& ex) {
    return ">SPECTRA FREQ=" + std::to_string(freq) + " ROTSPEC=0 BW=2.5 AVGT=2.0E+01 // 25\n1 0 0 0 -1 0 1\n0 2 0 0.1 0 " +
           hz + " 0\n-0.1 0 1 0 " + ex + " 0 -3\n0 -0.3 0 10\n";
  };
  std::string zeros = ">SPECTRA FREQ=1 ROTSPEC=0 BW=0.25 AVGT=2.0E+01 // 25\n";
  for (int i = 0; i < 25; ++i) zeros += "0 ";
  zeros += "\n";
  struct Case {
    const char* name;
    std::string blocks;
    double freq;     // the frequency whose points go
    const char* on;  // its points left on
    bool tipper;     // its tipper left on
    std::string warning;
  };
  const Case cases[] = {
      {"Hz auto power -0.01", block(10, "0.01", "5") + block(5, "-0.01", "5"), 5.0, "rhoX phsX rhoY phsY", false,
       "1 point beyond what a measurement can give turned off (the tipper at 5.0000e+00 Hz)."},
      {"Ex auto power -5", block(10, "0.01", "5") + block(5, "0.01", "-5"), 5.0, "rhoY phsY", true,
       "2 points beyond what a measurement can give turned off (the XY apparent resistivity and phase at "
       "5.0000e+00 Hz)."},
      {"a block of zeros", block(10, "0.01", "5") + zeros, 1.0, "", false,
       "4 points beyond what a measurement can give turned off (the XY apparent resistivity and phase and the YX "
       "apparent resistivity and phase at 1.0000e+00 Hz)."},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "x.edi").string();
    ASSERT_TRUE(zr7test::WriteFileBytes(path, head + c.blocks + ">END\n"));
    CMtStn site;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(path, 50.0, site, warnings), "");
    ASSERT_EQ(site.m_freqs.size(), 2u);
    EXPECT_EQ(On(site, 10.0), "rhoX phsX rhoY phsY");
    EXPECT_TRUE(TipperOn(site, 10.0));
    EXPECT_EQ(On(site, c.freq), c.on);
    EXPECT_EQ(TipperOn(site, c.freq), c.tipper);
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }
}

TEST(ImpossiblePoints, ZrSixImportTurnsThemOffAndNamesThem) {
  zr7test::TempDir dir;
  const fs::path from = zr7test::DataDir() / "exchange" / "zr6";
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "@", "S2 a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000\n"));
  // The fixture's S2 with a Zxy of 1.0E+32 at 50 Hz: 1e64 ohm-metres.
  const fs::path data = dir / "zS2";
  ASSERT_TRUE(zr7test::WriteFileBytes(data, "5 1 0 0 0 0 0\n0 0 -1 -1 1 1 0 0\n50 1 0 0 0 0 0\n"
                                            "0 0 1.0E+32 -1 2 1 0 0\n"));
  std::vector<CMtStn> sites;
  std::string error;
  ASSERT_TRUE(ImportZr6Files((dir / "@").string(), sites, error));
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(error, data.string() + ": 2 points beyond what a measurement can give turned off (the XY apparent "
                                   "resistivity and phase at 5.0000e+01 Hz).");
  EXPECT_EQ(On(sites[0], 50.0), "rhoY phsY");
  EXPECT_EQ(On(sites[0], 5.0), "rhoX phsX rhoY phsY");
}

TEST(ImpossiblePoints, UsfSoundingTurnsThemOffAndNamesThem) {
  std::istringstream in(
      "//SOUNDINGS: 1\n/ARRAY: CSAMT\n/SOUNDING_NAME: S\n/POINTS: 2\n/END\nINDEX, FREQ\n"
      "1, 10, 100, 5, 1, 45, 2, 1\n2, 20, 1.0E+32, 5, 1, 45, 2, 1\n/END\n//END\n");
  std::vector<CUsfSounding> soundings;
  ASSERT_EQ(ReadUsfFile(in, soundings), "");
  ASSERT_EQ(soundings.size(), 1u);
  CMtStn site;
  std::string off;
  FromUsfSounding(site, soundings[0], &off);
  ASSERT_EQ(site.m_freqs.size(), 2u);
  EXPECT_EQ(off, "2 points beyond what a measurement can give turned off (the XY apparent resistivity and phase "
                 "at 2.0000e+01 Hz)");
  // The YX points of XY data are not judged: they are none.
  EXPECT_EQ(On(site, 20.0).substr(0, 4), "rhoY");
  EXPECT_EQ(On(site, 10.0).substr(0, 9), "rhoX phsX");
}

}  // namespace
