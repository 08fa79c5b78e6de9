// Site processing: which records go in (disabled records, remote records
// paired by time), a dipole wired the wrong way round, the channel sets of
// the reference choices, sites processed on several threads, one site's
// records on several threads, and the remote
// files no site uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <thread>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TsCombiner.h"
#include "libprs/common/TsFileModel.h"
#include "libprs/common/TsGrouping.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/SiteList.h"
#include "support/SynthSite.h"
#include "support/TestSupport.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

using cplx = std::complex<double>;
namespace fs = std::filesystem;

tsgen::MtSiteSpec HalfSpace() {
  tsgen::MtSiteSpec spec;
  spec.model.rho = {50.0};
  spec.instrument = synth::FieldInstrument();
  return spec;
}

// The notes without the line that names the targets of a band that records
// this short do not reach ("S21 (...): no result at 9 of the 26
// frequencies of the 6000 Hz band (...)"), which every site of the short
// records of these cases has (TargetsOnlyLongerRecordsReachAreNamed checks
// that line).
std::string BesideShortRecords(const std::string& notes) {
  std::string kept;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);)
    if (line.find("): no result at ") == std::string::npos) kept += line + "\n";
  return kept;
}

// Windows of the top 6 kHz target in one record of n samples: its window is
// that of group 2 (80 samples, step 40).
double TopWindows(int n) { return (40 - 80 + n) / 40; }

// Overwrites the samples of record `index` of a 5-channel TS file with
// values that would ruin any estimate.
void Spoil(const std::string& path, int index, int samples) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::streamoff record = 5 * samples * 4 + 32;
  f.seekp(256 + index * record);
  const std::vector<float> junk(static_cast<size_t>(5 * samples), 1000.0f);
  f.write(reinterpret_cast<const char*>(junk.data()),
          static_cast<std::streamsize>(junk.size() * 4));
  ASSERT_TRUE(f.good());
}

// Disabled local records are skipped whatever they hold; a local record goes
// in only with the enabled remote record of exactly its time, found from the
// time even when the remote file lacks a record before it, and not when it
// falls into a gap between remote files.
TEST(ProcessingCases, RecordsThatGoIn) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  synth::Box local = synth::FieldBox(6000, n, 70, 21);
  local.disabled = {5, 6};
  synth::Box remoteA = synth::FieldBox(6000, n, 30, 33);  // 0 .. 29 without 3
  remoteA.missing = {3};
  remoteA.disabled = {9};  // the record at 10 s
  synth::Box remoteB = synth::FieldBox(6000, n, 10, 33);  // 60 .. 69
  remoteB.head.minute = 1;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", local, spec, dir / "cal");
  item.remotes = {synth::WriteBox(dir / "data", remoteA, spec, dir / "cal"),
                  synth::WriteBox(dir / "data", remoteB, spec, dir / "cal")};
  Spoil(item.local.m_path, 5, n);
  Spoil(item.local.m_path, 6, n);

  struct Case {
    int choice;
    double records;
  };
  // Remote: 0 .. 29 without 3, 5, 6 and 10, then 60 .. 69.
  for (const Case& c : {Case{1, 68}, Case{3, 26 + 10}}) {
    CMtStn site;
    ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{c.choice},
                             {.hasHz = true, .stackOn = false}),
              "")
        << c.choice;
    EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * c.records)
        << c.choice;
    // A record paired with a remote record of another time would carry
    // unrelated sources into the reference and ruin the estimate.
    for (size_t i = 0; i < 9; ++i) {
      const CMtFreq& r = site.m_freqs[i];
      EXPECT_NEAR(r.CalcRhoXy(nullptr, site.m_impRefType, 1.0) / 50.0, 1.0, 0.05) << r.m_freq;
      EXPECT_NEAR(r.CalcPhaseYx(nullptr, site.m_impRefType, true), 45.0, 1.5) << r.m_freq;
    }
  }
}

// Writes value over the head float at offset of a TS file.
void PutHeadFloat(const std::string& path, int offset, float value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(&value), sizeof value);
  ASSERT_TRUE(f.good());
}

// Writes a block tag that is not the box's over record `index` of a
// 5-channel TS file: the record is damaged, the file around it sound.
void Damage(const std::string& path, int index, int samples) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(256 + index * (5 * samples * 4 + 32) + 5 * samples * 4);
  f.write("\x34\x12", 2);
  ASSERT_TRUE(f.good());
}

// Writes value over sample `sample` of channel `channel` of record `index`
// of a 5-channel TS file.
void PutSample(const std::string& path, int index, int samples, int sample, int channel, float value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(256 + index * (5 * samples * 4 + 32) + (sample * 5 + channel) * 4);
  f.write(reinterpret_cast<const char*>(&value), sizeof value);
  ASSERT_TRUE(f.good());
}

// A damaged record, local or remote, costs that record only: the site is
// processed from the rest and the damaged records are named, once per file.
// A record is damaged by its block (a wrong tag) or by one sample that is
// not a number (NaN, an infinity), which would otherwise spoil every target
// its windows reach. The results are the same on any number of threads.
TEST(ProcessingCases, DamagedRecordsAreSkippedAndNamed) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, n, 20, 21), spec, dir / "cal");
  item.remotes = {synth::WriteBox(dir / "data", synth::FieldBox(6000, n, 20, 33), spec, dir / "cal")};
  for (int r : {7, 12}) Damage(item.local.m_path, r, n);
  PutSample(item.local.m_path, 15, n, 600, Ex, std::numeric_limits<float>::quiet_NaN());
  Damage(item.remotes[0].m_path, 4, n);
  PutSample(item.remotes[0].m_path, 9, n, 0, Hx, -std::numeric_limits<float>::infinity());

  struct Case {
    int choice;
    double records;
    std::string notes;
  } cases[] = {
      {1, 17, "Damaged records 8, 13 and 16 of " + item.local.m_path + " skipped\n"},
      {3, 15,
       "Damaged records 8, 13 and 16 of " + item.local.m_path + " skipped\n1 record of " + item.local.m_path +
           " skipped: no remote record of its time\nDamaged records 5 and 10 of " + item.remotes[0].m_path +
           " skipped\n"},
  };
  for (const Case& c : cases) {
    CMtStn one;
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(threads);
      CMtStn site;
      std::string notes = "left from before";
      ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{c.choice},
                               {.hasHz = true, .threads = threads, .notes = &notes}),
                "")
          << c.choice;
      EXPECT_EQ(BesideShortRecords(notes), c.notes);
      for (const CMtFreq& r : site.m_freqs) {
        for (const auto& row : r.m_crossPow.Matrix)
          for (double v : row) ASSERT_TRUE(std::isfinite(v)) << r.m_freq;
      }
      for (size_t i = 2; i < 9; ++i) {
        const CMtFreq& r = site.m_freqs[i];
        EXPECT_NEAR(r.CalcRhoXy(nullptr, site.m_impRefType, 1.0) / 50.0, 1.0, 0.05) << r.m_freq;
        EXPECT_NEAR(r.CalcRhoYx(nullptr, site.m_impRefType, 1.0) / 50.0, 1.0, 0.05) << r.m_freq;
      }
      if (threads == 1) {
        one = site;
        CMtStn unstacked;
        ASSERT_EQ(unstacked.ProcessTs({item}, (dir / "cal").string(), RefChoice{c.choice},
                                      {.hasHz = true, .stackOn = false}),
                  "");
        EXPECT_DOUBLE_EQ(unstacked.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * c.records) << c.choice;
        continue;
      }
      ASSERT_EQ(site.m_freqs.size(), one.m_freqs.size());
      for (size_t i = 0; i < site.m_freqs.size(); ++i) {
        EXPECT_EQ(site.m_freqs[i].m_crossPow.Matrix, one.m_freqs[i].m_crossPow.Matrix);
        EXPECT_EQ(site.m_freqs[i].m_crossPow.Weight, one.m_freqs[i].m_crossPow.Weight);
      }
    }
  }
}

// The site of the given local and remote files as "MT Process..." makes it:
// the files grouped by the processing dialog's rules, then processed with a
// remote H reference; the notes of the run in notes.
CMtStn ProcessRemoteSite(const std::vector<std::string>& locals, const std::vector<std::string>& remotes,
                         const fs::path& cal, std::string& notes) {
  std::vector<CZr7FileHead> heads;
  for (const std::vector<std::string>* list : {&locals, &remotes})
    for (const std::string& path : *list) {
      CZr7FileHead& h = heads.emplace_back();
      EXPECT_TRUE(h.ReadFromTsFile(path, 10.0)) << path;
      h.m_remote = list == &remotes ? 1 : 0;
      h.m_siteRule = CZr7FileHead::kSameBoxSerial;
    }
  SortTsFileHeads(heads);
  std::vector<TsDataset> sites;
  CMtStn site;
  if (!GroupTsFilesIntoSites(heads, sites) || sites.size() != 1) {
    ADD_FAILURE() << "the files make " << sites.size() << " sites";
    return site;
  }
  EXPECT_EQ(site.ProcessTs(sites[0], cal.string(), RefChoice::RemoteH,
                           {.hasHz = true, .stackOn = false, .notes = &notes}),
            "");
  return site;
}

