// The older box's "@" index files and data files.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <optional>
#include <sstream>

#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/Zr6Import.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

using enum ChannelSlot::Index;  // the stacks' channel slots

constexpr int64_t kDataTime = 1600000000;

// The fixture folder copied to dir with the index file named indexName and
// the data files given the letter prefix; a folder "z" lets a name that
// climbs out of it reach a real file.
fs::path CopyFixture(const zr7test::TempDir& dir, const std::string& indexName, const std::string& prefix) {
  const fs::path from = zr7test::DataDir() / "exchange" / "zr6";
  fs::copy_file(from / "@", dir / indexName);
  for (const char* site : {"S1", "S2"}) {
    const fs::path data = dir / (prefix + site);
    fs::copy_file(from / (std::string("z") + site), data);
    fs::last_write_time(data, std::chrono::file_clock::from_sys(
                                  std::chrono::sys_seconds(std::chrono::seconds(kDataTime))));
  }
  fs::create_directory(dir / "z");
  return dir / indexName;
}

TEST(Zr6, ReadsTheSitesOfAnIndexFile) {
  for (const auto& [index, prefix] : {std::pair{"@", "z"}, std::pair{"@l", "w"}}) {
    SCOPED_TRACE(index);
    zr7test::TempDir dir;
    const fs::path path = CopyFixture(dir, index, prefix);
    std::vector<CMtStn> sites(3);
    std::string error = "stale";
    ASSERT_TRUE(ImportZr6Files(path.string(), sites, error));
    // S3 has no data file, the short line has 2 pieces and S4's line 15,
    // and the name /../zS1 would leave the folder: each is named. S1's data
    // pairs that are left out are named, but for the one marked to be
    // skipped (second piece "0").
    const std::string indexPath = path.string();
    const std::string data1 = (dir / (std::string(prefix) + "S1")).string();
    EXPECT_EQ(error, data1 + ": lines 10 and 11 are left out: the frequency -5 is not above 0.\n" + data1 +
                         ": lines 12 and 13 are left out: line 12 has 6 pieces where a frequency line has 7.\n" + data1 +
                         ": lines 14 and 15 are left out: line 15 has 7 pieces where a line of impedances has 8.\n" +
                         data1 + ": line 16 is left out: it is the last line and has no line of impedances after it.\n" +
                         indexPath + ": the line of S3 is left out: its data file " + (dir / prefix).string() +
                         "S3 does not exist.\n" + indexPath +
                         ": the line of short is left out: it has 2 pieces where a site's line has at least 17.\n" +
                         indexPath + ": the line of S4 is left out: it has 15 pieces where a site's line has at least 17.\n" +
                         indexPath +
                         ": the line of /../zS1 is left out: its site name is no plain file name (it holds a path "
                         "separator or a control character, or is . or ..), so it names no data file beside the "
                         "index file.");
    ASSERT_EQ(sites.size(), 2u);
    const CMtStn& s1 = sites[0];
    EXPECT_EQ(s1.m_siteName, "S1");
    EXPECT_EQ(s1.m_startTime, kDataTime);
    EXPECT_EQ(s1.m_planeY, 100.0);
    EXPECT_EQ(s1.m_planeX, 200.0);
    EXPECT_EQ(s1.m_exDipole, 50.0);
    EXPECT_EQ(s1.m_eyDipole, 40.0);
    EXPECT_EQ(s1.m_azimuth, 90.0);
    EXPECT_EQ(ToInt(s1.m_impRefType), 3);
    EXPECT_EQ(ToInt(s1.m_teTmMode), 1);
    EXPECT_EQ(s1.m_lat, 0.0);
    // Pairs skipped: second piece "0", frequency not above 0, wrong piece
    // counts, the last odd line. Highest frequency first.
    ASSERT_EQ(s1.m_freqs.size(), 3u);
    EXPECT_EQ(s1.m_freqs[0].m_freq, 200.0);
    EXPECT_EQ(s1.m_freqs[1].m_freq, 10.0);
    EXPECT_EQ(s1.m_freqs[2].m_freq, 1.0);
    const CImpTensor& z = s1.m_freqs[2].m_tensor;
    const double s = std::sqrt(5.0);
    EXPECT_DOUBLE_EQ(z.Zxx.real(), 0.1 * s);
    EXPECT_DOUBLE_EQ(z.Zxx.imag(), 0.2 * s);
    EXPECT_DOUBLE_EQ(z.Zyy.imag(), 0.4 * s);
    // The file gives no errors: each is unknown, never 0.
    for (const double v : {z.VarZxx, z.VarZxy, z.VarZyx, z.VarZyy}) EXPECT_TRUE(IsUnknownVariance(v)) << v;
    EXPECT_EQ(s1.m_freqs[0].m_tensor.Zxy, std::complex<double>(2.0 * std::sqrt(1000.0), 2.0 * std::sqrt(1000.0)));
    EXPECT_EQ(s1.m_freqs[0].m_crossPow.Weight, 0.0);
    EXPECT_EQ(s1.m_freqs[0].m_angle, 0.0);
    EXPECT_TRUE(s1.m_freqs[0].m_bTipper);
    // S2's XY and YX phases lie in the wrong half-plane: both turned.
    const CMtStn& s2 = sites[1];
    EXPECT_EQ(s2.m_planeX, 1200.0);
    EXPECT_EQ(s2.m_freqs[0].m_freq, 50.0);
    EXPECT_GT(s2.m_freqs[0].m_tensor.Zxy.real(), 0.0);
    EXPECT_LT(s2.m_freqs[0].m_tensor.Zyx.real(), 0.0);
  }
}

