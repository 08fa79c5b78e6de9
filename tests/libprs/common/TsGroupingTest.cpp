// TS file descriptors and their grouping into noise tests and MT sites.
#include "libprs/common/TsGrouping.h"

#include "libprs/common/TimeHelpers.h"

#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

constexpr int64_t kT0 = 1714557600;  // 2024-05-01 10:00:00 UTC

// A descriptor made in memory: file name, box, rate, start (seconds after
// kT0), records (one second each), remote flag, channels.
CZr7FileHead D(const std::string& name, int serial, int rate, int64_t start, int records, int remote = 0,
               int channels = 5) {
  CZr7FileHead d;
  d.m_path = "/data/" + name + ".TS2";
  d.m_boxSn = serial;
  d.m_sampleRate = rate;
  d.m_startTime = kT0 + start;
  d.m_nrec = records;
  d.m_recInterval = 1;
  d.m_remote = remote;
  d.m_nch = channels;
  d.m_eGain = 10;
  d.m_hGain = 2;
  d.m_hzCoil = "HZ";
  return d;
}

CZr7FileHead At(CZr7FileHead d, double lat, double lon) {
  d.m_lat = lat;
  d.m_lon = lon;
  return d;
}

CZr7FileHead Rule(CZr7FileHead d, int rule, double threshold = 10.0) {
  d.m_siteRule = rule;
  d.m_distThreshold = threshold;
  return d;
}

// "a[r1,r2] b[]|c[]": datasets separated by '|', items by ' ', each local
// file's stem with its remotes' stems; "~" marks an emptied Hz coil id.
std::string Show(const std::vector<TsDataset>& datasets) {
  std::string out;
  for (const TsDataset& dataset : datasets) {
    if (!out.empty()) out += "|";
    for (std::size_t i = 0; i < dataset.size(); ++i) {
      const TsDatasetItem& item = dataset[i];
      out += (i > 0 ? " " : "") + fs::path(item.local.m_path).stem().string();
      out += item.local.m_hzCoil.empty() ? "~[" : "[";
      for (std::size_t r = 0; r < item.remotes.size(); ++r) {
        out += (r > 0 ? "," : "") + fs::path(item.remotes[r].m_path).stem().string();
      }
      out += "]";
    }
  }
  return out;
}

// "stem: reason" of every file left out, separated by "; ".
std::string Show(const std::vector<LeftOutFile>& files) {
  std::string out;
  for (const LeftOutFile& f : files) {
    out += (out.empty() ? "" : "; ") + fs::path(f.path).stem().string() + ": " + f.reason;
  }
  return out;
}

