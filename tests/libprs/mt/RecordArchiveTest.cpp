// Archive layouts of the site and parallel-noise records: golden bytes built
// field by field, round trips, and hostile files that must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/archive/Archive.h"
#include "support/AllocationMeter.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

// Expected bytes, written field by field in the order of the layout.
class Golden {
 public:
  Golden& i32(int32_t v) { return raw(&v, 4); }
  Golden& i64(int64_t v) { return raw(&v, 8); }
  Golden& f64(double v) { return raw(&v, 8); }
  Golden& u8(uint8_t v) { return raw(&v, 1); }
  Golden& bytes(const std::string& b) {
    m_s += b;
    return *this;
  }
  // A short single-byte string.
  Golden& str(const std::string& s) {
    u8(static_cast<uint8_t>(s.size()));
    return bytes(s);
  }
  const std::string& s() const { return m_s; }

 private:
  Golden& raw(const void* p, size_t n) {
    m_s.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string m_s;
};

template <typename Record>
std::string Store(Record& r) {
  std::ostringstream out;
  CArchive ar(out);
  r.Serialize(ar);
  return out.str();
}

template <typename Record>
void Load(Record& r, const std::string& bytes) {
  std::istringstream in(bytes);
  CArchive ar(in);
  r.Serialize(ar);
}

// A site exercising every part of the layout: long and UTF-16 texts, a file
// group with a rejected segment and an empty segment set, two frequency
// records.
CMtStn RichSite() {
  CMtStn s;
  s.m_boxSn = 1234;
  s.m_chipId1 = 1, s.m_chipId2 = -2, s.m_chipId3 = 3;
  s.m_eGain = 10, s.m_hGain = 2;
  s.m_siteName = std::string(255, 'n');
  s.m_comment = std::string(254, 'c');
  s.m_operator = "Z\xC3\xBCrich";
  s.m_startTime = 1700000000, s.m_endTime = 1700003600;
  s.m_planeX = 1.5, s.m_planeY = -2.5, s.m_lat = 45.25, s.m_lon = -75.5, s.m_elev = 123.0;
  s.m_azimuth = 12.0, s.m_exDipole = 48.0, s.m_eyDipole = 52.0;
  s.m_lineFreq = 50;
  s.m_impRefType = ImpRefType{0}, s.m_rotateType = RotateType{3}, s.m_tipRefType = ImpRefType{1};
  s.m_hxCoil = "H1", s.m_hyCoil = "H2", s.m_hzCoil = "H3";
  s.m_rmtLat = 45.5, s.m_rmtLon = -75.25, s.m_rmtElev = 99.0, s.m_rmtExAzimuth = 7.0;
  s.m_rmtExDipole = 30.0, s.m_rmtEyDipole = 31.0;
  s.m_rmtHxCoil = "R1", s.m_rmtHyCoil = "R2";
  s.m_offset = 250.0;
  s.m_enabled = false;
  s.m_rmtBoxSn = 99;
  s.m_staticShift = {1.1, 0.9, 5, 6, 7, 8};
  s.m_teTmMode = TeTmMode{2};
  s.m_keepSegments = true;
  s.m_fileNames = {"/d/a.TS2", "/d/r.TS2"};
  MtFileGroup g;
  g.local.m_path = "/d/a.TS2";
  g.local.m_startTime = 1700000000;
  g.local.m_sampleRate = 6000;
  g.local.m_nrec = 30;
  g.local.m_exDipole = 48.0;
  g.local.m_eyDipole = 52.0;
  g.remotes.emplace_back();
  CCrossPow kept(7, 2.0), rejected(7, -1.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) kept.Matrix[i][j] = i * 7 + j, rejected.Matrix[i][j] = -j;
  g.segments.push_back({2533.5, {kept, rejected}});
  g.segments.push_back({1970.5, {}});
  s.m_fileGroups.push_back(g);
  for (double f : {2533.5, 1970.5}) {
    CMtFreq r(f);
    r.m_bandwidth = f / 10.0;
    r.m_angle = 12.0;
    r.m_crossPow = kept;
    r.m_crossPow.Weight = 40.0;
    r.m_bPhsY = false;
    r.m_tensor = CImpTensor(1, 2, 3, 4, 5, 6, 7, 8);
    r.m_tensor.VarZyy = 0.25;
    r.m_segments.push_back(kept);  // not stored
    s.m_freqs.push_back(r);
  }
  s.m_calFolder = "/cal";  // not stored
  s.m_plans.emplace_back();  // not stored
  return s;
}

std::string RichSiteGolden() {
  Golden g;
  g.i32(1).i32(1234).i32(1).i32(-2).i32(3).i32(10).i32(2);
  g.u8(0xFF).bytes(std::string("\xFF\x00", 2)).bytes(std::string(255, 'n'));
  g.u8(0xFE).bytes(std::string(254, 'c'));
  g.bytes(std::string("\xFF\xFE\xFF\x06Z\0\xFC\0r\0i\0c\0h\0", 16));
  g.i64(1700000000).i64(1700003600);
  for (double v : {1.5, -2.5, 45.25, -75.5, 123.0, 12.0, 48.0, 52.0}) g.f64(v);
  g.i32(50).i32(2).i32(7).i32(0).i32(3).i32(1);
  g.str("H1").str("H2").str("H3");
  for (double v : {45.5, -75.25, 99.0, 7.0, 30.0, 31.0}) g.f64(v);
  g.str("R1").str("R2").f64(250.0).u8(0).i32(2).i32(99).f64(1.1).f64(0.9).i32(2).i32(1);
  g.str("/d/a.TS2").i32(2).i64(1700000000).i32(6000).i32(30).f64(48.0).f64(52.0);
  g.i32(2).i32(7).f64(2533.5);
  g.f64(2.0);
  for (int k = 0; k < 49; ++k) g.f64(k);
  g.f64(-1.0);
  for (int k = 0; k < 49; ++k) g.f64(-(k % 7));
  g.i32(0).i32(0).f64(0.0);
  for (int k = 0; k < 7; ++k) g.i32(0);
  g.str("/d/a.TS2").str("/d/r.TS2");
  for (double f : {2533.5, 1970.5}) {
    g.f64(f).f64(f / 10.0).f64(12.0).f64(40.0);
    for (int k = 0; k < 49; ++k) g.f64(k);
    g.u8(1).u8(1).u8(1).u8(0).u8(1);
    for (int k = 1; k <= 8; ++k) g.f64(k);
    g.f64(0).f64(0).f64(0).f64(0.25);
    g.u8(0).u8(0).u8(0).u8(0).f64(0).f64(0).f64(0).i32(0).i32(0).i32(0).i32(0);
  }
  return g.s();
}

CParNoise RichNoise() {
  CParNoise t;
  t.m_boxSn = 77, t.m_eGain = 1, t.m_hGain = 4;
  t.m_siteName = "T1", t.m_comment = "c", t.m_operator = "o";
  t.m_hxCoil = "X", t.m_hyCoil = "Y", t.m_hzCoil = "";
  t.m_startTime = 10, t.m_endTime = 20;
  t.m_lat = 1.0, t.m_lon = 2.0, t.m_elev = 3.0, t.m_exDipole = 4.0, t.m_eyDipole = 5.0;
  t.m_lineFreq = 50;
  t.m_fileNames = {"/n.TS2"};
  t.m_pairs = {{0, 1}, {2, 3}};  // not stored
  // Created from the highest frequency down; stored ascending.
  for (double f : {100.0, 10.0}) {
    auto& accs = t.m_freqMap[f];
    accs.resize(2);
    accs[0].m_count = 3, accs[0].m_sum1 = f, accs[0].m_sum2 = 2.0, accs[0].m_cross = {0.5, -0.5};
    accs[1].m_enabled = false;
  }
  return t;
}

std::string RichNoiseGolden() {
  Golden g;
  g.i32(1).i32(77).i32(1).i32(4).str("T1").str("c").str("o").str("X").str("Y").str("");
  g.i64(10).i64(20).f64(1.0).f64(2.0).f64(3.0).f64(4.0).f64(5.0).i32(50);
  g.i32(2).i32(2).i32(1);
  for (int k = 0; k < 8; ++k) g.i32(0);
  g.str("/n.TS2");
  for (double f : {10.0, 100.0}) {
    g.f64(f).i32(3).f64(f).f64(2.0).f64(0.5).f64(-0.5).u8(1);
    g.i32(0).f64(0).f64(0).f64(0).f64(0).u8(0);
  }
  return g.s();
}

TEST(RecordArchive, GoldenBytes) {
  CMtStn site = RichSite();
  EXPECT_EQ(Store(site), RichSiteGolden());
  CParNoise noise = RichNoise();
  EXPECT_EQ(Store(noise), RichNoiseGolden());

  CMtStn empty;
  EXPECT_EQ(Store(empty).size(), 257u);  // N = M = 0, no records
  CParNoise emptyNoise;
  EXPECT_EQ(Store(emptyNoise).size(), 126u);

  site.m_keepSegments = false;  // G = 0: no groups written
  const std::string noGroups = Store(site);
  const size_t groupBytes = (9 + 4 + 8 + 4 + 4 + 16) + (16 + 2 * (8 + 49 * 8)) + 16;
  EXPECT_EQ(noGroups.size(), RichSiteGolden().size() - groupBytes);
  // A record of another version is refused: skipping it would corrupt the
  // file.
  CMtStn other;
  other.m_schema = 2;
  EXPECT_THROW(Store(other), CArchiveException);
  CParNoise otherNoise;
  otherNoise.m_schema = 0;
  EXPECT_THROW(Store(otherNoise), CArchiveException);
}

TEST(RecordArchive, KeepsTheStacksBehindARecordWithoutOne) {
  // A tensor-only record first (an imported frequency holds an empty stack),
  // then a record with cross powers: the stored matrix size is the largest.
  CMtStn site;
  CMtFreq tensorOnly(true, true, true, true, CCrossPow(0, 0.0), 20.0, 0.0, 0.0);
  tensorOnly.m_tensor.Zxy = {1.0, 2.0};
  CCrossPow stack(7, 3.0);
  stack.Matrix[Ry][Rx] = 0.25;
  stack.Matrix[Rx][Ry] = -0.5;
  site.m_freqs = {tensorOnly, CMtFreq(true, true, true, true, stack, 10.0, 0.0, 1.0)};
  CMtStn loaded;
  Load(loaded, Store(site));
  ASSERT_EQ(loaded.m_freqs.size(), 2u);
  EXPECT_EQ(loaded.m_freqs[0].m_tensor.Zxy, std::complex<double>(1.0, 2.0));
  EXPECT_FALSE(loaded.m_freqs[0].HasStack());
  EXPECT_EQ(loaded.m_freqs[1].m_crossPow.Weight, 3.0);
  EXPECT_EQ(loaded.m_freqs[1].m_crossPow.Matrix[Ry][Rx], 0.25);
  EXPECT_EQ(loaded.m_freqs[1].m_crossPow.Matrix[Rx][Ry], -0.5);
}

TEST(RecordArchive, RoundTripFillsAFreshRecord) {
  const std::string bytes = RichSiteGolden();
  CMtStn loaded = RichSite();
  loaded.m_siteName = "old";
  loaded.m_freqs.resize(5);
  loaded.m_keepSegments = true;
  Load(loaded, bytes);
  EXPECT_EQ(Store(loaded), bytes);
  EXPECT_EQ(loaded.m_calFolder, "");
  EXPECT_TRUE(loaded.m_plans.empty());
  EXPECT_EQ(loaded.m_staticShift[CMtStn::kSsXyAvgRho], 1.0);
  EXPECT_EQ(loaded.m_operator, "Z\xC3\xBCrich");
  ASSERT_EQ(loaded.m_freqs.size(), 2u);
  EXPECT_TRUE(loaded.m_freqs[0].m_segments.empty());
  const auto& segs = loaded.m_fileGroups.at(0).segments;
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].m_segments.at(1).Weight, -1.0);
  EXPECT_EQ(segs[1].m_freq, 0.0);  // an empty set stores frequency 0
  EXPECT_TRUE(loaded.m_fileGroups[0].remotes.empty());

  CMtStn dropping;  // keep-segments off: the stored groups are read and dropped
  Load(dropping, bytes);
  EXPECT_TRUE(dropping.m_fileGroups.empty());
  EXPECT_EQ(dropping.m_freqs.size(), 2u);
  EXPECT_EQ(dropping.m_fileNames.size(), 2u);

  CParNoise noise;
  noise.m_chipId1 = 9;
  Load(noise, RichNoiseGolden());
  EXPECT_EQ(Store(noise), RichNoiseGolden());
  EXPECT_EQ(noise.m_chipId1, 0);
  EXPECT_TRUE(noise.m_pairs.empty());
  EXPECT_FALSE(noise.m_freqMap.at(100.0)[1].m_enabled);
}

