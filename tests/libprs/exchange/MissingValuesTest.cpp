// What a site does not have (a variance, an impedance element, a matrix
// entry, a weight) is missing, never a stand-in number: through the imports,
// the open of a project, and the program's own exports read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "EdiRecords.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/UsfFile.h"
#include "libprs/exchange/Zr6Import.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/mt/records/SiteList.h"
#include "libprs/plot/MtCurvePlot.h"
#include "support/TestSupport.h"
#include "tools/tsgen/EarthModel.h"

namespace fs = std::filesystem;

namespace {

using edirecords::kNaN;
using edirecords::StoreAndOpen;

using cd = std::complex<double>;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The site exported by the program's EDI export into folder and imported
// again; the import's warnings in warnings.
CMtStn ExportAndImport(const CMtStn& site, const fs::path& folder, std::vector<std::string>& warnings,
                       std::string* text = nullptr) {
  fs::create_directories(folder);
  EXPECT_EQ(ExportEdiFiles({site}, folder.string()), std::vector<std::string>());
  const fs::path file = folder / (site.m_siteName + ".EDI");
  if (text) *text = zr7test::ReadFileBytes(file).value_or("");
  CMtStn back;
  EXPECT_EQ(ImportEdiFile(file.string(), 50.0, back, warnings), "");
  return back;
}

// The n values of the block whose header begins with key in a written file.
std::vector<std::string> BlockValues(const std::string& text, const std::string& key, std::size_t n) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  std::istringstream values(text.substr(text.find('\n', at) + 1));
  std::vector<std::string> run(n);
  for (std::string& v : run) values >> v;
  return run;
}

// Six frequencies of a file in impedance form: Zxy = (1 + i) k, Zyx =
// -(2 + 2i) k for k = 1 .. 6, every variance 0.01 but ZXY.VAR at 10 Hz (the
// third), which is the text given.
std::string VarianceFile(const std::string& variance) {
  return ">HEAD\nDATAID=\"V\"\nLAT=1\nLONG=2\nEMPTY=1.0E+32\n>=DEFINEMEAS\nMAXMEAS=4\n"
         ">EMEAS ID=1 CHTYPE=EX AZM=0 50\n>EMEAS ID=2 CHTYPE=EY AZM=90 50\n"
         ">FREQ //6\n1000 100 10 1 0.1 0.01\n>ZROT //6\n0 0 0 0 0 0\n"
         ">ZXYR //6\n1 2 3 4 5 6\n>ZXYI //6\n1 2 3 4 5 6\n>ZXY.VAR //6\n0.01 0.01 " +
         variance +
         " 0.01 0.01 0.01\n>ZYXR //6\n-2 -4 -6 -8 -10 -12\n>ZYXI //6\n-2 -4 -6 -8 -10 -12\n"
         ">ZYX.VAR //6\n0.01 0.01 0.01 0.01 0.01 0.01\n>ZXXR //6\n0 0 0 0 0 0\n>ZXXI //6\n0 0 0 0 0 0\n"
         ">ZXX.VAR //6\n0 0 0 0 0 0\n>ZYYR //6\n0 0 0 0 0 0\n>ZYYI //6\n0 0 0 0 0 0\n>ZYY.VAR //6\n0 0 0 0 0 0\n"
         ">END\n";
}