TEST(TsGrouping, MtSitesWithTheirRemoteReferenceFiles) {
  // About 5 m and 1 km north of 45 N 10 E.
  const double near = 45.0 + 5.0 / 111132.0;
  const double far = 45.0 + 1000.0 / 111132.0;
  const std::string noRemote = ": no remote-reference file covers its time";
  const std::string noLocal = ": no local file of another box at its sample rate covers its time";
  const std::string twoChannels = ": a two-channel file of its site has no remote-reference file of its time";
  const std::string noSite = ": the site rule puts it in no site";
  struct Case {
    const char* name;
    std::vector<CZr7FileHead> files;
    const char* expected;
    std::string leftOut;  // the files no site takes, with the reasons
  };
  // A joined remote file whose records end 3 minutes after the start, past
  // its count of 60.
  CZr7FileHead joined = D("j", 9, 6000, 30, 60, 1);
  joined.m_endTime = kT0 + 180;
  const Case cases[] = {
      {"no remotes: one site per box", {D("a", 7, 6000, 0, 60), D("c", 8, 6000, 0, 60), D("b", 7, 6000, 100, 60)},
       "a[] b[]|c[]", ""},
      {"a two-channel file without remotes drops its whole site",
       {D("a", 7, 6000, 0, 60), D("b", 7, 6000, 100, 60, 0, 2), D("c", 8, 6000, 0, 60)}, "c[]",
       "a" + twoChannels + "; b" + twoChannels},
      {"a two-channel file with remotes stays",
       {D("a", 7, 6000, 0, 60, 0, 2), D("r", 9, 6000, 30, 60, 1)}, "a~[r]", ""},
      {"items without remotes leave a site that has some (a file recorded while the remote box was not)",
       {D("a", 7, 6000, 0, 60), D("b", 7, 6000, 1000, 60), D("r", 9, 6000, 30, 60, 1)}, "a[r]", "b" + noRemote},
      {"a remote whose records end past its count covers that time",
       {D("a", 7, 6000, 0, 60), D("b", 7, 6000, 120, 60), joined}, "a[j] b[j]", ""},
      {"a four-channel file empties every Hz coil id of its site",
       {D("a", 7, 6000, 0, 60), D("b", 7, 6000, 100, 60, 0, 4), D("c", 8, 6000, 0, 60)}, "a~[] b~[]|c[]", ""},
      {"remotes of the same box or another rate are never paired",
       {D("a", 7, 6000, 0, 60), D("r7", 7, 6000, 0, 60, 1), D("r9", 9, 75, 0, 60, 1)}, "a[]",
       "r7" + noLocal + "; r9" + noLocal},
      {"a remote overlapping two files pairs with both; items by ascending rate",
       {D("a", 7, 6000, 0, 60), D("b", 7, 6000, 50, 60), D("c", 7, 75, 0, 60), D("r", 9, 6000, 40, 15, 1),
        D("q", 9, 75, 0, 60, 1)},
       "c[q] a[r] b[r]", ""},
      {"back to back is no overlap", {D("a", 7, 6000, 0, 60), D("r", 9, 6000, 60, 60, 1)}, "a[]", "r" + noLocal},
      {"location rule within 10 m",
       {Rule(At(D("a", 7, 6000, 0, 60), 45.0, 10.0), 1), At(D("b", 7, 6000, 100, 60), near, 10.0),
        At(D("c", 7, 6000, 200, 60), far, 10.0)},
       "a[] b[]|c[]", ""},
      {"location rule at 0 m: no site at all",
       {Rule(At(D("a", 7, 6000, 0, 60), 45.0, 10.0), 1, 0.0), At(D("b", 7, 6000, 100, 60), 45.0, 10.0)}, "",
       "a" + noSite + "; b" + noSite},
      {"the first descriptor's rule holds for all",
       {Rule(D("a", 7, 6000, 0, 60), 0), Rule(At(D("b", 7, 6000, 100, 60), 45.0, 10.0), 1, 0.0)}, "a[] b[]", ""},
  };
  for (const Case& c : cases) {
    std::vector<TsDataset> datasets{{{D("stale", 1, 1, 0, 1), {}}}};
    std::vector<LeftOutFile> leftOut{{"stale", "stale"}};
    for (int run = 0; run < 2; ++run) {  // the output is replaced, not appended to
      EXPECT_EQ(GroupTsFilesIntoSites(c.files, datasets, &leftOut), std::string(c.expected) != "") << c.name;
      EXPECT_EQ(Show(datasets), c.expected) << c.name;
      EXPECT_EQ(Show(leftOut), c.leftOut) << c.name;
    }
  }
}

TEST(TsGrouping, NoiseTestsAreFilesOverlappingTheFirst) {
  struct Case {
    const char* name;
    std::vector<CZr7FileHead> files;
    const char* expected;
  };
  CZr7FileHead otherGain = D("g", 7, 6000, 10, 60);
  otherGain.m_eGain = 20;
  const Case cases[] = {
      {"B and C overlap A", {D("A", 7, 6000, 0, 60), D("B", 7, 6000, 10, 60), D("C", 7, 6000, 50, 60)},
       "A[] B[] C[]"},
      {"C overlaps B only", {D("A", 7, 6000, 0, 60), D("B", 7, 6000, 10, 60), D("C", 7, 6000, 65, 60)},
       "A[] B[]|C[]"},
      {"other box or other gain", {D("A", 7, 6000, 0, 60), D("B", 8, 6000, 0, 60), otherGain}, "A[]|B[]|g[]"},
  };
  for (const Case& c : cases) {
    std::vector<TsDataset> datasets{{{D("stale", 1, 1, 0, 1), {}}}};
    GroupTsFilesByOverlap(c.files, datasets);
    EXPECT_EQ(Show(datasets), c.expected) << c.name;
  }
}

