// The project file: its exact layout, the round trip, damaged files and the
// repairs made on loading.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <array>
#include <complex>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>

#include "App/core/CommandIds.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileVersion.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "platform/archive/Archive.h"
#include "support/AllocationMeter.h"
#include "support/DocTestKit.h"
#include "support/SynthSite.h"
#include "support/TestSupport.h"

namespace {

void PutI32(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutF64(std::string& s, double v) { s.append(reinterpret_cast<const char*>(&v), 8); }
void PutU8(std::string& s, uint8_t v) { s.push_back(static_cast<char>(v)); }

template <typename T>
T ReadAt(const std::string& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

template <typename T>
void WriteAt(std::string& bytes, size_t offset, T v) {
  std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// Offset of the first byte where two files differ (or the shorter length), -1
// when they are equal: keeps failure messages short.
long FirstDifference(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return (ia == a.end() && ib == b.end()) ? -1 : static_cast<long>(ia - a.begin());
}

template <typename Record>
std::string RecordBytes(Record record) {
  std::ostringstream out;
  CArchive ar(out);
  record.Serialize(ar);
  return out.str();
}

// A small document with every kind of record and distinct settings.
void FillDocument(CZr7ProDoc& doc) {
  doc.Work().SetSites({MakeSite("Alpha", 45.5, 7.25, 2)});
  doc.Work().SetUndo(MakeSite("Alpha", 45.5, 7.25, 1), 0);
  doc.Work().SetShortTests({MakeSite("Short", 1.0, 2.0, 0)});
  doc.Work().SetParTests({MakeParTest("Par")});
  doc.m_nDisplayMode = DisplayMode{2};
  doc.m_tipMax = 0.75;
  doc.m_phaseMin = -90.0;
  doc.m_bAutoRange = false;
  doc.m_dReserved = 3.5;
  doc.m_emapSmooth = 2.0;
  doc.m_maxGpsErr = 12.0;
  doc.m_playMs = 250;
  doc.m_siteLabelMode = 2;
  doc.m_bStaticShiftView = true;
  doc.m_multiPlot.m_page = 1;
  doc.m_multiPlot.m_layout = 4;
  doc.m_minProcFreq = 0.5;
  doc.m_siteMap.m_zoom = 2.5;
  doc.m_siteMap.m_reverse = 1;
  doc.m_siteMap.m_defaultProfile = false;
  doc.m_siteMap.m_spare = 0.0;
  doc.m_siteMap.m_x1 = 10.0;
  doc.m_siteMap.m_y1 = 20.0;
  doc.m_siteMap.m_x2 = 30.0;
  doc.m_siteMap.m_y2 = 40.0;
  doc.m_siteMap.m_xMin = -1.0;
  doc.m_siteMap.m_xMax = 1.0;
  doc.m_siteMap.m_yMin = -2.0;
  doc.m_siteMap.m_yMax = 2.0;
  doc.m_siteMap.m_latMin = 45.0;
  doc.m_siteMap.m_latMax = 46.0;
  doc.m_siteMap.m_lonMin = 7.0;
  doc.m_siteMap.m_lonMax = 8.0;
  doc.m_ssFreqMin = 0.1;
  doc.m_ssFreqMax = 100.0;
  doc.m_ssFilterOrder = 3;
}

TEST(ProjectFile, WritesTheVersionOneLayoutByteForByte) {
  DocFixture f;
  FillDocument(f.doc);
  const std::string bytes = SavedBytes(f.doc, f.dir / "a.Zr7");
  ASSERT_FALSE(bytes.empty());

  std::string fixed;
  for (int32_t v : {1, 1, 1, 1, 0, 0, 0, 2}) PutI32(fixed, v);
  for (double v : {0.0, 0.75, 1.0, 1000.0, 1.0, 100000.0, 1.0, 1000.0, -90.0, 90.0, 0.0001, 10000.0}) PutF64(fixed, v);
  PutU8(fixed, 0);
  for (double v : {3.5, 2.0, 12.0}) PutF64(fixed, v);
  for (int32_t v : {250, 0, 1, 2}) PutI32(fixed, v);  // playback, undo index, nU, label mode
  PutU8(fixed, 1);
  PutI32(fixed, 1);
  PutI32(fixed, 4);
  PutF64(fixed, 0.5);
  PutF64(fixed, 2.5);
  PutI32(fixed, 1);
  PutU8(fixed, 0);
  for (double v : {0.0, 10.0, 20.0, 30.0, 40.0, -1.0, 1.0, -2.0, 2.0, 45.0, 46.0, 7.0, 8.0}) PutF64(fixed, v);
  ASSERT_EQ(fixed.size(), 303u);
  EXPECT_EQ(FirstDifference(bytes.substr(0, 303), fixed), -1);
  EXPECT_EQ(ReadAt<int32_t>(bytes, 28), 2);       // display mode
  EXPECT_EQ(bytes[128], 0);                       // auto range
  EXPECT_EQ(bytes[169], 1);                       // static-shift view
  EXPECT_EQ(ReadAt<double>(bytes, 207), 10.0);    // first profile end

  // The records follow at 303 as they store themselves: the site with its
  // segment stacks kept, the undo copy, the short-circuit test, the
  // parallel-noise test.
  CMtStn site = f.doc.Sites()[0];
  site.m_keepSegments = true;
  const std::string records = RecordBytes(site) + RecordBytes(f.doc.UndoStn()) +
                              RecordBytes(f.doc.ShortTests()[0]) + RecordBytes(f.doc.ParTests()[0]);
  EXPECT_EQ(ReadAt<int32_t>(bytes, 303), 1);  // the first record's schema word
  EXPECT_EQ(FirstDifference(bytes.substr(303, records.size()), records), -1);

  std::string tail;
  PutF64(tail, 0.1);
  PutF64(tail, 100.0);
  PutI32(tail, 3);
  PutI32(tail, 0);
  for (int i = 0; i < 13; ++i) PutF64(tail, 0.0);
  ASSERT_EQ(tail.size(), 128u);
  EXPECT_EQ(bytes.size(), 303 + records.size() + 128);
  EXPECT_EQ(FirstDifference(bytes.substr(bytes.size() - 128), tail), -1);

  // A document with no sites and one short-circuit test: counts 0, 1, 0.
  DocFixture g;
  g.doc.Work().SetShortTests({MakeSite("S", 0, 0, 1)});
  const std::string small = SavedBytes(g.doc, g.dir / "s.Zr7");
  EXPECT_EQ(ReadAt<int32_t>(small, 4), 0);
  EXPECT_EQ(ReadAt<int32_t>(small, 8), 1);
  EXPECT_EQ(ReadAt<int32_t>(small, 12), 0);
  EXPECT_EQ(small.size(), 303 + RecordBytes(g.doc.ShortTests()[0]).size() + 128);
}

// FNV-1a, 64 bits: a fixed digest of a whole file for the golden files below.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Whole project files as this program has always written them: a new
// document's, the filled document's, the filled one after a round trip and
// after "Close" (which holds no undo copy: it went with its site, and no
// map view, profile or multi-site screen of the closed survey).
// The digests were taken from files saved by earlier builds; a change here
// means the project file changed.
TEST(ProjectFile, SavesTheSameFilesAsBefore) {
  DocFixture f;
  const std::string fresh = SavedBytes(f.doc, f.dir / "fresh.Zr7");
  FillDocument(f.doc);
  f.doc.Work().AddSite(MakeSite("Beta", 45.6, 7.3, 3));
  const std::string filled = SavedBytes(f.doc, f.dir / "filled.Zr7");
  DocFixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "filled.Zr7").string()));
  const std::string reopened = SavedBytes(g.doc, g.dir / "reopened.Zr7");
  g.doc.OnClose();  // the settings return to their defaults, the tests stay
  const std::string closed = SavedBytes(g.doc, g.dir / "closed.Zr7");
  struct Case {
    const char* name;
    const std::string& bytes;
    size_t size;
    uint64_t digest;
  } cases[] = {
      {"new document", fresh, 431, 0xe2ceb9c10dfbaa67},
      {"filled document", filled, 5266, 0x8883bf377c14a681},
      {"filled document opened and saved", reopened, 5266, 0x03c7fba42dde41be},
      {"closed", closed, 969, 0x1d7c2546ca4457ea},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes.size(), c.size);
    EXPECT_EQ(Fnv1a(c.bytes), c.digest) << std::hex << Fnv1a(c.bytes);
  }
  EXPECT_EQ(ReadAt<int32_t>(closed, 157), -1);  // no undo site
  EXPECT_EQ(ReadAt<int32_t>(closed, 161), 0);   // and no undo copy
  EXPECT_EQ(ReadAt<int32_t>(closed, 170), 0);   // the first multi-site screen
  EXPECT_EQ(ReadAt<int32_t>(closed, 174), 4);   // in the layout kept
  EXPECT_EQ(ReadAt<double>(closed, 186), 1.0);  // no zoom,
  EXPECT_EQ(closed[198], 1);                    // the default profile
  EXPECT_EQ(ReadAt<double>(closed, 207), 0.0);  // without ends
}

TEST(ProjectFile, ReadsBackWhatItWrote) {
  DocFixture f;
  FillDocument(f.doc);
  f.doc.Work().AddSite(MakeSite("Beta", 45.6, 7.3, 3));
  const std::string first = SavedBytes(f.doc, f.dir / "a.Zr7");

  DocFixture g;
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  EXPECT_TRUE(g.ui.messages.empty());
  EXPECT_EQ(g.doc.GetPathName(), (f.dir / "a.Zr7").string());
  EXPECT_EQ(g.doc.GetTitle(), "a.Zr7");
  EXPECT_FALSE(g.doc.IsModified());
  ASSERT_EQ(g.doc.Sites().size(), 2u);
  EXPECT_EQ(g.doc.Sites()[1].m_siteName, "Beta");
  EXPECT_EQ(g.doc.Sites()[1].m_freqs.size(), 3u);
  EXPECT_EQ(g.doc.UndoIndex(), 0);
  EXPECT_EQ(g.doc.UndoStn().m_freqs.size(), 1u);
  EXPECT_EQ(g.doc.ParTests()[0].m_freqMap.size(), 1u);
  EXPECT_EQ(ToInt(g.doc.m_nDisplayMode), 9);  // more than one site: the site map
  EXPECT_EQ(g.listener.recent, std::vector<std::string>{(f.dir / "a.Zr7").string()});
  ASSERT_FALSE(g.listener.syncs.empty());
  // Saved again it is the same file, but for the display mode it opened in
  // and the static-shift frequency range, which opening does not take over.
  std::string second = SavedBytes(g.doc, g.dir / "b.Zr7");
  WriteAt<int32_t>(second, 28, 2);
  WriteAt<double>(second, second.size() - 128, 0.1);
  WriteAt<double>(second, second.size() - 120, 100.0);
  EXPECT_EQ(FirstDifference(second, first), -1);
}