// A variance of INF, NaN or below 0 is no variance: its point is off and
// named. One the file leaves EMPTY is unknown: the point stays, its error
// bar is not drawn, the note names it once, and every export writes it as
// the EMPTY value again, never 0. One of 0 is kept as stated, and named.
// The same holds where a project holds the variance, exported and read
// back.
TEST(MissingValues, AVarianceTableThroughTheImportTheOpenAndTheRoundTrip) {
  struct Case {
    const char* text;    // in the file
    double value;        // in the project
    bool on;             // the XY points at 10 Hz
    const char* note;    // of the import
    const char* written; // ZXY.VAR at 10 Hz in the program's export
  };
  const Case cases[] = {
      {"INF", kInf, false,
       "At 1.0000e+01 Hz (inf) the ZXY.VAR block gives a value no variance can be (not a number, infinite or below "
       "0): the XY points there are turned off.",
       "1.000000e+32"},
      {"NaN", kNaN, false,
       "At 1.0000e+01 Hz (nan) the ZXY.VAR block gives a value no variance can be (not a number, infinite or below "
       "0): the XY points there are turned off.",
       "1.000000e+32"},
      {"1.0E+32", UnknownVariance(), true,
       "At 1.0000e+01 Hz the ZXY.VAR block gives the file's EMPTY value: the error of Zxy there is unknown, and its "
       "points have no error bar.",
       "1.000000e+32"},
      {"-1", -1.0, false,
       "At 1.0000e+01 Hz (-1) the ZXY.VAR block gives a value no variance can be (not a number, infinite or below "
       "0): the XY points there are turned off.",
       "-1.000000e+00"},
      {"0", 0.0, true, "At 1.0000e+01 Hz the ZXY.VAR block gives 0: an error of exactly 0, as the file states it, is kept.",
       "0.000000e+00"},
  };
  zr7test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The points of a site: the XY points at 10 Hz as the case says, every
    // other point on; the error bar at 10 Hz as the variance gives it.
    const auto expect = [&](const CMtStn& site, const char* stage) {
      SCOPED_TRACE(stage);
      ASSERT_EQ(site.m_freqs.size(), 6u);
      for (std::size_t i = 0; i < 6; ++i) {
        const CMtFreq& f = site.m_freqs[i];
        EXPECT_EQ(f.m_bRhoX && f.m_bPhsX, i != 2 || c.on) << f.m_freq;
        EXPECT_EQ(f.m_bRhoX || f.m_bPhsX, i != 2 || c.on) << f.m_freq;
        EXPECT_TRUE(f.m_bRhoY && f.m_bPhsY) << f.m_freq;
      }
      const double variance = site.m_freqs[2].m_tensor.VarZxy;
      if (c.value == 0.0) {
        EXPECT_EQ(variance, 0.0);
      }
      if (IsUnknownVariance(c.value)) {
        EXPECT_TRUE(IsUnknownVariance(variance)) << variance;
      }
      if (!c.on) {
        EXPECT_FALSE(variance >= 0.0 && std::isfinite(variance)) << variance;
        return;
      }
      // Where the user meets it: the curve page's point at 10 Hz, with the
      // file's value (0.2 |Z|^2 / f = 0.2 * 18 / 10) and a bar of 0 or none.
      CMtCurvePlot page;
      ASSERT_TRUE(page.Fill({site}, 0, "V", site.m_impRefType, false, false, TeTmMode::Undefined));
      const PlotPoint& p = page.m_frames[CMtCurvePlot::kRho].m_curves[0][2];
      EXPECT_TRUE(p.enabled);
      EXPECT_NEAR(p.y, 0.36, 1e-12);
      if (c.value == 0.0) {
        EXPECT_EQ(p.err, 0.0);
      } else {
        EXPECT_TRUE(std::isnan(p.err)) << p.err;  // no bar (PlotFrame draws none for no number)
      }
    };

    // The EDI import.
    const fs::path file = dir / (std::string("v") + std::to_string(&c - cases) + ".edi");
    ASSERT_TRUE(zr7test::WriteFileBytes(file, VarianceFile(c.text)));
    CMtStn imported;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile(file.string(), 50.0, imported, warnings), "");
    EXPECT_EQ(warnings, std::vector<std::string>{c.note});
    expect(imported, "imported");

    // A project holding the variance, every point on as saved: the open.
    CMtStn project = imported;
    project.m_siteName = "P" + std::to_string(&c - cases);
    for (CMtFreq& f : project.m_freqs) f.m_bRhoX = f.m_bPhsX = true;
    project.m_freqs[2].m_tensor.VarZxy = c.value;
    std::string note;
    const CMtStn opened = StoreAndOpen(project, &note);
    EXPECT_EQ(note.empty(), c.on) << note;
    expect(opened, "opened");

    // The opened project exported and imported again.
    std::string text;
    const CMtStn back = ExportAndImport(opened, dir / project.m_siteName, warnings, &text);
    EXPECT_EQ(BlockValues(text, ">ZXY.VAR", 6)[2], c.written);
    expect(back, "exported and imported");
  }
}