// A remote record is found by its time wherever it lies in its file. Both
// boxes record seconds 0 .. 29 and, after a pause, 60 .. 69 (files a and
// b); a file joined from the two by the combiner, a file of a box that lost
// the records between, and a copy of a file saved without its damaged
// records between pair every local record with the remote record of its
// time, alone or beside the files they were made from, and give the stacks
// of the two gapless files bit for bit. Local records that no remote record
// pairs are counted in the notes.
TEST(ProcessingCases, RemoteRecordsAreFoundAcrossGaps) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  const auto write = [&](const char* folder, uint16_t serial, int minute, int records, std::vector<int> missing = {},
                         std::vector<int> disabled = {}) {
    synth::Box box = synth::FieldBox(6000, n, records, serial);
    box.head.minute = static_cast<uint8_t>(minute);
    box.missing = std::move(missing);
    box.disabled = std::move(disabled);
    return synth::WriteBox(dir / folder, box, spec, dir / "cal").m_path;
  };
  std::vector<int> pause;
  for (int r = 30; r < 60; ++r) pause.push_back(r);
  const std::string localA = write("local", 21, 0, 30), localB = write("local", 21, 1, 10);
  const std::string remoteA = write("remote", 33, 0, 30), remoteB = write("remote", 33, 1, 10);
  const std::string localAll = write("all", 21, 0, 70);
  const std::string lost = write("lost", 33, 0, 70, pause);
  for (const std::string* source : {&localA, &remoteA})
    ASSERT_EQ(CombineTsFileGroups({source == &localA ? localB : remoteB, *source}, 1073741823, ""), "");
  const std::string localJoined = (dir / "local" / ("Combined_" + fs::path(localA).filename().string())).string();
  const std::string remoteJoined = (dir / "remote" / ("Combined_" + fs::path(remoteA).filename().string())).string();
  // The whole recording of the remote box with the records of the pause
  // damaged, saved without them.
  const std::string damaged = write("damaged", 33, 0, 70);
  for (int r : pause) Damage(damaged, r, n);
  const std::string saved = (dir / "damaged" / "saved.TS2").string();
  {
    CTsFileModel model;
    ASSERT_TRUE(model.Open(damaged));
    ASSERT_EQ(model.SaveTsFile(saved, 0), 0);
  }
  CZr7TsFile copy;
  ASSERT_TRUE(copy.Open(saved, false));
  EXPECT_EQ(copy.m_head.nrec, 40);
  const std::optional<std::string> copyBytes = zr7test::ReadFileBytes(saved);
  ASSERT_TRUE(copyBytes);
  int32_t stored = 0;
  std::memcpy(&stored, copyBytes->data() + 47, 4);
  EXPECT_EQ(stored, 40);  // the head counts the records the copy holds

  std::string notes;
  const CMtStn gapless = ProcessRemoteSite({localA, localB}, {remoteA, remoteB}, dir / "cal", notes);
  ASSERT_EQ(BesideShortRecords(notes), "");
  ASSERT_FALSE(gapless.m_freqs.empty());
  ASSERT_DOUBLE_EQ(gapless.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 40);

  const std::string unpaired = "30 records of " + localAll + " skipped: no remote record of their time\n";
  struct Case {
    const char* name;
    std::vector<std::string> locals, remotes;
    std::string notes;
  } cases[] = {
      {"remote joined across the pause", {localA, localB}, {remoteJoined}, ""},
      {"remote joined, beside its sources", {localA, localB}, {remoteA, remoteB, remoteJoined}, ""},
      {"local joined across the pause", {localJoined}, {remoteA, remoteB}, ""},
      {"local joined, beside its sources", {localA, localB, localJoined}, {remoteA, remoteB}, ""},
      {"both joined, beside their sources", {localA, localB, localJoined}, {remoteA, remoteB, remoteJoined}, ""},
      {"a remote box that lost records", {localA, localB}, {lost}, ""},
      {"a remote copy saved without its damaged records", {localA, localB}, {saved}, ""},
      {"local records beyond the remote's", {localAll}, {remoteJoined}, unpaired},
      {"local records beyond the remote's, in two files", {localAll}, {remoteA, remoteB}, unpaired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes = "left from before";
    const CMtStn site = ProcessRemoteSite(c.locals, c.remotes, dir / "cal", notes);
    EXPECT_EQ(BesideShortRecords(notes), c.notes);
    ASSERT_EQ(site.m_freqs.size(), gapless.m_freqs.size());
    EXPECT_EQ(site.m_freqs[0].m_crossPow.Weight, gapless.m_freqs[0].m_crossPow.Weight);
    size_t differ = 0;
    for (size_t k = 0; k < gapless.m_freqs.size(); ++k) {
      const CCrossPow& a = site.m_freqs[k].m_crossPow;
      const CCrossPow& b = gapless.m_freqs[k].m_crossPow;
      if (a.Weight != b.Weight || a.Matrix != b.Matrix) ++differ;
    }
    EXPECT_EQ(differ, 0u) << "frequencies whose stacks differ from those of the gapless files";
  }

  // Two records missing from the remote file: every record after them pairs,
  // as with the local records of their time disabled and a gapless remote.
  const std::string local = write("two", 21, 0, 30);
  const CMtStn shortOfTwo = ProcessRemoteSite({local}, {write("two", 33, 0, 30, {10, 11})}, dir / "cal", notes);
  EXPECT_EQ(BesideShortRecords(notes), "2 records of " + local + " skipped: no remote record of their time\n");
  const std::string localDisabled = write("two-disabled", 21, 0, 30, {}, {10, 11});
  const CMtStn disabled = ProcessRemoteSite({localDisabled}, {remoteA}, dir / "cal", notes);
  EXPECT_EQ(BesideShortRecords(notes), "");
  ASSERT_EQ(shortOfTwo.m_freqs.size(), disabled.m_freqs.size());
  EXPECT_DOUBLE_EQ(shortOfTwo.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 28);
  for (size_t k = 0; k < disabled.m_freqs.size(); ++k) {
    EXPECT_EQ(shortOfTwo.m_freqs[k].m_crossPow.Weight, disabled.m_freqs[k].m_crossPow.Weight) << k;
    EXPECT_EQ(shortOfTwo.m_freqs[k].m_crossPow.Matrix, disabled.m_freqs[k].m_crossPow.Matrix) << k;
  }
}

// The stacks of two sites are the same bit for bit.
void ExpectSameStacks(const CMtStn& site, const CMtStn& reference) {
  ASSERT_EQ(site.m_freqs.size(), reference.m_freqs.size());
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    EXPECT_EQ(site.m_freqs[k].m_crossPow.Matrix, reference.m_freqs[k].m_crossPow.Matrix) << site.m_freqs[k].m_freq;
    EXPECT_EQ(site.m_freqs[k].m_crossPow.Weight, reference.m_freqs[k].m_crossPow.Weight) << site.m_freqs[k].m_freq;
  }
}

// A sample no box can record (beyond kTsBoxSampleLimit in magnitude: a
// spike of 1e12 in Hx, an exponent bit flipped to 3e38 in Ex, a spike of
// 5000 V), local or
// remote, damages its record as a sample that is not a number does: the
// record is named and the site holds what it holds without that record,
// within 5 % and in fact bit for bit. A sample a box can record is a
// sample like any other.
TEST(ProcessingCases, ASampleNoBoxCanRecordDamagesItsRecord) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  struct Case {
    const char* name;
    bool remote;  // in the remote file, else the local one
    int record, sample, channel;
    float value;
    bool damaged;
  } cases[] = {
      {"a spike of 1e12 in Hx", false, 7, 600, Hx, 1e12f, true},
      {"a flipped exponent bit in Ex", false, 3, 17, Ex, 3e38f, true},
      {"just beyond the bound in the remote Hy", true, 11, 1199, Hy, -1.0001f * kTsBoxSampleLimit, true},
      // Above the 238 V no box's converter and filters give, far below what
      // a flipped exponent bit makes of a box's sample.
      {"a spike of 5000 V in the last sample", false, 5, 1199, Ey, 5000.0f, true},
      {"a spike of -300 V in the remote Ex", true, 2, 0, Ex, -300.0f, true},
      {"at the bound", false, 5, 0, Ey, kTsBoxSampleLimit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    synth::Box local = synth::FieldBox(6000, n, 20, 21);
    synth::Box remote = synth::FieldBox(6000, n, 20, 33);
    synth::Box& spoilt = c.remote ? remote : local;
    spoilt.values = {{c.record, c.sample, c.channel, c.value}};
    TsDatasetItem item;
    item.local = synth::WriteBox(dir / "data", local, spec, dir / "cal");
    item.remotes = {synth::WriteBox(dir / "data", remote, spec, dir / "cal")};
    // The same recording with that record disabled instead.
    spoilt.values.clear();
    spoilt.disabled = {c.record};
    TsDatasetItem without;
    without.local = synth::WriteBox(dir / "without", local, spec, dir / "cal");
    without.remotes = {synth::WriteBox(dir / "without", remote, spec, dir / "cal")};

    std::string notes;
    CMtStn site, reference;
    ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::RemoteH,
                             {.hasHz = true, .threads = 3, .notes = &notes}),
              "");
    if (!c.damaged) {
      EXPECT_EQ(BesideShortRecords(notes), "");
      continue;
    }
    const std::string& path = (c.remote ? item.remotes[0] : item.local).m_path;
    EXPECT_EQ(BesideShortRecords(notes), "Damaged record " + std::to_string(c.record + 1) + " of " + path + " skipped\n");
    std::string none;
    ASSERT_EQ(reference.ProcessTs({without}, (dir / "cal").string(), RefChoice::RemoteH,
                                  {.hasHz = true, .notes = &none}),
              "");
    ASSERT_EQ(BesideShortRecords(none), "");
    ASSERT_EQ(site.m_freqs.size(), reference.m_freqs.size());
    for (size_t k = 0; k < site.m_freqs.size(); ++k) {
      const CMtFreq& r = site.m_freqs[k];
      const CMtFreq& w = reference.m_freqs[k];
      if (w.m_crossPow.Weight <= 0.0) continue;  // no window of a record this short
      for (bool xy : {true, false}) {
        const double rho = xy ? r.CalcRhoXy(nullptr, site.m_impRefType, 1.0) : r.CalcRhoYx(nullptr, site.m_impRefType, 1.0);
        const double want =
            xy ? w.CalcRhoXy(nullptr, reference.m_impRefType, 1.0) : w.CalcRhoYx(nullptr, reference.m_impRefType, 1.0);
        EXPECT_NEAR(rho / want, 1.0, 0.05) << r.m_freq << (xy ? " XY" : " YX");
      }
    }
    ExpectSameStacks(site, reference);
  }
}