// The bytes of a double in the file, found once: their place.
size_t PlaceOf(const std::string& bytes, double value) {
  std::string pattern(sizeof value, '\0');
  std::memcpy(pattern.data(), &value, sizeof value);
  const size_t at = bytes.find(pattern);
  EXPECT_NE(at, std::string::npos) << value;
  EXPECT_EQ(bytes.find(pattern, at + 1), std::string::npos) << value;
  return at;
}

// A stack of 40 windows of a site with Zxy = 3 + 4i and Zyx = -4 - 3i
// (0.2 |Z|^2 / f: 5 / f ohm-metres), S(i, j) = mean of X_i conj(X_j).
// With remote, the remote pair holds a second box's Hx and Hy.
CCrossPow WindowStack(unsigned seed, bool remote = false) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  using cplx = std::complex<double>;
  std::vector<std::array<cplx, 7>> windows;
  for (int k = 0; k < 40; ++k) {
    const cplx hx(g(rng), g(rng)), hy(g(rng), g(rng));
    windows.push_back({cplx(3, 4) * hy + 0.05 * cplx(g(rng), g(rng)), cplx(-4, -3) * hx + 0.05 * cplx(g(rng), g(rng)),
                       hx, hy, 0.2 * hx + 0.01 * cplx(g(rng), g(rng)), hx + 0.05 * cplx(g(rng), g(rng)),
                       hy + 0.05 * cplx(g(rng), g(rng))});
  }
  const size_t channels = remote ? 7 : 5;
  CCrossPow s(7, 1.0);
  for (size_t i = 0; i < channels; ++i) {
    for (size_t j = i; j < channels; ++j) {
      cplx sum;
      for (const auto& x : windows) sum += x[i] * std::conj(x[j]);
      sum /= 40.0;
      if (i == j) s.Matrix[i][i] = sum.real();
      else {
        s.Matrix[j][i] = sum.real();
        s.Matrix[i][j] = sum.imag();
      }
    }
  }
  return s;
}

// One flipped byte in a project's points, and one in its kept segments,
// each as a bit of the exponent gives it (a value 2^112 times its own): the
// open turns the point off and sets the segment aside, with one warning a
// site, and a restack of the frequency gives the result the sound segments
// give.
TEST(ProjectFile, FlippedBytesInPointsAndKeptSegmentsAreSetAsideOnOpen) {
  DocFixture f;
  CMtStn points = MakeSite("Points", 45.5, 7.25, 3);
  points.m_freqs[1].m_tensor.Zxy = {12.345678, -0.5};
  CMtStn kept = MakeSite("Kept", 45.6, 7.3, 2);
  kept.m_keepSegments = true;
  MtFileGroup group;
  group.local.m_path = "/data/Kept/0000202105041020.TS3";
  for (size_t k = 0; k < kept.m_freqs.size(); ++k) {
    CFreqSegments set;
    set.m_freq = kept.m_freqs[k].m_freq;
    for (unsigned seed = 1; seed <= 6; ++seed) set.m_segments.push_back(WindowStack(seed + 10 * static_cast<unsigned>(k)));
    CCrossPow merged;
    for (const CCrossPow& seg : set.m_segments) merged.Add(seg);
    kept.m_freqs[k].m_crossPow = merged;
    group.segments.push_back(set);
  }
  kept.m_fileGroups = {group};
  const double damaged = group.segments[0].m_segments[2].Matrix[3][0];  // Re S(Ex, Hy)
  const double rhoKept = kept.m_freqs[0].CalcRhoXy(nullptr, kept.m_impRefType, 1.0);
  ASSERT_NEAR(rhoKept, 5.0 / kept.m_freqs[0].m_freq, 0.05 * rhoKept);
  f.doc.Work().SetSites({MakeSite("Good", 45.4, 7.2, 2), points, kept});
  std::string bytes = SavedBytes(f.doc, f.dir / "a.Zr7");
  bytes[PlaceOf(bytes, 12.345678) + 7] ^= 0x07;
  bytes[PlaceOf(bytes, damaged) + 7] ^= 0x07;
  ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "b.Zr7", bytes));

  DocFixture g;
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "b.Zr7").string()));
  ASSERT_EQ(g.doc.Sites().size(), 3u);
  const CMtStn& read = g.doc.Sites()[1];
  // The flipped value is read as it stands: 2^112 times, 1.6e67 ohm-metres.
  EXPECT_NEAR(read.m_freqs[1].m_tensor.Zxy.real(), 12.345678 * std::ldexp(1.0, 112), 1e20);
  std::vector<std::string> texts;
  for (const auto& m : g.ui.messages) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Values of this project that no measurement can give (the file may be damaged) were set aside; "
                       "the rest of each site is kept:\nPoints: 2 points beyond what a measurement can give turned "
                       "off (the XY apparent resistivity and phase at 5.0000e+01 Hz)",
                       "Segments of this project that no cross-power matrix can be (the file may be damaged) were set "
                       "aside; the rest of each site is kept, and so is its result until it is stacked again:\nKept: "
                       "1 damaged segment set aside (at 1.0000e+02 Hz)"}));
  EXPECT_FALSE(read.m_freqs[1].m_bRhoX || read.m_freqs[1].m_bPhsX);
  EXPECT_TRUE(read.m_freqs[1].m_bRhoY && read.m_freqs[0].m_bRhoX && read.m_freqs[2].m_bRhoX);
  EXPECT_FALSE(g.doc.IsModified());

  // The restack of the frequency from the segments left: the five sound
  // ones give the site's Zxy again.
  CMtStn restacked = g.doc.Sites()[2];
  ASSERT_EQ(restacked.m_fileGroups.at(0).segments.at(0).m_segments.size(), 5u);
  const CMtFreq r = restacked.MakeFreqFromStacks(restacked.m_freqs[0].m_freq, {});
  ASSERT_TRUE(r.m_bRhoX);
  EXPECT_NEAR(r.CalcRhoXy(nullptr, restacked.m_impRefType, 1.0), rhoKept, 0.05 * rhoKept);
  EXPECT_NEAR(r.CalcPhaseXy(nullptr, restacked.m_impRefType), std::arg(std::complex<double>(3, 4)) * 180.0 / std::numbers::pi, 1.0);
}

// Where a site's frequency record at freq begins in a saved project: its
// frequency and bandwidth, then its axis angle and its stack's weight.
size_t RecordPlace(const std::string& bytes, const CMtFreq& record) {
  std::string head(16, '\0');
  std::memcpy(head.data(), &record.m_freq, 8);
  std::memcpy(head.data() + 8, &record.m_bandwidth, 8);
  const size_t at = bytes.find(head);
  EXPECT_NE(at, std::string::npos) << record.m_freq;
  EXPECT_EQ(bytes.find(head, at + 1), std::string::npos) << record.m_freq;
  return at;
}

// Where the segment set of set's frequency and count begins in a saved
// project: its segment count, dimension 7 and frequency, then each
// segment's weight and 49 entries.
size_t SetPlace(const std::string& bytes, const CFreqSegments& set) {
  std::string head(16, '\0');
  const auto count = static_cast<int32_t>(set.m_segments.size());
  const int32_t dimension = 7;
  std::memcpy(head.data(), &count, 4);
  std::memcpy(head.data() + 4, &dimension, 4);
  std::memcpy(head.data() + 8, &set.m_freq, 8);
  const size_t at = bytes.find(head);
  EXPECT_NE(at, std::string::npos) << set.m_freq;
  EXPECT_EQ(bytes.find(head, at + 1), std::string::npos) << set.m_freq;
  return at;
}

// A site processed as "MT Process..." does with its segments kept, from
// the generator's file of a box at rate with samples per record (tools/tsgen
// over a 100 ohm-m earth whose Hz holds a tipper).
CMtStn ProcessedSite(const std::filesystem::path& dir, int rate, int samples, int records) {
  tsgen::MtSiteSpec spec;
  spec.model.rho = {100.0};
  spec.model.tx = {0.2, -0.1};
  spec.model.ty = {-0.05, 0.3};
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(rate, samples, records, 21), spec, dir / "cal");
  EXPECT_EQ(item.local.m_nsamp, samples);
  CMtStn site;
  std::mt19937 rng(5);
  EXPECT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{1},
                           {.hasHz = true, .keepSegments = true, .rng = &rng}),
            "");
  return site;
}

