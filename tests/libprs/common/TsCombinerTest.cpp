// Joining the TS files of one box.
#include "libprs/common/TsCombiner.h"

#include "libprs/common/TimeHelpers.h"
#include "libprs/common/Zr7TsFile.h"

#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tstest::Pattern;
using tstest::TinyHead;
using zr7test::ReadFileBytes;
using zr7test::TempDir;

namespace {

// Names of the files in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TsCombinerTest : public ::testing::Test {
 protected:
  // Writes a pattern file of box serial at rate, starting at 10:00 plus
  // minutes, with records at the given offsets; returns its path.
  std::string Write(const std::string& name, int serial, int rate, int minutes,
                    std::vector<uint32_t> offsets, int channels = 5) {
    tsgen::Head head = TinyHead(channels, 4, rate);
    head.serial = static_cast<uint16_t>(serial);
    head.hour = static_cast<uint8_t>(10 + minutes / 60);
    head.minute = static_cast<uint8_t>(minutes % 60);
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, static_cast<int64_t>(offsets.size()));
    for (std::size_t i = 0; i < offsets.size(); ++i) spec.records[i].offset = offsets[i];
    tstest::WritePattern(m_dir / name, spec);
    return (m_dir / name).string();
  }

  TempDir m_dir;
};

TEST_F(TsCombinerTest, JoinsInTimeOrderWithRebasedOffsets) {
  const std::string a = Write("0007202405011000.TS2", 7, 6000, 0, {0, 1, 2});
  const std::string b = Write("0007202405011100.TS2", 7, 6000, 60, {10, 11});
  const std::string before = ReadFileBytes(a).value();
  ASSERT_EQ(CombineTsFileGroups({b, a}, 1073741823, ""), "");
  EXPECT_EQ(ReadFileBytes(a), before);

  const fs::path joined = m_dir / "Combined_0007202405011000.TS2";
  CZr7TsFile file;
  ASSERT_TRUE(file.Open(joined.string(), false));
  EXPECT_EQ(file.m_startTime, MakeTime(2024, 5, 1, 10, 0));
  EXPECT_EQ(file.m_head.nrec, 5);  // counted from the size...
  int32_t stored = 0;
  std::memcpy(&stored, ReadFileBytes(joined)->data() + 47, 4);
  EXPECT_EQ(stored, 3);  // ...while the head carries the first file's count
  const uint32_t offsets[] = {0, 1, 2, 3610, 3611};
  const int sourceRecord[] = {0, 1, 2, 0, 1};
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(file.ReadRecord(r), 0);
    EXPECT_EQ(file.m_recInfo.offset, offsets[r]);
    EXPECT_EQ(file.m_chData[4][3], Pattern(sourceRecord[r], 3, 4));
  }
}

TEST_F(TsCombinerTest, JoinsOnlyFilesOfOneBoxRateAndGeometry) {
  const std::vector<std::string> paths = {
      Write("a7.TS2", 7, 6000, 0, {0}),         Write("b7.TS2", 7, 6000, 1, {0}),
      Write("c8.TS2", 8, 6000, 2, {0}),         Write("d7.TS3", 7, 75, 3, {0}),
      Write("e7.TS3", 7, 75, 5, {0}),           Write("f7.TS1", 7, 2400, 7, {0}),
      Write("g7.TS1", 7, 2400, 8, {0}),         Write("h7.TS2", 7, 6000, 9, {0}, 4),
      Write("i7.TS1", 7, 192000, 10, {0}, 2),
  };
  ASSERT_EQ(CombineTsFileGroups(paths, 1073741823, ""), "");
  std::vector<std::string> outputs;
  for (const std::string& name : Names(m_dir.path())) {
    if (name.rfind("Combined_", 0) == 0) outputs.push_back(name);
  }
  EXPECT_THAT(outputs, ElementsAre("Combined_a7.TS2", "Combined_d7.TS3"));
  CZr7TsFile file;
  ASSERT_TRUE(file.Open((m_dir / "Combined_d7.TS3").string(), false));
  EXPECT_EQ(file.m_head.recInterval, 60);  // the head as the reader holds it
  EXPECT_EQ(file.m_head.nrec, 2);
}