// An error the USF and "@" files do not give is unknown, never 0: the USF
// error a row leaves empty (named once for the sounding) and every error of
// an "@" file, which holds none. The point stays on without an error bar,
// the program's EDI export writes the EMPTY value, and its import reads it
// back as unknown. A USF error of exactly 0 is kept as the file states it,
// and named; an empty phase error, which no point uses, costs nothing.
TEST(MissingValues, AnErrorTheUsfOrAtFileDoesNotGiveIsUnknown) {
  zr7test::TempDir dir;
  struct Case {
    const char* name;
    CMtStn site;
    std::vector<bool> unknown;       // per record: its XY error is unknown
    std::vector<double> errors;      // per record: the XY resistivity error bar where it is known
    std::vector<std::string> written;  // ZXY.VAR of the export
  };
  std::vector<Case> cases;
  {
    std::vector<CUsfSounding> soundings;
    std::istringstream usf("//SOUNDINGS: 1\n/ARRAY: CSAMT\n/SOUNDING_NAME: U\n/POINTS: 5\n/END\nINDEX\n"
                           "1, 50, 100, , 1, 45, 2, 1\n2, 40, 80, 0, 1, 45, 2, 1\n3, 30, 70, 7, 1, 45, 2, 1\n"
                           "4, 20, 60, 3, 1, 45, , 1\n5, 10, 50, , 1, 45, , 1\n/END\n");
    ASSERT_EQ(ReadUsfFile(usf, soundings), "");
    ASSERT_EQ(soundings.size(), 1u);
    EXPECT_EQ(soundings[0].m_leftOut, std::vector<std::string>());
    CMtStn site;
    std::string off;
    FromUsfSounding(site, soundings[0], &off);
    EXPECT_EQ(off, "");
    cases.push_back({"USF", site, {true, false, false, false, true}, {0, 0.0, 7.0, 3.0, 0},
                     {"1.000000e+32", "0.000000e+00", "", "", "1.000000e+32"}});
    EXPECT_EQ(soundings[0].m_notes,
              (std::vector<std::string>{"rows 1 and 5 of the table give no resistivity error: their errors are "
                                        "unknown, and their points have no error bar.",
                                        "row 2 of the table gives a resistivity error of 0: an error of exactly 0, as "
                                        "the file states it, is kept."}));
  }
  {
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "@", "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000\n"));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zA", "100 1 x x x x x\n0 0 1 1 -1 -1 0 0\n"
                                                    "10 1 x x x x x\n0 0 2 2 -2 -2 0 0\n"));
    std::vector<CMtStn> sites;
    std::string error;
    ASSERT_TRUE(ImportZr6Files((dir / "@").string(), sites, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(sites.size(), 1u);
    cases.push_back({"@", sites[0], {true, true}, {0, 0}, {"1.000000e+32", "1.000000e+32"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Imported, then exported and imported again.
    std::vector<std::string> warnings;
    std::string text;
    const CMtStn back = ExportAndImport(c.site, dir / (std::string("out ") + c.name), warnings, &text);
    const std::vector<std::string> written = BlockValues(text, ">ZXY.VAR", c.unknown.size());
    for (const CMtStn* site : {&c.site, &back}) {
      SCOPED_TRACE(site == &back ? "exported and imported" : "imported");
      ASSERT_EQ(site->m_freqs.size(), c.unknown.size());
      for (std::size_t i = 0; i < c.unknown.size(); ++i) {
        const CMtFreq& f = site->m_freqs[i];
        SCOPED_TRACE(f.m_freq);
        EXPECT_TRUE(f.m_bRhoX && f.m_bPhsX);
        EXPECT_EQ(IsUnknownVariance(f.m_tensor.VarZxy), c.unknown[i]) << f.m_tensor.VarZxy;
        double rho = 0.0;
        double error = 0.0;
        ASSERT_TRUE(f.GetRhoXy(rho, &error, site->m_impRefType, 1.0));
        if (c.unknown[i]) {
          EXPECT_TRUE(std::isnan(error)) << error;  // no bar, never one of 0
        } else {
          EXPECT_NEAR(error, c.errors[i], 1e-6 * rho);
        }
        if (site == &back && !c.written[i].empty()) {
          EXPECT_EQ(written[i], c.written[i]);
        }
      }
    }
  }
}

// One all-zero line of an "@" file (a record that holds no data, whose -Zyx
// has the phase -180 of -0) decides nothing about the other records: their
// YX phases stay those of the file.
TEST(MissingValues, AnAllZeroAtLineDecidesNothingAboutThePhases) {
  // -Zyx at 10 degrees, Zxy at 45 degrees, at four frequencies.
  const double c10 = std::cos(10.0 * std::acos(-1.0) / 180.0);
  const double s10 = std::sin(10.0 * std::acos(-1.0) / 180.0);
  std::string data;
  for (const char* f : {"100", "50", "20", "10"}) {
    data += std::string(f) + " 1 x x x x x\n0.1 0.2 1 1 " + std::to_string(-c10) + " " + std::to_string(-s10) +
            " 0.1 0.2\n";
  }
  for (const bool zeros : {false, true}) {
    SCOPED_TRACE(zeros ? "with an all-zero line" : "without");
    zr7test::TempDir dir;
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "@", "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000\n"));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zA", data + (zeros ? "5 1 x x x x x\n0 0 0 0 0 0 0 0\n" : "")));
    std::vector<CMtStn> sites;
    std::string error;
    ASSERT_TRUE(ImportZr6Files((dir / "@").string(), sites, error));
    ASSERT_EQ(sites.size(), 1u);
    int phases = 0;
    for (const CMtFreq& f : sites[0].m_freqs) {
      if (f.m_tensor.IsEmpty()) continue;
      ++phases;
      EXPECT_NEAR(f.CalcPhaseYx(nullptr, sites[0].m_impRefType, true), 10.0, 1e-4) << f.m_freq;
      EXPECT_NEAR(f.CalcPhaseXy(nullptr, sites[0].m_impRefType), 45.0, 1e-9) << f.m_freq;
    }
    EXPECT_EQ(phases, 4);
  }
}

// A definition line given twice in a file of the impedance form is one
// channel, never a remote one; an EX dipole of 0 and an azimuth of 1e9
// are named and taken as missing, as a TS head refuses both.
TEST(MissingValues, ARepeatedDefinitionAndAnImpossibleSetupAreNamed) {
  const std::string data =
      ">FREQ //1\n10\n>ZXYR //1\n1\n>ZXYI //1\n1\n>ZXY.VAR //1\n0.1\n>ZYXR //1\n-1\n>ZYXI //1\n-1\n>ZYX.VAR //1\n0.1\n"
      ">ZXXR //1\n0\n>ZXXI //1\n0\n>ZYYR //1\n0\n>ZYYI //1\n0\n>END\n";
  const std::string head = ">HEAD\nLAT=1\nLONG=2\nREFTYPE=RMT\n>=DEFINEMEAS\nMAXMEAS=7\n";
  CEdiFile edi;
  std::istringstream twice(head + ">EMEAS ID=1 CHTYPE=EX AZM=0 50\n>EMEAS ID=2 CHTYPE=EY AZM=90 50\n"
                                  ">HMEAS ID=3 CHTYPE=HX AZM=0 C1\n>HMEAS ID=3 CHTYPE=HX AZM=0 C1\n"
                                  ">HMEAS ID=4 CHTYPE=HY AZM=90 C2\n" + data);
  ASSERT_EQ(edi.Read(twice, 50.0), "");
  EXPECT_EQ(edi.m_hxId, "C1");
  EXPECT_EQ(edi.m_rmtHxId, "");
  EXPECT_EQ(edi.m_refLat, 0.0);  // no remote position appears
  EXPECT_EQ(edi.m_refLon, 0.0);
  EXPECT_EQ(edi.m_warnings, std::vector<std::string>{"The >HMEAS line of HX is given twice: the second is the same "
                                                     "channel, not a remote-reference one."});
  // A remote HX of its own is still the remote one.
  std::istringstream remote(head + ">EMEAS ID=1 CHTYPE=EX AZM=0 50\n>HMEAS ID=3 CHTYPE=HX AZM=0 C1\n"
                                   ">HMEAS ID=6 CHTYPE=HX AZM=0 R1\n" + data);
  ASSERT_EQ(edi.Read(remote, 50.0), "");
  EXPECT_EQ(edi.m_rmtHxId, "R1");

  struct Setup {
    const char* definition;
    double exDipole;
    double azimuth;
    const char* note;
  };
  const Setup setups[] = {
      {">EMEAS ID=1 CHTYPE=EX AZM=0 0", 50.0, 0.0,
       "The EX definition gives a dipole length of 0 m, which no line laid out has: it is taken as missing (50 m)."},
      {">EMEAS ID=1 CHTYPE=EX AZM=1e9 80", 80.0, 0.0,
       "The EX definition gives AZM=1e+09, beyond one turn: no setup's bearing; the azimuth is taken as missing (0)."},
      {">EMEAS ID=1 CHTYPE=EX AZM=-360 80", 80.0, -360.0, nullptr},  // one turn is a bearing a head holds
      {">EMEAS ID=1 CHTYPE=EX AZM=30 0.1", 0.1, 30.0, nullptr},    // the shortest line a crew lays out
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.definition);
    std::istringstream in(">HEAD\nLAT=1\nLONG=2\n>=DEFINEMEAS\nMAXMEAS=4\n" + std::string(s.definition) +
                          "\n>EMEAS ID=2 CHTYPE=EY AZM=90 50\n" + data);
    ASSERT_EQ(edi.Read(in, 50.0), "");
    EXPECT_EQ(edi.m_exDipole, s.exDipole);
    EXPECT_EQ(edi.m_azimuth, s.azimuth);
    EXPECT_EQ(edi.m_warnings, s.note ? std::vector<std::string>{s.note} : std::vector<std::string>());
  }
}

}  // namespace