// The stored weights of a processed site (3 records of 1 s at 6 kHz, its
// segments kept), each of their eleven exponent bits flipped in turn: two
// stacks' weights and two kept segments' weights. What processing gave is
// the measure: each window of the site's records weighs half in the kept
// segments, which hold every window of the frequency once, so the windows
// there are twice the segments' weights, and the heaviest segment holds
// the most windows one segment takes. A stack holds at most every window
// of the site's records, one weight each, and a thousandth (a second stack
// of the same records combined into the site still fits). A flipped weight
// beyond that, below one window's (0.5), or, for a segment, no whole number
// of windows, is damaged: the stack's weight goes missing and its points off,
// the segment is set aside, each named; a flip that gives a weight
// processing can give opens as a weight. Unflipped, the file opens without
// a word.
TEST(ProjectFile, FlippedExponentBitsOfWeightsAreDamageOrWeightsProcessingGives) {
  zr7test::TempDir dir;
  const CMtStn processed = ProcessedSite(dir.path(), 6000, 6000, 3);
  ASSERT_EQ(processed.m_fileGroups.size(), 1u);
  const auto recordAt = [&](double freq) -> const CMtFreq& {
    for (const CMtFreq& r : processed.m_freqs)
      if (r.m_freq == freq) return r;
    ADD_FAILURE() << freq;
    return processed.m_freqs.front();
  };
  const auto setAt = [&](double freq) -> const CFreqSegments& {
    for (const CFreqSegments& set : processed.m_fileGroups[0].segments)
      if (set.m_freq == freq) return set;
    ADD_FAILURE() << freq;
    return processed.m_fileGroups[0].segments.front();
  };
  struct Weight {
    const char* what;
    double freq;
    bool segment;  // a kept segment's weight, else a stack's
  };
  // The highest frequency of the most windows, and the lowest, of one
  // window a record.
  const Weight weights[] = {{"stack at 2058 Hz", 2058.0, false},
                            {"stack at 8.0390625 Hz", 8.0390625, false},
                            {"segment at 2058 Hz", 2058.0, true},
                            {"segment at 8.0390625 Hz", 8.0390625, true}};
  DocFixture f;
  f.doc.Work().SetSites({processed});
  const std::string bytes = SavedBytes(f.doc, f.dir / "a.Zr7");
  {
    DocFixture g;
    g.doc.OnNewDocument();
    ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
    EXPECT_TRUE(g.ui.messages.empty());
  }
  int caught = 0, flips = 0;
  DocFixture g;  // opens every damaged file in turn
  g.doc.OnNewDocument();
  for (const Weight& w : weights) {
    const CMtFreq& record = recordAt(w.freq);
    const CFreqSegments& set = setAt(w.freq);
    ASSERT_TRUE(record.m_bRhoX && record.m_bRhoY && record.m_bPhsX && record.m_bPhsY && record.m_bTipper) << w.what;
    // The first segment of the most windows, and the windows of the
    // frequency.
    size_t segment = 0;
    double windows = 0.0;
    for (size_t k = 0; k < set.m_segments.size(); ++k) {
      if (std::abs(set.m_segments[k].Weight) > std::abs(set.m_segments[segment].Weight)) segment = k;
      windows += 2.0 * std::abs(set.m_segments[k].Weight);
    }
    const double segmentWindows = 2.0 * std::abs(set.m_segments[segment].Weight);
    ASSERT_GE(windows, 3.0) << w.what;  // a window a record at least
    const size_t place =
        w.segment ? SetPlace(bytes, set) + 16 + segment * (8 + 49 * 8) : RecordPlace(bytes, record) + 24;
    const double stored = ReadAt<double>(bytes, place);
    ASSERT_EQ(stored, w.segment ? set.m_segments[segment].Weight : record.m_crossPow.Weight) << w.what;
    for (int bit = 52; bit < 63; ++bit) {
      SCOPED_TRACE(std::string(w.what) + ", exponent bit " + std::to_string(bit - 52));
      uint64_t raw = 0;
      std::memcpy(&raw, &stored, 8);
      raw ^= uint64_t{1} << bit;
      double flipped = 0.0;
      std::memcpy(&flipped, &raw, 8);
      const double halves = std::abs(flipped) / 0.5;
      const bool possible =
          w.segment ? halves >= 1.0 && halves <= segmentWindows && std::floor(halves) == halves
                    : flipped >= 0.5 && flipped <= windows * 1.001;
      std::string damaged = bytes;
      WriteAt<double>(damaged, place, flipped);
      ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "b.Zr7", damaged));
      g.ui.messages.clear();
      ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "b.Zr7").string()));
      const CMtStn& read = g.doc.Sites().at(0);
      const CMtFreq* r = nullptr;
      for (const CMtFreq& x : read.m_freqs)
        if (x.m_freq == w.freq) r = &x;
      ASSERT_NE(r, nullptr);
      const std::string at = DoubleToSciString(w.freq, 4, 0) + " Hz";
      ++flips;
      if (possible) {
        EXPECT_TRUE(g.ui.messages.empty()) << flipped;
        EXPECT_TRUE(r->m_bRhoX && r->m_bRhoY && r->m_bPhsX && r->m_bPhsY && r->m_bTipper) << flipped;
        continue;
      }
      ++caught;
      if (g.ui.messages.size() != 1) {
        ADD_FAILURE() << flipped << " opened with " << g.ui.messages.size() << " messages";
        continue;
      }
      const std::string& text = g.ui.messages[0].text;
      EXPECT_EQ(g.ui.messages[0].icon, MsgIcon::Warning);
      if (w.segment) {
        EXPECT_EQ(text, "Segments of this project that no cross-power matrix can be (the file may be damaged) were "
                        "set aside; the rest of each site is kept, and so is its result until it is stacked again:\n" +
                            read.GetStnName(0) + ": 1 damaged segment set aside (at " + at + ")");
        EXPECT_EQ(read.m_fileGroups[0].segments.size(), processed.m_fileGroups[0].segments.size());
        continue;
      }
      // The stack's points go, named with the frequency; a weight above
      // what the files give is missing from then on.
      EXPECT_FALSE(r->m_bRhoX || r->m_bRhoY || r->m_bPhsX || r->m_bPhsY || r->m_bTipper) << flipped;
      EXPECT_NE(text.find("5 points beyond what a measurement can give turned off (the XY apparent resistivity and "
                          "phase, the YX apparent resistivity and phase and the tipper at " + at + ")"),
                std::string::npos)
          << text;
      if (flipped > 0.5) {
        EXPECT_TRUE(std::isnan(r->m_crossPow.Weight));
        EXPECT_NE(text.find("the stack weight of 1 frequency above what the site's files can give, taken as missing "
                            "(at " + at + ")"),
                  std::string::npos)
            << text;
      } else {  // as read: below one window's, or not a number at all
        EXPECT_EQ(std::memcmp(&r->m_crossPow.Weight, &flipped, 8), 0) << r->m_crossPow.Weight;
      }
      // Every other record keeps its points.
      for (const CMtFreq& x : read.m_freqs) {
        if (x.m_freq != w.freq) {
          EXPECT_TRUE(x.m_bRhoX && x.m_bPhsY) << x.m_freq;
        }
      }
    }
  }
  // Most flips give what no processing gives; those that do not are
  // weights the files can give (a stack halved, a stack of its records
  // twice over).
  EXPECT_EQ(flips, 44);
  EXPECT_GE(caught, 40);
}

// A 75 Hz file of 9000 samples a record (120 s, twice what the box writes):
// processing keeps its segments, and the project opens them all as they
// were saved and saves the same file again. A project that does not keep
// its files' samples per record (one saved before it did) takes a record of
// them to last up to 255 s, the longest a head gives: it opens them all
// too.
TEST(ProjectFile, KeptSegmentsOfLongRecordsOpenAsProcessingKeptThem) {
  zr7test::TempDir dir;
  const CMtStn site = ProcessedSite(dir.path(), 75, 9000, 3);
  size_t segments = 0;
  double heaviest = 0.0;
  for (const CFreqSegments& set : site.m_fileGroups.at(0).segments) {
    segments += set.m_segments.size();
    for (const CCrossPow& seg : set.m_segments) heaviest = std::max(heaviest, std::abs(seg.Weight));
  }
  ASSERT_GT(segments, 100u);
  // Segments of more windows than a record of 60 s gives (16.5 Hz: 172
  // windows, segments of 5, 2.5).
  ASSERT_GT(heaviest, 2.5);
  DocFixture f;
  f.doc.Work().SetSites({site});
  const std::string saved = SavedBytes(f.doc, f.dir / "a.Zr7");
  // The site record's samples per record at 75, 6000 and 192000 Hz: the
  // three words before its file names (the last place of the first name).
  const size_t names = saved.rfind(static_cast<char>(site.m_fileNames.at(0).size()) + site.m_fileNames.at(0));
  ASSERT_NE(names, std::string::npos);
  ASSERT_EQ(ReadAt<int32_t>(saved, names - 12), 9000);
  std::string unknown = saved;
  WriteAt<int32_t>(unknown, names - 12, 0);
  for (const auto& [what, bytes] : {std::pair{"samples per record kept", saved}, std::pair{"not kept", unknown}}) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "b.Zr7", bytes));
    DocFixture g;
    g.doc.OnNewDocument();
    ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "b.Zr7").string()));
    EXPECT_TRUE(g.ui.messages.empty());
    size_t opened = 0;
    for (const CFreqSegments& set : g.doc.Sites().at(0).m_fileGroups.at(0).segments) opened += set.m_segments.size();
    EXPECT_EQ(opened, segments);
    EXPECT_TRUE(SavedBytes(g.doc, g.dir / "c.Zr7") == bytes);
  }

  // Combined with its own export imported again (spectra form: the 75 Hz
  // frequencies read back as they are, so each record adds the export's
  // stack to its own), the site holds its records' windows twice over, and
  // still opens without a word.
  CEdiFile edi;
  const std::string exported = (dir / "A.EDI").string();
  ASSERT_TRUE(ToEdiFile(site, edi, exported));
  ASSERT_EQ(edi.Write(exported), "");
  CMtStn imported;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(exported, 50.0, imported, warnings), "");
  CMtStn combined = site;
  combined.MergeFreqs(imported);
  ASSERT_EQ(combined.m_freqs.size(), site.m_freqs.size());
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    ASSERT_EQ(combined.m_freqs[k].m_crossPow.Weight, 2.0 * site.m_freqs[k].m_crossPow.Weight) << k;
  }
  f.doc.Work().SetSites({combined});
  ASSERT_FALSE(SavedBytes(f.doc, f.dir / "combined.Zr7").empty());
  DocFixture g;
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "combined.Zr7").string()));
  EXPECT_TRUE(g.ui.messages.empty());
  for (size_t k = 0; k < combined.m_freqs.size(); ++k) {
    const CMtFreq& r = g.doc.Sites().at(0).m_freqs.at(k);
    EXPECT_EQ(r.m_crossPow.Weight, combined.m_freqs[k].m_crossPow.Weight);
    EXPECT_EQ(r.m_bRhoX, combined.m_freqs[k].m_bRhoX);
    EXPECT_EQ(r.m_bTipper, combined.m_freqs[k].m_bTipper);
  }
}