TEST_F(TsCombinerTest, CutsOutputsAtTheBudget) {
  const std::vector<std::string> paths = {Write("a.TS2", 7, 6000, 0, {0, 1}), Write("b.TS2", 7, 6000, 1, {0, 1}),
                                          Write("c.TS2", 7, 6000, 2, {0, 1})};
  const int64_t size = static_cast<int64_t>(fs::file_size(paths[0]));
  ASSERT_EQ(CombineTsFiles(paths, "", size - 1), "");
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("Combined_a.TS2", "Combined_b1.TS2", "Combined_c2.TS2", "a.TS2",
                                               "b.TS2", "c.TS2"));
  for (const char* name : {"Combined_a.TS2", "Combined_b1.TS2", "Combined_c2.TS2"}) fs::remove(m_dir / name);

  ASSERT_EQ(CombineTsFiles(paths, "", 2 * size + 1), "");  // the last file's size never counts
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("Combined_a.TS2", "a.TS2", "b.TS2", "c.TS2"));
  // An existing output is kept; the new one takes a free name.
  ASSERT_EQ(CombineTsFiles(paths, "", 2 * size + 1), "");
  EXPECT_EQ(fs::file_size(m_dir / "Combined_a(1).TS2"), fs::file_size(m_dir / "Combined_a.TS2"));
}

TEST_F(TsCombinerTest, MakesTheSiteNameSafeForAFileName) {
  const std::vector<std::string> paths = {Write("a.TS2", 7, 6000, 0, {0}), Write("b.TS2", 7, 6000, 1, {0})};
  ASSERT_EQ(CombineTsFileGroups(paths, 1073741823, "../up/S\\1\n"), "");
  EXPECT_THAT(Names(m_dir.path()), ElementsAre(".._up_S_1__a.TS2", "a.TS2", "b.TS2"));
  EXPECT_FALSE(fs::exists(m_dir.path().parent_path() / "up"));
}

TEST_F(TsCombinerTest, ReportsWhatItCouldNotJoin) {
  const std::string a = Write("a.TS2", 7, 6000, 0, {0, 1, 2});
  const std::string b = Write("b.TS2", 7, 6000, 0, {0});  // starts inside a
  const std::string missing = (m_dir / "missing.TS2").string();
  const std::string errors = CombineTsFileGroups({a, b, missing}, 1073741823, "");
  EXPECT_THAT(errors, HasSubstr("Not combined: " + missing + " (File Read Fail for " + missing + ")\n"));
  EXPECT_THAT(errors, HasSubstr("Not combined: " + b + " (it overlaps " + a + " in time)\n"));
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("a.TS2", "b.TS2"));

  // The same file twice is one file: nothing to join.
  EXPECT_EQ(CombineTsFileGroups({a, (m_dir / "." / "a.TS2").string()}, 1073741823, ""), "");
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("a.TS2", "b.TS2"));

  // Called directly with files of different geometry: nothing is written.
  const std::string c = Write("c.TS2", 7, 6000, 5, {0}, 4);
  EXPECT_THAT(CombineTsFiles({a, c}, "", 1073741823), HasSubstr("its records differ"));
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("a.TS2", "b.TS2", "c.TS2"));
}