// A box writes its records in time order: a record whose time repeats that
// of an earlier record of its file (a repeated second, a clock stepped 10 s
// back, every time 0) is a fault of its clock; it is skipped and counted
// with that reason, the file named, unless it is disabled anyway. Which of
// the records of one time is right cannot be told: the first is kept.
TEST(ProcessingCases, RecordsOfATimeTheirFileHeldBeforeAreCounted) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  const auto seconds = [](int count, const std::function<uint32_t(int)>& of) {
    std::vector<uint32_t> offsets;
    for (int i = 0; i < count; ++i) offsets.push_back(of(i));
    return offsets;
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;
    std::vector<int> disabled;
    double records;  // kept
    std::string why;  // after the count and the path
  } cases[] = {
      {"a repeated second", seconds(20, [](int i) { return i == 10 ? 9u : static_cast<uint32_t>(i); }), {}, 19,
       "1 record of {L} skipped: a clock fault repeated its time\n"},
      {"a clock 10 s back", seconds(24, [](int i) { return static_cast<uint32_t>(i < 12 ? i : i - 10); }), {}, 14,
       "10 records of {L} skipped: a clock fault repeated their time\n"},
      {"every time 0", seconds(20, [](int) { return 0u; }), {}, 1,
       "19 records of {L} skipped: a clock fault repeated their time\n"},
      {"a repeated second disabled", seconds(20, [](int i) { return i == 10 ? 9u : static_cast<uint32_t>(i); }), {10},
       19, ""},
      {"two records swapped", seconds(20, [](int i) { return static_cast<uint32_t>(i == 4 ? 5 : i == 5 ? 4 : i); }),
       {}, 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    synth::Box box = synth::FieldBox(6000, n, 0, 21);
    box.offsets = c.offsets;
    box.disabled = c.disabled;
    TsDatasetItem item;
    item.local = synth::WriteBox(dir / "data", box, spec, dir / "cal");
    std::string notes = "left from before";
    CMtStn site;
    ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::LocalE,
                             {.hasHz = true, .stackOn = false, .notes = &notes}),
              "");
    std::string why = c.why;
    if (const size_t at = why.find("{L}"); at != std::string::npos) why.replace(at, 3, item.local.m_path);
    EXPECT_EQ(BesideShortRecords(notes), why);
    EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * c.records);
    for (size_t i = 2; i < 9; ++i) {
      const CMtFreq& r = site.m_freqs[i];
      EXPECT_NEAR(r.CalcRhoXy(nullptr, site.m_impRefType, 1.0) / 50.0, 1.0, 0.1) << r.m_freq;
    }
  }
}

// A remote record is found by its time wherever it lies in its file, also
// when the remote box's clock wrote records out of order (two swapped, the
// last two swapped beyond the file's span): the site then holds what it
// holds with a remote file in order, bit for bit. Local records are
// counted by why no remote record paired them: a remote record of their
// time that is disabled is no missing one; a remote file that holds their
// time but cannot be read is named.
TEST(ProcessingCases, RemoteRecordsOutOfOrderAreFoundAndEveryMissOneSaysWhy) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  const auto remoteOf = [&](const char* folder, std::vector<uint32_t> offsets, std::vector<int> disabled = {}) {
    synth::Box box = synth::FieldBox(6000, n, 0, 33);
    box.offsets = std::move(offsets);
    box.disabled = std::move(disabled);
    return synth::WriteBox(dir / folder, box, spec, dir / "cal");
  };
  std::vector<uint32_t> inOrder;
  for (uint32_t i = 0; i < 20; ++i) inOrder.push_back(i);
  std::vector<uint32_t> swapped = inOrder;
  std::swap(swapped[6], swapped[7]);
  std::swap(swapped[18], swapped[19]);
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "local", synth::FieldBox(6000, n, 20, 21), spec, dir / "cal");
  const auto process = [&](std::vector<CZr7FileHead> remotes, std::string& notes) {
    TsDatasetItem group = item;
    group.remotes = std::move(remotes);
    CMtStn site;
    EXPECT_EQ(site.ProcessTs({group}, (dir / "cal").string(), RefChoice::RemoteH,
                             {.hasHz = true, .stackOn = false, .notes = &notes}),
              "");
    return site;
  };
  std::string notes;
  const CMtStn ordered = process({remoteOf("ordered", inOrder)}, notes);
  ASSERT_EQ(BesideShortRecords(notes), "");
  ASSERT_DOUBLE_EQ(ordered.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 20);

  const CMtStn outOfOrder = process({remoteOf("swapped", swapped)}, notes);
  EXPECT_EQ(BesideShortRecords(notes), "");
  ExpectSameStacks(outOfOrder, ordered);

  const CMtStn disabled = process({remoteOf("disabled", inOrder, {3, 4})}, notes);
  EXPECT_EQ(BesideShortRecords(notes), "");
  EXPECT_DOUBLE_EQ(disabled.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 18);

  // Remote A holds seconds 0 .. 9, remote B 10 .. 19 but is gone when the
  // records are read.
  const CZr7FileHead a = remoteOf("a", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const CZr7FileHead b = remoteOf("b", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  fs::rename(b.m_path, dir / "b" / "gone.TS2");
  const CMtStn half = process({a, b}, notes);
  EXPECT_EQ(BesideShortRecords(notes), "10 records of " + item.local.m_path + " skipped: their remote file " + b.m_path +
                       " could not be read\n");
  EXPECT_DOUBLE_EQ(half.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 10);
}

// A remote file that serves two local files of the site names its damaged
// records once for the site: the records one file's searches passed and
// those the other's search by every time found.
TEST(ProcessingCases, ARemoteFilesDamagedRecordsAreNamedOnceForTheSite) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  const auto localOf = [&](const char* folder, uint32_t first) {
    synth::Box box = synth::FieldBox(6000, n, 10, 21);
    for (uint32_t i = 0; i < 10; ++i) box.offsets.push_back(first + i);
    return synth::WriteBox(dir / folder, box, spec, dir / "cal");
  };
  // Seconds 0 .. 18, with a record of second 50 after second 2 and one of
  // second 51 after second 12: both damaged in their blocks.
  synth::Box remoteBox = synth::FieldBox(6000, n, 21, 33);
  for (uint32_t i = 0; i < 19; ++i) {
    remoteBox.offsets.push_back(i);
    if (i == 2) remoteBox.offsets.push_back(50);
    if (i == 12) remoteBox.offsets.push_back(51);
  }
  const CZr7FileHead remote = synth::WriteBox(dir / "remote", remoteBox, spec, dir / "cal");
  for (const int record : {3, 14}) {
    std::fstream file(remote.m_path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(256 + int64_t{record} * (5 * n * 4 + 32) + 5 * n * 4);
    file.write("\x34\x12", 2);
    ASSERT_TRUE(file.good());
  }
  TsDatasetItem first;
  first.local = localOf("first", 0);
  first.remotes = {remote};
  TsDatasetItem second;
  second.local = localOf("second", 10);  // its second 19 has no remote record
  second.remotes = {remote};
  CMtStn site;
  std::string notes;
  ASSERT_EQ(site.ProcessTs({first, second}, (dir / "cal").string(), RefChoice::RemoteH,
                           {.hasHz = true, .stackOn = false, .notes = &notes}),
            "");
  EXPECT_EQ(BesideShortRecords(notes), "1 record of " + second.local.m_path + " skipped: no remote record of its time\n" +
                       "Damaged records 4 and 15 of " + remote.m_path + " skipped\n");
  EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 19);
}

// A remote E reference on a site whose first file has no remote file is a
// local E reference: nothing is said of the remote's channels.
TEST(ProcessingCases, ALocalEReferenceSaysNothingOfTheRemotesChannels) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  TsDatasetItem alone;
  alone.local = synth::WriteBox(dir / "alone", synth::FieldBox(6000, 1200, 2, 12), spec, dir / "cal");
  synth::Box later = synth::FieldBox(6000, 1200, 2, 12);
  later.head.minute = 5;
  TsDatasetItem paired;
  paired.local = synth::WriteBox(dir / "paired", later, spec, dir / "cal");
  synth::Box remoteBox = synth::FieldBox(6000, 1200, 2, 33);
  remoteBox.head.minute = 5;
  remoteBox.head.eyDipole = 0.0f;
  paired.remotes = {synth::WriteBox(dir / "remote", remoteBox, spec, dir / "cal")};
  CMtStn site;
  std::string notes;
  ASSERT_EQ(site.ProcessTs({paired, alone}, (dir / "cal").string(), RefChoice::RemoteE,
                           {.hasHz = true, .stackOn = false, .notes = &notes}),
            "");
  EXPECT_EQ(site.m_impRefType, ImpRefType::LocalE);
  EXPECT_EQ(BesideShortRecords(notes), "");
}

// Remote channels are calibrated with the coils of the file they come
// from, also when the records go from one remote file to another and back:
// the remote field then has the power of the local field at every
// frequency. A remote file whose coil file is missing ends the processing
// with the error that names it.
TEST(ProcessingCases, RemoteRecordsTakeTheCalibrationOfTheirFile) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  // Remote B's coils are twice as sensitive as those of the local box and
  // remote A.
  tsgen::MtSiteSpec doubled = spec;
  doubled.instrument.coil.sensitivity *= 2.0;
  const int n = 1200;
  synth::Box remoteA = synth::FieldBox(6000, n, 30, 33);  // 0 .. 29 without 10
  remoteA.missing = {10};
  synth::Box remoteB = synth::FieldBox(6000, n, 11, 34);  // 0 .. 10
  remoteB.head.hxCoil = "R201";
  remoteB.head.hyCoil = "R202";
  remoteB.head.hzCoil = "R203";
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, n, 30, 21), spec, dir / "cal");
  // Records 0 .. 9 and 11 .. 29 pair with remote A, record 10 with remote B.
  item.remotes = {synth::WriteBox(dir / "data", remoteA, spec, dir / "cal"),
                  synth::WriteBox(dir / "data", remoteB, doubled, dir / "cal")};

  CMtStn site;
  ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::RemoteH, {.hasHz = true, .stackOn = false}),
            "");
  EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 30);
  for (size_t i = 0; i < 9; ++i) {
    const CMtFreq& r = site.m_freqs[i];
    const auto& m = r.m_crossPow.Matrix;
    EXPECT_NEAR(std::real(m[Rx][Rx]) / std::real(m[Hx][Hx]), 1.0, 0.05) << r.m_freq;
    EXPECT_NEAR(std::real(m[Ry][Ry]) / std::real(m[Hy][Hy]), 1.0, 0.05) << r.m_freq;
  }

  for (const char* coil : {"R201.rsp", "R202.rsp", "R203.rsp"}) fs::remove(dir / "cal" / coil);
  CMtStn failed;
  EXPECT_EQ(failed.ProcessTs({item}, (dir / "cal").string(), RefChoice::RemoteH, {.hasHz = true, .stackOn = false}),
            (dir / "cal" / "R201.rsp").string() + " does not exist!");
}