// Values that no page can show (a damaged stack entry, a NaN azimuth or
// axis angle) are set aside on opening, with one warning naming each site:
// the points turn off, the azimuth and the angle become 0 and the segments
// held in the azimuth's axes go; every other value stays as stored.
TEST(ProjectFile, ValuesThatAreNoFiniteNumbersAreSetAsideWithOneWarning) {
  DocFixture f;
  CMtStn huge = MakeSite("Huge", 45.5, 7.25, 3);
  CCrossPow stack(7, 1.0);
  for (int c = 0; c < 5; ++c) stack.Matrix[c][c] = 1.0;
  stack.Matrix[3][0] = 3e302;  // Re S(Ex, Hy), as one flipped byte gives it
  huge.m_freqs[1].m_crossPow = stack;
  CMtStn tilted = MakeSite("Tilted", 45.6, 7.3, 2);
  tilted.m_azimuth = std::nan("");
  tilted.m_freqs[1].m_angle = std::nan("");
  MtFileGroup group;
  group.local.m_path = "/data/Tilted/0000202105041020.TS3";
  group.segments.push_back(CFreqSegments());
  group.segments.back().m_freq = tilted.m_freqs[0].m_freq;
  group.segments.back().m_segments = {CCrossPow(0, 2.0)};
  tilted.m_fileGroups = {group};
  f.doc.Work().SetSites({MakeSite("Good", 45.4, 7.2, 2), huge, tilted});
  CMtStn undo = huge;
  undo.m_siteName = "Huge";
  f.doc.Work().SetUndo(undo, 1);
  ASSERT_FALSE(SavedBytes(f.doc, f.dir / "a.Zr7").empty());

  DocFixture g;
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  const RecordPoints off = ImpossiblePoints(huge.m_freqs[1], huge.m_impRefType);
  ASSERT_TRUE(NonFinitePoints(huge.m_freqs[1], huge.m_impRefType).Any());
  const int count = int{off.rhoX} + off.rhoY + off.phsX + off.phsY + off.tipper;
  ASSERT_GT(count, 0);
  const std::string points = std::to_string(count) + (count == 1 ? " point" : " points") +
                             " beyond what a measurement can give turned off (the " + RecordPointNames(off) +
                             " at 5.0000e+01 Hz)";
  ASSERT_EQ(g.ui.messages.size(), 1u);
  EXPECT_EQ(g.ui.messages[0].text,
            "Values of this project that no measurement can give (the file may be damaged) were set aside; the rest "
            "of each site is kept:\nHuge: " + points + "\n"
            "Tilted: 1 frequency's axis angle, not a number, taken as 0; its azimuth, not a number, taken as 0 and its "
            "segment stacks dropped\n"
            "the undo copy of Huge: " + points);
  EXPECT_EQ(g.ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_FALSE(g.doc.IsModified());
  for (const CMtStn& site : g.doc.Sites()) {
    for (const CMtFreq& r : site.m_freqs) EXPECT_FALSE(NonFinitePoints(r, site.m_impRefType).Any()) << site.m_siteName;
  }
  const CMtStn& read = g.doc.Sites()[1];
  EXPECT_TRUE(read.m_freqs[0].m_bRhoX && read.m_freqs[2].m_bRhoX);  // the sound records keep their points
  EXPECT_EQ(read.m_freqs[1].m_crossPow.Matrix[3][0], 3e302);         // the value itself stays as stored
  EXPECT_EQ(g.doc.Sites()[2].m_azimuth, 0.0);
  EXPECT_EQ(g.doc.Sites()[2].m_freqs[1].m_angle, 0.0);
  EXPECT_TRUE(g.doc.Sites()[2].m_fileGroups.empty() || g.doc.Sites()[2].m_fileGroups[0].segments.empty());
  EXPECT_EQ(g.doc.Sites()[0].m_freqs.size(), 2u);

  // A project of sound values opens without a word.
  DocFixture h;
  h.doc.Work().SetSites({MakeSite("Good", 45.4, 7.2, 2)});
  ASSERT_FALSE(SavedBytes(h.doc, h.dir / "b.Zr7").empty());
  DocFixture k;
  k.doc.OnNewDocument();
  ASSERT_TRUE(k.doc.OnOpenDocument((h.dir / "b.Zr7").string()));
  EXPECT_TRUE(k.ui.messages.empty());
}

// A variance that is infinite, not a number or below 0, and a stack whose
// auto power is such, whose weight is no number or which holds only zeros,
// give no error bar (never one of 0): on opening, the points they feed are
// turned off and named, one line a site, and the other points stay on.
TEST(ProjectFile, ImpossibleVariancesAutoPowersAndWeightsAreTurnedOffOnOpen) {
  DocFixture f;
  CMtStn tensor = MakeSite("Tensor", 45.5, 7.25, 4);
  tensor.m_impRefType = ImpRefType::LocalH;
  tensor.m_freqs[0].m_tensor.VarZxy = std::nan("");
  tensor.m_freqs[1].m_tensor.VarZyx = -1.0;
  tensor.m_freqs[2].m_tensor.VarZxy = std::numeric_limits<double>::infinity();
  CMtStn stack = MakeSite("Stack", 45.6, 7.3, 6);
  stack.m_impRefType = ImpRefType::LocalH;
  for (size_t k = 0; k < stack.m_freqs.size(); ++k) stack.m_freqs[k].m_crossPow = WindowStack(20 + static_cast<unsigned>(k));
  stack.m_freqs[0].m_crossPow.Matrix[4][4] = std::nan("");                                   // S(Hz, Hz)
  stack.m_freqs[1].m_crossPow.Matrix[0][0] *= -1.0;                                          // S(Ex, Ex)
  stack.m_freqs[2].m_crossPow.Matrix[1][1] = std::numeric_limits<double>::infinity();       // S(Ey, Ey)
  stack.m_freqs[3].m_crossPow.Weight = std::nan("");
  stack.m_freqs[4].m_crossPow = CCrossPow(7, 1.0);                                           // zeros
  f.doc.Work().SetSites({tensor, stack});
  ASSERT_FALSE(SavedBytes(f.doc, f.dir / "a.Zr7").empty());

  DocFixture g;
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  ASSERT_EQ(g.ui.messages.size(), 1u);
  EXPECT_EQ(g.ui.messages[0].text,
            "Values of this project that no measurement can give (the file may be damaged) were set aside; the rest "
            "of each site is kept:\n"
            "Tensor: 6 points beyond what a measurement can give turned off (the XY apparent resistivity and phase at "
            "1.0000e+02 Hz; the YX apparent resistivity and phase at 5.0000e+01 Hz; the XY apparent resistivity and "
            "phase at 2.5000e+01 Hz)\n"
            // The tipper is of Hz, Hx and Hy: a damaged Ex or Ey leaves it, and
            // the stack of zeros holds no Hz, so it has no tipper to name.
            "Stack: 14 points beyond what a measurement can give turned off (the tipper at 1.0000e+02 Hz; the XY "
            "apparent resistivity and phase at 5.0000e+01 Hz; the YX apparent resistivity and phase at 2.5000e+01 "
            "Hz; the XY apparent resistivity and phase, the YX apparent resistivity and phase and the tipper at "
            "1.2500e+01 Hz; the XY apparent resistivity and phase and the YX apparent resistivity and phase at "
            "6.2500e+00 Hz)");
  const CMtStn& t = g.doc.Sites()[0];
  const CMtStn& s = g.doc.Sites()[1];
  // No error bar of 0 where the variance is none.
  double error = 0.0;
  (void)t.m_freqs[0].CalcRhoXy(&error, t.m_impRefType, 1.0);
  EXPECT_TRUE(std::isnan(error));
  (void)s.m_freqs[3].CalcRhoYx(&error, s.m_impRefType, 1.0);
  EXPECT_TRUE(std::isnan(error));
  // The points no value spoils stay on.
  EXPECT_TRUE(t.m_freqs[0].m_bRhoY && t.m_freqs[1].m_bRhoX && t.m_freqs[3].m_bRhoX && t.m_freqs[3].m_bPhsY);
  EXPECT_TRUE(s.m_freqs[0].m_bRhoX && s.m_freqs[0].m_bPhsY && s.m_freqs[1].m_bRhoY && s.m_freqs[2].m_bPhsX);
  EXPECT_TRUE(s.m_freqs[5].m_bRhoX && s.m_freqs[5].m_bRhoY && s.m_freqs[5].m_bTipper);
  EXPECT_FALSE(s.m_freqs[0].m_bTipper || s.m_freqs[4].m_bTipper);
  EXPECT_TRUE(s.m_freqs[1].m_bTipper && s.m_freqs[2].m_bTipper);
  for (const CMtStn& site : g.doc.Sites()) {
    for (const CMtFreq& r : site.m_freqs) EXPECT_FALSE(ImpossiblePoints(r, site.m_impRefType).Any()) << r.m_freq;
  }
}

// A code of a site outside its set, or a static-shift factor that no
// correction gives, is named on opening and set to a safe value that the
// message states: the reference types of what processing gives the site
// (remote where its stacks hold a remote pair, else local E; the tipper's
// local E), the original axes, an undefined TE/TM mode, no correction (1).
// Every code of its set and every factor a correction gives opens as
// saved, without a word.
TEST(ProjectFile, ACodeOutsideItsSetOrAFactorNoCorrectionGivesIsNamedAndMadeSafe) {
  DocFixture f;
  CMtStn local = MakeSite("A", 45.5, 7.25, 2);
  CMtStn remote = MakeSite("R", 45.6, 7.3, 2);
  remote.m_impRefType = ImpRefType::Remote;
  for (size_t k = 0; k < remote.m_freqs.size(); ++k) {
    remote.m_freqs[k].m_crossPow = WindowStack(30 + static_cast<unsigned>(k), true);
  }
  f.doc.Work().SetSites({local, remote});
  f.doc.Work().SetShortTests({MakeSite("S", 1.0, 2.0, 1)});
  const std::string base = SavedBytes(f.doc, f.dir / "base.Zr7");
  // The fields of a site "A" or "R" without coil ids (one byte each text),
  // from the record's start: the reference and rotate types after its
  // counts, the factors and the TE/TM mode after its remote box.
  constexpr size_t kImpRef = 28 + 4 + 16 + 64 + 4 + 4 + 4;
  constexpr size_t kRotate = kImpRef + 4, kTipRef = kImpRef + 8;
  constexpr size_t kXyFactor = kTipRef + 4 + 3 + 48 + 2 + 8 + 1 + 4 + 4;
  constexpr size_t kYxFactor = kXyFactor + 8, kTeTm = kXyFactor + 16;
  CMtStn stored = local;
  stored.m_keepSegments = true;
  const size_t siteA = 303, siteR = 303 + RecordBytes(stored).size(),
               shortS = siteR + RecordBytes(remote).size();
  ASSERT_EQ(ReadAt<int32_t>(base, siteA + kImpRef), 2);
  ASSERT_EQ(ReadAt<int32_t>(base, siteR + kImpRef), 0);
  ASSERT_EQ(ReadAt<double>(base, siteA + kYxFactor), 1.0);
  ASSERT_EQ(ReadAt<int32_t>(base, shortS + kTeTm), 0);
  const std::string header = "Values of this project that no measurement can give (the file may be damaged) were set "
                             "aside; the rest of each site is kept:\n";
  const auto code = [](const char* name, int32_t value, const char* safe) {
    return std::string("its ") + name + " (" + std::to_string(value) + ") is none there is: taken as " + safe;
  };
  const auto factor = [](const char* mode, const char* value) {
    return std::string("its ") + mode + " static-shift factor (" + value +
           ") is none a correction gives: taken as 1 (no correction)";
  };
  struct Case {
    const char* name;
    size_t at;
    bool f64;
    double value;
    std::string said;  // the line of the message, "" for none
    std::function<double(const CZr7ProDoc&)> get;
    double opened;
  };
  const auto impRef = [](size_t i) {
    return [i](const CZr7ProDoc& d) { return double(ToInt(d.Sites()[i].m_impRefType)); };
  };
  const auto xy = [](const CZr7ProDoc& d) { return d.Sites()[0].m_staticShift[0]; };
  const double nan = std::nan("");
  const Case cases[] = {
      {"impedance reference 132", siteA + kImpRef, false, 132,
       "A: " + code("impedance reference type", 132, "2 (local E)"), impRef(0), 2},
      {"impedance reference -1", siteA + kImpRef, false, -1,
       "A: " + code("impedance reference type", -1, "2 (local E)"), impRef(0), 2},
      {"impedance reference 4", siteA + kImpRef, false, 4,
       "A: " + code("impedance reference type", 4, "2 (local E)"), impRef(0), 2},
      {"impedance reference 132 of a remote site", siteR + kImpRef, false, 132,
       "R: " + code("impedance reference type", 132, "0 (remote)"), impRef(1), 0},
      {"impedance reference 8", siteA + kImpRef, false, 8, "", impRef(0), 8},
      {"impedance reference 3", siteA + kImpRef, false, 3, "", impRef(0), 3},
      {"rotate type 77", siteA + kRotate, false, 77, "A: " + code("rotate type", 77, "0 (the original axes)"),
       [](const CZr7ProDoc& d) { return double(ToInt(d.Sites()[0].m_rotateType)); }, 0},
      {"rotate type 4", siteA + kRotate, false, 4, "",
       [](const CZr7ProDoc& d) { return double(ToInt(d.Sites()[0].m_rotateType)); }, 4},
      {"tipper reference 99", siteA + kTipRef, false, 99, "A: " + code("tipper reference type", 99, "2 (local E)"),
       [](const CZr7ProDoc& d) { return double(ToInt(d.Sites()[0].m_tipRefType)); }, 2},
      {"TE/TM mode 5 of a short-circuit test", shortS + kTeTm, false, 5,
       "short-circuit test S: " + code("TE/TM mode", 5, "0 (undefined)"),
       [](const CZr7ProDoc& d) { return double(ToInt(d.ShortTests()[0].m_teTmMode)); }, 0},
      {"TE/TM mode 2", siteA + kTeTm, false, 2, "",
       [](const CZr7ProDoc& d) { return double(ToInt(d.Sites()[0].m_teTmMode)); }, 2},
      {"factor NaN", siteA + kXyFactor, true, nan, "A: " + factor("XY", "nan"), xy, 1},
      {"factor 0", siteA + kXyFactor, true, 0.0, "A: " + factor("XY", "0"), xy, 1},
      {"factor -0.8", siteA + kXyFactor, true, -0.8, "A: " + factor("XY", "-0.8"), xy, 1},
      {"factor infinite", siteA + kXyFactor, true, HUGE_VAL, "A: " + factor("XY", "inf"), xy, 1},
      {"factor 1e300", siteA + kXyFactor, true, 1e300, "A: " + factor("XY", "1e+300"), xy, 1},
      {"YX factor 1e-21 of the remote site", siteR + kYxFactor, true, 1e-21, "R: " + factor("YX", "1e-21"),
       [](const CZr7ProDoc& d) { return d.Sites()[1].m_staticShift[1]; }, 1},
      {"factor 0.803", siteA + kXyFactor, true, 0.803, "", xy, 0.803},
      {"factor 1e20", siteA + kXyFactor, true, 1e20, "", xy, 1e20},
      {"factor 1e-20", siteA + kXyFactor, true, 1e-20, "", xy, 1e-20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = base;
    if (c.f64) {
      WriteAt<double>(bytes, c.at, c.value);
    } else {
      WriteAt<int32_t>(bytes, c.at, static_cast<int32_t>(c.value));
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "case.Zr7", bytes));
    DocFixture g;
    g.doc.OnNewDocument();
    ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "case.Zr7").string()));
    EXPECT_EQ(c.get(g.doc), c.opened);
    if (c.said.empty()) {
      EXPECT_TRUE(g.ui.messages.empty());
    } else {
      EXPECT_EQ(g.ui.messages.size(), 1u);
      EXPECT_EQ(g.ui.messages.empty() ? "" : g.ui.messages[0].text, header + c.said);
    }
    // The points of the site are judged by the code it opens with: all stay.
    for (const CMtStn& site : g.doc.Sites()) {
      for (const CMtFreq& r : site.m_freqs) EXPECT_TRUE(r.m_bRhoX && r.m_bRhoY) << site.m_siteName << " " << r.m_freq;
    }
  }
}