TEST(TsGrouping, SiteRulesAndOverlap) {
  const CZr7FileHead a = D("a", 7, 6000, 0, 60);
  struct Case {
    const char* name;
    CZr7FileHead first;
    CZr7FileHead second;
    bool same;
  };
  CZr7FileHead named = Rule(D("x", 7, 6000, 0, 60), 2);
  named.m_siteName = "Line1-S3";
  CZr7FileHead otherCase = D("y", 8, 6000, 0, 60);
  otherCase.m_siteName = "LINE1-s3";
  CZr7FileHead stem = D("z", 8, 6000, 0, 60);
  stem.m_path = "/elsewhere/A.TS3";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"same box", a, D("b", 7, 75, 9999, 1), true},
      {"other box", a, D("b", 8, 6000, 0, 60), false},
      {"site names ignore case", named, otherCase, true},
      {"file stems ignore folder, extension and case", Rule(a, 3), stem, true},
      {"a position that is not a number", Rule(At(a, nan, 10.0), 1), At(a, 45.0, 10.0), false},
      {"a file and itself at threshold 0", Rule(At(a, 45.0, 10.0), 1, 0.0), At(a, 45.0, 10.0), false},
      {"an unknown rule", Rule(a, 4), a, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.first.IsSameSite(c.second), c.same) << c.name;

  EXPECT_FALSE(a.OverlapsInTime(D("b", 7, 6000, 60, 60)));  // starts where a ends
  EXPECT_TRUE(a.OverlapsInTime(D("b", 7, 6000, 59, 60)));
  EXPECT_TRUE(D("b", 7, 6000, 59, 60).OverlapsInTime(a));
  CZr7FileHead otherGain = D("b", 7, 6000, 30, 60);
  otherGain.m_eGain = 1;
  EXPECT_FALSE(a.OverlapsInTime(otherGain));
  EXPECT_TRUE(a.SpansOverlap(otherGain));
}

// Files that hold the same time of one box: the same box and rate, spans
// overlapping; a copy (the same span) as much as a file joined from others.
TEST(TsGrouping, FilesThatHoldTheSameTimeOfOneBox) {
  const std::vector<CZr7FileHead> files = {
      D("a", 7, 6000, 0, 60),      D("b", 7, 6000, 60, 60),  // back to back: no
      D("combined", 7, 6000, 0, 120),                        // a and b joined
      D("slow", 7, 75, 0, 60),                               // another rate
      D("other", 8, 6000, 0, 60),                            // another box
      D("late", 7, 6000, 119, 5, 1),                         // a remote file of box 7
  };
  using Pair = std::pair<std::size_t, std::size_t>;
  EXPECT_THAT(FindSameTimeFiles(files), ElementsAre(Pair{0, 2}, Pair{1, 2}, Pair{1, 5}, Pair{2, 5}));
  EXPECT_TRUE(FindSameTimeFiles({files[0]}).empty());
}

TEST(TsGrouping, Orders) {
  std::vector<CZr7FileHead> heads{D("d", 8, 6000, 0, 1), D("c", 7, 75, 0, 1), D("b", 7, 6000, 0, 1),
                                  D("a", 7, 6000, -5, 1), D("e", 7, 6000, 0, 1)};
  SortTsFileHeads(heads);
  std::vector<std::string> names;
  for (const CZr7FileHead& h : heads) names.push_back(fs::path(h.m_path).stem().string());
  EXPECT_THAT(names, ElementsAre("a", "b", "e", "c", "d"));

  TsDataset items{{D("x", 7, 75, 0, 1), {}}, {D("y", 7, 6000, 9, 1), {}}, {D("z", 7, 6000, 3, 1), {}}};
  SortTsDatasetItems(items);
  EXPECT_EQ(Show({items}), "z[] y[] x[]");
}