// A site never takes one box's time twice: a copy of a file under another
// name adds nothing, and a file that shares part of its time with another
// adds only the time the other lacks. The first file to hold a time decides
// it: a record disabled there stays out although a copy holds it enabled.
// Another box's records of the same time are another site's matter.
TEST(ProcessingCases, OneBoxsTimeIsTakenOnce) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  TsDatasetItem first, copy, later, disabled, other;
  first.local = synth::WriteBox(dir / "a", synth::FieldBox(6000, n, 20, 21), spec, dir / "cal");
  fs::create_directories(dir / "b");
  fs::copy_file(first.local.m_path, dir / "b" / "Combined_copy.TS2");
  ASSERT_TRUE(copy.local.ReadFromTsFile((dir / "b" / "Combined_copy.TS2").string(), 10.0));
  synth::Box box = synth::FieldBox(6000, n, 30, 21);  // seconds 10 .. 29
  for (int r = 0; r < 10; ++r) box.missing.push_back(r);
  later.local = synth::WriteBox(dir / "c", box, spec, dir / "cal");
  synth::Box withDisabled = synth::FieldBox(6000, n, 20, 21);  // processed before the copy in b
  withDisabled.disabled = {3, 4};
  disabled.local = synth::WriteBox(dir / "a2", withDisabled, spec, dir / "cal");
  other.local = synth::WriteBox(dir / "d", synth::FieldBox(6000, n, 20, 22), spec, dir / "cal");

  const auto process = [&](const std::vector<TsDatasetItem>& items, CMtStn& site) {
    return site.ProcessTs(items, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .stackOn = false});
  };
  CMtStn alone;
  ASSERT_EQ(process({first}, alone), "");
  EXPECT_DOUBLE_EQ(alone.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 20);
  struct Case {
    const char* name;
    std::vector<TsDatasetItem> items;
    double records;
    bool sameAsAlone;  // the stacks and segments of the first file alone
  } cases[] = {
      {"a copy", {copy, first}, 20, true},
      {"a file sharing part of the time", {first, later}, 30, false},
      {"disabled before an enabled copy", {copy, disabled}, 18, false},
      {"another box", {first, other}, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtStn site;
    ASSERT_EQ(process(c.items, site), "");
    EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * c.records);
    if (!c.sameAsAlone) continue;
    ASSERT_EQ(site.m_freqs.size(), alone.m_freqs.size());
    for (size_t k = 0; k < alone.m_freqs.size(); ++k) {
      EXPECT_EQ(site.m_freqs[k].m_crossPow.Matrix, alone.m_freqs[k].m_crossPow.Matrix) << k;
      EXPECT_EQ(site.m_freqs[k].m_segments.size(), alone.m_freqs[k].m_segments.size()) << k;
    }
  }
}

// An Ex dipole wired the wrong way round shows as an XY phase in the third
// quadrant; the correction reverses Ex and leaves the axes where they are,
// so the site then holds what the same site wired the right way round
// holds, rotates like it (the tipper keeps its sign under a fixed strike)
// and goes into an EDI file with the true azimuth.
TEST(ProcessingCases, ReversedDipoleIsCorrected) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec = HalfSpace();
  spec.model.tx = cplx(0.15, -0.05);
  spec.model.ty = cplx(-0.1, 0.08);
  synth::Box box = synth::FieldBox(6000, 6000, 10, 21);
  box.head.exAzimuth = 10.0f;
  box.head.declination = 2.0f;
  auto process = [&](bool reversed, CMtStn& site) {
    tsgen::MtSiteSpec s = spec;
    s.instrument.reverseEx = reversed;
    TsDatasetItem item;
    item.local = synth::WriteBox(dir / (reversed ? "reversed" : "right"), box, s, dir / "cal");
    site.m_keepSegments = true;
    ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{1},
                             {.hasHz = true, .keepSegments = true}),
              "");
  };
  CMtStn site, right;
  process(true, site);
  process(false, right);
  EXPECT_DOUBLE_EQ(site.m_azimuth, 12.0);
  EXPECT_NEAR(site.m_freqs[3].CalcPhaseXy(nullptr, ImpRefType{2}), -135.0, 1.0);
  const CCrossPow kept = site.m_fileGroups[0].segments[3].m_segments.front();
  site.FixPhaseQuadrant();
  right.FixPhaseQuadrant();
  EXPECT_DOUBLE_EQ(site.m_azimuth, 12.0);
  ASSERT_EQ(site.m_freqs.size(), right.m_freqs.size());
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    const CMtFreq& f = site.m_freqs[k];
    EXPECT_DOUBLE_EQ(f.m_angle, 12.0);
    EXPECT_NEAR(f.CalcPhaseXy(nullptr, ImpRefType{2}), 45.0, 1.5) << f.m_freq;
    EXPECT_NEAR(f.CalcPhaseYx(nullptr, ImpRefType{2}, true), 45.0, 1.5) << f.m_freq;
    EXPECT_EQ(f.m_crossPow.Matrix, right.m_freqs[k].m_crossPow.Matrix) << f.m_freq;
  }
  // The kept segments are reversed alike, so stack editing keeps the fix.
  const CCrossPow& fixed = site.m_fileGroups[0].segments[3].m_segments.front();
  EXPECT_EQ(fixed.Matrix[Ey][Ex], -kept.Matrix[Ey][Ex]);
  EXPECT_EQ(fixed.Matrix[Hy][Hy], kept.Matrix[Hy][Hy]);
  EXPECT_EQ(fixed.Matrix, right.m_fileGroups[0].segments[3].m_segments.front().Matrix);

  site.RotateImp(RotateType::FixStrike, 40.0);
  right.RotateImp(RotateType::FixStrike, 40.0);
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    const CMtFreq& f = site.m_freqs[k];
    EXPECT_DOUBLE_EQ(f.m_angle, 40.0);
    EXPECT_EQ(f.m_crossPow.Matrix, right.m_freqs[k].m_crossPow.Matrix) << f.m_freq;
    // The model's tipper turned by 28 degrees.
    const double a = 28.0 * std::numbers::pi / 180.0;
    const TipperResult t = f.m_crossPow.CalcTipper(site.m_tipRefType);
    EXPECT_LT(std::abs(t.Tx - (std::cos(a) * spec.model.tx + std::sin(a) * spec.model.ty)), 0.03)
        << f.m_freq;
  }

  CEdiFile edi;
  ASSERT_TRUE(ToEdiFile(site, edi, (dir / "S21.edi").string()));
  EXPECT_DOUBLE_EQ(edi.m_azimuth, 12.0);
  EXPECT_EQ(edi.m_rotAngles.front(), 40.0);
}

// The reference choices: which channels the cross powers hold and what the
// site records of them.
TEST(ProcessingCases, ReferenceChoicesAndChannelSets) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  synth::Box twoChannel = synth::FieldBox(6000, 6000, 12, 21);
  twoChannel.head.channels = 2;
  synth::Box remote = synth::FieldBox(6000, 6000, 12, 33);
  remote.head.channels = 4;
  remote.head.hxCoil = "R201";
  remote.head.hyCoil = "R202";
  remote.head.hGain = 5;
  remote.head.exDipole = 40.0f;
  TsDatasetItem withRemote, alone;
  withRemote.local = alone.local = synth::WriteBox(dir / "local", twoChannel, spec, dir / "cal");
  withRemote.remotes = {synth::WriteBox(dir / "remote", remote, spec, dir / "cal")};

  // RmtEH from a 2-channel local box: local Ex, Ey with the remote box's
  // Hx, Hy in place of the local ones and its Ex, Ey as reference.
  CMtStn eh;
  ASSERT_EQ(eh.ProcessTs({withRemote}, (dir / "cal").string(), RefChoice{5}, {}),
            "");
  EXPECT_EQ(ToInt(eh.m_impRefType), 0);
  EXPECT_EQ(ToInt(eh.GetRmtRefCode()), 5);
  EXPECT_EQ(eh.m_hGain, 5);
  EXPECT_EQ(eh.m_hxCoil, "R201");
  EXPECT_TRUE(eh.m_hzCoil.empty());
  EXPECT_DOUBLE_EQ(eh.m_rmtExDipole, 40.0);
  for (size_t i = 1; i < eh.m_freqs.size(); ++i) {
    const CMtFreq& r = eh.m_freqs[i];
    EXPECT_NEAR(r.CalcRhoXy(nullptr, ImpRefType{0}, 1.0) / 50.0, 1.0, 0.05) << r.m_freq;
    EXPECT_NEAR(r.CalcPhaseXy(nullptr, ImpRefType{0}), 45.0, 1.5) << r.m_freq;
    EXPECT_EQ(r.m_crossPow.Matrix[Hz][Hz], 0.0);
  }

  // A remote choice without remote files falls back to local E.
  CMtStn fallback;
  ASSERT_EQ(fallback.ProcessTs({alone}, (dir / "cal").string(), RefChoice{4}, {}),
            "");
  EXPECT_EQ(ToInt(fallback.m_impRefType), 2);
  EXPECT_EQ(ToInt(fallback.GetRmtRefCode()), -1);
  EXPECT_EQ(fallback.m_freqs[0].m_crossPow.Matrix[Rx][Rx], 0.0);

  // The short-circuit test of a 2-channel file: Ex and Ey only, no coil
  // file read (no calibration folder), no robust stacking.
  CMtStn shorted;
  ASSERT_EQ(shorted.ProcessTs({alone}, "", RefChoice{6},
                                {.hasHz = true, .useInputNet = false, .stackOn = false}),
            "");
  const CMtFreq& top = shorted.m_freqs[0];
  EXPECT_GT(top.m_crossPow.Matrix[Ex][Ex], 0.0);
  EXPECT_EQ(top.m_crossPow.Matrix[Hx][Hx], 0.0);
  EXPECT_EQ(top.m_segments.size(), 12u * 2u);  // 149 windows: segments of 100

  CMtStn empty;
  EXPECT_EQ(empty.ProcessTs({}, "", RefChoice{1}, {.hasHz = true}), "Dataset is empty!");
  TsDatasetItem missing = alone;
  missing.local.m_path = (dir / "gone.TS2").string();
  EXPECT_EQ(empty.ProcessTs({missing}, "", RefChoice{1}, {.hasHz = true}),
            "Failed to Open File " + missing.local.m_path);
  EXPECT_EQ(empty.ProcessTs({alone}, (dir / "nocal").string(), RefChoice{1}, {.hasHz = true}),
            (dir / "nocal" / "C101.rsp").string() + " does not exist!");
}

