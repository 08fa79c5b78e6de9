// The displayed TS file: toggled records and the saves that write them.
#include "libprs/common/TsFileModel.h"

#include "TsWriteFailure.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using tstest::Pattern;
using tstest::TinyHead;
using tstest::WritePattern;
using zr7test::ReadFileBytes;
using zr7test::TempDir;

namespace {

// A displayed five-channel file of four records: record 3 is disabled in the
// file, and the user toggled records 1 and 3.
class TsFileModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reload(TinyHead(5, 4, 6000)); }

  void Reload(const tsgen::Head& head) {
    m_model.Close();
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 4);
    spec.records[3].enabled = 0;
    WritePattern(m_source, spec);
    ASSERT_TRUE(m_model.Open(m_source.string()));
    for (int r : {1, 3}) {
      ASSERT_EQ(m_model.m_file.ReadRecord(r), 0);
      m_model.ToggleRecord();
    }
    ASSERT_EQ(m_model.m_file.ReadRecord(2), 0);
  }

  // Channel count, enabled bytes and every sample of a saved file, checked
  // against the pattern of the source.
  static void ExpectSaved(const fs::path& path, int channels, std::vector<int> enabled) {
    CZr7TsFile saved;
    ASSERT_TRUE(saved.Open(path.string(), false)) << path;
    ASSERT_EQ(saved.m_head.nch, channels);
    ASSERT_EQ(saved.m_head.nrec, static_cast<int32_t>(enabled.size()));
    std::vector<float> raw(static_cast<std::size_t>(channels) * saved.m_head.nsamp);
    for (int r = 0; r < saved.m_head.nrec; ++r) {
      ASSERT_EQ(saved.ReadRecord(r, raw.data()), 0);
      EXPECT_EQ(saved.m_recInfo.enabled, enabled[r]) << "record " << r;
      EXPECT_EQ(saved.m_recInfo.offset, static_cast<uint32_t>(r));
      for (int s = 0; s < saved.m_head.nsamp; ++s) {
        for (int c = 0; c < channels; ++c) ASSERT_EQ(raw[s * channels + c], Pattern(r, s, c));
      }
    }
  }

  TempDir m_dir;
  fs::path m_source = m_dir / "src.TS2";
  CTsFileModel m_model;
};

TEST_F(TsFileModelTest, TogglingInvertsTheShownStateOnly) {
  ASSERT_EQ(m_model.m_file.ReadRecord(1), 0);
  EXPECT_FALSE(m_model.IsRecordShownEnabled());
  ASSERT_EQ(m_model.m_file.ReadRecord(3), 0);
  EXPECT_TRUE(m_model.IsRecordShownEnabled());  // disabled in the file, toggled
  m_model.ToggleRecord();
  EXPECT_FALSE(m_model.IsRecordShownEnabled());
  EXPECT_THAT(m_model.m_toggled, ElementsAre(1));
  EXPECT_EQ(m_model.m_file.m_recInfo.enabled, 0);
}

TEST_F(TsFileModelTest, SavesUnderAnotherNameWithTheChosenChannels) {
  struct Case {
    int n;
    int channels;
  };
  for (const Case c : {Case{0, 5}, Case{9, 5}, Case{5, 5}, Case{4, 4}, Case{1, 1}}) {
    const fs::path target = m_dir / ("n" + std::to_string(c.n) + ".TS2");
    ASSERT_EQ(m_model.SaveTsFile(target.string(), c.n), 0) << m_model.m_file.m_lastError;
    ExpectSaved(target, c.channels, {1, 0, 1, 1});
  }
  // The display is where it was and the source untouched.
  EXPECT_EQ(m_model.m_file.m_curRec, 2);
  EXPECT_EQ(m_model.m_toggled.size(), 2u);
  ExpectSaved(m_source, 5, {1, 1, 1, 0});

  // Without toggles, all channels: the bytes of the source.
  m_model.m_toggled.clear();
  ASSERT_EQ(m_model.SaveTsFile((m_dir / "copy.TS2").string(), 0), 0);
  EXPECT_EQ(ReadFileBytes(m_dir / "copy.TS2"), ReadFileBytes(m_source));
}