TEST(Zr6, SaysWhyAnIndexFileGivesNoSites) {
  zr7test::TempDir dir;
  for (const char* name : {"@L", "index"}) {
    const fs::path path = CopyFixture(dir, name, "z");
    std::vector<CMtStn> sites(1);
    std::string error;
    EXPECT_FALSE(ImportZr6Files(path.string(), sites, error));
    EXPECT_TRUE(sites.empty());
    EXPECT_EQ(error, path.string() + " is not valide Zr6 @ file!");
    fs::remove(dir / "zS1");
    fs::remove(dir / "zS2");
  }
  std::vector<CMtStn> sites(1);
  std::string error;
  const std::string missing = (dir / "gone" / "@").string();
  EXPECT_FALSE(ImportZr6Files(missing, sites, error));
  EXPECT_EQ(error, "Fail to Open " + missing + ": it does not exist.");
  EXPECT_TRUE(sites.empty());

  CMtStn site;
  EXPECT_FALSE(ReadZr6DataFile(site, missing, error));
  EXPECT_EQ(error, "Fail to Open " + missing + ": it does not exist: its site is left out.");
  // A line of 16 pieces is left out and named; the index's name is told
  // first.
  const std::string line16 = "S1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
  EXPECT_FALSE(ParseZr6IndexLine(site, (dir / "@L").string(), line16, error));
  EXPECT_EQ(error, (dir / "@L").string() + " is not valide Zr6 @ file!");
  EXPECT_FALSE(ParseZr6IndexLine(site, (dir / "@").string(), line16, error));
  EXPECT_EQ(error, (dir / "@").string() + ": the line of S1 is left out: it has 16 pieces where a site's line has at "
                                          "least 17.");
}