// A head number refuses only what it would spoil. A local file whose
// dipole length is not a number above 0 is skipped and named (a site of
// that file alone fails with that line); so is a remote file with a remote
// E reference, whose records then pair with nothing. Without any local
// file that gives the axes' orientation the site fails. Every other number
// that is not finite reaches no result and is named as not used: the site
// takes its position, dipoles and remote fields from files that give them
// (0 when none does), and a remote dipole of 0 with a remote H reference
// (a remote box without E lines) is no fault at all. A dipole length that
// no crew lays out (below 10 cm or beyond 10 km, other than 0) and an angle
// beyond a turn are numbers no setup gives, as NaN is.
TEST(ProcessingCases, HeadNumbersRefuseOnlyWhatTheySpoil) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    bool remoteFile;  // the number is in the remote file's head, else the local one's
    int offset;       // of the number in the head
    float value;
    int choice;
    // "" when processed; {L} and {R} stand for the local and remote paths.
    std::string error;
    std::string notes;
    double records;  // that the stacks hold
  };
  enum : int { kDeclination = 54, kLatitude = 58, kElevation = 66, kExDipole = 72, kEyDipole = 76, kExAzimuth = 80 };
  const Case cases[] = {
      {"local declination", false, kDeclination, nan, 1,
       "Impossible declination (nan) in {L}", "", 0},
      {"local declination, short-circuit test", false, kDeclination, nan, 6, "",
       "Not used: the impossible declination (nan) in the head of {L}\n", 2},
      {"local Ex azimuth", false, kExAzimuth, inf, 3, "Impossible Ex azimuth (inf) in {L}", "",
       0},
      {"local Ey dipole, short-circuit test", false, kEyDipole, -inf, 6, "",
       "Not used: the impossible Ey dipole length (-inf) in the head of {L}\n", 2},
      {"local Ey dipole", false, kEyDipole, -inf, 1,
       "File {L} skipped: its head gives an impossible Ey dipole length (-inf)", "", 0},
      {"local dipole of 0", false, kExDipole, 0.0f, 3,
       "File {L} skipped: its Ex dipole length is not above 0 (0)", "", 0},
      {"local elevation", false, kElevation, nan, 1, "",
       "Not used: the impossible elevation (nan) in the head of {L}\n", 2},
      {"remote latitude", true, kLatitude, nan, 3, "",
       "Not used: the impossible latitude (nan) in the head of {R}\n", 2},
      {"remote dipole with a remote E reference", true, kExDipole, inf, 4, "",
       "File {R}: its head gives an impossible Ex dipole length (inf), so its E channels are left out and its H "
       "channels are the remote reference\n"
       "Not used: the impossible Ex dipole length (inf) in the head of {R}\n",
       2},
      {"remote dipole of 0 with a remote E reference", true, kEyDipole, 0.0f, 4, "",
       "File {R}: its Ey dipole length is not above 0 (0), so its E channels are left out and its H channels are "
       "the remote reference\n",
       2},
      // A remote box without E lines leaves a remote E and H reference
      // nothing: the site has no result, and says why.
      {"remote dipole of 0 with a remote E and H reference", true, kEyDipole, 0.0f, 5,
       "S12: no result: not one record of its files gave a stack:\n"
       "File {R} skipped: its Ey dipole length is not above 0 (0)\n"
       "2 records of {L} skipped: their remote file {R} was left out",
       "", 0},
      // A dipole no crew lays out (a flipped exponent bit in 80 m) or an
      // angle beyond a turn is taken as one that is no number is.
      {"local Ex dipole of 1e-30 m", false, kExDipole, 1e-30f, 1,
       "File {L} skipped: its head gives an impossible Ex dipole length (1e-30)", "", 0},
      {"local Ey dipole of 10,000 km", false, kEyDipole, 1e7f, 3,
       "File {L} skipped: its head gives an impossible Ey dipole length (1e+07)", "", 0},
      {"local Ex dipole of 3e38 m, short-circuit test", false, kExDipole, 3e38f, 6, "",
       "Not used: the impossible Ex dipole length (3e+38) in the head of {L}\n", 2},
      {"local dipole of 5 cm", false, kEyDipole, 0.05f, 1,
       "File {L} skipped: its head gives an impossible Ey dipole length (0.05)", "", 0},
      {"local dipoles at their bounds", false, kExDipole, 0.1f, 1, "", "", 2},
      {"local dipoles at their bounds", false, kEyDipole, 10000.0f, 1, "", "", 2},
      {"remote Ex dipole of 3e38 m with a remote E reference", true, kExDipole, 3e38f, 4, "",
       "File {R}: its head gives an impossible Ex dipole length (3e+38), so its E channels are left out and its H "
       "channels are the remote reference\n"
       "Not used: the impossible Ex dipole length (3e+38) in the head of {R}\n",
       2},
      {"local declination of 1e30", false, kDeclination, 1e30f, 1, "Impossible declination (1e+30) in {L}", "", 0},
      {"local Ex azimuth of 400", false, kExAzimuth, 400.0f, 3, "Impossible Ex azimuth (400) in {L}", "", 0},
      {"local angles of a turn", false, kExAzimuth, -360.0f, 1, "", "", 2},
      {"local angles of a turn", false, kDeclination, 360.0f, 1, "", "", 2},
      {"remote Ex azimuth of -1e30", true, kExAzimuth, -1e30f, 3, "",
       "Not used: the impossible Ex azimuth (-1e+30) in the head of {R}\n", 2},
      {"remote declination of 400", true, kDeclination, 400.0f, 3, "",
       "Not used: the impossible declination (400) in the head of {R}\n", 2},
      {"remote declination", true, kDeclination, nan, 3, "",
       "Not used: the impossible declination (nan) in the head of {R}\n", 2},
      {"remote dipole with a remote H reference", true, kExDipole, nan, 3, "",
       "Not used: the impossible Ex dipole length (nan) in the head of {R}\n", 2},
      {"remote dipole of 0 with a remote H reference", true, kExDipole, 0.0f, 3, "", "",
       2},
  };
  const tsgen::MtSiteSpec spec = HalfSpace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    TsDatasetItem group;
    group.local = synth::WriteBox(dir / "local", synth::FieldBox(6000, 6000, 2, 12), spec, dir / "cal");
    group.remotes = {synth::WriteBox(dir / "remote", synth::FieldBox(6000, 6000, 2, 33), spec, dir / "cal")};
    // The head spoilt after the box wrote its samples.
    CZr7FileHead& spoilt = c.remoteFile ? group.remotes[0] : group.local;
    PutHeadFloat(spoilt.m_path, c.offset, c.value);
    ASSERT_TRUE(spoilt.ReadFromTsFile(spoilt.m_path, 10.0));
    const auto paths = [&](std::string text) {
      for (const auto& [mark, path] :
           {std::pair{std::string("{L}"), group.local.m_path}, std::pair{std::string("{R}"), group.remotes[0].m_path}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
          text.replace(at, mark.size(), path);
      return text;
    };
    CMtStn site;
    std::string notes = "left from before";
    const std::string error = site.ProcessTs({group}, (dir / "cal").string(), RefChoice{c.choice},
                                             {.hasHz = true, .stackOn = false, .notes = &notes});
    EXPECT_EQ(error, paths(c.error));
    if (!c.error.empty()) continue;
    EXPECT_EQ(BesideShortRecords(notes), paths(c.notes));
    EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(6000) * 0.5 * c.records);
    for (double v : {site.m_azimuth, site.m_lat, site.m_lon, site.m_elev, site.m_exDipole, site.m_eyDipole,
                     site.m_rmtLat, site.m_rmtLon, site.m_rmtElev, site.m_rmtExAzimuth, site.m_rmtExDipole,
                     site.m_rmtEyDipole})
      EXPECT_TRUE(std::isfinite(v));
    // Every angle within a turn, every dipole one a crew lays out or 0.
    for (double angle : {site.m_azimuth, site.m_rmtExAzimuth}) EXPECT_LE(std::fabs(angle), 360.0);
    for (double length : {site.m_exDipole, site.m_eyDipole, site.m_rmtExDipole, site.m_rmtEyDipole})
      EXPECT_TRUE(length == 0.0 || (length >= 0.1 && length <= 10000.0)) << length;
    for (const CMtFreq& r : site.m_freqs) {
      if (r.m_crossPow.Weight > 0.0) {
        EXPECT_TRUE(std::isfinite(r.CalcRhoXy(nullptr, site.m_impRefType, 1.0)));
      }
    }
    // The file names keep every file, so that a re-processing offers them.
    EXPECT_EQ(site.m_fileNames.size(), 2u);
    // A remote E reference that fell back on the remote's H channels gives
    // what a remote H reference gives, bit for bit.
    if (c.remoteFile && RefChoice{c.choice} == RefChoice::RemoteE && c.records > 0) {
      CMtStn byH;
      ASSERT_EQ(byH.ProcessTs({group}, (dir / "cal").string(), RefChoice::RemoteH, {.hasHz = true, .stackOn = false}),
                "");
      ExpectSameStacks(site, byH);
      EXPECT_FALSE(site.m_rmtHxCoil.empty());
    }
  }
}