TEST_F(TsFileModelTest, TheTargetTakesTheExtensionOfTheDisplayedFile) {
  ASSERT_EQ(m_model.SaveTsFile((m_dir / "other.dat").string(), 0), 0);
  EXPECT_FALSE(fs::exists(m_dir / "other.dat"));
  ExpectSaved(m_dir / "other.TS2", 5, {1, 0, 1, 1});
  // Another spelling is another file on this system.
  ASSERT_EQ(m_model.SaveTsFile((m_dir / "SRC.TS2").string(), 4), 0);
  ExpectSaved(m_dir / "SRC.TS2", 4, {1, 0, 1, 1});
  ExpectSaved(m_source, 5, {1, 1, 1, 0});
}

TEST_F(TsFileModelTest, Rate75FilesAreSavedWithTheirRawSamples) {
  Reload(TinyHead(5, 4, 75));
  ASSERT_EQ(m_model.SaveTsFile((m_dir / "low.TS2").string(), 4), 0);
  ExpectSaved(m_dir / "low.TS2", 4, {1, 0, 1, 1});
  ASSERT_EQ(m_model.SaveTsFile(m_source.string(), 4), 0);
  ExpectSaved(m_source, 4, {1, 0, 1, 1});
}

TEST_F(TsFileModelTest, ASingleRecordFileIsSavedWithItsRecord) {
  m_model.Close();
  WritePattern(m_source, TinyHead(5, 4, 6000), 1);
  ASSERT_TRUE(m_model.Open(m_source.string()));
  ASSERT_EQ(m_model.m_file.ReadRecord(0), 0);
  ASSERT_EQ(m_model.SaveTsFile((m_dir / "single.TS2").string(), 4), 0);
  ExpectSaved(m_dir / "single.TS2", 4, {1});
}

// A head alone that claims huge records: the copy holds the head and nothing
// is sized from the claim (40 GB for 0x7fffffff samples). A count correction
// that promises a record the file lacks fails as a short read.
TEST_F(TsFileModelTest, AHeadThatClaimsMoreThanTheFileHoldsAllocatesNothing) {
  struct Case {
    int32_t samples;
    uint16_t countCorrection;
    int status;
  };
  for (const Case c : {Case{0x7fffffff, 0, 0}, Case{1 << 26, 0, 0}, Case{3000, 65535, 1}}) {
    m_model.Close();
    tsgen::Head head = TinyHead(5, c.samples, 6000);
    head.countCorrection = c.countCorrection;
    const std::string bytes = tstest::HeadBytes(head);
    ASSERT_TRUE(zr7test::WriteFileBytes(m_source, bytes));
    ASSERT_TRUE(m_model.Open(m_source.string()));
    EXPECT_EQ(m_model.m_file.ReadRecord(0), c.status) << c.samples;
    const fs::path copy = m_dir / "copy.TS2";
    fs::remove(copy);
    EXPECT_EQ(m_model.SaveTsFile(copy.string(), 0), c.status) << c.samples;
    if (c.status == 0) {
      EXPECT_EQ(ReadFileBytes(copy), bytes);
    } else {
      EXPECT_EQ(m_model.m_file.m_lastError, "File Read Fail for " + m_source.string());
      EXPECT_FALSE(fs::exists(copy));
    }
  }
}

TEST_F(TsFileModelTest, SavingOntoTheDisplayedFileRewritesItAndReopens) {
  fs::create_symlink(m_source, m_dir / "link.TS2");
  for (const fs::path& spelling : {m_dir / "." / "src.TS2", m_dir / "link.TS2"}) {
    Reload(TinyHead(5, 4, 6000));
    ASSERT_EQ(m_model.SaveTsFile(spelling.string(), 4), 0) << m_model.m_file.m_lastError;
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.TS2"));
    ExpectSaved(m_source, 4, {1, 0, 1, 1});
    // The display shows what is on disk: four channels, the same record, no toggles.
    EXPECT_EQ(m_model.m_file.m_head.nch, 4);
    EXPECT_EQ(m_model.m_file.m_curRec, 2);
    ASSERT_EQ(m_model.m_file.m_chData.size(), 4u);
    EXPECT_EQ(m_model.m_file.m_chData[3][1], Pattern(2, 1, 3));
    EXPECT_TRUE(m_model.m_toggled.empty());
    ASSERT_EQ(m_model.m_file.ReadRecord(1), 0);
    EXPECT_FALSE(m_model.IsRecordShownEnabled());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 2);
}

