// The local-copy test of a listed box file.
#include "libprs/box/FTPFileStatus.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TEST(FTPFileStatus, LocalCopyIsCompleteOnlyWithTheListedSize) {
  zr7test::TempDir dir;
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "0001202401011200.TS3", "12345"));
  std::filesystem::create_directory(dir / "0001202401011205.TS3");
  struct Row {
    const char* name;
    int64_t size;
    bool complete;
  };
  const Row rows[] = {
      {"0001202401011200.TS3", 5, true},
      {"0001202401011200.TS3", 6, false},   // listed larger: still growing on the box
      {"0001202401011200.TS3", -1, false},  // the listing gave no size
      {"0001202401011205.TS3", 0, false},   // a folder is no copy
      {"0001202401011210.TS3", 0, false},   // missing
  };
  for (const Row& r : rows) {
    CFTPFileStatus f;
    f.m_name = r.name;
    f.m_size = r.size;
    EXPECT_EQ(f.IsLocalCopyComplete(dir.path()), r.complete) << r.name << " " << r.size;
  }
}

// The states keep the box program's numbers: 1 to 5 with the dialog's texts,
// and a number outside them shows nothing.
TEST(FTPFileStatus, StatesKeepTheirNumbersAndTexts) {
  const char* texts[] = {"", "Downloaded", "Acquing...", "Acq. Done", "Last Site", "Dwnld Last Site", ""};
  for (int32_t n = 0; n <= 6; ++n) EXPECT_EQ(DownloadStateText(static_cast<DownloadState>(n)), texts[n]) << n;
  EXPECT_EQ(static_cast<int32_t>(DownloadState::LastSiteDownloaded), 5);
  EXPECT_EQ(DownloadStateColour(static_cast<DownloadState>(2)), 0xFF0000u);
}

}  // namespace
