// The exports of several files (EDI and KZM) when files cannot be written:
// each failure names its file and the system's reason, and a failure that
// every later file would meet as well is told once, ending the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "libprs/exchange/EdiSite.h"
#include "libprs/exchange/KmzExport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A site with one frequency of results; a remote-reference position when asked.
CMtStn Site(const std::string& name, bool remote = false) {
  CMtStn site;
  site.m_siteName = name;
  site.m_lat = 1.0;
  site.m_lon = 2.0;
  if (remote) {
    site.m_rmtLat = 3.0;
    site.m_rmtLon = 4.0;
  }
  site.m_freqs.emplace_back(CImpTensor(0, 0, 1, 2, -3, -1, 0, 0), 10.0, 0.0);
  return site;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportFailures, AreNamedWithTheirReasonAndAFolderFailureOnce) {
  using Export = std::function<std::vector<std::string>(const std::vector<CMtStn>&, const std::string&)>;
  const std::string longName(300, 'L');
  struct Case {
    const char* name;
    Export run;
    const char* ext;
    const char* folder;  // below the test folder: "out" exists, "file" is a file
    std::vector<CMtStn> sites;
    std::vector<std::string> errors;  // FOLDER stands for the folder's path
    std::vector<std::string> written;
  };
  std::vector<CMtStn> four = {Site("A", true), Site("Off"), Site("B"), Site("C")};
  four[1].m_enabled = false;
  const Case cases[] = {
      {"EDI: a missing folder", ExportEdiFiles, ".EDI", "gone", four,
       {"Cannot open file:FOLDER/A.EDI: No such file or directory. The export stopped there: 2 more files were not "
        "written."},
       {}},
      {"KZM: a missing folder", ExportKmzFiles, ".kmz", "gone", four,
       {"Cannot open file:FOLDER/A.kmz: No such file or directory. The export stopped there: 3 more files were not "
        "written."},
       {}},
      {"EDI: a file in place of the folder", ExportEdiFiles, ".EDI", "file", {Site("A")},
       {"Cannot open file:FOLDER/A.EDI: Not a directory"}, {}},
      {"KZM: the folder fails at the remote file", ExportKmzFiles, ".kmz", "file", {Site("A", true)},
       {"Cannot open file:FOLDER/A.kmz: Not a directory. The export stopped there: 1 more file was not written."},
       {}},
      // A name the system refuses fails alone: the others are written.
      {"EDI: one name too long", ExportEdiFiles, ".EDI", "out", {Site(longName), Site("B")},
       {"Cannot open file:FOLDER/" + longName + ".EDI: File name too long"}, {"B.EDI"}},
      {"KZM: one name too long", ExportKmzFiles, ".kmz", "out", {Site(longName, true), Site("B")},
       {"Cannot open file:FOLDER/" + longName + ".kmz: File name too long",
        "Cannot open file:FOLDER/Rmt-" + longName + ".kmz: File name too long"},
       {"B.kmz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    fs::create_directories(dir / "out");
    ASSERT_TRUE(zr7test::WriteFileBytes(dir / "file", "a file"));
    const fs::path folder = dir / c.folder;
    std::vector<std::string> errors = c.errors;
    for (std::string& e : errors) e.replace(e.find("FOLDER"), 6, folder.string());
    EXPECT_EQ(c.run(c.sites, folder.string()), errors);
    EXPECT_EQ(Names(folder), c.written);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"file", "out"}));  // nothing left beside them
  }
}

}  // namespace