// A number of the index line or of the data file is the whole of its piece:
// one that is not refuses the site with a message that names its place,
// never a different number; a later site that reads well does not hide it.
TEST(Zr6, ANumberIsTheWholeOfItsPiece) {
  const std::string line = "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000";
  const std::string pair = "10 1 x x x x x\n1 2 3 4 5 6 7 8\n";
  struct Case {
    const char* name;
    std::string index;  // the line of site A
    std::string data;   // its data file
    std::string error;  // after the index or data path and ": "; "" when read
  };
  const Case cases[] = {
      {"plain numbers", line, "\n1e1 1 x x x x x\n+1 -.5 3 4 5 6 7 8.0\n", ""},
      {"a frequency with junk", line, "\n\n12abc 1 x x x x x\n1 2 3 4 5 6 7 8\n",
       "line 3 holds \"12abc\" as its frequency, which is not a number: its site is left out."},
      {"two points", line, pair + "10 1 x x x x x\n1.5.5 2 3 4 5 6 7 8\n",
       "line 4 holds \"1.5.5\" as its real part of Zxx, which is not a number: its site is left out."},
      {"hexadecimal", line, "10 1 x x x x x\n1 2 3 4 5 0x10 7 8\n",
       "line 2 holds \"0x10\" as its imaginary part of Zyx, which is not a number: its site is left out."},
      {"an exponent without digits", line, "10 1 x x x x x\n1 2 3 4 5 6 7 1e\n",
       "line 2 holds \"1e\" as its imaginary part of Zyy, which is not a number: its site is left out."},
      // Pairs skipped by their form are not read further (and named, in
      // NamesEverySiteAndLineLeftOut).
      {"a skipped pair", line, "12abc 0 x x x x x\n1 2 3 4 5 6 7 x\n" + pair, ""},
      {"an east coordinate with junk", "A a=1 b=2 c=3 d=12abc n=200 f=4 dx=5000 dy=4000", pair,
       "the line of A holds \"12abc\" as its east coordinate, which is not a number: its site is left out."},
      {"a north coordinate of letters O", "A a=1 b=2 c=3 d=100 n=2OO f=4 dx=5000 dy=4000", pair,
       "the line of A holds \"2OO\" as its north coordinate, which is not a number: its site is left out."},
      {"an Ex dipole length in hexadecimal", "A a=1 b=2 c=3 d=100 n=200 f=4 dx=0x10 dy=4000", pair,
       "the line of A holds \"0x10\" as its Ex dipole length, which is not a number: its site is left out."},
      {"an Ey dipole length of NaN", "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=NaN", pair,
       "the line of A holds \"NaN\" as its Ey dipole length, which is not a number: its site is left out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    const fs::path index = dir / "@";
    // Site B, on the line after A, reads well.
    ASSERT_TRUE(zr7test::WriteFileBytes(index, c.index + "\nB a=1 b=2 c=3 d=1 n=2 f=4 dx=100 dy=100\n"));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zA", c.data));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zB", pair));
    std::vector<CMtStn> sites;
    std::string error;
    EXPECT_TRUE(ImportZr6Files(index.string(), sites, error));
    if (!c.error.empty()) {
      const bool inIndex = c.error.rfind("the line of", 0) == 0;
      EXPECT_EQ(error, (inIndex ? index : dir / "zA").string() + ": " + c.error);
      EXPECT_EQ(sites.size(), 1u);
      EXPECT_EQ(sites.back().m_siteName, "B");
      continue;
    }
    EXPECT_EQ(error, "");
    if (sites.size() != 2u) {
      ADD_FAILURE() << sites.size() << " sites";
      continue;
    }
    const CMtStn& a = sites[0];
    EXPECT_EQ(a.m_planeY, 100.0);
    EXPECT_EQ(a.m_planeX, 200.0);
    EXPECT_EQ(a.m_exDipole, 50.0);
    EXPECT_EQ(a.m_eyDipole, 40.0);
    EXPECT_EQ(a.m_freqs.size(), 1u);
    EXPECT_EQ(a.m_freqs.front().m_freq, 10.0);
    EXPECT_DOUBLE_EQ(a.m_freqs.front().m_tensor.Zyy.imag(), 8.0 * std::sqrt(50.0));
  }
  // "plain numbers": 1e1 Hz and "+1" and "-.5" as they stand.
  CMtStn site;
  std::istringstream in("1e1 1 x x x x x\n+1 -.5 3 4 5 6 7 8.0\n");
  std::string problem = "stale";
  ASSERT_TRUE(ReadZr6Data(site, in, &problem));
  EXPECT_EQ(problem, "");
  EXPECT_EQ(site.m_freqs[0].m_tensor.Zxx, std::complex<double>(std::sqrt(50.0), -0.5 * std::sqrt(50.0)));
}