TEST(ProjectFile, LoadingRepairsSettingsAndIndices) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1), MakeSite("B", 2, 2, 1)});
  f.doc.Work().EditSite(0).m_staticShift = {2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  f.doc.m_bStaticShiftView = true;
  const std::string base = SavedBytes(f.doc, f.dir / "base.Zr7");
  const size_t tail = base.size() - 128;
  struct Case {
    const char* name;
    size_t offset;
    enum { I32, F64 } kind;
    double stored;
    std::function<double(const CZr7ProDoc&)> get;
    double expected;
  } cases[] = {
      {"zoom 7.5", 186, Case::F64, 7.5, [](const CZr7ProDoc& d) { return d.m_siteMap.m_zoom; }, 1.0},
      {"zoom 0.5", 186, Case::F64, 0.5, [](const CZr7ProDoc& d) { return d.m_siteMap.m_zoom; }, 1.0},
      {"zoom 5", 186, Case::F64, 5.0, [](const CZr7ProDoc& d) { return d.m_siteMap.m_zoom; }, 5.0},
      {"playback 0", 153, Case::I32, 0, [](const CZr7ProDoc& d) { return double(d.m_playMs); }, 1000},
      {"playback 100001", 153, Case::I32, 100001, [](const CZr7ProDoc& d) { return double(d.m_playMs); }, 1000},
      {"GPS error 15", 145, Case::F64, 15.0, [](const CZr7ProDoc& d) { return d.m_maxGpsErr; }, 15.0},
      {"GPS error 15.5", 145, Case::F64, 15.5, [](const CZr7ProDoc& d) { return d.m_maxGpsErr; }, 10.0},
      {"min frequency 0", 178, Case::F64, 0.0, [](const CZr7ProDoc& d) { return d.m_minProcFreq; }, 3.0},
      {"min frequency 0.5", 178, Case::F64, 0.5, [](const CZr7ProDoc& d) { return d.m_minProcFreq; }, 0.5},
      {"filter order 0", tail + 16, Case::I32, 0, [](const CZr7ProDoc& d) { return double(d.m_ssFilterOrder); }, 2},
      {"current site past the end", 16, Case::I32, 5, [](const CZr7ProDoc& d) { return double(d.CurStn()); }, 1},
      {"current site negative", 16, Case::I32, -3, [](const CZr7ProDoc& d) { return double(d.CurStn()); }, 0},
      {"current test of an empty list", 24, Case::I32, 4, [](const CZr7ProDoc& d) { return double(d.CurPar()); }, 0},
      {"undo index without undo copy", 157, Case::I32, 1, [](const CZr7ProDoc& d) { return double(d.UndoIndex()); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = base;
    if (c.kind == Case::I32) {
      WriteAt<int32_t>(bytes, c.offset, static_cast<int32_t>(c.stored));
    } else {
      WriteAt<double>(bytes, c.offset, c.stored);
    }
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "case.Zr7", bytes));
    DocFixture g;
    ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "case.Zr7").string()));
    EXPECT_EQ(c.get(g.doc), c.expected);
    // The stored XY and YX factors; the other four values are not stored.
    EXPECT_EQ(g.doc.Sites()[0].m_staticShift, (std::array<double, 6>{2, 3, 1, 1, 1, 1}));
    EXPECT_TRUE(g.doc.m_bStaticShiftView);
  }

}

// One site keeps the stored display mode wherever its page can be shown:
// every page of a site, the map and the EMAP section (which says why one
// site makes no section), the time series and the noise pages (which say
// what fills them), and the map for a section quantity, which shows it. A
// project never opens onto a page that cannot be shown (the stack page and
// the static-shift reference show what no file keeps, the phase response
// nothing, other values name no page): it opens onto the site curves, or
// the noise page of a project of tests only, and the plot-type box names
// the page.
TEST(ProjectFile, OpensOntoAPageItCanShow) {
  struct Case {
    const char* name;
    int sites, shortTests, parTests;
    int32_t stored, opened;
  } cases[] = {
      {"multi-site resistivity", 1, 0, 0, 4, 4},
      {"site map", 1, 0, 0, 9, 9},
      {"impedance polars", 1, 0, 0, 1, 1},
      {"tipper polars", 1, 0, 0, 3, 3},
      {"stack editing", 1, 0, 0, 200, 0},
      {"static-shift reference", 1, 0, 0, 100, 0},
      {"phase response", 1, 0, 0, 25, 0},
      {"section of one site", 1, 0, 0, 8, 8},
      {"section quantity of one site", 1, 0, 0, 17, 9},
      {"no page", 1, 0, 0, 57, 0},
      {"a key-stepped mode", 1, 0, 0, 1005, 0},
      {"time series without a file", 1, 0, 0, 10, 10},
      {"parallel noise without a test", 1, 0, 0, 11, 11},
      {"short-circuit noise without a test", 1, 0, 0, 12, 12},
      {"parallel noise with a test", 1, 0, 1, 11, 11},
      {"section without a site", 0, 0, 1, 8, 11},
      {"short-circuit tests only", 0, 1, 0, 0, 12},
      {"parallel tests only", 0, 0, 1, 200, 11},
      {"nothing at all", 0, 0, 0, 200, 0},
      {"two sites", 2, 0, 0, 200, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    for (int i = 0; i < c.sites; ++i) f.doc.Work().AddSite(MakeSite("S" + std::to_string(i), 1 + i, 1, 1));
    if (c.shortTests) f.doc.Work().SetShortTests({MakeSite("Short", 1, 1, 1)});
    if (c.parTests) f.doc.Work().SetParTests({MakeParTest("Par")});
    std::string bytes = SavedBytes(f.doc, f.dir / "base.Zr7");
    WriteAt<int32_t>(bytes, 28, c.stored);
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "case.Zr7", bytes));
    DocFixture g;
    g.doc.OnNewDocument();  // no opening message
    ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "case.Zr7").string()));
    EXPECT_EQ(ToInt(g.doc.m_nDisplayMode), c.opened);
    if (c.sites + c.shortTests + c.parTests > 0) {
      ASSERT_FALSE(g.listener.syncs.empty());
      EXPECT_EQ(g.listener.syncs.back().plotType, c.opened);
    }
  }
}

TEST(ProjectFile, TheStaticShiftCorrectionSurvivesSavingAndOpening) {
  DocFixture f;
  // Three sites 790 m apart, the middle one reading 100 times the others'
  // resistivity: a straight trend brings it down by 10^(4/3) and the others
  // up by 10^(2/3).
  for (int i = 0; i < 3; ++i) {
    f.doc.Work().AddSite(MakeSite(std::string(1, static_cast<char>('A' + i)), 45.0, 7.0 + 0.01 * i, 3));
  }
  for (CMtFreq& r : f.doc.Work().EditSite(1).m_freqs) {
    r.m_tensor.Zxy *= 10.0;
    r.m_tensor.Zyx *= 10.0;
  }
  f.dialogs.staticRefAnswers = {StaticRefValues{1.0, 1000.0, 1}};
  f.doc.Execute(Cmd::StaticShiftCorrection);  // "Correct"
  f.doc.Work().SetUndo(f.doc.Sites()[0], 0);
  f.doc.Work().SetShortTests({f.doc.Sites()[2]});
  std::vector<std::array<double, 2>> factors;
  for (const CMtStn& s : f.doc.Sites()) factors.push_back({s.m_staticShift[0], s.m_staticShift[1]});
  ASSERT_NEAR(factors[1][0], std::pow(10.0, -4.0 / 3.0), 1e-3);
  ASSERT_NEAR(factors[0][1], std::pow(10.0, 2.0 / 3.0), 1e-2);
  SavedBytes(f.doc, f.dir / "corrected.Zr7");

  DocFixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "corrected.Zr7").string()));
  ASSERT_EQ(g.doc.Sites().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.doc.Sites()[i].m_staticShift[0], factors[i][0]);
    EXPECT_EQ(g.doc.Sites()[i].m_staticShift[1], factors[i][1]);
  }
  EXPECT_EQ(g.doc.UndoStn().m_staticShift[0], factors[0][0]);
  EXPECT_EQ(g.doc.ShortTests()[0].m_staticShift[1], factors[2][1]);
  // The static-shift view shows the stored correction: it does not run the
  // correction (and its dialog) again.
  g.doc.m_nDisplayMode = DisplayMode{4};
  g.doc.Execute(Cmd::StaticShiftView);
  EXPECT_TRUE(g.doc.m_bStaticShiftView);
  EXPECT_TRUE(g.dialogs.staticRefShown.empty());

  // A stored factor that is no positive number means no correction.
  const std::string bytes = zr7test::ReadFileBytes(f.dir / "corrected.Zr7").value();
  // The first site's YX factor follows its XY factor (site name "A": 4
  // bytes of texts).
  const size_t yxFactor = 303 + 28 + 4 + 16 + 64 + 4 + 4 + 4 + 12 + 3 + 48 + 2 + 8 + 1 + 4 + 4 + 8;
  ASSERT_EQ(ReadAt<double>(bytes, yxFactor - 8), factors[0][0]);
  ASSERT_EQ(ReadAt<double>(bytes, yxFactor), factors[0][1]);
  for (const double stored : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(stored);
    std::string damaged = bytes;
    WriteAt<double>(damaged, yxFactor, stored);
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "damaged.Zr7", damaged));
    DocFixture h;
    ASSERT_TRUE(h.doc.OnOpenDocument((f.dir / "damaged.Zr7").string()));
    EXPECT_EQ(h.doc.Sites()[0].m_staticShift[0], factors[0][0]);
    EXPECT_EQ(h.doc.Sites()[0].m_staticShift[1], 1.0);
  }
}