TEST_F(TsFileModelTest, AFailedSaveLeavesEveryFileAsItWas) {
  const std::string before = ReadFileBytes(m_source).value();
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "old.TS2", "old content"));
  ASSERT_TRUE(zr7test::WriteFileBytes(m_dir / "plain", "a file, not a folder"));
  fs::create_directory(m_dir / "folder.TS2");
  struct Case {
    fs::path target;
    int64_t sizeLimit;  // 0: none
  };
  const Case cases[] = {
      {m_dir / "missing" / "x.TS2", 0},
      {m_dir / "plain" / "x.TS2", 0},
      {m_dir / "folder.TS2", 0},  // not a regular file
      {m_dir / "old.TS2", 600},  // the disk fills up during the save
      {m_source, 600},           // also in place
  };
  for (const Case& c : cases) {
    int result = 0;
    {
      std::optional<tstest::ScopedFileSizeLimit> limit;
      if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
      result = m_model.SaveTsFile(c.target.string(), 4);
    }
    EXPECT_EQ(result, 1) << c.target;
    EXPECT_NE(m_model.m_file.m_lastError, "") << c.target;
  }
  EXPECT_TRUE(fs::is_directory(m_dir / "folder.TS2"));
  EXPECT_EQ(ReadFileBytes(m_dir / "old.TS2"), "old content");
  EXPECT_EQ(ReadFileBytes(m_source), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 4);
  EXPECT_EQ(m_model.m_file.ReadRecord(1), 0);  // the display still reads

  // A record that cannot be read stops the save before anything is in place.
  fs::resize_file(m_source, fs::file_size(m_source) - 1);
  EXPECT_EQ(m_model.SaveTsFile((m_dir / "cut.TS2").string(), 0), 1);
  EXPECT_EQ(m_model.m_file.m_lastError, "File Read Fail for " + m_source.string());
  EXPECT_FALSE(fs::exists(m_dir / "cut.TS2"));
}

TEST_F(TsFileModelTest, CollectsEveryRecordWithTheToggles) {
  std::vector<TsRecInfo> blocks;
  std::vector<std::vector<std::vector<float>>> samples;
  ASSERT_EQ(m_model.CollectRecords(blocks, samples), 0);
  ASSERT_EQ(blocks.size(), 4u);
  ASSERT_EQ(samples.size(), 4u);
  const int enabled[] = {1, 0, 1, 1};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(blocks[r].enabled, enabled[r]);
    EXPECT_EQ(samples[r][4][3], Pattern(r, 3, 4));
  }
  EXPECT_EQ(m_model.m_file.m_curRec, 2);
  EXPECT_EQ(m_model.m_file.m_chData[0][0], Pattern(2, 0, 0));
}