// Files of one box are joined when each begins where the one before ends
// (the box's files follow each other so) or later, never when the records
// of one run past the start of the next, a record behind a gap included.
TEST_F(TsCombinerTest, JoinsFilesThatFollowEachOther) {
  const auto seconds = [](uint32_t count) {
    std::vector<uint32_t> offsets(count);
    std::iota(offsets.begin(), offsets.end(), 0u);
    return offsets;
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> first;  // offsets of the file before the one at 10:01
    bool joined;
  } cases[] = {
      {"back to back", seconds(60), true},
      {"a pause between", seconds(30), true},
      {"one second over", seconds(61), false},
      {"a record behind a gap over", {0, 1, 2, 60}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string stem = "case" + std::to_string(i);
    const std::string a = Write(stem + "a.TS2", 7, 6000, 0, c.first);
    const std::string b = Write(stem + "b.TS2", 7, 6000, 1, {0, 1});
    const std::string errors = CombineTsFileGroups({b, a}, 1073741823, "");
    EXPECT_EQ(errors, c.joined ? "" : "Not combined: " + b + " (it overlaps " + a + " in time)\n");
    const fs::path joined = m_dir / ("Combined_" + stem + "a.TS2");
    ASSERT_EQ(fs::exists(joined), c.joined);
    if (!c.joined) continue;
    CZr7TsFile file;
    ASSERT_TRUE(file.Open(joined.string(), false));
    ASSERT_EQ(file.m_head.nrec, static_cast<int32_t>(c.first.size()) + 2);
    ASSERT_EQ(file.ReadRecord(file.m_head.nrec - 1), 0);
    EXPECT_EQ(file.m_recInfo.offset, 61u);
  }
}

// A damaged record is left out of the joined file and named; every other
// record of its file and of the files around it is joined.
TEST_F(TsCombinerTest, LeavesOutADamagedRecordAndNamesIt) {
  const std::string a = Write("a.TS2", 7, 6000, 0, {0, 1, 2});
  tsgen::Head head = TinyHead(5, 4, 6000);
  head.minute = 1;
  tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 3);
  spec.records[1].tag = 0x1234;
  tstest::WritePattern(m_dir / "b.TS2", spec);
  const std::string b = (m_dir / "b.TS2").string();
  EXPECT_EQ(CombineTsFileGroups({a, b}, 1073741823, ""), "Damaged record 2 of " + b + " skipped\n");

  CZr7TsFile joined;
  ASSERT_TRUE(joined.Open((m_dir / "Combined_a.TS2").string(), false));
  ASSERT_EQ(joined.m_head.nrec, 5);
  const uint32_t offsets[] = {0, 1, 2, 60, 62};
  const int sourceRecord[] = {0, 1, 2, 0, 2};
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(joined.ReadRecord(r), 0) << r;
    EXPECT_EQ(joined.m_recInfo.offset, offsets[r]);
    EXPECT_EQ(joined.m_chData[1][2], Pattern(sourceRecord[r], 2, 1));
  }
}

// Heads alone that claim huge records join into a head alone: nothing is
// sized from the claim before a record is there.
TEST_F(TsCombinerTest, JoinsHeadsThatClaimHugeRecordsWithoutSizingFromThem) {
  tsgen::Head head = TinyHead(5, 0x7fffffff, 6000);
  const std::string first = tstest::HeadBytes(head);
  head.minute = 30;
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "a.TS2", first));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "b.TS2", tstest::HeadBytes(head)));
  EXPECT_EQ(CombineTsFileGroups({(m_dir / "b.TS2").string(), (m_dir / "a.TS2").string()}, 1073741823, ""),
            "");
  EXPECT_THAT(Names(m_dir.path()), ElementsAre("Combined_a.TS2", "a.TS2", "b.TS2"));
  EXPECT_EQ(ReadFileBytes(m_dir / "Combined_a.TS2"), first);

  // A count correction that promises a record the file lacks.
  head.samplesPerRecord = 3000;
  head.countCorrection = 65535;
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "c.TS2", tstest::HeadBytes(head)));
  head.minute = 40;
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "d.TS2", tstest::HeadBytes(head)));
  const std::string c = (m_dir / "c.TS2").string();
  EXPECT_EQ(CombineTsFiles({c, (m_dir / "d.TS2").string()}, "", 1073741823),
            "Not combined: " + c + " (File Read Fail for " + c + ")\n");
}

TEST(SortFilesByTime, OrdersBothListsAndKeepsTies) {
  std::vector<int64_t> times{30, 10, 20, 10};
  std::vector<std::string> paths{"c", "a1", "b", "a2"};
  SortFilesByTime(times, paths);
  EXPECT_THAT(times, ElementsAre(10, 10, 20, 30));
  EXPECT_THAT(paths, ElementsAre("a1", "a2", "b", "c"));
}

}  // namespace