// One spoilt head costs its own file only: a site of two local files, one
// with a dipole of 0, has the other file's stacks bit for bit; a remote
// file with a dipole of 0 under a remote E reference leaves only the local
// records of its time unpaired, named apart from those no remote record
// has. A head elevation that is not a number is taken from the other file.
TEST(ProcessingCases, OneSpoiltHeadCostsItsOwnFileOnly) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  synth::Box first = synth::FieldBox(6000, n, 20, 21);
  synth::Box later = synth::FieldBox(6000, n, 20, 21);
  later.head.minute = 1;
  later.head.exDipole = 0.0f;
  synth::Box noElevation = later;
  noElevation.head.exDipole = first.head.exDipole;
  noElevation.head.elevation = std::numeric_limits<float>::quiet_NaN();
  TsDatasetItem a, b, c;
  a.local = synth::WriteBox(dir / "a", first, spec, dir / "cal");
  b.local = synth::WriteBox(dir / "b", later, spec, dir / "cal");
  c.local = synth::WriteBox(dir / "c", noElevation, spec, dir / "cal");
  const auto process = [&](const std::vector<TsDatasetItem>& items, RefChoice choice, std::string& notes) {
    CMtStn site;
    EXPECT_EQ(site.ProcessTs(items, (dir / "cal").string(), choice, {.hasHz = true, .notes = &notes}), "");
    return site;
  };
  std::string notes;
  const CMtStn alone = process({a}, RefChoice::LocalE, notes);
  ASSERT_EQ(BesideShortRecords(notes), "");
  const CMtStn both = process({b, a}, RefChoice::LocalE, notes);
  EXPECT_EQ(BesideShortRecords(notes), "File " + b.local.m_path + " skipped: its Ex dipole length is not above 0 (0)\n");
  ASSERT_EQ(both.m_freqs.size(), alone.m_freqs.size());
  for (size_t k = 0; k < alone.m_freqs.size(); ++k) {
    EXPECT_EQ(both.m_freqs[k].m_crossPow.Matrix, alone.m_freqs[k].m_crossPow.Matrix) << k;
    EXPECT_EQ(both.m_freqs[k].m_crossPow.Weight, alone.m_freqs[k].m_crossPow.Weight) << k;
  }
  EXPECT_EQ(both.m_fileGroups.size(), 1u);
  EXPECT_EQ(both.m_fileNames, (std::vector<std::string>{a.local.m_path, b.local.m_path}));
  EXPECT_EQ(both.m_endTime, alone.m_endTime);
  const CMtStn elevation = process({a, c}, RefChoice::LocalE, notes);
  EXPECT_EQ(BesideShortRecords(notes), "Not used: the impossible elevation (nan) in the head of " + c.local.m_path + "\n");
  EXPECT_EQ(elevation.m_elev, a.local.m_elev);

  // Remote A holds seconds 0 .. 19, remote B (Ey dipole 0) 60 .. 69; the
  // local file 0 .. 69.
  synth::Box remoteA = synth::FieldBox(6000, n, 20, 33);
  synth::Box remoteB = synth::FieldBox(6000, n, 10, 33);
  remoteB.head.minute = 1;
  remoteB.head.eyDipole = 0.0f;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "d", synth::FieldBox(6000, n, 70, 21), spec, dir / "cal");
  item.remotes = {synth::WriteBox(dir / "e", remoteA, spec, dir / "cal"),
                  synth::WriteBox(dir / "e", remoteB, spec, dir / "cal")};
  const CMtStn remote = process({item}, RefChoice::RemoteE, notes);
  EXPECT_EQ(BesideShortRecords(notes), "File " + item.remotes[1].m_path + " skipped: its Ey dipole length is not above 0 (0)\n" +
                       "40 records of " + item.local.m_path + " skipped: no remote record of their time\n" +
                       "10 records of " + item.local.m_path + " skipped: their remote file " +
                       item.remotes[1].m_path + " was left out\n");
  EXPECT_EQ(remote.m_rmtEyDipole, remoteA.head.eyDipole);
  TsDatasetItem onlyA = item;
  onlyA.remotes.pop_back();
  const CMtStn reference = process({onlyA}, RefChoice::RemoteE, notes);
  ASSERT_EQ(reference.m_freqs.size(), remote.m_freqs.size());
  for (size_t k = 0; k < remote.m_freqs.size(); ++k)
    EXPECT_EQ(remote.m_freqs[k].m_crossPow.Matrix, reference.m_freqs[k].m_crossPow.Matrix) << k;
}

// A site none of whose targets holds a stack has no result: every record
// damaged (by a spike above what a box records, by a block without its
// tag), or every record without a remote record it can use. It says so,
// naming the site and why, and hands back no notes of its own.
TEST(ProcessingCases, ASiteWithoutAStackHasNoResult) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  zr7test::TempDir dir;
  synth::Box box = synth::FieldBox(6000, n, 4, 21);
  box.head.site = "A03";
  box.values = {{0, 17, Ey, 5000.0f}, {1, 1199, Hx, -400.0f}, {3, 0, Ex, 1e12f}};
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", box, spec, dir / "cal");
  Damage(item.local.m_path, 2, n);
  for (const RefChoice choice : {RefChoice::LocalE, RefChoice::RemoteH}) {
    SCOPED_TRACE(static_cast<int>(choice));
    CMtStn site;
    std::string notes = "left from before";
    EXPECT_EQ(site.ProcessTs({item}, (dir / "cal").string(), choice, {.hasHz = true, .threads = 2, .notes = &notes}),
              "A03: no result: not one record of its files gave a stack:\n" +
                  SkippedRecordsText(item.local.m_path, {0, 1, 2, 3}));
    EXPECT_EQ(BesideShortRecords(notes), "");
  }
}

// A remote file that cannot be opened (removed after it was chosen) costs
// only the local records it would pair: they are counted with that reason
// and the site is made from the rest, the same as without that file. When
// it is the group's only remote file, the site has no result.
TEST(ProcessingCases, ARemoteFileThatCannotBeOpenedCostsOnlyItsRecords) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  zr7test::TempDir dir;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "local", synth::FieldBox(6000, n, 6, 21), spec, dir / "cal");
  synth::Box later = synth::FieldBox(6000, n, 3, 33);
  later.offsets = {3, 4, 5};
  const CZr7FileHead first = synth::WriteBox(dir / "a", synth::FieldBox(6000, n, 3, 33), spec, dir / "cal");
  const CZr7FileHead second = synth::WriteBox(dir / "b", later, spec, dir / "cal");
  item.remotes = {first, second};
  // The same recording without the first remote file.
  TsDatasetItem without = item;
  without.remotes = {second};
  fs::remove(first.m_path);

  std::string notes, none;
  CMtStn site, reference;
  ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::RemoteH,
                           {.hasHz = true, .threads = 3, .notes = &notes}),
            "");
  EXPECT_EQ(BesideShortRecords(notes), "3 records of " + item.local.m_path + " skipped: their remote file " + first.m_path +
                       " could not be read\n");
  ASSERT_EQ(reference.ProcessTs({without}, (dir / "cal").string(), RefChoice::RemoteH,
                                {.hasHz = true, .notes = &none}),
            "");
  EXPECT_EQ(BesideShortRecords(none), "3 records of " + item.local.m_path + " skipped: no remote record of their time\n");
  EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 3);
  ExpectSameStacks(site, reference);

  TsDatasetItem alone = item;
  alone.remotes = {first};
  CMtStn nothing;
  EXPECT_EQ(nothing.ProcessTs({alone}, (dir / "cal").string(), RefChoice::RemoteH, {.hasHz = true, .notes = &notes}),
            "S21: no result: not one record of its files gave a stack:\n3 records of " + item.local.m_path +
                " skipped: no remote record of their time\n3 records of " + item.local.m_path +
                " skipped: their remote file " + first.m_path + " could not be read");
}

// The EDI file ExportEdiFiles writes of the site into folder, read back.
CMtStn ExportedAndReadBack(const CMtStn& site, const fs::path& folder) {
  fs::create_directories(folder);
  EXPECT_EQ(ExportEdiFiles({site}, folder.string()), std::vector<std::string>{});
  CMtStn back;
  std::vector<std::string> warnings;
  EXPECT_EQ(ImportEdiFile((folder / (site.m_siteName + ".EDI")).string(), 100.0, back, warnings), "");
  return back;
}

// Every point of the site reads back from its EDI export: the same
// frequencies, apparent resistivities and phases.
void ExpectEveryPointReadsBack(const CMtStn& site, const CMtStn& back) {
  ASSERT_EQ(back.m_freqs.size(), site.m_freqs.size());
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    const CMtFreq& a = site.m_freqs[k];
    const CMtFreq& b = back.m_freqs[k];
    SCOPED_TRACE(a.m_freq);
    EXPECT_NEAR(b.m_freq / a.m_freq, 1.0, 1e-4);
    const double rhoXy = a.CalcRhoXy(nullptr, site.m_impRefType, 1.0);
    const double rhoYx = a.CalcRhoYx(nullptr, site.m_impRefType, 1.0);
    EXPECT_NEAR(b.CalcRhoXy(nullptr, back.m_impRefType, 1.0) / rhoXy, 1.0, 1e-4);
    EXPECT_NEAR(b.CalcRhoYx(nullptr, back.m_impRefType, 1.0) / rhoYx, 1.0, 1e-4);
    EXPECT_NEAR(b.CalcPhaseXy(nullptr, back.m_impRefType), a.CalcPhaseXy(nullptr, site.m_impRefType), 1e-3);
  }
}

