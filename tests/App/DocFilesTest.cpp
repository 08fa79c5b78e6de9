// The files the user offers the program and the folders it saves into: a
// pipe (FIFO) where a file is expected is refused at once wherever the user
// picks one, with a message that names it and says why, and a save sweeps
// only the program's own leftover temporary files from the project's
// folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/core/MtPrcesDlg.h"
#include "ViewTestKit.h"
#include "libprs/plot/TsPlot.h"
#include "support/FifoTrap.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

// What the user does, offering the pipe at path as the file picked.
struct PipeCase {
  const char* name;
  const char* pipe;  // its name in the test folder
  std::function<void(ViewFixture&, const fs::path& pipe)> run;
  std::string message;  // what the one message shown holds, PIPE standing for the pipe's path
  std::function<void(ViewFixture&)> check;
};

std::string WithPath(std::string text, const std::string& path) {
  if (const size_t at = text.find("PIPE"); at != std::string::npos) text.replace(at, 4, path);
  return text;
}

TEST(DocFiles, APipePickedWhereAFileIsExpectedIsRefusedAtOnce) {
  const fs::path zr6 = zr7test::DataDir() / "exchange" / "zr6";
  const auto pick = [](ViewFixture& f, const fs::path& path) { f.ui.openFiles.push_back({path.string()}); };
  const auto command = [&](int id) {
    return [&pick, id](ViewFixture& f, const fs::path& pipe) {
      pick(f, pipe);
      f.doc.Execute(id);
    };
  };
  const auto noSites = [](ViewFixture& f) { EXPECT_TRUE(f.doc.Sites().empty()); };
  const PipeCase cases[] = {
      {"the time-series viewer", "0001202405011000.TS2",
       [&](ViewFixture& f, const fs::path& pipe) {
         pick(f, pipe);
         f.view.OnOpenTsFile();
       },
       "Wrong in reading TS file! PIPE: it is not a regular file",
       [](ViewFixture& f) { EXPECT_FALSE(f.doc.m_tsPlot.IsFileOpen()); }},
      {"an \"@\" index file", "@", command(Cmd::ImportZr6), "Fail to Open PIPE: it is not a regular file.", noSites},
      {"an \"@\" data file", "zS1",
       [&](ViewFixture& f, const fs::path& pipe) {
         for (const char* name : {"@", "zS2"}) fs::copy_file(zr6 / name, f.dir / name);
         pick(f, pipe.parent_path() / "@");
         f.doc.Execute(Cmd::ImportZr6);
       },
       ": the line of S1 is left out: its data file PIPE is not a regular file.",
       [](ViewFixture& f) { EXPECT_EQ(SortedSiteNames(f.doc), std::vector<std::string>{"S2"}); }},
      {"an EDI file", "A01.edi", command(Cmd::ImportEdi), "PIPE: Fail to Open EDI file: it is not a regular file.",
       noSites},
      {"a USF file", "line.usf", command(Cmd::ImportUsf), "Fail to Open USF file PIPE: it is not a regular file.",
       noSites},
      {"a firmware image", "ZR7EXE.zr7", command(Cmd::EncodeFirmware), "Cannot open PIPE: Not a regular file",
       [](ViewFixture& f) {
         for (const auto& entry : fs::recursive_directory_iterator(f.dir.path())) {
           EXPECT_NE(entry.path().extension(), ".bin") << "a package was written: " << entry.path();
         }
       }},
      {"a TS file added for processing", "0001202405011000.TS3",
       [&](ViewFixture& f, const fs::path& pipe) {
         CMtPrcesDlg dialog(f.ui, CMtPrcesDlg::kMt, false);
         pick(f, pipe);
         dialog.OnAddTsFiles();
         EXPECT_TRUE(dialog.m_heads.empty());
       },
       "These files were left out:\n0001202405011000.TS3: it is not a regular file", {}},
      {"a coil file of the calibration folder", "H3.rsp",
       [&](ViewFixture& f, const fs::path& pipe) {
         tsgen::Head head = tstest::TinyHead(5);
         head.hxCoil = "H1";
         head.hyCoil = "H2";
         head.hzCoil = "H3";
         fs::create_directories(f.dir / "data");
         tstest::WritePattern(f.dir / "data" / "0001202405011000.TS3", head, 2);
         for (const char* id : {"H1", "H2"}) {
           ASSERT_TRUE(zr7test::WriteFileBytes(pipe.parent_path() / (std::string(id) + ".rsp"),
                                               "Freq Amp Phz\n0.0010 0.300 0.0000\n1.0e+5 0.300 0.0000\n"));
         }
         CMtPrcesDlg dialog(f.ui, CMtPrcesDlg::kMt, false);
         dialog.m_calFolder = pipe.parent_path().string();
         pick(f, f.dir / "data" / "0001202405011000.TS3");
         // No dummy stands in for a coil file that is there: nothing is asked.
         dialog.OnAddTsFiles();
         EXPECT_FALSE(dialog.m_okEnabled);
       },
       "Fail to open File PIPE: it is not a regular file.", {}},
      {"a file of the site's list opened from it", "0001202405011000.TS2",
       [&](ViewFixture& f, const fs::path& pipe) {
         CMtStn site = MakeSite("North", 45.5, 7.25, 1);
         site.m_fileNames = {pipe.string()};
         f.doc.Work().SetSites({site});
         bool opened = true;
         f.dialogs.checkCurSiteTs = [&opened](CCheckCurSiteTsDlg& d) { return opened = d.OnGridDblClk(1); };
         f.view.OnCheckCurSiteTs();
         EXPECT_FALSE(opened);
         EXPECT_FALSE(f.doc.m_tsPlot.IsFileOpen());
       },
       "PIPE: it is not a regular file.", {}},
      {"a file of the site's list copied from it", "0001202405011000.TS1",
       [&](ViewFixture& f, const fs::path& pipe) {
         CMtStn site = MakeSite("North", 45.5, 7.25, 1);
         site.m_fileNames = {pipe.string()};
         f.doc.Work().SetSites({site});
         fs::create_directories(f.dir / "stick");
         f.ui.folders.push_back((f.dir / "stick").string());
         f.dialogs.checkCurSiteTs = [](CCheckCurSiteTsDlg& d) {
           d.OnCopyTo();
           return false;
         };
         f.view.OnCheckCurSiteTs();
         EXPECT_TRUE(fs::is_empty(f.dir / "stick"));
       },
       "PIPE is not copied: it is not a regular file.", {}},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    zr7test::FifoTrap pipe(f.dir / c.pipe);
    ASSERT_TRUE(pipe.ok());
    c.run(f, pipe.path());
    EXPECT_TRUE(pipe.Done()) << "the program waited for a writer of the pipe";
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_NE(f.ui.messages[0].text.find(WithPath(c.message, pipe.path().string())), std::string::npos)
        << f.ui.messages[0].text;
    if (c.check) c.check(f);
  }
}