// Every index line that gives no site, every data line left out and every
// data file that gives nothing is named with its reason; the other sites
// are read.
TEST(Zr6, NamesEverySiteAndLineLeftOut) {
  const std::string lineA = "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000";
  const std::string pair = "10 1 x x x x x\n1 2 3 4 5 6 7 8\n";
  // The UTF-16 text of "B ..." with its byte-order mark.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("B a=1 b=2 c=3 d=1 n=2 f=4 dx=100 dy=100\r\n")) utf16 += std::string{c, '\0'};
  struct Case {
    const char* name;
    std::string index;                    // line of site A; site B's follows
    std::optional<std::string> data;      // zA; nothing: none; "/": a folder
    std::string error;                    // with <index> and <zA> for the paths
    std::size_t sites;
  };
  const Case cases[] = {
      {"no data file", lineA, std::nullopt,
       "<index>: the line of A is left out: its data file <zA> does not exist.", 1},
      {"a folder for a data file", lineA, "/", "<index>: the line of A is left out: its data file <zA> is a folder.", 1},
      {"an empty data file", lineA, "", "<zA>: the file is empty: its site is left out.", 1},
      {"a data file of blank lines", lineA, "  \n\n", "<zA>: the file is empty: its site is left out.", 1},
      {"a binary data file", lineA, std::string("\x01\x00\x7f\x00 10 1 x x x x x\n", 19) + "1 2 3 4 5 6 7 8\n",
       "<zA>: it is no text file (it holds NUL bytes): its site is left out.", 1},
      {"every pair marked to be skipped", lineA, "10 0 x x x x x\n1 2 3 4 5 6 7 8\n",
       "<zA>: every pair of its lines is marked to be skipped: its site is left out.", 1},
      {"a line of 11 pieces", "A a=1 b=2 c=3 d=100 n=200", pair,
       "<index>: the line of A is left out: it has 11 pieces where a site's line has at least 17.", 1},
      // However short, a line is named, not passed over.
      {"a line of 20 characters", "A a=1 b=2 c=3 d=1000", pair,
       "<index>: the line of A is left out: it has 9 pieces where a site's line has at least 17.", 1},
      {"a line of one character", "A", pair,
       "<index>: the line of A is left out: it has 1 piece where a site's line has at least 17.", 1},
      {"a site name with a path in it", "x/A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000", pair,
       "<index>: the line of x/A is left out: its site name is no plain file name (it holds a path separator or a "
       "control character, or is . or ..), so it names no data file beside the index file.",
       1},
      {"pairs left out, the rest read", lineA,
       "10 1 x x x x\n1 2 3 4 5 6 7 8\n-5 1 x x x x x\n1 2 3 4 5 6 7 8\n20 1 x x x x x\n1 2 3\n" + pair + "30",
       "<zA>: lines 1 and 2 are left out: line 1 has 6 pieces where a frequency line has 7.\n"
       "<zA>: lines 3 and 4 are left out: the frequency -5 is not above 0.\n"
       "<zA>: lines 5 and 6 are left out: line 6 has 3 pieces where a line of impedances has 8.\n"
       "<zA>: line 9 is left out: it is the last line and has no line of impedances after it.",
       2},
      {"no pair left", lineA, "-5 1 x x x x x\n1 2 3 4 5 6 7 8\n",
       "<zA>: lines 1 and 2 are left out: the frequency -5 is not above 0.\n"
       "<zA>: no pair of its lines is left: its site is left out.",
       1},
      // A point beyond what a measurement can give costs only its points.
      {"an apparent resistivity beyond any number", lineA, "1e300 1 x x x x x\n1 2 1e10 4 5 6 7 8\n",
       "<zA>: 4 points beyond what a measurement can give turned off (the XY apparent resistivity and phase and "
       "the YX apparent resistivity and phase at 1.0000e+300 Hz).",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    const fs::path index = dir / "@";
    ASSERT_TRUE(zr7test::WriteFileBytes(index, c.index + "\nB a=1 b=2 c=3 d=1 n=2 f=4 dx=100 dy=100\n"));
    if (c.data == "/") {
      fs::create_directory(dir / "zA");
    } else if (c.data) {
      ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zA", *c.data));
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zB", pair));
    std::vector<CMtStn> sites;
    std::string error;
    EXPECT_TRUE(ImportZr6Files(index.string(), sites, error));
    std::string want = c.error;
    for (const auto& [mark, path] : {std::pair{std::string("<index>"), index}, {std::string("<zA>"), dir / "zA"}}) {
      for (std::size_t at = want.find(mark); at != std::string::npos; at = want.find(mark)) {
        want.replace(at, mark.size(), path.string());
      }
    }
    EXPECT_EQ(error, want);
    ASSERT_EQ(sites.size(), c.sites);
    EXPECT_EQ(sites.back().m_siteName, "B");
    for (const CMtStn& site : sites) {
      for (const CMtFreq& f : site.m_freqs) EXPECT_FALSE(NonFinitePoints(f, site.m_impRefType).Any());
    }
  }

  // An index of short lines alone gives no site, and says why for each.
  {
    zr7test::TempDir dir;
    const fs::path index = dir / "@";
    ASSERT_TRUE(zr7test::WriteFileBytes(index, "S1 d=100 n=200\r\n\r\nS2 dx=5000\r\n"));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zS1", pair));
    std::vector<CMtStn> sites;
    std::string error;
    EXPECT_FALSE(ImportZr6Files(index.string(), sites, error));
    EXPECT_EQ(error, index.string() + ": the line of S1 is left out: it has 5 pieces where a site's line has at least "
                                      "17.\n" +
                         index.string() + ": the line of S2 is left out: it has 3 pieces where a site's line has at "
                                          "least 17.");
    EXPECT_TRUE(sites.empty());
  }

  // An index file of UTF-16 text is no list of sites.
  zr7test::TempDir dir;
  const fs::path index = dir / "@";
  ASSERT_TRUE(zr7test::WriteFileBytes(index, utf16));
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zB", pair));
  std::vector<CMtStn> sites;
  std::string error;
  EXPECT_FALSE(ImportZr6Files(index.string(), sites, error));
  EXPECT_EQ(error, index.string() + " gives no site: it is UTF-16 text, and the reader takes 8-bit text (ASCII or "
                                    "UTF-8).");
  EXPECT_TRUE(sites.empty());
}

// A value that stands for no finite number costs its pair alone: a tensor
// value keeps the pair with every point of its frequency turned off (a turn
// of the axes would carry it into every element), a frequency leaves the
// pair out; the other pairs are read, the site is imported, and the
// message names the line and what became of it.
// A value that stands for no finite number costs only what needs it: its
// element is missing (no number, never a stand-in), the points of that
// element are off and the pair's sound points stay on. The program's own
// EDI export writes the missing element as the file's EMPTY value, and its
// import reads it back as missing, with the same points on.
TEST(Zr6, AValueThatIsNoFiniteNumberCostsOnlyWhatNeedsIt) {
  const std::string before = "100 1 x x x x x\n1 2 3 4 5 6 7 8\n50 1 x x x x x\n1 2 3 4 5 6 7 8\n";
  const std::string after = "10 1 x x x x x\n1 2 3 4 5 6 7 8\n5 1 x x x x x\n1 2 3 4 5 6 7 8\n";
  struct Case {
    const char* name;
    std::string pair;     // lines 5 and 6, at 20 Hz
    std::string note;     // after the data path and ": "
    bool kept;            // the pair is a record
    std::string off;      // its points off: "XY", "YX" or ""
    std::string missing;  // its missing element
  };
  const Case cases[] = {
      {"nan", "20 1 x x x x x\n1 2 nan 4 5 6 7 8",
       "line 6 holds \"nan\" as its real part of Zxy, which is no finite number: the XY points at 20 Hz are turned off.",
       true, "XY", "Zxy"},
      {"+NaN", "20 1 x x x x x\n1 2 3 4 +NaN 6 7 8",
       "line 6 holds \"+NaN\" as its real part of Zyx, which is no finite number: the YX points at 20 Hz are turned "
       "off.", true, "YX", "Zyx"},
      {"-INF", "20 1 x x x x x\n1 2 3 4 5 6 7 -INF",
       "line 6 holds \"-INF\" as its imaginary part of Zyy, which is no finite number: Zyy at 20 Hz is missing.", true,
       "", "Zyy"},
      {"Infinity", "20 1 x x x x x\nInfinity 2 3 4 5 6 7 8",
       "line 6 holds \"Infinity\" as its real part of Zxx, which is no finite number: Zxx at 20 Hz is missing.", true,
       "", "Zxx"},
      {"beyond a double", "20 1 x x x x x\n1 2 3 1e999 5 6 7 8",
       "line 6 holds \"1e999\" as its imaginary part of Zxy, which is no finite number: the XY points at 20 Hz are "
       "turned off.", true, "XY", "Zxy"},
      {"an impedance beyond a double", "20 1 x x x x x\n1 2 3 1.7e308 5 6 7 8",
       "line 6 holds \"1.7e308\" as its imaginary part of Zxy, which gives an impedance beyond any number at 20 Hz: "
       "the XY points at 20 Hz are turned off.", true, "XY", "Zxy"},
      {"a frequency of nan", "nan 1 x x x x x\n1 2 3 4 5 6 7 8",
       "lines 5 and 6 are left out: the frequency nan is no finite number.", false, "", ""},
      {"a frequency of -inf", "-inf 1 x x x x x\n1 2 3 4 5 6 7 8",
       "lines 5 and 6 are left out: the frequency -inf is no finite number.", false, "", ""},
  };
  const auto element = [](const CImpTensor& z, const std::string& name) {
    return name == "Zxx" ? z.Zxx : name == "Zxy" ? z.Zxy : name == "Zyx" ? z.Zyx : z.Zyy;
  };
  const auto isMissing = [](std::complex<double> z) { return std::isnan(z.real()) && std::isnan(z.imag()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    const fs::path index = dir / "@";
    ASSERT_TRUE(zr7test::WriteFileBytes(index, "A a=1 b=2 c=3 d=100 n=200 f=4 dx=5000 dy=4000\n"));
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "zA", before + c.pair + "\n" + after));
    std::vector<CMtStn> sites;
    std::string error;
    ASSERT_TRUE(ImportZr6Files(index.string(), sites, error));
    EXPECT_EQ(error, (dir / "zA").string() + ": " + c.note);
    ASSERT_EQ(sites.size(), 1u);
    // The import and its own export read back: the same points on, the
    // missing element missing again.
    fs::create_directories(dir / "edi");
    ASSERT_EQ(ExportEdiFiles(sites, (dir / "edi").string()), std::vector<std::string>());
    const std::string written = zr7test::ReadFileBytes(dir / "edi" / "A.EDI").value_or("");
    CMtStn back;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile((dir / "edi" / "A.EDI").string(), 50.0, back, warnings), "");
    for (const CMtStn* a : {&sites[0], &back}) {
      SCOPED_TRACE(a == &back ? "exported and imported" : "imported");
      ASSERT_EQ(a->m_freqs.size(), c.kept ? 5u : 4u);
      for (const CMtFreq& f : a->m_freqs) {
        const bool at = f.m_freq == 20.0;
        EXPECT_EQ(f.m_bRhoX && f.m_bPhsX, !(at && c.off == "XY")) << f.m_freq;
        EXPECT_EQ(f.m_bRhoY && f.m_bPhsY, !(at && c.off == "YX")) << f.m_freq;
        EXPECT_EQ(f.m_bRhoX, f.m_bPhsX) << f.m_freq;
        EXPECT_EQ(f.m_bRhoY, f.m_bPhsY) << f.m_freq;
        for (const char* name : {"Zxx", "Zxy", "Zyx", "Zyy"}) {
          const std::complex<double> z = element(f.m_tensor, name);
          EXPECT_EQ(isMissing(z), at && c.missing == name) << name << " " << f.m_freq << " " << z;
          EXPECT_TRUE(isMissing(z) || (std::isfinite(z.real()) && std::isfinite(z.imag()))) << z;
        }
        if (at && c.off == "XY") continue;
        // The sound XY points as they stand: Zxy = (3 + 4i) sqrt(5 f).
        double rho = 0.0;
        ASSERT_TRUE(f.GetRhoXy(rho, nullptr, a->m_impRefType, 1.0));
        EXPECT_NEAR(rho, 25.0, 1e-5);
      }
    }
    // Never a stand-in number: the element's parts at 20 Hz are the EMPTY value.
    if (!c.missing.empty()) {
      const std::string key = ">" + Upper(c.missing) + "R ROT=ZROT //5";
      const std::size_t block = written.find(key);
      ASSERT_NE(block, std::string::npos) << key;
      // The values of 100, 50, 20, 10 and 5 Hz: the third is the mark.
      std::istringstream values(written.substr(block + key.size()));
      std::vector<std::string> run(5);
      for (std::string& v : run) values >> v;
      EXPECT_EQ(run[2], "1.000000e+32");
    }
  }
}