// A band without a result (its remote file removed after it was chosen,
// every one of its records damaged, or its remote file left out for an
// impossible dipole under a remote E reference) leaves no empty record: the
// site holds the frequencies of its other band, each with its stack, the
// notes name the site and the frequencies left out, and its EDI export
// gives every one of its points back. A project saved with such empty
// records by an earlier version exports the same.
TEST(ProcessingCases, ABandWithoutAResultLeavesNoEmptyRecord) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n6 = 1200, n75 = 4500;
  struct Case {
    const char* name;
    RefChoice choice;
    std::function<void(TsDatasetItem& six)> spoil;
    std::function<std::string(const TsDatasetItem& six)> note;  // what the notes say of the band
  };
  const Case cases[] = {
      {"remote file removed", RefChoice::RemoteH,
       [](TsDatasetItem& six) { fs::remove(six.remotes[0].m_path); },
       [](const TsDatasetItem& six) {
         return "4 records of " + six.local.m_path + " skipped: their remote file " + six.remotes[0].m_path +
                " could not be read\n";
       }},
      {"every record damaged", RefChoice::RemoteH,
       [n6](TsDatasetItem& six) {
         for (int r = 0; r < 4; ++r) Damage(six.local.m_path, r, n6);
       },
       [](const TsDatasetItem& six) { return SkippedRecordsText(six.local.m_path, {0, 1, 2, 3}) + "\n"; }},
      {"remote dipole impossible", RefChoice::RemoteE,
       [](TsDatasetItem& six) {
         PutHeadFloat(six.remotes[0].m_path, 72, std::numeric_limits<float>::quiet_NaN());
         ASSERT_TRUE(six.remotes[0].ReadFromTsFile(six.remotes[0].m_path, 10.0));
       },
       [](const TsDatasetItem& six) {
         return "4 records of " + six.local.m_path + " skipped: their remote file " + six.remotes[0].m_path +
                " was left out\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    synth::Box local6 = synth::FieldBox(6000, n6, 4, 21), remote6 = synth::FieldBox(6000, n6, 4, 33);
    local6.head.minute = remote6.head.minute = 10;
    local6.head.site = "A03";
    synth::Box local75 = synth::FieldBox(75, n75, 4, 21), remote75 = synth::FieldBox(75, n75, 4, 33);
    local75.head.site = "A03";
    std::vector<TsDatasetItem> groups(2);
    TsDatasetItem& six = groups[0];
    six.local = synth::WriteBox(dir / "local", local6, spec, dir / "cal");
    six.remotes = {synth::WriteBox(dir / "remote", remote6, spec, dir / "cal")};
    groups[1].local = synth::WriteBox(dir / "local", local75, spec, dir / "cal");
    groups[1].remotes = {synth::WriteBox(dir / "remote", remote75, spec, dir / "cal")};
    c.spoil(six);

    CMtStn site;
    std::string notes;
    ASSERT_EQ(site.ProcessTs(groups, (dir / "cal").string(), c.choice, {.hasHz = true, .notes = &notes}), "");
    std::vector<double> low, high;
    site.GetPlanFreqs(75, low);
    site.GetPlanFreqs(6000, high);
    ASSERT_FALSE(high.empty());
    ASSERT_EQ(site.m_freqs.size(), low.size());
    for (size_t k = 0; k < low.size(); ++k) {
      EXPECT_EQ(site.m_freqs[k].m_freq, low[k]);
      EXPECT_GT(site.m_freqs[k].m_crossPow.Weight, 0.0) << low[k];
    }
    EXPECT_NE(std::find(low.begin(), low.end(), 8.25), low.end());
    const std::string leftOut = "A03 (" + GetFileName(six.local.m_path) + "): no result in the 6000 Hz band: its " +
                                std::to_string(high.size()) + " frequencies are left out\n";
    EXPECT_NE(notes.find(c.note(six)), std::string::npos) << notes;
    EXPECT_NE(notes.find(leftOut), std::string::npos) << notes;

    const CMtStn back = ExportedAndReadBack(site, dir / "edi");
    ExpectEveryPointReadsBack(site, back);

    // The same site as an earlier version kept it: the band's records
    // empty (weight 0, every flag on) ahead of the others.
    CMtStn earlier = site;
    for (auto f = high.rbegin(); f != high.rend(); ++f) {
      CMtFreq empty(*f);
      earlier.m_freqs.insert(earlier.m_freqs.begin(), empty);
    }
    ExpectEveryPointReadsBack(site, ExportedAndReadBack(earlier, dir / "earlier"));
  }
}

// Records of 2048 samples at 6000 Hz are too short for the lowest targets
// of their band: a target whose window at its decimation level is longer
// than the record there (2048 / 2^level samples) has no record, and those
// targets are named by frequency in the notes, beside the site; the others
// keep their results.
TEST(ProcessingCases, TargetsOnlyLongerRecordsReachAreNamed) {
  zr7test::TempDir dir;
  const int samples = 2048;
  synth::Box box = synth::FieldBox(6000, samples, 2, 21);
  box.head.site = "A03";
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", box, HalfSpace(), dir / "cal");
  CMtStn site;
  std::string notes;
  ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::LocalE, {.hasHz = true, .notes = &notes}), "");
  std::vector<double> tooLong;  // in the plan's order, highest first
  size_t targets = 0;
  for (const CSpecPlan& plan : site.m_plans)
    for (const CSpecLevel& level : plan.m_levels)
      for (const CSpecFreq& e : level.m_freqs) {
        ++targets;
        if (static_cast<int>(e.m_kernel.size()) > samples >> level.m_level) tooLong.push_back(e.m_freq);
      }
  ASSERT_GT(tooLong.size(), 0u);
  ASSERT_LT(tooLong.size(), targets);
  EXPECT_EQ(site.m_freqs.size(), targets - tooLong.size());
  for (const CMtFreq& r : site.m_freqs)
    EXPECT_EQ(std::find(tooLong.begin(), tooLong.end(), r.m_freq), tooLong.end()) << r.m_freq;
  std::string named;
  for (double f : tooLong) named += (named.empty() ? "" : ", ") + DoubleToSciString(f, 4, 0) + " Hz";
  EXPECT_NE(notes.find("A03 (" + GetFileName(item.local.m_path) + "): no result at " +
                       std::to_string(tooLong.size()) + " of the " + std::to_string(targets) +
                       " frequencies of the 6000 Hz band (" + named + "): they are left out\n"),
            std::string::npos)
      << notes;
}

// A head whose Hx and Hz coil ids are empty (all NUL bytes): Hx is
// calibrated with the dummy coil file, Hz is not processed, and the notes
// name each with the file, and the site with the dummy's channel.
TEST(ProcessingCases, EmptyCoilIdsAreNamedWithTheirFile) {
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  synth::Box box = synth::FieldBox(6000, 1200, 2, 21);
  box.head.site = "A03";
  box.head.hxCoil.clear();
  box.head.hzCoil.clear();
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", box, HalfSpace(), dir / "cal");
  std::ifstream in(item.local.m_path, std::ios::binary);
  std::string head(256, 'x');
  ASSERT_TRUE(in.read(head.data(), 256));
  EXPECT_EQ(head.substr(116, 16), std::string(16, '\0'));  // Hx coil id
  EXPECT_EQ(head.substr(148, 16), std::string(16, '\0'));  // Hz coil id
  CMtStn site;
  std::string notes;
  ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice::LocalE, {.hasHz = false, .notes = &notes}),
            "");
  EXPECT_EQ(site.m_dummyCoils, 1u << Hx);
  for (const std::string& line :
       {"No Hz coil id in the head of " + item.local.m_path + ": its Hz channel is not processed\n",
        "No Hx coil id in the head of " + item.local.m_path +
            ": the dummy coil response (Qx500Dummy.rsp) calibrates Hx\n",
        "A03 (" + GetFileName(item.local.m_path) +
            "): dummy coil calibration (Hx): its magnetic fields are not calibrated, nor are its resistivities and "
            "tipper\n"}) {
    EXPECT_NE(notes.find(line), std::string::npos) << line << "\nin\n" << notes;
  }
}

// A file that ends inside a record (a download cut short) gives its whole
// records, and the notes name it with the records it holds: a local file,
// and a remote one, whose lost record also costs the local record of its
// time.
TEST(ProcessingCases, AFileCutInsideARecordIsNamedWithTheRecordsItHolds) {
  const tsgen::MtSiteSpec spec = HalfSpace();
  const int n = 1200;
  const auto cut = [n](const std::string& path) {
    fs::resize_file(path, fs::file_size(path) - (5 * n * 4 + 32) / 2);
  };
  zr7test::TempDir dir;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "local", synth::FieldBox(6000, n, 4, 21), spec, dir / "cal");
  item.remotes = {synth::WriteBox(dir / "remote", synth::FieldBox(6000, n, 4, 33), spec, dir / "cal")};

  cut(item.remotes[0].m_path);
  CMtStn remote;
  std::string notes;
  ASSERT_EQ(remote.ProcessTs({item}, (dir / "cal").string(), RefChoice::RemoteH, {.hasHz = true, .notes = &notes}),
            "");
  EXPECT_EQ(BesideShortRecords(notes), "1 record of " + item.local.m_path + " skipped: no remote record of its time\n" +
                       item.remotes[0].m_path + " ends inside record 4: only its 3 whole records are read\n");

  cut(item.local.m_path);
  CMtStn local;
  ASSERT_EQ(local.ProcessTs({item}, (dir / "cal").string(), RefChoice::LocalE, {.hasHz = true, .notes = &notes}),
            "");
  EXPECT_EQ(BesideShortRecords(notes), item.local.m_path + " ends inside record 4: only its 3 whole records are read\n");
  EXPECT_DOUBLE_EQ(local.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 3);
}

// A file that lacks two records in its middle ends where its last record
// does, not at its start plus its records: for the site, for the stack
// page's groups and for a parallel-noise test alike.
TEST(ProcessingCases, AFileWithAGapEndsWhereItsRecordsEnd) {
  zr7test::TempDir dir;
  synth::Box box = synth::FieldBox(6000, 6000, 6, 12);
  box.missing = {2, 3};
  TsDatasetItem group;
  group.local = synth::WriteBox(dir / "local", box, HalfSpace(), dir / "cal");
  ASSERT_EQ(group.local.m_nrec, 4);
  const int64_t end = group.local.m_startTime + 6;  // the last record, at 5 s, lasts 1 s

  CMtStn site;
  ASSERT_EQ(site.ProcessTs({group}, (dir / "cal").string(), RefChoice::LocalH, {.hasHz = true, .keepSegments = true}),
            "");
  EXPECT_EQ(site.m_endTime, end);
  FreqStackData stacks;
  ASSERT_EQ(site.RecalcFromStacks(site.m_freqs.front().m_freq, stacks), 1);
  EXPECT_EQ(stacks.startTimes, std::vector<int64_t>{group.local.m_startTime});
  EXPECT_EQ(stacks.endTimes, std::vector<int64_t>{end});

  CParNoise test;
  ASSERT_EQ(test.PrepareDataset({group}, 3.0), "");
  EXPECT_EQ(test.m_endTime, end);
}