TEST(ProjectFile, TheOpeningMessageShowsUntilTheFirstNewDocument) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
  SavedBytes(f.doc, f.dir / "a.Zr7");
  DocFixture g;  // started with a project named on the command line
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  ASSERT_EQ(g.ui.messages.size(), 1u);
  EXPECT_EQ(g.ui.messages[0].text, "You are opening Zr7 Data!");
  g.doc.OnNewDocument();
  ASSERT_TRUE(g.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  EXPECT_EQ(g.ui.messages.size(), 1u);
  EXPECT_EQ(g.doc.Sites().size(), 1u);  // "new" kept the data, opening replaced it
}

TEST(ProjectFile, DamagedFilesChangeNothing) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("Alpha", 45.5, 7.25, 2), MakeSite("Beta", 45.6, 7.3, 1)});
  f.doc.Work().SetParTests({MakeParTest("P")});
  const std::string good = SavedBytes(f.doc, f.dir / "good.Zr7");
  // Site "Alpha": schema, serial, chip ids, gains (28 bytes), then its name.
  constexpr size_t name = 303 + 28;
  constexpr size_t m = name + 6 + 1 + 1 + 16 + 64 + 4 + 4;  // past texts, times, positions, line frequency, N
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }},
      {"cut in the fixed part", [](std::string& b) { b.resize(100); }},
      {"cut in a site record", [](std::string& b) { b.resize(350); }},
      {"cut in the tail", [](std::string& b) { b.resize(b.size() - 1); }},
      {"version 2", [](std::string& b) { WriteAt<int32_t>(b, 0, 2); }},
      {"negative site count", [](std::string& b) { WriteAt<int32_t>(b, 4, -1); }},
      {"oversized site count", [](std::string& b) { WriteAt<int32_t>(b, 4, 0x7FFFFFFF); }},
      {"oversized parallel count", [](std::string& b) { WriteAt<int32_t>(b, 12, 1000000); }},
      {"negative undo count", [](std::string& b) { WriteAt<int32_t>(b, 161, -5); }},
      {"undo copy missing", [](std::string& b) { WriteAt<int32_t>(b, 161, 3); }},
      {"schema word 2", [](std::string& b) { WriteAt<int32_t>(b, 303, 2); }},
      {"name past the end",
       [](std::string& b) {
         b[name] = static_cast<char>(0xFF);
         WriteAt<uint16_t>(b, name + 1, 0xFFFD);
       }},
      {"matrix above 7", [](std::string& b) { WriteAt<int32_t>(b, m, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "bad.Zr7", bytes));
    DocFixture g;
    g.doc.Work().SetShortTests({MakeSite("Kept", 1, 2, 1)});
    g.doc.m_nDisplayMode = DisplayMode{12};
    ASSERT_TRUE(g.doc.OnSaveDocument((g.dir / "mine.Zr7").string()));
    const std::string before = zr7test::ReadFileBytes(g.dir / "mine.Zr7").value();
    EXPECT_FALSE(g.doc.OnOpenDocument((f.dir / "bad.Zr7").string()));
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].icon, MsgIcon::Error);
    EXPECT_NE(g.ui.messages[0].text.find("bad.Zr7"), std::string::npos);
    EXPECT_EQ(g.doc.GetPathName(), (g.dir / "mine.Zr7").string());
    EXPECT_EQ(FirstDifference(SavedBytes(g.doc, g.dir / "after.Zr7"), before), -1);
  }
  DocFixture g;
  EXPECT_FALSE(g.doc.OnOpenDocument((f.dir / "missing.Zr7").string()));
  EXPECT_EQ(g.ui.messages.size(), 1u);
}

// A project whose bytes are not all read as its counts say (a count made
// smaller, bytes written after it): it opens as far as its counts go and
// says how many bytes were left and what was read. A save into that file
// asks first, naming the bytes it would lose: Cancel (the default) keeps
// the file, No saves under another name, Yes replaces it; the file saved
// then holds the project alone and asks nothing more.
TEST(ProjectFile, BytesLeftAfterWhatTheCountsSayAreNamedAndNeverSavedOverUnasked) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3), MakeSite("B", 45.6, 7.3, 3), MakeSite("C", 45.7, 7.35, 3)});
  const std::string good = SavedBytes(f.doc, f.dir / "good.Zr7");
  // The last site's frequency count: its record ends 128 bytes before the
  // file's end, after its three frequency records.
  CMtStn last = f.doc.Sites()[2];
  last.m_keepSegments = true;
  const std::string lastRecord = RecordBytes(last);
  const size_t lastSite = good.size() - 128 - lastRecord.size();
  const size_t lastCount = lastSite + 28 + 2 + 1 + 1 + 16 + 64 + 4;  // past "C" and its empty texts
  ASSERT_EQ(ReadAt<int32_t>(good, lastCount), 3);
  const size_t frequencyRecord = 4 * 8 + 49 * 8 + 5 + 12 * 8 + 4 + 3 * 8 + 4 * 4;
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    uint64_t unread;
    std::string read;
    size_t sites;
  };
  const Case cases[] = {
      {"site count 3 made 0", [](std::string& b) { WriteAt<int32_t>(b, 4, 0); }, good.size() - 303 - 128,
       "0 sites, 0 short-circuit tests and 0 parallel-noise tests", 0},
      {"last site's frequency count 3 made 2", [&](std::string& b) { WriteAt<int32_t>(b, lastCount, 2); },
       frequencyRecord, "3 sites, 0 short-circuit tests and 0 parallel-noise tests", 3},
      {"100 KB of zeros after it", [](std::string& b) { b.append(102400, '\0'); }, 102400,
       "3 sites, 0 short-circuit tests and 0 parallel-noise tests", 3},
      {"a second copy after it", [&](std::string& b) { b += good; }, good.size(),
       "3 sites, 0 short-circuit tests and 0 parallel-noise tests", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    const std::filesystem::path path = f.dir / "damaged.Zr7";
    ASSERT_TRUE(zr7test::WriteFileBytes(path, bytes));
    DocFixture g;
    g.doc.OnNewDocument();
    ASSERT_TRUE(g.doc.OnOpenDocument(path.string()));
    ASSERT_EQ(g.doc.Sites().size(), c.sites);
    if (c.sites == 3) {
      EXPECT_EQ(g.doc.Sites()[2].m_freqs.size(), c.unread == frequencyRecord ? 2u : 3u);
    }
    std::string count = std::to_string(c.unread);
    for (auto at = static_cast<std::ptrdiff_t>(count.size()) - 3; at > 0; at -= 3) {
      count.insert(static_cast<size_t>(at), ",");
    }
    ASSERT_FALSE(g.ui.messages.empty());
    EXPECT_EQ(g.ui.messages[0].text, "\"" + path.string() + "\" holds " + count +
                                         " bytes after the project its counts describe, which were not read: a "
                                         "count of the project may be damaged, or something was written after "
                                         "it.\nShown is what was read: " + c.read +
                                         ". Saving the project into this file asks first.");
    EXPECT_EQ(g.ui.messages[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(g.doc.IsModified());
    g.ui.messages.clear();

    const std::string question = "\"" + path.string() + "\" holds " + count +
                                 " bytes after its project that were not read when it was opened (a count of the "
                                 "project may be damaged).\nReplace it with the project as shown, and lose them? No "
                                 "saves the project under another name.";
    // Cancel, and Enter: the file stays as it was.
    g.ui.answers = {MsgResult::Cancel};
    g.doc.Execute(Cmd::FileSave);
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].text, question);
    EXPECT_EQ(g.ui.messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(g.ui.messages[0].defaultButton, MsgResult::Cancel);
    EXPECT_TRUE(zr7test::ReadFileBytes(path) == bytes);
    // No: the project goes under another name, and the file stays.
    g.ui.answers = {MsgResult::No};
    g.ui.saveFiles = {(f.dir / "other.Zr7").string()};
    g.doc.Execute(Cmd::FileSave);
    EXPECT_EQ(g.ui.messages.size(), 2u);
    EXPECT_EQ(g.doc.GetPathName(), (f.dir / "other.Zr7").string());
    EXPECT_TRUE(zr7test::ReadFileBytes(path) == bytes);
    // The project opened again from its file: Yes replaces the file with
    // the project as shown, which then opens without a word.
    ASSERT_TRUE(g.doc.OnOpenDocument(path.string()));
    g.ui.messages.clear();
    g.ui.answers = {MsgResult::Yes};
    g.doc.Execute(Cmd::FileSave);
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].text, question);
    EXPECT_TRUE(zr7test::ReadFileBytes(path) == zr7test::ReadFileBytes(f.dir / "other.Zr7"));
    g.doc.Execute(Cmd::FileSave);
    EXPECT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.unscripted, 0);
    DocFixture h;
    h.doc.OnNewDocument();
    ASSERT_TRUE(h.doc.OnOpenDocument(path.string()));
    EXPECT_TRUE(h.ui.messages.empty());
    EXPECT_EQ(h.doc.Sites().size(), c.sites);
  }
}