// Whatever the damage, loading throws CArchiveException and leaves the
// record as it was.
template <typename Record>
void ExpectRejected(const std::string& name, const std::string& bytes, Record& target,
                    CArchiveException::Cause cause) {
  const std::string before = Store(target);
  try {
    Load(target, bytes);
    ADD_FAILURE() << name << ": loaded";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, cause) << name << ": " << e.what();
  }
  EXPECT_EQ(Store(target), before) << name;
}

int32_t ReadI32At(const std::string& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, &bytes[offset], 4);
  return v;
}

std::string Patched(std::string bytes, size_t offset, int32_t value) {
  std::memcpy(&bytes[offset], &value, 4);
  return bytes;
}

TEST(RecordArchive, HostileInputsFailCleanly) {
  // A small site: empty texts, one file name "a", one record of dimension 7.
  CMtStn small;
  small.m_fileNames = {"a"};
  small.m_freqs.emplace_back(1.0);
  const std::string bytes = Store(small);
  ASSERT_EQ(bytes.size(), 257u + 2 + 569);
  struct Case {
    const char* name;
    size_t offset;
    int32_t value;
    CArchiveException::Cause cause;
  };
  const Case cases[] = {
      {"schema 2", 0, 2, CArchiveException::badFormat},
      {"negative N", 115, -1, CArchiveException::badFormat},
      {"N beyond the data", 115, 2, CArchiveException::badCount},
      {"M = 8", 119, 8, CArchiveException::badFormat},
      {"negative M", 119, -3, CArchiveException::badFormat},
      {"F beyond the data", 197, 1000000, CArchiveException::badCount},
      {"negative G", 225, -1, CArchiveException::badFormat},
  };
  for (const Case& c : cases) {
    CMtStn target = RichSite();
    ExpectRejected(c.name, Patched(bytes, c.offset, c.value), target, c.cause);
  }
  CMtStn target = RichSite();
  // A name that runs past the end: its list is not whole.
  ExpectRejected("string past the end", bytes.substr(0, 257) + std::string(1, '\x40'), target,
                 CArchiveException::badCount);

  // Every truncation of a complete site and noise record fails cleanly.
  const std::string site = RichSiteGolden();
  for (size_t n = 0; n < site.size(); ++n) {
    CMtStn t = RichSite();
    t.m_siteName = "keep";
    std::istringstream in(site.substr(0, n));
    CArchive ar(in);
    EXPECT_THROW(t.Serialize(ar), CArchiveException) << n;
    EXPECT_EQ(t.m_siteName, "keep") << n;
  }
  const std::string noise = RichNoiseGolden();
  for (size_t n = 0; n < noise.size(); ++n) {
    CParNoise t = RichNoise();
    std::istringstream in(noise.substr(0, n));
    CArchive ar(in);
    EXPECT_THROW(t.Serialize(ar), CArchiveException) << n;
    EXPECT_EQ(t.m_freqMap.size(), 2u) << n;
  }

  struct NoiseCase {
    const char* name;
    size_t offset;
    int32_t value;
    CArchiveException::Cause cause;
  };
  const size_t n = 4 + 12 + 6 * 1 + 16 + 40 + 4;  // offset of N in an empty noise record
  const NoiseCase noiseCases[] = {{"schema 2", 0, 2, CArchiveException::badFormat},
                                  {"negative N", n, -1, CArchiveException::badFormat},
                                  {"negative P", n + 4, -1, CArchiveException::badFormat},
                                  {"F beyond", n + 8, 99, CArchiveException::badCount}};
  CParNoise emptyNoise;
  const std::string noiseBytes = Store(emptyNoise);
  for (const NoiseCase& c : noiseCases) {
    CParNoise t = RichNoise();
    ExpectRejected(c.name, Patched(noiseBytes, c.offset, c.value), t, c.cause);
  }
  std::string nanFreq = RichNoiseGolden();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&nanFreq[RichNoiseGolden().find(std::string("\x00\x00\x00\x00\x00\x00\x24\x40", 8))],
              &nan, 8);
  CParNoise t = RichNoise();
  ExpectRejected("NaN frequency", nanFreq, t, CArchiveException::badFormat);
}