// Why a file would add nothing to processing.
TEST(Zr7FileHead, NamesWhyAFileAddsNothing) {
  zr7test::TempDir dir;
  const auto write = [&](const std::string& name, tsgen::Head head, std::vector<int> disabled,
                         std::vector<int> damaged) {
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 3);
    for (int r : disabled) spec.records[static_cast<std::size_t>(r)].enabled = 0;
    for (int r : damaged) spec.records[static_cast<std::size_t>(r)].tag = 0x1234;
    tstest::WritePattern(dir / name, spec);
    return (dir / name).string();
  };
  const tsgen::Head good = tstest::TinyHead(5, 8, 6000);
  tsgen::Head odd = good;
  odd.sampleRate = 2400;
  tsgen::Head none = good;
  none.sampleRate = 0;
  const auto start = [&](int year, int month, int day, int minute) {
    tsgen::Head h = good;
    h.year = static_cast<uint16_t>(year);
    h.month = static_cast<uint8_t>(month);
    h.day = static_cast<uint8_t>(day);
    h.minute = static_cast<uint8_t>(minute);
    return h;
  };
  tsgen::Head eGain = good;
  eGain.eGain = 7;
  tsgen::Head hGain = good;
  hGain.hGain = 3;
  tsgen::Head electric = tstest::TinyHead(2, 8, 6000);  // no magnetic channel: its H gain is not used
  electric.hGain = 0;
  // A head float that is not finite would reach the results.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto number = [&](float tsgen::Head::*field, float value) {
    tsgen::Head h = good;
    h.*field = value;
    return h;
  };
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "none.TS2", tstest::HeadBytes(none) + std::string(400, '\0')));
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "head.TS2", tstest::HeadBytes(good)));
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "text.TS2", std::string(600, 'x')));
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {write("good.TS2", good, {0}, {1}), ""},
      {write("odd.TS2", odd, {}, {}), "its head gives an impossible sample rate (2400 Hz)"},
      {(dir / "none.TS2").string(), "its head gives an impossible sample rate (0 Hz)"},
      {write("year0.TS2", start(0, 5, 1, 0), {}, {}),
       "its head gives an impossible start time (0000-05-01 10:00)"},
      {write("year65535.TS2", start(65535, 5, 1, 0), {}, {}),
       "its head gives an impossible start time (65535-05-01 10:00)"},
      {write("month13.TS2", start(2024, 13, 1, 0), {}, {}),
       "its head gives an impossible start time (2024-13-01 10:00)"},
      {write("feb30.TS2", start(2024, 2, 30, 0), {}, {}), "its head gives an impossible start time (2024-02-30 10:00)"},
      {write("minute60.TS2", start(2024, 5, 1, 60), {}, {}),
       "its head gives an impossible start time (2024-05-01 10:60)"},
      {write("leap.TS2", start(2024, 2, 29, 59), {}, {}), ""},
      {write("egain.TS2", eGain, {}, {}), "its head gives an unknown E gain code (7)"},
      {write("hgain.TS2", hGain, {}, {}), "its head gives an unknown H gain code (3)"},
      {write("electric.TS2", electric, {}, {}), ""},
      {write("decl.TS2", number(&tsgen::Head::declination, nan), {}, {}),
       "its head gives an impossible declination (nan)"},
      {write("azim.TS2", number(&tsgen::Head::exAzimuth, -inf), {}, {}),
       "its head gives an impossible Ex azimuth (-inf)"},
      {write("exlen.TS2", number(&tsgen::Head::exDipole, inf), {}, {}),
       "its head gives an impossible Ex dipole length (inf)"},
      {write("eylen.TS2", number(&tsgen::Head::eyDipole, nan), {}, {}),
       "its head gives an impossible Ey dipole length (nan)"},
      {write("lat.TS2", number(&tsgen::Head::latitude, nan), {}, {}), "its head gives an impossible latitude (nan)"},
      {write("lon.TS2", number(&tsgen::Head::longitude, inf), {}, {}), "its head gives an impossible longitude (inf)"},
      {write("elev.TS2", number(&tsgen::Head::elevation, -inf), {}, {}),
       "its head gives an impossible elevation (-inf)"},
      // A dipole of 0 is no number that is not finite: the processing that
      // divides by it refuses it.
      {write("nodipole.TS2", number(&tsgen::Head::exDipole, 0.0f), {}, {}), ""},
      {write("off.TS2", good, {0, 1, 2}, {}), "all its records are disabled"},
      {write("broken.TS2", good, {}, {0, 1, 2}), "all its records are damaged"},
      {write("both.TS2", good, {0, 2}, {1}), "all its records are disabled or damaged"},
      {(dir / "head.TS2").string(), "too short to hold a record"},
      {(dir / "text.TS2").string(), "not a TS file"},
      {(dir / "missing.TS2").string(), "not a TS file"},
  };
  for (const Case& c : cases) {
    CZr7FileHead d;
    EXPECT_EQ(d.ReadForProcessing(c.path, 10.0), c.reason) << c.path;
  }
  // Only the numbers asked for count: a parallel-noise test has no use for
  // the orientation.
  CZr7FileHead d;
  const unsigned positionAndDipoles = CZr7FileHead::kPosition | CZr7FileHead::kDipoles;
  EXPECT_EQ(d.ReadForProcessing((dir / "decl.TS2").string(), 10.0, positionAndDipoles), "");
  EXPECT_EQ(d.ReadForProcessing((dir / "azim.TS2").string(), 10.0, positionAndDipoles), "");
  EXPECT_EQ(d.ReadForProcessing((dir / "eylen.TS2").string(), 10.0, positionAndDipoles),
            "its head gives an impossible Ey dipole length (nan)");
}