// A file of six records whose records 1, 2 and 5 are damaged: stepping goes
// over them, each is named once, and a save leaves them out.
TEST_F(TsFileModelTest, StepsOverDamagedRecordsAndNamesThemOnce) {
  tsgen::FileSpec spec = tsgen::MakeFileSpec(TinyHead(5, 4, 6000), 6);
  for (int r : {1, 2, 5}) spec.records[static_cast<std::size_t>(r)].tag = 0x1234;
  const fs::path path = m_dir / "damaged.TS2";
  WritePattern(path, spec);
  const std::string named = "Damaged records ";
  struct Case {
    const char* name;
    int from;   // shown before the step
    int index;  // asked for
    int step;
    int want;   // shown afterwards
    const char* note;
  } cases[] = {
      {"forward over two", 0, 1, 1, 3, "Damaged records 2 and 3 of "},
      {"backward over two", 3, 2, -1, 0, "Damaged records 2 and 3 of "},
      {"to a sound record", 0, 3, 1, 3, ""},
      {"past the last", 4, 5, 1, 4, "Damaged record 6 of "},
      {"before the first", 0, -1, -1, 0, ""},
      {"the first read", -1, 0, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTsFileModel model;
    ASSERT_TRUE(model.Open(path.string()));
    if (c.from >= 0) {
      ASSERT_EQ(model.m_file.ReadRecord(c.from), 0);
    }
    EXPECT_EQ(model.ReadSkippingDamaged(c.index, c.step), 0);
    EXPECT_EQ(model.m_file.m_curRec, c.want);
    EXPECT_EQ(model.m_file.m_chData[0][1], Pattern(c.want, 1, 0));
    EXPECT_EQ(model.m_file.m_lastError, "");
    EXPECT_EQ(model.TakeSkipNote(), *c.note ? c.note + path.string() + " skipped" : "");
    // Named once: stepping over them again names nothing.
    ASSERT_EQ(model.m_file.ReadRecord(c.from >= 0 ? c.from : 0), 0);
    EXPECT_EQ(model.ReadSkippingDamaged(c.index, c.step), 0);
    EXPECT_EQ(model.TakeSkipNote(), "");
  }

  // Saved, the file keeps its sound records only; the note names the rest.
  CTsFileModel model;
  ASSERT_TRUE(model.Open(path.string()));
  ASSERT_EQ(model.ReadSkippingDamaged(0, 1), 0);
  ASSERT_EQ(model.SaveTsFile((m_dir / "sound.TS2").string(), 0), 0);
  EXPECT_EQ(model.TakeSkipNote(), named + "2, 3 and 6 of " + path.string() + " skipped");
  CZr7TsFile saved;
  ASSERT_TRUE(saved.Open((m_dir / "sound.TS2").string(), false));
  ASSERT_EQ(saved.m_head.nrec, 3);
  // The head counts the records the copy holds, not those of its source.
  int32_t stored = 0;
  std::memcpy(&stored, ReadFileBytes(m_dir / "sound.TS2")->data() + 47, 4);
  EXPECT_EQ(stored, 3);
  // Rewritten in place, the same.
  ASSERT_EQ(model.SaveTsFile(path.string(), 0), 0);
  std::memcpy(&stored, ReadFileBytes(path)->data() + 47, 4);
  EXPECT_EQ(stored, 3);
  const int kept[] = {0, 3, 4};
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(saved.ReadRecord(r), 0);
    EXPECT_EQ(saved.m_recInfo.offset, static_cast<uint32_t>(kept[r]));
    EXPECT_EQ(saved.m_chData[4][3], Pattern(kept[r], 3, 4));
  }
}

}  // namespace

namespace {

// A file that ends inside a record (a download cut short) is named with the
// records it holds, once, when the display first reports: whatever the cut,
// and not when the head's count correction makes up the bytes missing.
TEST(TsFileCut, AFileEndingInsideARecordIsNamedWithTheRecordsItHolds) {
  TempDir dir;
  const int64_t record = 5 * 4 * 4 + 32;  // TinyHead(5, 4): five channels of four samples
  struct Case {
    const char* name;
    int records;
    int64_t tail;           // bytes added (above 0) or cut (below 0) at the end
    uint16_t correction;    // the head's count correction
    const char* note;       // after the path; "" for none
  } cases[] = {
      {"whole records", 4, 0, 0, ""},
      {"one byte of the last record lost", 4, -1, 0, " ends inside record 4: only its 3 whole records are read"},
      {"half a record past the last", 4, record / 2, 0, " ends inside record 5: only its 4 whole records are read"},
      {"the second record cut", 2, -record / 2, 0, " ends inside record 2: only its 1 whole record is read"},
      {"the first record cut", 1, -1, 0, " ends inside record 1: it holds no whole record"},
      {"the bytes the correction makes up", 4, -10, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tsgen::Head head = TinyHead(5, 4, 6000);
    head.countCorrection = c.correction;
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, c.records);
    spec.tailBytes = c.tail;
    const fs::path path = dir / (std::string(c.name) + ".TS2");
    WritePattern(path, spec);
    const std::string note = *c.note ? path.string() + c.note : "";
    CZr7TsFile file;
    ASSERT_TRUE(file.Open(path.string(), true));
    EXPECT_EQ(file.CutRecordNote(), note);
    CTsFileModel model;
    ASSERT_TRUE(model.Open(path.string()));
    if (model.m_file.m_head.nrec > 0) {
      ASSERT_EQ(model.ReadSkippingDamaged(0, 1), 0);
    }
    EXPECT_EQ(model.TakeSkipNote(), note);
    EXPECT_EQ(model.TakeSkipNote(), "");
  }
}

}  // namespace