// Sites share nothing: processing them on threads at once gives the same
// records as one after the other.
TEST(ProcessingCases, SitesOnSeveralThreads) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec = HalfSpace();
  spec.noise.ratio = {0.2, 0.2, 0.2, 0.2, 0.2};
  std::vector<TsDatasetItem> items(3);
  for (uint16_t i = 0; i < items.size(); ++i)
    items[i].local = synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 8, 40 + i), spec,
                                     dir / "cal");
  auto run = [&](size_t i, CMtStn& site) {
    std::mt19937 rng(static_cast<unsigned>(i));
    return site.ProcessTs({items[i]}, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .rng = &rng});
  };
  std::vector<CMtStn> alone(items.size()), together(items.size());
  std::vector<std::string> errors(items.size());
  for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(run(i, alone[i]), "");
  std::vector<std::thread> threads;
  for (size_t i = 0; i < items.size(); ++i)
    threads.emplace_back([&, i] { errors[i] = run(i, together[i]); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(errors[i], "");
    ASSERT_EQ(together[i].m_freqs.size(), alone[i].m_freqs.size());
    for (size_t k = 0; k < alone[i].m_freqs.size(); ++k) {
      EXPECT_EQ(together[i].m_freqs[k].m_crossPow.Matrix, alone[i].m_freqs[k].m_crossPow.Matrix);
      EXPECT_EQ(together[i].m_freqs[k].m_crossPow.Weight, alone[i].m_freqs[k].m_crossPow.Weight);
    }
  }
}

// One site's records spread over threads give the same stacks, segments
// and segment sets bit for bit as one thread, with remote records taken
// from two files (each with its own calibration) and a gap between them.
TEST(ProcessingCases, OneSiteOnSeveralThreads) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec = HalfSpace();
  spec.noise.ratio = {0.2, 0.2, 0.2, 0.2, 0.2};
  const int n = 6000;
  synth::Box remoteB = synth::FieldBox(6000, n, 10, 33);
  remoteB.head.minute = 1;
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, n, 75, 21), spec, dir / "cal");
  item.remotes = {synth::WriteBox(dir / "data", synth::FieldBox(6000, n, 40, 33), spec, dir / "cal"),
                  synth::WriteBox(dir / "data", remoteB, spec, dir / "cal")};
  auto run = [&](unsigned threads, CMtStn& site) {
    std::mt19937 rng(7);
    site.m_keepSegments = true;
    return site.ProcessTs({item}, (dir / "cal").string(), RefChoice{3},
                          {.hasHz = true, .stackOn = false, .keepSegments = true,
                           .threads = threads, .rng = &rng});
  };
  CMtStn one, several;
  ASSERT_EQ(run(1, one), "");
  ASSERT_EQ(run(5, several), "");
  ASSERT_EQ(several.m_freqs.size(), one.m_freqs.size());
  for (size_t k = 0; k < one.m_freqs.size(); ++k) {
    const CMtFreq& a = one.m_freqs[k];
    const CMtFreq& b = several.m_freqs[k];
    EXPECT_EQ(b.m_crossPow.Matrix, a.m_crossPow.Matrix) << k;
    EXPECT_EQ(b.m_crossPow.Weight, a.m_crossPow.Weight) << k;
    ASSERT_EQ(b.m_segments.size(), a.m_segments.size()) << k;
    for (size_t s = 0; s < a.m_segments.size(); ++s)
      ASSERT_EQ(b.m_segments[s].Matrix, a.m_segments[s].Matrix) << k << " " << s;
  }
  ASSERT_EQ(one.m_fileGroups.size(), 1u);
  ASSERT_EQ(several.m_fileGroups.size(), 1u);
  const auto& sa = one.m_fileGroups[0].segments;
  const auto& sb = several.m_fileGroups[0].segments;
  ASSERT_EQ(sb.size(), sa.size());
  for (size_t k = 0; k < sa.size(); ++k) {
    ASSERT_EQ(sb[k].m_segments.size(), sa[k].m_segments.size()) << k;
    EXPECT_FALSE(sa[k].m_segments.empty()) << k;
    for (size_t s = 0; s < sa[k].m_segments.size(); ++s)
      ASSERT_EQ(sb[k].m_segments[s].Matrix, sa[k].m_segments[s].Matrix) << k << " " << s;
  }
  // 40 + 10 of the 75 local records have a remote record.
  EXPECT_DOUBLE_EQ(one.m_freqs[0].m_crossPow.Weight, TopWindows(n) * 0.5 * 50);

  // Robustly stacked (the stacking spread over the threads too).
  auto stacked = [&](unsigned threads, CMtStn& site) {
    std::mt19937 rng(7);
    return site.ProcessTs({item}, (dir / "cal").string(), RefChoice{3},
                          {.hasHz = true, .threads = threads, .rng = &rng});
  };
  CMtStn oneStacked, severalStacked;
  ASSERT_EQ(stacked(1, oneStacked), "");
  ASSERT_EQ(stacked(5, severalStacked), "");
  ASSERT_EQ(severalStacked.m_freqs.size(), oneStacked.m_freqs.size());
  for (size_t k = 0; k < oneStacked.m_freqs.size(); ++k) {
    const CCrossPow& a = oneStacked.m_freqs[k].m_crossPow;
    const CCrossPow& b = severalStacked.m_freqs[k].m_crossPow;
    EXPECT_EQ(b.Matrix, a.Matrix) << k;
    EXPECT_EQ(b.Weight, a.Weight) << k;
  }
}

// The robust stacking's trial order is random but drawn from a fixed seed:
// the same files give the same stacks bit for bit on every run and on any
// number of threads, although another order gives other stacks here (noisy
// records, so the trials reject segments).
TEST(ProcessingCases, SameFilesGiveTheSameResults) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec = HalfSpace();
  spec.noise.ratio = {0.6, 0.6, 0.3, 0.3, 0.3};
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 20, 21), spec, dir / "cal");
  tsgen::MtSiteSpec remote = HalfSpace();
  remote.noise.seed = 9;
  remote.noise.ratio = {0.3, 0.3, 0.3, 0.3, 0.3};
  item.remotes = {synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 20, 33), remote, dir / "cal")};
  auto run = [&](unsigned threads, std::mt19937* rng) {
    CMtStn site;
    EXPECT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{3},
                             {.hasHz = true, .threads = threads, .rng = rng}),
              "");
    return site;
  };
  const CMtStn first = run(1, nullptr);
  ASSERT_FALSE(first.m_freqs.empty());
  std::mt19937 other(99);
  const CMtStn reordered = run(1, &other);
  bool orderMatters = false;
  for (size_t k = 0; k < first.m_freqs.size(); ++k)
    orderMatters = orderMatters || reordered.m_freqs[k].m_crossPow.Matrix != first.m_freqs[k].m_crossPow.Matrix;
  EXPECT_TRUE(orderMatters) << "the fixture must make the order matter";
  for (unsigned threads : {1u, 8u}) {
    const CMtStn again = run(threads, nullptr);
    ASSERT_EQ(again.m_freqs.size(), first.m_freqs.size());
    for (size_t k = 0; k < first.m_freqs.size(); ++k) {
      EXPECT_EQ(again.m_freqs[k].m_crossPow.Matrix, first.m_freqs[k].m_crossPow.Matrix) << threads << " " << k;
      EXPECT_EQ(again.m_freqs[k].m_crossPow.Weight, first.m_freqs[k].m_crossPow.Weight) << threads << " " << k;
    }
  }
}

// A pool of sites never runs more threads than there are cores.
TEST(ProcessingCases, InnerThreadsPerSite) {
  struct Case {
    size_t sites;
    unsigned cores, inner;
  };
  for (const Case& c : {Case{1, 8, 8}, Case{2, 8, 4}, Case{3, 8, 2}, Case{8, 8, 1}, Case{20, 8, 1},
                        Case{0, 8, 8}, Case{1, 1, 1}, Case{3, 2, 1}}) {
    const unsigned inner = InnerThreadsPerSite(c.sites, c.cores);
    EXPECT_EQ(inner, c.inner) << c.sites << " on " << c.cores;
    EXPECT_LE(std::min<size_t>(std::max<size_t>(c.sites, 1), c.cores) * inner, c.cores);
  }
  EXPECT_GE(InnerThreadsPerSite(1), 1u);
}

// Only files of the sites' remote box that no site uses are offered.
TEST(ProcessingCases, FindUnusedRemoteFiles) {
  zr7test::TempDir dir;
  const tsgen::MtSiteSpec spec = HalfSpace();
  const fs::path data = dir / "data";
  auto write = [&](uint16_t serial, int hour) {
    synth::Box box = synth::FieldBox(6000, 600, 2, serial);
    box.head.hour = static_cast<uint8_t>(hour);
    return synth::WriteBox(data, box, spec, "").m_path;
  };
  const std::string local = write(21, 10), remoteUsed = write(33, 10);
  const std::string remoteUnused = write(33, 12), remoteNoiseTest = write(33, 15);
  write(21, 13);  // a local recording not processed yet
  write(50, 14);  // another box
  CMtStn site;
  site.m_boxSn = 21;
  site.m_rmtBoxSn = 33;
  site.m_fileNames = {local, remoteUsed};
  std::vector<std::string> unused = {"x"};
  FindUnusedRemoteFiles({site}, unused, {remoteNoiseTest});
  EXPECT_EQ(unused, std::vector<std::string>{remoteUnused});

  site.m_rmtBoxSn = 0;  // a site without remote reference
  FindUnusedRemoteFiles({site}, unused);
  EXPECT_TRUE(unused.empty());
}

}  // namespace