// The head numbers at the bounds the README states: a dipole length of 0.1 m
// to 10 km either way (0: no line) and an angle of up to one turn either way
// are numbers a setup gives; a hair beyond, they are not.
TEST(Zr7FileHead, HeadNumbersAtTheirBoundsAreNumbersASetupGives) {
  const double hair = 1e-9;  // relative
  struct Case {
    unsigned group;
    double bound;
    bool above;  // beyond lies above the bound (in magnitude)
  };
  const Case cases[] = {
      {CZr7FileHead::kDipoles, 0.1, false},
      {CZr7FileHead::kDipoles, 10000.0, true},
      {CZr7FileHead::kAzimuth, 360.0, true},
      {CZr7FileHead::kDeclination, 360.0, true},
  };
  for (const Case& c : cases) {
    for (const double sign : {1.0, -1.0}) {
      const double at = sign * c.bound;
      const double beyond = at * (c.above ? 1.0 + hair : 1.0 - hair);
      EXPECT_TRUE(CZr7FileHead::IsPossibleNumber(c.group, at)) << at;
      EXPECT_FALSE(CZr7FileHead::IsPossibleNumber(c.group, beyond)) << beyond;
    }
  }
  EXPECT_TRUE(CZr7FileHead::IsPossibleNumber(CZr7FileHead::kDipoles, 0.0));
  // A head of 0.1 m and 10 km dipoles can be divided by; 0.1 m less a hair
  // cannot.
  CZr7FileHead head;
  head.m_exDipole = 0.1;
  head.m_eyDipole = 10000.0;
  EXPECT_EQ(head.DipoleFault(), "");
  head.m_exDipole = 0.1 * (1.0 - hair);
  EXPECT_EQ(head.DipoleFault(), "its head gives an impossible Ex dipole length (0.1)");
}

TEST(Zr7FileHead, ReadsTheHeadOfAFileWithAWholeRecord) {
  // The hand-made head (4 channels of 600 samples at 75 Hz) and one record.
  const std::string head = tstest::HandMadeHead();
  std::string record(4 * 600 * 4 + 32, '\0');
  record[4 * 600 * 4] = 0x44;
  record[4 * 600 * 4 + 1] = 0x52;
  zr7test::TempDir dir;
  const std::string whole = (dir / "whole.TS3").string();
  const std::string cut = (dir / "cut.TS3").string();
  ASSERT_TRUE(zr7test::WriteFileBytes(whole, head + record));
  ASSERT_TRUE(zr7test::WriteFileBytes(cut, head + record.substr(1)));

  CZr7FileHead d;
  d.m_remote = 1;
  ASSERT_TRUE(d.ReadFromTsFile(whole, 25.0));
  EXPECT_EQ(d.m_path, whole);
  EXPECT_EQ(d.m_distThreshold, 25.0);
  EXPECT_EQ(d.m_remote, 0);
  EXPECT_EQ(d.m_boxSn, 258);
  EXPECT_EQ(d.m_chipId1, 0x01020304u);
  EXPECT_EQ(d.m_chipId3, 0xFFFFFFFEu);
  EXPECT_EQ(d.m_startTime, MakeTime(2023, 11, 30, 23, 59));
  EXPECT_EQ(d.m_nch, 4);
  EXPECT_EQ(d.m_sampleRate, 75);
  EXPECT_EQ(d.m_nsamp, 600);
  EXPECT_EQ(d.m_nrec, 1);
  EXPECT_EQ(d.m_recInterval, 60);
  EXPECT_EQ(d.m_lineFreq, 50);
  EXPECT_EQ(d.m_eGain, 20);
  EXPECT_EQ(d.m_hGain, 5);
  EXPECT_EQ(d.m_exDipole, 100.0);
  EXPECT_EQ(d.m_eyDipole, 75.5);
  EXPECT_EQ(d.m_exAzimuth, 90.0);
  EXPECT_EQ(d.m_declination, -3.25);
  EXPECT_EQ(d.m_lat, 45.5);
  EXPECT_EQ(d.m_lon, -120.25);
  EXPECT_EQ(d.m_elev, 1234.5);
  EXPECT_EQ(d.m_hxCoil, "QX500-1001");
  EXPECT_EQ(d.m_hyCoil, "QX500-1002");
  EXPECT_EQ(d.m_hzCoil, "QX500-1003ABCDEF");
  EXPECT_EQ(d.m_textA, "alpha");
  EXPECT_EQ(d.m_textB, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(d.m_siteName, "LINE7-STATION-42");
  EXPECT_EQ(d.m_operator, "J. Doe");
  EXPECT_EQ(d.m_comment, "calm day; wind 3 m/s");

  // One byte short of a whole record (the head's count correction would still
  // count one), a missing file and a file with a wrong tag are refused.
  EXPECT_FALSE(CZr7FileHead().ReadFromTsFile(cut, 10.0));
  EXPECT_FALSE(CZr7FileHead().ReadFromTsFile((dir / "missing").string(), 10.0));
  std::string wrongTag = head + record;
  wrongTag[0] = 0;
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "tag.TS3", wrongTag));
  EXPECT_FALSE(CZr7FileHead().ReadFromTsFile((dir / "tag.TS3").string(), 10.0));
}

}  // namespace