// A site of two file groups of 20 segment sets of two segments each, as a
// record's bytes; groupPaths[i] is the path of group i, which the group's set
// count follows.
std::string SiteOfManySets(std::vector<std::string>& groupPaths) {
  CMtStn s;
  s.m_keepSegments = true;
  s.m_fileNames = {"/d/a.TS3", "/d/b.TS3"};
  s.m_freqs.emplace_back(1.0);
  for (int g = 0; g < 2; ++g) {
    MtFileGroup group;
    group.local.m_path = "/d/group" + std::to_string(g) + ".TS3";
    groupPaths.push_back(group.local.m_path);
    for (int k = 0; k < 20; ++k) group.segments.push_back({100.0 / (k + 1), {CCrossPow(7, 1.0), CCrossPow(7, 2.0)}});
    s.m_fileGroups.push_back(std::move(group));
  }
  return Store(s);
}

// A count that the bytes left could hold is still refused before anything
// is made for its items when the items that follow are not there; the
// message names the count. What the loading takes from the heap stays
// within what the file's own items make (the file's size, twice over).
TEST(RecordArchive, ACountIsCheckedAgainstItsItemsBeforeAnythingIsMade) {
  std::vector<std::string> paths;
  const std::string bytes = SiteOfManySets(paths);
  const size_t sets0 = bytes.find(paths[0]) + paths[0].size();
  const size_t sets1 = bytes.find(paths[1]) + paths[1].size();
  constexpr size_t kNames = 197;  // F, with empty texts before it
  ASSERT_EQ(ReadI32At(bytes, kNames), 2);
  struct Case {
    const char* name;
    size_t offset;
    int32_t value;
    std::string message;
  };
  const Case cases[] = {
      // 20 sets of 816 bytes; 16 bytes is the least a set takes, and the
      // 1044 sets claimed would fit into that many.
      {"set count of the first group, a high bit", sets0, 20 + 1024,
       "file group 1 of 2: the file holds an impossible number of segment sets (1044): what follows is no set ("
       "a site record holds an impossible matrix size); 20 are whole"},
      {"set count of the last group", sets1, 20 + 8,
       "file group 2 of 2: the file holds an impossible number of segment sets (28): "},
      {"one set more than there are", sets0, 21,
       "file group 1 of 2: the file holds an impossible number of segment sets (21): what follows is no set"},
      {"file names", kNames, 400, "the file holds an impossible number of file names (400): it holds "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtStn target;
    target.m_keepSegments = true;
    CArchive ar(Patched(bytes, c.offset, c.value));
    int64_t heap = 0;
    try {
      const zr7test::PeakAllocation meter;
      try {
        target.Serialize(ar);
      } catch (...) {
        heap = meter.Bytes();
        throw;
      }
      ADD_FAILURE() << "loaded";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::badCount);
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
    EXPECT_LT(heap, static_cast<int64_t>(2 * bytes.size()));
  }
  // The same file, undamaged, loads through the same checks.
  CMtStn whole;
  whole.m_keepSegments = true;
  Load(whole, bytes);
  ASSERT_EQ(whole.m_fileGroups.size(), 2u);
  EXPECT_EQ(whole.m_fileGroups[1].segments.size(), 20u);
  EXPECT_EQ(whole.m_fileNames.size(), 2u);
}

}  // namespace