// A process id that no process has (its process has ended).
pid_t GonePid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A save sweeps the temporary files that the program's own writers left in
// the folder when they were killed (a "Save As" under another name among
// them), and never another program's hidden file of a like name.
TEST(DocFiles, ASaveSweepsOnlyTheProgramsOwnLeftovers) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("Alpha", 45.5, 7.25, 2)});
  const std::string gone = std::to_string(GonePid());
  const std::vector<std::string> theirs = {".thesis.docx.tmp" + gone + "-1", ".notes.txt.tmp" + gone + "-0",
                                           ".Alpha.Zr7.tmp" + gone + "-0"};
  const std::string ours = ".Other.Zr7.Zr7Pro-" + gone + "-0.tmp";  // a Save As killed half-way
  for (const std::string& name : theirs) ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / name, "their work"));
  ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / ours, "a cut project"));

  ASSERT_TRUE(f.doc.OnSaveDocument((f.dir / "Alpha.Zr7").string()));
  for (const std::string& name : theirs) EXPECT_EQ(zr7test::ReadFileBytes(f.dir / name), "their work") << name;
  EXPECT_FALSE(fs::exists(f.dir / ours));
  EXPECT_TRUE(fs::exists(f.dir / "Alpha.Zr7"));
}

}  // namespace