TEST(ProjectFile, OpeningSaysWhyAFileIsNoProject) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("Alpha", 45.5, 7.25, 2)});
  const std::string good = SavedBytes(f.doc, f.dir / "good.Zr7");
  std::string tsHead(256, '\0');
  tsHead[0] = 0x48;  // the TS head's tag 0x4548
  tsHead[1] = 0x45;
  const auto file = [&](const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(zr7test::WriteFileBytes(f.dir / name, bytes));
    return (f.dir / name).string();
  };
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  std::filesystem::create_directory(f.dir / "folder.Zr7");
  // A pipe is never read: opening one waits for a writer that may not come.
  ASSERT_EQ(::mkfifo((f.dir / "pipe.Zr7").c_str(), 0600), 0);
  const Case cases[] = {
      {"a folder", (f.dir / "folder.Zr7").string(), "It is a folder, not a project file."},
      {"a pipe", (f.dir / "pipe.Zr7").string(), "It is no regular file (a pipe or a device), not a project file."},
      {"missing", (f.dir / "missing.Zr7").string(), "The file cannot be read: No such file or directory."},
      // Reading the process's memory at address 0 fails in the system.
      {"unreadable", "/proc/self/mem", "The file cannot be read: Input/output error."},
      {"empty", file("empty.Zr7", ""), "The file is empty."},
      {"three bytes", file("three.Zr7", good.substr(0, 3)), "The file ends early, after 3 bytes."},
      {"cut in a site record", file("cut.Zr7", good.substr(0, 350)),
       "The file is cut short or damaged: the file holds an impossible site count (1): its 47 bytes left cannot "
       "hold that many."},
      {"cut in the tail", file("tail.Zr7", good.substr(0, good.size() - 1)),
       "The file ends early: its " + std::to_string(good.size() - 1) + " bytes hold less than its contents claim."},
      {"a TS file", file("0000202105041020.TS3", tsHead), "It is not a project file of Zr7Pro."},
      {"an EDI file", file("a.edi", ">HEAD\r\nDATAID=\"A\"\r\n>END\r\n"), "It is not a project file of Zr7Pro."},
      {"another version", file("v2.Zr7", std::string("\x02\0\0\0", 4) + good.substr(4)),
       "It is not a project file of Zr7Pro."},
      {"a negative count", file("count.Zr7", good.substr(0, 4) + "\xff\xff\xff\xff" + good.substr(8)),
       "The file is not a readable Zr7Pro project: the file holds an impossible site count."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture g;
    EXPECT_FALSE(g.doc.OnOpenDocument(c.path));
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].text, "Failed to open \"" + c.path + "\".\n" + c.reason);
    EXPECT_EQ(g.ui.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(g.doc.GetPathName().empty());
  }
}

// A damaged count of a project: the open is refused at once, naming the
// count, and takes from the heap no more than opening the undamaged file
// (and the few records read before the damage).
TEST(ProjectFile, AnImpossibleCountIsNamedBeforeAnythingIsMadeForIt) {
  DocFixture f;
  CMtStn kept = MakeSite("Alpha", 45.5, 7.25, 2);
  MtFileGroup group;
  group.local.m_path = "/data/alpha.TS3";
  for (int k = 0; k < 60; ++k) group.segments.push_back({100.0 / (k + 1), {CCrossPow(7, 1.0), CCrossPow(7, -1.0)}});
  kept.m_fileGroups.push_back(group);
  f.doc.Work().SetSites({kept, MakeSite("Beta", 45.6, 7.3, 1)});
  f.doc.Work().SetShortTests({MakeSite("Short", 1.0, 2.0, 1)});
  f.doc.Work().SetParTests({MakeParTest("P")});
  const std::string good = SavedBytes(f.doc, f.dir / "good.Zr7");
  const size_t sets = good.find("/data/alpha.TS3") + 15;
  ASSERT_EQ(ReadAt<int32_t>(good, sets), 60);
  // The most records of 120 bytes (the least a record takes) that the bytes
  // after the fixed part could hold.
  const auto most = static_cast<int32_t>((good.size() - 303) / 120);
  // What opening the undamaged file takes. Every file opened here is an
  // hour old: a file written a moment ago is also digested as it is read
  // (its stamp cannot tell a later write yet), which takes heap of its own.
  const auto anHourOld = [](const std::filesystem::path& path) {
    const auto then = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                                std::chrono::hours(1));
    std::filesystem::last_write_time(path, then + std::chrono::microseconds(123457));
  };
  anHourOld(f.dir / "good.Zr7");
  int64_t goodHeap = 0;
  {
    DocFixture g;
    const zr7test::PeakAllocation meter;
    EXPECT_TRUE(g.doc.OnOpenDocument((f.dir / "good.Zr7").string()));
    goodHeap = meter.Bytes();
  }
  struct Case {
    const char* name;
    size_t offset;
    int32_t value;
    std::string reason;  // a part of the message
  };
  const Case cases[] = {
      {"segment set count with a flipped bit", sets, 60 ^ 2048,
       "\nThe file is cut short or damaged: site record 1 of 2: file group 1 of 1: the file holds an impossible "
       "number of segment sets (2108): what follows is no set"},
      {"site count", 4, most, "site record 5 of " + std::to_string(most) + ": "},
      {"short-circuit test count", 8, most, "short-circuit test record 3 of " + std::to_string(most) + ": "},
      {"parallel-noise test count", 12, most, "parallel-noise test record 2 of " + std::to_string(most) + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    WriteAt<int32_t>(bytes, c.offset, c.value);
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / "bad.Zr7", bytes));
    anHourOld(f.dir / "bad.Zr7");
    DocFixture g;
    int64_t heap = 0;
    {
      const zr7test::PeakAllocation meter;
      EXPECT_FALSE(g.doc.OnOpenDocument((f.dir / "bad.Zr7").string()));
      heap = meter.Bytes();
    }
    // Beyond what the undamaged file takes, at most the room that the list
    // of the few records read before the damage made as it grew.
    EXPECT_LE(heap, goodHeap + 16 * static_cast<int64_t>(sizeof(CMtStn)));
    ASSERT_EQ(g.ui.messages.size(), 1u);
    const std::string& text = g.ui.messages[0].text;
    const std::string head = "Failed to open \"" + (f.dir / "bad.Zr7").string() + "\".";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_TRUE(g.doc.Sites().empty());
  }
}

// Two windows on one project: each saves in turn.
TEST(ProjectFile, SaveAsksBeforeItReplacesAFileChangedOnDisk) {
  DocFixture first;
  first.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
  const std::filesystem::path project = first.dir / "p.Zr7";
  const std::filesystem::path elsewhere = first.dir / "mine.Zr7";
  ASSERT_TRUE(first.doc.OnSaveDocument(project.string()));
  DocFixture second;
  ASSERT_TRUE(second.doc.OnOpenDocument(project.string()));
  second.ui.messages.clear();
  const std::string question = "\"" + project.string() +
                               "\" has changed on disk since it was opened or last saved here (another window or "
                               "program saved it).\nReplace it with this project? No saves the project under another "
                               "name.";
  const auto sitesIn = [](const std::filesystem::path& path) {
    DocFixture g;
    EXPECT_TRUE(g.doc.OnOpenDocument(path.string()));
    std::vector<std::string> names;
    for (const CMtStn& s : g.doc.Sites()) names.push_back(s.m_siteName);
    return names;
  };

  // The first window saves its change: its own file, no question.
  first.doc.Work().AddSite(MakeSite("First", 2, 2, 1));
  first.doc.SetModifiedFlag();
  first.doc.Execute(Cmd::FileSave);
  EXPECT_TRUE(first.ui.messages.empty());
  EXPECT_FALSE(first.doc.IsModified());

  // The second one is asked, naming the file. Cancel saves nothing.
  second.doc.Work().AddSite(MakeSite("Second", 3, 3, 1));
  second.doc.SetModifiedFlag();
  second.ui.answers = {MsgResult::Cancel};
  second.doc.Execute(Cmd::FileSave);
  ASSERT_EQ(second.ui.messages.size(), 1u);
  EXPECT_EQ(second.ui.messages[0].text, question);
  EXPECT_EQ(second.ui.messages[0].buttons, MsgButtons::YesNoCancel);
  // Enter keeps the other window's work.
  EXPECT_EQ(second.ui.messages[0].defaultButton, MsgResult::Cancel);
  EXPECT_TRUE(second.doc.IsModified());
  EXPECT_EQ(sitesIn(project), (std::vector<std::string>{"A", "First"}));

  // Closing asks to save; Yes leads to the same question, and No to a
  // new name, which the document then carries.
  second.ui.answers = {MsgResult::Yes, MsgResult::No};
  second.ui.saveFiles = {elsewhere.string()};
  EXPECT_TRUE(second.doc.SaveModified());
  ASSERT_EQ(second.ui.messages.size(), 3u);
  EXPECT_EQ(second.ui.messages[2].text, question);
  EXPECT_EQ(second.ui.fileRequests.back().initialPath, project.string());
  EXPECT_EQ(second.doc.GetPathName(), elsewhere.string());
  EXPECT_EQ(sitesIn(elsewhere), (std::vector<std::string>{"A", "Second"}));
  EXPECT_EQ(sitesIn(project), (std::vector<std::string>{"A", "First"}));

  // The first window's file changed in place, by a program that wrote into
  // it: asked again; Yes replaces it, and its next save asks nothing.
  {
    std::ofstream append(project, std::ios::binary | std::ios::app);
    append << "x";
  }
  first.doc.SetModifiedFlag();
  first.ui.answers = {MsgResult::Yes};
  first.doc.Execute(Cmd::FileSave);
  ASSERT_EQ(first.ui.messages.size(), 1u);
  EXPECT_EQ(first.ui.messages[0].text, question);
  EXPECT_FALSE(first.doc.IsModified());
  EXPECT_EQ(sitesIn(project), (std::vector<std::string>{"A", "First"}));
  first.doc.Execute(Cmd::FileSave);
  EXPECT_EQ(first.ui.messages.size(), 1u);

  // A file removed meanwhile is written anew without a question.
  std::filesystem::remove(project);
  first.doc.Execute(Cmd::FileSave);
  EXPECT_EQ(first.ui.messages.size(), 1u);
  EXPECT_EQ(sitesIn(project), (std::vector<std::string>{"A", "First"}));
  EXPECT_EQ(first.ui.unscripted + second.ui.unscripted, 0);
}