TEST(Zr6, TurnsImpedancesWhosePhasesLieInTheWrongHalfPlane) {
  CMtStn site;
  site.m_impRefType = ImpRefType{1};
  // XY phases -45 and -45, and +170 on a point that is switched off.
  for (const auto& [zxy, phsX] : {std::pair{std::complex<double>(1, -1), true}, {{2, -2}, true}, {{-1, 0.2}, false}}) {
    CMtFreq f(CImpTensor(0, 0, zxy.real(), zxy.imag(), -1, -1, 0, 0), 10.0, 0.0);
    f.m_bPhsX = phsX;
    site.m_freqs.push_back(f);
  }
  // A record with cross powers: local-H estimate Zxy = S(Ex, Hy) for
  // unit, uncorrelated Hx and Hy; phase -135.
  CCrossPow stack(7, 1.0);
  stack.Matrix[Ex][Ex] = 2.0;
  stack.Matrix[Hx][Hx] = 1.0;
  stack.Matrix[Hy][Hy] = 1.0;
  stack.Matrix[Hy][Ex] = -1.0;  // Re S(Ex, Hy)
  stack.Matrix[Ex][Hy] = -1.0;  // Im S(Ex, Hy)
  site.m_freqs.emplace_back(true, true, true, false, stack, 5.0, 0.0, 0.0);

  FixImportedPhase(site);
  EXPECT_EQ(site.m_freqs[0].m_tensor.Zxy, std::complex<double>(-1, 1));  // 135 degrees
  EXPECT_EQ(site.m_freqs[2].m_tensor.Zxy, std::complex<double>(1, -0.2));
  EXPECT_NEAR(site.m_freqs[3].m_crossPow.GetPhaseXy(nullptr, ImpRefType{1}), 45.0, 1e-9);
  // The YX phases (of -Zyx) were 45: left alone.
  EXPECT_EQ(site.m_freqs[0].m_tensor.Zyx, std::complex<double>(-1, -1));

  std::istringstream pairs("5 1 0 0 0 0 0\n0 0 1 0 0 0 0 0\n");
  EXPECT_TRUE(ReadZr6Data(site, pairs));
  EXPECT_EQ(site.m_freqs.size(), 1u);
}

}  // namespace