// Two windows on a file system that keeps whole seconds: the first window
// saves twice within a second, edits of the same size, and gets its freed
// inode back, so the file's inode, size and time are all as the second
// window last saw them. Simulated by writing the first window's file into
// the project in place and setting its time back.
TEST(ProjectFile, SaveAsksWhenOnlyTheBytesTellAnotherWindowsSave) {
  const int64_t second = 1000000000;
  const int64_t whole = (NowNs() / second - 100) * second;
  const auto setTime = [](const std::filesystem::path& path, int64_t ns) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const auto writeInPlace = [](const std::filesystem::path& path, const std::string& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file);
  };
  struct Case {
    const char* name;
    const char* firstWindowsSite;  // what the first window saved
    bool asked;
  };
  const Case cases[] = {{"other bytes", "B", true}, {"the same bytes", "A", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture first;
    first.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
    const std::filesystem::path project = first.dir / "p.Zr7";
    ASSERT_TRUE(first.doc.OnSaveDocument(project.string()));
    setTime(project, whole);
    DocFixture other;
    ASSERT_TRUE(other.doc.OnOpenDocument(project.string()));
    other.ui.messages.clear();
    const std::optional<FileStamp> seen = GetFileStamp(project);

    first.doc.Work().SetSites({MakeSite(c.firstWindowsSite, 1, 1, 1)});
    const std::string firstBytes = SavedBytes(first.doc, first.dir / "saved.Zr7");
    writeInPlace(project, firstBytes);
    setTime(project, whole);
    ASSERT_EQ(GetFileStamp(project), seen);  // the stamp cannot tell

    other.doc.Work().AddSite(MakeSite("Other", 3, 3, 1));
    other.doc.SetModifiedFlag();
    other.ui.answers = {MsgResult::Cancel};
    other.doc.Execute(Cmd::FileSave);
    if (c.asked) {
      ASSERT_EQ(other.ui.messages.size(), 1u);
      EXPECT_NE(other.ui.messages[0].text.find("has changed on disk"), std::string::npos);
      EXPECT_EQ(other.ui.messages[0].defaultButton, MsgResult::Cancel);
      EXPECT_TRUE(other.doc.IsModified());
      EXPECT_EQ(zr7test::ReadFileBytes(project).value(), firstBytes);
    } else {
      EXPECT_TRUE(other.ui.messages.empty());
      EXPECT_FALSE(other.doc.IsModified());
    }
  }
}

// Opening and saving run under a progress window, which shows how many of
// the file's bytes are done.
TEST(ProjectFile, OpeningAndSavingShowTheirProgress) {
  DocFixture f;
  FillDocument(f.doc);
  const std::filesystem::path project = f.dir / "p.Zr7";
  ASSERT_TRUE(f.doc.OnSaveDocument(project.string()));
  const auto size = static_cast<int64_t>(std::filesystem::file_size(project));
  ASSERT_EQ(f.dialogs.tasks.size(), 1u);
  EXPECT_EQ(f.dialogs.tasks[0].title, "Save Project");
  EXPECT_EQ(f.dialogs.tasks[0].last.text, "Writing p.Zr7");
  EXPECT_EQ(f.dialogs.tasks[0].last.done, size);
  EXPECT_EQ(f.dialogs.tasks[0].last.total, size);
  DocFixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument(project.string()));
  ASSERT_EQ(g.dialogs.tasks.size(), 1u);
  EXPECT_EQ(g.dialogs.tasks[0].title, "Open Project");
  EXPECT_EQ(g.dialogs.tasks[0].last.text, "Reading p.Zr7");
  EXPECT_EQ(g.dialogs.tasks[0].last.done, size);
  EXPECT_EQ(g.dialogs.tasks[0].last.total, size);
}

// While a project is written, the user thread may change it (nothing the
// user does reaches the document then, but a change that came anyway): the
// file holds the project as the save began and the project stays modified.
// "Cancel" stops a save before its rename (the old file stays, which is
// said) and an open (the document stays as it was, which is said); after
// the rename it is too late: the save is done.
TEST(ProjectFile, AChangeOrACancelDuringTheWaitLosesNothing) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 3)});
  const std::filesystem::path project = f.dir / "p.Zr7";
  const std::string first = SavedBytes(f.doc, project);
  ASSERT_FALSE(first.empty());
  f.doc.Work().AddSite(MakeSite("B", 2, 2, 3));
  f.doc.SetModifiedFlag();

  // A change while the file is written.
  {
    ScopedProjectIoHold hold;
    f.dialogs.taskWait = [&](const std::string& title, const TaskProgress&) {
      if (title != "Save Project" || !hold.Holding()) return false;
      f.doc.Work().EditSite(0).m_freqs[1].m_bRhoX = false;
      f.doc.SetModifiedFlag();
      hold.Release();
      return false;
    };
    EXPECT_TRUE(f.doc.OnSaveDocument(project.string()));
  }
  EXPECT_TRUE(f.doc.IsModified());
  {
    DocFixture g;
    ASSERT_TRUE(g.doc.OnOpenDocument(project.string()));
    ASSERT_EQ(g.doc.Sites().size(), 2u);
    EXPECT_TRUE(g.doc.Sites()[0].m_freqs[1].m_bRhoX);
  }
  const std::string second = zr7test::ReadFileBytes(project).value_or("");

  // "Cancel" while the file is written.
  {
    ScopedProjectIoHold hold(100);
    f.dialogs.taskWait = [&](const std::string& title, const TaskProgress&) {
      return title == "Save Project" && hold.Holding();
    };
    EXPECT_FALSE(f.doc.OnSaveDocument(project.string()));
  }
  ASSERT_FALSE(f.dialogs.tasks.empty());
  EXPECT_TRUE(f.dialogs.tasks.back().cancelled);
  EXPECT_TRUE(zr7test::ReadFileBytes(project) == second);
  EXPECT_TRUE(f.doc.IsModified());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir.path())) ++files;
  EXPECT_EQ(files, 3);  // p.Zr7, settings, program

  // "Cancel" while a project is read.
  {
    DocFixture g;
    g.doc.Work().SetSites({MakeSite("Kept", 3, 3, 2)});
    ScopedProjectIoHold hold(100);
    g.dialogs.taskWait = [&](const std::string& title, const TaskProgress&) {
      return title == "Open Project" && hold.Holding();
    };
    EXPECT_FALSE(g.doc.OnOpenDocument(project.string()));
    ASSERT_EQ(g.doc.Sites().size(), 1u);
    EXPECT_EQ(g.doc.Sites()[0].m_siteName, "Kept");
    EXPECT_TRUE(g.doc.GetPathName().empty());
    ASSERT_EQ(g.ui.messages.size(), 1u);
    EXPECT_EQ(g.ui.messages[0].text,
              "Opening \"" + project.string() + "\" was stopped: the project shown stays as it was.");
  }
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Saving \"" + project.string() +
                                       "\" was stopped: the file holds what it held before, and the project is "
                                       "not saved.");

  // "Cancel" once the file has taken its name: the save is done.
  f.ui.messages.clear();
  {
    ScopedProjectIoHold hold{ScopedProjectIoHold::AfterRename{}};
    f.dialogs.taskWait = [&](const std::string& title, const TaskProgress&) {
      if (title != "Save Project" || !hold.Holding()) return false;
      hold.Release();  // the cancel below comes first: the wait polls it before the job can end
      return true;
    };
    EXPECT_TRUE(f.doc.OnSaveDocument(project.string()));
  }
  EXPECT_TRUE(f.dialogs.tasks.back().cancelPressed);
  EXPECT_FALSE(f.dialogs.tasks.back().cancelled);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_TRUE(f.ui.messages.empty());
  {
    DocFixture g;
    ASSERT_TRUE(g.doc.OnOpenDocument(project.string()));
    EXPECT_EQ(g.doc.Sites().size(), 2u);
  }
}

TEST(ProjectFile, AReadOnlyProjectIsNotSavedIntoButSaveAsIsOffered) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
  const std::filesystem::path project = f.dir / "p.Zr7";
  const std::string old = SavedBytes(f.doc, project);
  ASSERT_EQ(::chmod(project.c_str(), 0444), 0);
  f.doc.Work().AddSite(MakeSite("B", 2, 2, 1));
  f.doc.SetModifiedFlag();
  const std::string refusal = "\"" + project.string() +
                              "\" is read-only: the project cannot be saved into it.\nSave the project under another "
                              "name?";

  // No: nothing is saved.
  f.ui.answers = {MsgResult::No};
  f.doc.Execute(Cmd::FileSave);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, refusal);
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_TRUE(f.doc.IsModified());
  // Closing: "Save changes?" Yes meets the same refusal; No keeps the
  // program open.
  f.ui.answers = {MsgResult::Yes, MsgResult::No};
  EXPECT_FALSE(f.doc.SaveModified());
  ASSERT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(f.ui.messages[2].text, refusal);
  // Yes: "Save As" saves under the name picked.
  f.ui.answers = {MsgResult::Yes};
  f.ui.saveFiles = {(f.dir / "copy.Zr7").string()};
  f.doc.Execute(Cmd::FileSave);
  EXPECT_EQ(f.ui.messages.size(), 4u);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_EQ(f.doc.GetPathName(), (f.dir / "copy.Zr7").string());
  EXPECT_EQ(zr7test::ReadFileBytes(project).value(), old);
  EXPECT_NE(zr7test::ReadFileBytes(f.dir / "copy.Zr7").value(), old);
  // "Save As" onto the read-only file itself is refused by the writer.
  f.ui.saveFiles = {project.string()};
  f.doc.Execute(Cmd::FileSaveAs);
  ASSERT_EQ(f.ui.messages.size(), 5u);
  EXPECT_EQ(f.ui.messages[4].text, "Failed to save \"" + project.string() + "\".\nFailed to replace " +
                                       project.string() + ": Permission denied.");
  EXPECT_EQ(zr7test::ReadFileBytes(project).value(), old);
  EXPECT_EQ(f.ui.unscripted, 0);
}

TEST(ProjectFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  struct Case {
    const char* name;
    std::string file;  // in the test's folder
    int64_t diskBytes;  // the room left on the disk, -1 for plenty
    std::string reason;  // the writer's failure, PATH for the path
  };
  const Case cases[] = {
      {"folder gone", "no-such-folder/a.Zr7", -1, "Failed to create a file beside PATH: No such file or directory"},
      {"disk full at once", "a.Zr7", 0, "Failed to write PATH: No space left on device"},
      {"disk full half-way", "a.Zr7", 70000, "Failed to write PATH: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
    const std::string old = SavedBytes(f.doc, f.dir / "a.Zr7");
    f.doc.Work().AddSite(MakeSite("B", 2, 2, 300));  // more than the writer's buffer
    f.doc.SetModifiedFlag();
    const std::string path = (f.dir / c.file).string();
    {
      std::optional<ScopedAtomicWriteFault> full;
      if (c.diskBytes >= 0) full.emplace(c.diskBytes, ENOSPC);
      EXPECT_FALSE(f.doc.OnSaveDocument(path));
    }
    ASSERT_EQ(f.ui.messages.size(), 1u);
    std::string reason = c.reason;
    reason.replace(reason.find("PATH"), 4, path);
    EXPECT_EQ(f.ui.messages[0].text, "Failed to save \"" + path + "\".\n" + reason + ".");
    EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.doc.GetPathName(), (f.dir / "a.Zr7").string());
    EXPECT_EQ(zr7test::ReadFileBytes(f.dir / "a.Zr7").value(), old);
    // Nothing but the project is left in its folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir.path())) ++files;
    EXPECT_EQ(files, 3);  // a.Zr7, settings, program
  }
}

}  // namespace
