// The box commands of the document, the logic of the download and parameter
// dialogs and the download window against the fake box on 127.0.0.1: listing
// with states, foreground downloads and their abort, deletes, the background
// download with the download pane, disconnect and the closing question, the
// start-up parameters read, saved and reset, the upgrades, and the waits on a
// box that stalls. The document takes the box's address from a settings file
// under a temporary XDG_CONFIG_HOME.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "App/core/CommandIds.h"
#include "App/core/DocBox.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/QtWait.h"
#include "App/ui/DownloadProgressWindow.h"
#include "App/ui/FtpDownloadWindow.h"
#include "App/ui/MainFrame.h"
#include "App/ui/QtDocDialogs.h"
#include "App/ui/Zr7ProApp.h"
#include "FakeBox.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "support/BoxTestKit.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using zr7test::MTime;
using zr7test::TsName;

std::string Bytes(const CZr7AcqPrm& prm) { return std::string(reinterpret_cast<const char*>(prm.data()), 256); }


// Waits up to limit for done(); true when it came.
template <typename F>
bool WaitUntil(F done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Holds the link's worker in its notice that a run ended until released
// (at most 10 s): what a caller sees of the run meanwhile is what it sees
// on a loaded machine at that moment.
class RunEndHold : public IBoxLinkObserver {
 public:
  void OnRunFinished() override {
    std::unique_lock lk(m_mutex);
    m_cv.wait_for(lk, 10s, [&] { return m_released; });
    ++m_returned;
  }
  void Arm() {
    std::lock_guard lk(m_mutex);
    m_released = false;
  }
  void Release() {
    {
      std::lock_guard lk(m_mutex);
      m_released = true;
    }
    m_cv.notify_all();
  }
  // Notices of a run's end that returned.
  int Returned() {
    std::lock_guard lk(m_mutex);
    return m_returned;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_released = true;
  int m_returned = 0;
};

class BoxPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_boxRoot.path() / "Data");
    fs::create_directories(m_boxRoot.path() / "ZR");
    m_startUp = CZr7AcqPrm::FailedReadDefaults();
    m_startUp.SetSiteName("Site 7");
    m_startUp.SetFileMinutes(10);
    ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Zr7StartUp.prm"), Bytes(m_startUp)));
    m_box = std::make_unique<zr7test::FakeBox>(m_boxRoot.path());
    ASSERT_TRUE(m_box->ok()) << m_box->error();

    // The settings file the program reads, under a temporary XDG_CONFIG_HOME.
    zr7test::ScopedEnv xdg("XDG_CONFIG_HOME", (m_dir / "config").string());
    QCoreApplication::setApplicationName(QStringLiteral("Zr7Pro"));
    m_settings = SettingsFolder();
    ASSERT_EQ(m_settings, m_dir / "config" / "Zr7Pro");
    fs::create_directories(m_settings);
    fs::create_directories(m_dir / "program");
    std::ofstream(m_settings / "Zr7Pro.ini") << "[Box]\nHost=127.0.0.1\nPort=" << m_box->port() << "\n";
    NewDocument();
  }

  // The document as the program makes it at its start, from the settings
  // file; the one before (if any) is closed as the program's end does.
  void NewDocument() {
    if (m_doc) {
      m_router.SetTargets({});
      EXPECT_TRUE(m_doc->CanCloseFrame());
      m_doc.reset();
    }
    QSettings ini(QString::fromStdString((m_settings / "Zr7Pro.ini").string()), QSettings::IniFormat);
    m_doc = std::make_unique<CZr7ProDoc>(m_ui, m_dialogs, AppFolders{m_settings, m_dir / "program"},
                                         LoadBoxLinkSettings(ini));
    m_router.SetTargets({m_doc.get()});
  }

  fs::path BoxPath(const std::string& rel) const { return m_boxRoot.path() / rel; }
  // The names beside a box file ("ZR/Gui.html"): NAME.<anything>.
  std::vector<std::string> Beside(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(BoxPath(rel).parent_path())) {
      const std::string n = e.path().filename().string();
      if (n.rfind(BoxPath(rel).filename().string() + ".", 0) == 0) names.push_back(n);
    }
    return names;
  }
  // A box file with known content that started at UTC time start.
  std::string AddFile(int64_t start, std::size_t size) {
    const std::string name = TsName(start);
    EXPECT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + name), zr7test::GrowPattern(start % 251, size)));
    return name;
  }
  // A local download folder known to the document, as a saved one is.
  fs::path UseLocalFolder() {
    const fs::path folder = m_dir / "local";
    fs::create_directories(folder);
    m_doc->WriteDataFolder(folder.string() + "/");
    return folder;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : m_ui.messages) texts.push_back(m.text);
    return texts;
  }
  std::optional<std::string> Pane() { return m_router.Query(Cmd::PaneDownload).text; }
  // A background run whose transfer stalls: it holds the box link until stopped.
  void StartStalledBackgroundRun() {
    UseLocalFolder();
    AddFile(GetUtcTimeT() / 60 * 60 - 3600, 200000);
    ASSERT_TRUE(m_box->Switch("stall_retr 50000"));
    m_doc->m_boxLink->SetTodayOnly(false);
    ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
    ASSERT_TRUE(m_doc->DownloadInBackground());
  }

  zr7test::TempDir m_boxRoot;
  zr7test::TempDir m_dir;
  zr7test::ScopedEnv m_home{"HOME", (m_dir / "home").string()};
  CZr7AcqPrm m_startUp;
  std::unique_ptr<zr7test::FakeBox> m_box;
  fs::path m_settings;
  ScriptedUiServices m_ui;
  ScriptedDocDialogs m_dialogs;
  std::unique_ptr<CZr7ProDoc> m_doc;
  CommandRouter m_router;
};

TEST_F(BoxPeer, DownloadDialogListsDownloadsAndDeletes) {
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string older = AddFile(now - 3 * 3600, 70000);
  const std::string site1 = AddFile(now - 3600, 5000);
  const std::string site2 = AddFile(now - 3600 + 300, 300000);
  const std::string acquiring = AddFile(now - 60, 4000);
  const fs::path dated = m_dir / "home" / "Zr7Data" / TimeToDateString(GetLocalTimeT());
  const auto local = [&](const std::string& name) { return dated / name; };
  const auto states = [](const FakeDownloadView& v) {
    std::vector<std::string> s;
    for (const DownloadGridRow& r : v.rows) s.push_back(r.stateText);
    return s;
  };

  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    m_ui.answers = {MsgResult::Yes};  // no folder yet: make the dated one
    dlg.OnInitDialog();
    EXPECT_EQ(m_doc->m_boxLink->FileMinutes(), 10);  // from the box's start-up file
    EXPECT_EQ(dlg.m_folder, dated.string() + "/");
    EXPECT_TRUE(fs::is_directory(dated));
    ASSERT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.spare, 15);
    EXPECT_EQ(view.rows[0].name, older);
    EXPECT_EQ(states(view), (std::vector<std::string>{"Acq. Done", "Last Site", "Last Site", "Acquing..."}));
    EXPECT_EQ(view.rows[2].sizeKb, 293);
    // Nothing selected: no "Delete", no "Download".
    EXPECT_EQ(view.controls, (DownloadControls{true, true, true, false, true, true, true, false}));

    dlg.m_todayOnly = false;  // the older file may lie on another local day
    dlg.OnTodayOnly();
    view.selection = {1, 1};
    dlg.OnGridClick();
    EXPECT_TRUE(view.controls.download && view.controls.deleteFiles);
    dlg.OnDownload();
    EXPECT_EQ(view.progressRuns, 1);
    EXPECT_EQ(zr7test::ReadFileBytes(local(older)), zr7test::ReadFileBytes(BoxPath("Data/" + older)));
    EXPECT_EQ(MTime(local(older)), now - 3 * 3600);
    EXPECT_FALSE(fs::exists(local(site1)));
    EXPECT_EQ(states(view)[0], "Downloaded");  // one pass, no relisting: the local copy says it
    dlg.OnRefresh();
    EXPECT_EQ(states(view)[0], "Downloaded");

    dlg.OnDownloadAll();
    for (const std::string& name : {site1, site2}) {
      EXPECT_EQ(zr7test::ReadFileBytes(local(name)), zr7test::ReadFileBytes(BoxPath("Data/" + name))) << name;
    }
    // The file the box is still recording stays there.
    EXPECT_FALSE(fs::exists(local(acquiring)));
    EXPECT_EQ(states(view),
              (std::vector<std::string>{"Downloaded", "Dwnld Last Site", "Dwnld Last Site", "Acquing..."}));
    EXPECT_EQ(m_doc->m_boxLink->LastSitePaths().count(local(site2).string()), 1u);

    m_ui.answers = {MsgResult::Yes};
    dlg.OnDelete();  // row 1 is still selected
    EXPECT_FALSE(fs::exists(BoxPath("Data/" + older)));
    EXPECT_TRUE(fs::exists(local(older)));
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_FALSE(view.controls.download || view.controls.deleteFiles);

    m_ui.answers = {MsgResult::Yes, MsgResult::Yes};  // "Delete All" asks twice
    dlg.OnDeleteAll();
    // The file the box is recording is never deleted.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(BoxPath("Data")), fs::directory_iterator()),
              std::vector<fs::path>{BoxPath("Data/" + acquiring)});
    EXPECT_EQ(view.rows.size(), 1u);

    // Once the box has removed it too, nothing is left to download in the
    // background.
    fs::remove(BoxPath("Data/" + acquiring));
    dlg.OnRefresh();
    EXPECT_TRUE(view.rows.empty());
    dlg.OnOK();
    EXPECT_FALSE(view.ended);
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  EXPECT_EQ(m_dialogs.ftpDownloads, 1);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Download Folder is Empty, Do You Want to Create Default One?",
                                                       // "Download All" names the file it left on the box.
                                                       "1 File(s) Left on Zr7\n\n" + acquiring +
                                                           ": still being recorded; it is downloaded once its "
                                                           "recording has ended",
                                                       "Do You Realy Like Delete Zr7 File(s)?\n\n1 file(s) to "
                                                       "delete; each is in the download folder \"" +
                                                           dated.string() + "/\".",
                                                       "Do you like to delete ALL TS files in Zr7?",
                                                       "Do You Realy Like Delete Zr7 File(s)?\n\n2 file(s) to "
                                                       "delete; each is in the download folder \"" +
                                                           dated.string() + "/\".\n" + acquiring +
                                                           " is being recorded: it stays on Zr7.",
                                                       "No File is available to download!"}));
  // Enter answers No to every question of a deletion.
  for (const auto& m : m_ui.messages) {
    if (m.text.find("elete") != std::string::npos && m.buttons == MsgButtons::YesNo) {
      EXPECT_EQ(m.defaultButton, MsgResult::No) << m.text;
    }
  }
  EXPECT_EQ(m_ui.unscripted, 0);
  EXPECT_EQ(m_ui.waitDepth, 0);
  // "Hide" keeps the folder for the next run of the program.
  EXPECT_EQ(zr7test::ReadFileBytes(m_settings / "DataFolder.txt"), dated.string() + "/");
}

// The user answers the delete question while another box has come to
// answer at the address (the link to A closed meanwhile): nothing is deleted
// on either box, the dialog says why, and the table shows what the box there
// holds now. The same for "Delete All", for one row, and for a download
// clicked again after its link was lost.
TEST_F(BoxPeer, AJobOfTheListAfterAnotherBoxCameTakesNothingAndSaysSo) {
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string a0 = AddFile(now - 3 * 3600, 3000);
  const std::string a1 = AddFile(now - 2 * 3600, 3000);
  const std::string bOnly = TsName(now - 3600);
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  fs::create_directories(rootB / "Data");
  fs::create_directories(rootB / "ZR");
  for (const std::string& n : {a0, a1, bOnly}) ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / n, std::string(3000, 'B')));
  const auto folderOf = [](const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *zr7test::ReadFileBytes(e.path());
    }
    return files;
  };
  const std::map<std::string, std::string> aBefore = folderOf(m_boxRoot.path());
  const std::map<std::string, std::string> bBefore = folderOf(rootB);
  const fs::path folder = UseLocalFolder();
  // B comes while the last question is on the screen.
  struct SwitchingUi : ScriptedUiServices {
    std::function<void(const std::string&)> onMessage;
    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& caption,
                      std::optional<MsgResult> defaultButton) override {
      if (onMessage) onMessage(text);
      return ScriptedUiServices::Message(text, buttons, icon, caption, defaultButton);
    }
  } ui;
  ui.onMessage = [&](const std::string& text) {
    if (text.rfind("Do You Realy Like Delete", 0) == 0) {
      ASSERT_TRUE(m_box->Switch("box " + rootB.string() + " close"));
    }
  };
  for (bool all : {true, false}) {
    SCOPED_TRACE(all ? "Delete All" : "Delete");
    ASSERT_TRUE(m_box->Switch("box off close"));
    CFtpDownloadDlg dlg(*m_doc->m_boxLink, ui, folder.string() + "/", 10, false, {});
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_EQ(view.rows.size(), 2u);
    ui.messages.clear();
    if (all) {
      ui.answers = {MsgResult::Yes, MsgResult::Yes};
      dlg.OnDeleteAll();
    } else {
      view.selection = {1, 1};
      dlg.OnGridClick();
      ui.answers = {MsgResult::Yes};
      dlg.OnDelete();
    }
    EXPECT_EQ(folderOf(m_boxRoot.path()), aBefore);
    EXPECT_EQ(folderOf(rootB), bBefore);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text,
              "Failed to Delete Zr7 File(s)!\n\nNothing was deleted: the connection to Zr7 was made anew since its "
              "files were listed, and another box may answer at its address now. Its files are listed again; pick "
              "the files to delete again.");
    std::vector<std::string> shown;
    for (const DownloadGridRow& r : view.rows) shown.push_back(r.name);
    EXPECT_EQ(shown, (std::vector<std::string>{a0, a1, bOnly}));  // B's files
    EXPECT_EQ(ui.unscripted, 0);
    dlg.SetView(nullptr);
  }

  // A download whose link was lost, clicked again once B answers: the rows
  // the user picked are A's, and nothing of B is fetched under their names.
  ASSERT_TRUE(m_box->Switch("box off close"));
  CFtpDownloadDlg dlg(*m_doc->m_boxLink, ui, folder.string() + "/", 10, false, {});
  FakeDownloadView view;
  dlg.SetView(&view);
  dlg.OnInitDialog();
  view.selection = {1, 1};
  dlg.OnGridClick();
  ui.messages.clear();
  ASSERT_TRUE(m_box->Switch("switch_after RETR 1 " + rootB.string()));
  dlg.OnDownload();
  ASSERT_TRUE(m_box->Switch("cut_after off"));
  EXPECT_FALSE(m_doc->m_boxLink->IsConnected());
  dlg.OnDownload();
  EXPECT_FALSE(fs::exists(folder / a0));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_NE(ui.messages.back().text.find("Nothing was downloaded: the connection to Zr7 was made anew since its "
                                         "files were listed"),
            std::string::npos)
      << ui.messages.back().text;
  std::vector<std::string> shown;
  for (const DownloadGridRow& r : view.rows) shown.push_back(r.name);
  EXPECT_EQ(shown, (std::vector<std::string>{a0, a1, bOnly}));
  EXPECT_EQ(folderOf(rootB), bBefore);
  dlg.SetView(nullptr);
  ASSERT_TRUE(m_box->Switch("box off"));
}

// "Download All" in the download dialog (its listing, then a run of every
// row) with the link cut after each of its commands in turn, answered and
// refused, in active and passive mode; from the cut on, box B answers at the
// address with files of A's names and sizes and one of its own. B never
// changes, the download folder holds nothing but A's bytes under A's names,
// and every file of A that is not there is named by what the dialog says.
TEST_F(BoxPeer, DownloadAllKeepsNoByteOfAnotherBoxWhereverItsLinkIsCut) {
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::vector<std::string> a{AddFile(now - 3 * 3600, 3000), AddFile(now - 2 * 3600, 3000)};
  std::map<std::string, std::string> aBytes;
  for (const std::string& n : a) aBytes[n] = *zr7test::ReadFileBytes(BoxPath("Data/" + n));
  zr7test::TempDir other;
  const fs::path rootB = other.path() / "B";
  fs::create_directories(rootB / "Data");
  fs::create_directories(rootB / "ZR");
  for (const std::string& n : {a[0], a[1], TsName(now - 3600)})
    ASSERT_TRUE(zr7test::WriteFileBytes(rootB / "Data" / n, std::string(3000, 'B')));
  const auto folderOf = [](const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *zr7test::ReadFileBytes(e.path());
    }
    return files;
  };
  const std::map<std::string, std::string> bBefore = folderOf(rootB);
  const fs::path folder = UseLocalFolder();
  struct Commands : IBoxLinkObserver {
    void OnProtocolLine(FtpLogKind kind, std::string_view) override {
      if (kind == FtpLogKind::Command) ++count;
    }
    std::atomic<int> count{0};
  } sent;
  m_doc->m_boxLink->SetObserver(&sent);
  CFtpDownloadDlg dlg(*m_doc->m_boxLink, m_ui, folder.string() + "/", 10, false, {});
  FakeDownloadView view;
  dlg.SetView(&view);
  // Each case begins at A, logged off, with nothing downloaded.
  const auto begin = [&] {
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("box off"));
    (void)m_doc->m_boxLink->Disconnect().get();
    fs::remove_all(folder);
    fs::create_directories(folder);
    m_ui.messages.clear();
    sent.count = 0;
  };
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    BoxLinkSettings s = m_doc->m_boxLink->Settings();
    s.passive = passive;
    s.folderPauseMs = 0;  // the fake box updates its folder at once
    m_doc->m_boxLink->SetSettings(s);
    begin();
    dlg.OnDownloadAll();
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(folderOf(folder), aBytes);
    const int commands = sent.count;
    for (int n = 1; n <= commands; ++n) {
      for (bool refuse : {false, true}) {
        SCOPED_TRACE("cut after command " + std::to_string(n) + (refuse ? ", refused" : ""));
        begin();
        ASSERT_TRUE(m_box->Switch("cut_after " + std::to_string(n) + " " + rootB.string() + (refuse ? " refuse" : "")));
        dlg.OnDownloadAll();
        ASSERT_TRUE(m_box->Switch("cut_after off"));
        EXPECT_EQ(folderOf(rootB), bBefore);
        const std::map<std::string, std::string> got = folderOf(folder);
        for (const auto& [name, bytes] : got)
          EXPECT_TRUE(aBytes.count(name) && aBytes.at(name) == bytes) << name << " holds other bytes than A's";
        const std::string told = m_ui.messages.empty() ? "" : m_ui.messages.back().text;
        for (const std::string& name : a) {
          if (got.count(name)) continue;
          // Not fetched: said by name, or nothing was fetched and the
          // dialog says why.
          EXPECT_TRUE(told.find("\n" + name + ": ") != std::string::npos ||
                      (got.empty() && (told.rfind("Failed to List Zr7 Files!", 0) == 0 ||
                                       told.rfind("Zr7 is not connected! ", 0) == 0 ||
                                       told.find("Nothing was downloaded: ") != std::string::npos)))
              << name << "\n" << told;
        }
        if (HasFailure()) return;
      }
    }
  }
  m_doc->m_boxLink->SetObserver(nullptr);
  dlg.SetView(nullptr);
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, AbortingAForegroundDownloadLeavesNothingAndClosesTheDialog) {
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  AddFile(now - 3600, 200000);
  AddFile(now - 420, 1000);
  std::optional<Clock::time_point> aborted;
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    // Seven minutes old: still acquiring with the box's 10 file minutes,
    // which the dialog reads before the listing gives the states.
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1].stateText, "Acquing...");
    ASSERT_TRUE(m_box->Switch("stall_retr 50000"));  // after the start-up file was read
    dlg.m_todayOnly = false;  // the file may lie on another local day
    dlg.OnTodayOnly();
    view.selection = {1, 1};
    dlg.OnGridClick();
    view.whileRunning = [&] {
      // Cancel whatever happens: a failed wait must not leave the run
      // hanging on the stalled box.
      EXPECT_TRUE(m_box->WaitForStall(20000));  // the box stalls mid-file
      EXPECT_FALSE(m_doc->m_boxLink->DownloadStatus().empty());
      aborted = Clock::now();
      dlg.OnProgressCancel();
    };
    dlg.OnDownload();
    ASSERT_TRUE(aborted);
    EXPECT_LT(Clock::now() - *aborted, 10s);
    EXPECT_EQ(view.ended, false);
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  EXPECT_FALSE(m_doc->m_boxLink->IsRunning());
  EXPECT_TRUE(fs::is_empty(folder));  // neither the file nor its part
  EXPECT_TRUE(WaitForBox(*m_doc, kWaitPing, m_doc->m_boxLink->PingBox()).ok);  // after the queued log-out
  EXPECT_FALSE(m_doc->m_boxLink->IsConnected());
}

TEST_F(BoxPeer, BackgroundDownloadShowsItsProgressAndStopsOnDisconnect) {
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string first = AddFile(now - 3600, 100000);
  const std::string second = AddFile(now - 3300, 120000);
  const auto startInBackground = [&](const char* fault) {
    m_dialogs.ftpDownload = [&, fault](CFtpDownloadDlg& dlg) {
      FakeDownloadView view;
      dlg.SetView(&view);
      dlg.OnInitDialog();
      ASSERT_TRUE(m_box->Switch(fault));
      dlg.m_todayOnly = false;
      dlg.OnOK();
      EXPECT_EQ(view.ended, true);
      dlg.SetView(nullptr);
    };
    m_router.Execute(Cmd::DownloadData);
  };

  startInBackground("stall_retr 50000");
  ASSERT_TRUE(m_doc->m_boxLink->IsRunning());
  EXPECT_FALSE(m_doc->m_boxLink->TodayOnly());  // the dialog's choice goes to the run
  EXPECT_FALSE(m_router.Query(Cmd::DownloadData).enabled);
  EXPECT_FALSE(m_router.Query(Cmd::AcqPrm).enabled);
  EXPECT_TRUE(m_router.Query(Cmd::Disconnect).enabled);
  // The newest file of the last site comes first.
  const std::string inTransfer = (folder / second).string() + " ( Files: 0)";
  EXPECT_TRUE(WaitUntil([&] { return Pane() == inTransfer; }, 20s)) << Pane().value_or("(none)");

  const auto t0 = Clock::now();
  m_router.Execute(Cmd::Disconnect);
  EXPECT_TRUE(WaitUntil([&] { return !m_doc->m_boxLink->IsRunning(); }, 10s));
  EXPECT_LT(Clock::now() - t0, 10s);
  EXPECT_TRUE(m_doc->m_boxLink->RemoteFiles().empty());
  EXPECT_EQ(Pane(), "");  // cleared: it names no file of the stopped run
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(m_router.Query(Cmd::DownloadData).enabled);
  const std::size_t shown = m_ui.messages.size();
  m_doc->ReportBackgroundRun();  // the user stopped it: nothing to tell
  EXPECT_EQ(m_ui.messages.size(), shown);

  ASSERT_TRUE(m_box->Switch("clear"));  // before the dialog reads the start-up file
  startInBackground("clear");
  EXPECT_TRUE(WaitUntil([&] { return !m_doc->m_boxLink->IsRunning(); }, 20s));
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(zr7test::ReadFileBytes(folder / name), zr7test::ReadFileBytes(BoxPath("Data/" + name))) << name;
  }
  EXPECT_EQ(Pane(), (folder / first).string() + " ( Files: 2)   Download Done!");
  m_doc->ReportBackgroundRun();  // every file taken: nothing to tell
  EXPECT_EQ(m_ui.messages.size(), shown);
  EXPECT_EQ(m_ui.unscripted, 0);

  // Once processing has started the pane has said its word on the run; the
  // next download speaks again.
  m_dialogs.prcesScripts.push_back([](CMtPrcesDlg&) { return true; });
  m_router.Execute(Cmd::MtProcess);
  EXPECT_EQ(Pane(), "");
  startInBackground("clear");
  EXPECT_TRUE(WaitUntil([&] { return !m_doc->m_boxLink->IsRunning(); }, 20s));
  EXPECT_TRUE(Pane().value_or("").ends_with("   Download Done!")) << Pane().value_or("(none)");
  // The project closed (as when another is opened or imported in its
  // place) ends that word too.
  m_doc->Work().SetSites({MakeSite("A01", 45.0, 7.0, 2)});
  m_router.Execute(Cmd::Close);
  EXPECT_EQ(Pane(), "");
}

// The background run's end reaches the user as the foreground run's does:
// one message naming every file it did not take and why, or why it failed.
TEST_F(BoxPeer, ABackgroundRunTellsOnceEveryFileItDidNotTake) {
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string good = TsName(now - 3600);
  const std::string acquiring = TsName(now - 60);  // 5-minute files: still being recorded
  const std::string cr = TsName(now - 7200);       // listed with a CR after its name
  const fs::path plainFile = m_dir / "plain";
  ASSERT_TRUE(zr7test::WriteFileBytes(plainFile, "not a folder"));
  const fs::path underAFile = plainFile / "dl";
  struct Case {
    const char* name;
    std::vector<std::string> boxFiles;
    fs::path folder;  // empty: a folder of its own
    std::vector<std::pair<std::string, MsgIcon>> told;
  };
  const Case cases[] = {
      {"files left on the box", {good, acquiring, cr + "\r"}, {},
       {{"2 File(s) Left on Zr7\n\n" + acquiring +
             ": still being recorded; it is downloaded once its recording has ended\n" + cr +
             "\\r: its name holds a control character",
         MsgIcon::Warning}}},
      {"every file taken", {good}, {}, {}},
      {"no download folder can be made", {good}, underAFile,
       {{"Failed to Download Zr7 Data Files!\n\nCannot create " + underAFile.string() + "/: Not a directory",
         MsgIcon::Error}}},
  };
  // Once the link says the run is over, its end is told at once, also
  // while the worker has not yet returned from its notice of the end.
  RunEndHold hold;
  m_doc->m_boxLink->SetObserver(&hold);
  int n = 0;
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hold.Arm();
    ++runs;
    fs::remove_all(BoxPath("Data"));
    fs::create_directories(BoxPath("Data"));
    for (const std::string& name : c.boxFiles)
      ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + name), zr7test::GrowPattern(0, 3000)));
    const fs::path folder = c.folder.empty() ? m_dir / ("local" + std::to_string(++n)) : c.folder;
    m_doc->m_boxLink->SetLocalFolder(folder.string() + "/");
    m_doc->m_boxLink->SetTodayOnly(false);
    ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
    m_ui.messages.clear();
    ASSERT_TRUE(m_doc->DownloadInBackground());
    ASSERT_TRUE(WaitUntil([&] { return !m_doc->m_boxLink->IsRunning(); }, 30s));
    m_doc->ReportBackgroundRun();
    m_doc->ReportBackgroundRun();  // once per run
    hold.Release();
    ASSERT_TRUE(WaitUntil([&] { return hold.Returned() == runs; }, 30s));
    std::vector<std::pair<std::string, MsgIcon>> told;
    for (const auto& m : m_ui.messages) told.emplace_back(m.text, m.icon);
    EXPECT_EQ(told, c.told);
    if (c.folder.empty()) {
      EXPECT_EQ(zr7test::ReadFileBytes(folder / good), zr7test::ReadFileBytes(BoxPath("Data/" + good)));
    }
  }
  m_doc->m_boxLink->SetObserver(nullptr);
  EXPECT_EQ(m_ui.unscripted, 0);
}

// A background run whose end the frame's timer has not told yet is not told
// once the download dialog ran a download of its own: the dialog tells of
// that one.
TEST_F(BoxPeer, ADialogsRunReplacesTheUntoldEndOfABackgroundRun) {
  UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  AddFile(now - 3600, 5000);
  const std::string cr = TsName(now - 7200);
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + cr + "\r"), "cr"));
  m_doc->m_boxLink->SetTodayOnly(false);
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_doc->DownloadInBackground());
  ASSERT_TRUE(WaitUntil([&] { return !m_doc->m_boxLink->IsRunning(); }, 20s));
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    dlg.OnDownloadAll();
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  m_doc->ReportBackgroundRun();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"1 File(s) Left on Zr7\n\n" + cr +
                                                      "\\r: its name holds a control character"}));
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, ARunThatLostFilesSaysHowManyInTheDialogAndThePane) {
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string good = AddFile(now - 3600, 5000);
  const std::string bad = AddFile(now - 3300, 40000);
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    // The box gives no size and ends the newer file early with a 226.
    ASSERT_TRUE(m_box->Switch("no_size on"));
    ASSERT_TRUE(m_box->Switch("short_retr 100"));
    ASSERT_TRUE(m_box->Switch("retr_only " + bad));
    dlg.m_todayOnly = false;  // the files may lie on another local day
    dlg.OnTodayOnly();
    view.selection = {1, 2};
    dlg.OnGridClick();
    dlg.OnDownload();
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text.rfind("1 File(s) Failed to Download!\n", 0), 0u) << m_ui.messages[0].text;
  EXPECT_NE(m_ui.messages[0].text.find("RETR /Data/" + bad + " failed: only 100 of 40000 bytes arrived"),
            std::string::npos)
      << m_ui.messages[0].text;
  EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(zr7test::ReadFileBytes(folder / good), zr7test::ReadFileBytes(BoxPath("Data/" + good)));
  EXPECT_FALSE(fs::exists(folder / bad));
  // The failed file was tried last.
  EXPECT_EQ(Pane(), (folder / bad).string() + " ( Files: 1)   1 File(s) Failed to Download!");
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, DownloadAllNamesAFileWhoseNameHoldsACr) {
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string good = AddFile(now - 3600, 5000);
  const std::string crName = TsName(now - 7200) + "\r";
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + crName), "cr"));
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_EQ(view.rows.size(), 1u);  // the name is no box file's
    dlg.m_todayOnly = false;  // the file may lie on another local day
    dlg.OnTodayOnly();
    dlg.OnDownloadAll();
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  EXPECT_EQ(zr7test::ReadFileBytes(folder / good), zr7test::ReadFileBytes(BoxPath("Data/" + good)));
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text,
            "1 File(s) Left on Zr7\n\n" + TsName(now - 7200) + "\\r: its name holds a control character");
  EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_EQ(Pane(), (folder / good).string() + " ( Files: 1)   Download Done!   1 File(s) Left on Zr7");
  EXPECT_EQ(m_ui.unscripted, 0);
}

// A box that never answers the dialog's first request: the window goes on
// answering, a wait window with "Cancel" comes within a moment, the clicks
// made on the dialog meanwhile are dropped (no download starts afterwards),
// and "Cancel" ends the wait at once, not after the box's 100 s.
TEST_F(BoxPeer, TheDownloadWindowNeverFreezesOnASilentBox) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const fs::path folder = UseLocalFolder();
  AddFile(GetUtcTimeT() / 60 * 60 - 3600, 5000);
  ASSERT_EQ(m_doc->m_boxLink->Settings().replyTimeoutSec, 100);
  BoxLinkRelay relay(*m_doc->m_boxLink, nullptr);
  QtDocDialogs windows(m_ui, nullptr);
  windows.SetBoxRelay(&relay);
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) { windows.RunFtpDownload(dlg); };
  ASSERT_TRUE(m_box->Switch("stall_cmd RETR"));  // the start-up file never comes

  const auto t0 = Clock::now();
  std::optional<Clock::duration> shownAfter;
  std::optional<Clock::time_point> cancelled;
  std::string waitText;
  ModalDriver driver([&](QWidget* modal) {
    if (auto* wait = dynamic_cast<WaitWindow*>(modal)) {
      if (cancelled) return false;
      shownAfter = Clock::now() - t0;
      waitText = wait->TextLabel()->text().toStdString();
      EXPECT_TRUE(m_box->WaitForStall(20000));  // the box holds the request
      auto* window = dynamic_cast<FtpDownloadWindow*>(wait->parentWidget());
      EXPECT_NE(window, nullptr);
      if (window) {
        QTest::mouseClick(window->Button("Download All"), Qt::LeftButton);
        QTest::mouseClick(window->Button("Refresh"), Qt::LeftButton);
      }
      cancelled = Clock::now();
      QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
      return false;
    }
    auto* window = dynamic_cast<FtpDownloadWindow*>(modal);
    if (!window || !cancelled) return false;
    EXPECT_LT(Clock::now() - *cancelled, 5s);
    EXPECT_FALSE(m_doc->m_boxLink->IsRunning());
    window->Button("Hide")->click();
    return true;
  });
  m_router.Execute(Cmd::DownloadData);
  EXPECT_TRUE(driver.Done());
  ASSERT_TRUE(shownAfter);
  EXPECT_LT(*shownAfter, 10s);
  EXPECT_EQ(waitText, kWaitStartUp);
  // Nothing the clicks asked for ran, and the cancel says nothing.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_EQ(m_ui.unscripted, 0);
  // The stopped request is over: the box is listed at once.
  ASSERT_TRUE(m_box->Switch("stall_cmd off"));
  const auto t1 = Clock::now();
  EXPECT_TRUE(m_doc->ConnectAndListBoxFiles());
  EXPECT_LT(Clock::now() - t1, 10s);
}

// The reachability test (an echo the box may leave unanswered for about
// 2 s) waits in the wait window: the program keeps answering, a click made
// meanwhile is dropped, and "Cancel" stops the test itself at once, so that
// the next job does not wait for it.
TEST_F(BoxPeer, TheReachabilityTestNeverFreezesTheWindow) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  QtDocDialogs windows(m_ui, nullptr);
  QSettings ini(QString::fromStdString((m_settings / "Zr7Pro.ini").string()), QSettings::IniFormat);
  CZr7ProDoc doc(m_ui, windows, AppFolders{m_settings, m_dir / "program"}, LoadBoxLinkSettings(ini));
  // A box that never answers the echo: the test waits until it is stopped.
  std::atomic<bool> probing{false};
  std::atomic<bool> stopped{false};
  doc.m_boxLink = std::make_unique<CBoxLink>(
      doc.m_boxLink->Settings(), CreateCurlFtpClient,
      [&](const BoxLinkSettings&, const std::function<bool()>& cancelled) {
        probing = true;
        const auto end = Clock::now() + 60s;
        while (!cancelled() && Clock::now() < end) std::this_thread::sleep_for(5ms);
        stopped = cancelled();
        return false;
      });
  CommandRouter router;
  router.SetTargets({&doc});
  BusyWindow busy("Process");  // a window of the program; its timers go on
  QPushButton* button = busy.button;
  const int& clicks = busy.clicks;
  const int& ticks = busy.ticks;

  std::string waitText;
  int ticksAtWindow = -1;
  ModalDriver driver([&](QWidget* modal) {
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (!wait || !probing) return false;
    waitText = wait->TextLabel()->text().toStdString();
    ticksAtWindow = ticks;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    return true;
  });
  router.Execute(Cmd::DownloadData);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(waitText, kWaitPing);
  EXPECT_GT(ticksAtWindow, 0);
  // The click made during the wait never ran; the cancel says nothing and
  // opens no download dialog.
  QApplication::processEvents();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_EQ(m_ui.unscripted, 0);
  // The test itself stopped: the next job runs at once.
  EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, 10s));
  const auto t0 = Clock::now();
  EXPECT_TRUE(doc.ConnectAndListBoxFiles());
  EXPECT_LT(Clock::now() - t0, 10s);
}

// Closing the program while the box has gone silent: the goodbye to the box
// takes a moment, not the reply time-out.
TEST_F(BoxPeer, ClosingOnASilentBoxTakesAMomentOnly) {
  ASSERT_EQ(m_doc->m_boxLink->Settings().replyTimeoutSec, 100);
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->Switch("stall_cmd QUIT"));
  const auto t0 = Clock::now();
  EXPECT_TRUE(m_doc->CanCloseFrame());
  EXPECT_LT(Clock::now() - t0, 10s);
  EXPECT_TRUE(m_box->WaitForStall(20000));  // the box was told goodbye
  EXPECT_TRUE(m_ui.messages.empty());
}

// A listing the box never answers is waited for once (with "Cancel"), not
// twice as "Download All" did; a listing or a read that fails says so.
TEST_F(BoxPeer, AStalledListingIsWaitedForOnceAndAFailedOneIsSaid) {
  UseLocalFolder();
  AddFile(GetUtcTimeT() / 60 * 60 - 3600, 5000);
  struct Recorder : IBoxLinkObserver {
    void OnProtocolLine(FtpLogKind, std::string_view line) override {
      std::lock_guard lk(m);
      log += std::string(line) + "\n";
    }
    std::size_t Count(const std::string& what) {
      std::lock_guard lk(m);
      std::size_t n = 0;
      for (auto p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
      return n;
    }
    std::mutex m;
    std::string log;
  } rec;
  m_doc->m_boxLink->SetObserver(&rec);
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_EQ(view.rows.size(), 1u);
    dlg.m_todayOnly = false;
    dlg.OnTodayOnly();

    // "Download All" on a box that holds its listing: one wait, cancelled
    // once the box has the request; nothing downloaded, nothing more sent.
    ASSERT_TRUE(m_box->Switch("stall_cmd LIST"));
    view.waits.clear();
    view.whileWaiting = [&](const std::string& what) { return what == kWaitList && m_box->WaitForStall(20000); };
    const std::size_t lists = rec.Count("LIST /Data");
    dlg.OnDownloadAll();
    EXPECT_EQ(view.waits, std::vector<std::string>{kWaitList});
    EXPECT_EQ(view.progressRuns, 0);
    // The link logs the command once it is sent, which may be after the box
    // had it and the wait was cancelled.
    EXPECT_TRUE(WaitUntil([&] { return rec.Count("LIST /Data") > lists; }, 20s));
    EXPECT_TRUE(m_ui.messages.empty());

    // A box that answers too late: the listing fails and says why; nothing
    // is downloaded from the old list. (The cancel ended the connection:
    // the next logon takes the short time-out, and its look at the box's
    // own folders comes first.)
    BoxLinkSettings quick = m_doc->m_boxLink->Settings();
    quick.replyTimeoutSec = 2;
    m_doc->m_boxLink->SetSettings(quick);
    view.whileWaiting = {};
    ASSERT_TRUE(m_box->Switch("stall_cmd off"));
    dlg.OnRefresh();
    // The refresh came after the cancelled job had ended: that one sent its
    // listing once, and nothing more.
    EXPECT_EQ(rec.Count("LIST /Data"), lists + 2);
    ASSERT_TRUE(m_box->Switch("stall_cmd LIST"));
    dlg.OnDownloadAll();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind("Failed to List Zr7 Files!\n\nLIST /Data/ failed: ", 0), 0u)
        << m_ui.messages[0].text;
    EXPECT_EQ(view.progressRuns, 0);
    EXPECT_EQ(rec.Count("RETR"), 1u);  // the start-up file only

    // A start-up file that does not come is said, with the length taken.
    ASSERT_TRUE(m_box->Switch("stall_cmd RETR"));
    m_ui.messages.clear();
    dlg.OnInitDialog();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind("Failed to Read Parameter File in Zr7!\n\nRETR /ZR/Zr7StartUp.prm failed", 0),
              0u)
        << m_ui.messages[0].text;
    EXPECT_NE(m_ui.messages[0].text.find("\n\nThe files of Zr7 are taken as 5 minutes long."), std::string::npos);
    EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(m_doc->m_boxLink->FileMinutes(), 5);
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  m_doc->m_boxLink->SetObserver(nullptr);
  EXPECT_EQ(m_ui.unscripted, 0);
}

// A file the box still records, picked on purpose, comes as a partial copy
// that the table shows as such, apart from the download folder the
// processing reads; it is never counted or taken for the last site.
TEST_F(BoxPeer, APickedFileStillBeingRecordedComesAsAPartialCopy) {
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string older = AddFile(now - 3600, 5000);
  const std::string recording = AddFile(now - 60, 7000);  // the box's files are 10 minutes long
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1].stateText, "Acquing...");
    view.selection = {2, 2};
    dlg.OnGridClick();
    dlg.OnDownload();
    EXPECT_EQ(view.rows[1].stateText, "Acquing... (partial copy)");
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  const fs::path partial = PartialCopyPath(folder, recording);
  EXPECT_EQ(zr7test::ReadFileBytes(partial), zr7test::ReadFileBytes(BoxPath("Data/" + recording)));
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text, "1 File(s) Left on Zr7\n\n" + recording +
                                       ": still being recorded; a partial copy of its first 7000 bytes is " +
                                       partial.string() + "; it is downloaded whole once its recording has ended");
  EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Warning);
  std::vector<std::string> processed;
  GetTsFileList(folder, processed);
  EXPECT_TRUE(processed.empty());
  EXPECT_TRUE(m_doc->m_boxLink->DownloadedPaths().empty());
  EXPECT_TRUE(m_doc->m_boxLink->LastSitePaths().empty());
  EXPECT_FALSE(m_router.Query(Cmd::ProcessLastSite).enabled);
  EXPECT_FALSE(fs::exists(folder / older));
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, ClosingDuringADownloadAsksAndThenStopsAndJoins) {
  StartStalledBackgroundRun();
  ASSERT_TRUE(WaitUntil([&] { return !Pane().value_or("").empty(); }, 20s));

  m_ui.answers = {MsgResult::No};
  EXPECT_FALSE(m_doc->CanCloseFrame());
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text, "Data is being Downloaded, Do You Still You Want to Quit?");
  EXPECT_EQ(m_ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Question);
  // The No stopped nothing: a stop empties the remote list and the pane.
  EXPECT_TRUE(m_doc->m_boxLink->IsRunning());
  EXPECT_FALSE(m_doc->m_boxLink->RemoteFiles().empty());
  EXPECT_FALSE(Pane().value_or("").empty());

  m_ui.answers = {MsgResult::Yes};
  const auto t0 = Clock::now();
  EXPECT_TRUE(m_doc->CanCloseFrame());
  EXPECT_LT(Clock::now() - t0, 10s);
  EXPECT_FALSE(m_doc->m_boxLink->IsRunning());
  EXPECT_FALSE(m_doc->m_boxLink->IsConnected());
  EXPECT_FALSE(m_doc->ConnectAndListBoxFiles());  // the worker is gone
}

TEST_F(BoxPeer, StartUpParametersAreReadSavedAndReset) {
  CZr7AcqPrm other = m_startUp;
  other.SetSiteName("Ridge");
  other.SetOperator("KL");
  CZr7AcqPrm edited = m_startUp;
  edited.SetFileMinutes(30);
  const std::string missing;  // the box holds no start-up file
  struct Step {
    const char* name;
    std::function<void()> before;  // on the box
    std::function<void(CZr7AcqPrmDlg&)> act;
    std::vector<MsgResult> answers;
    std::vector<std::pair<std::string, MsgIcon>> messages;
    std::string boxAfter;          // the start-up file's bytes; empty: none
    std::string siteShown;
  };
  const auto writeBox = [&](const std::string& bytes) {
    return [this, bytes] { ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Zr7StartUp.prm"), bytes)); };
  };
  const auto sw = [&](const char* line) { return [this, line] { ASSERT_TRUE(m_box->Switch(line)); }; };
  const auto save = [](unsigned fileMinutes, const char* site) {
    return [fileMinutes, site](CZr7AcqPrmDlg& d) {
      d.m_fileMinutes = fileMinutes;
      d.m_siteName = site;
      d.OnSavePrmToBox();
    };
  };
  const auto read = [](CZr7AcqPrmDlg& d) { d.OnReadPrmFromBox(); };
  const auto reset = [](CZr7AcqPrmDlg& d) { d.OnResetBoxPrm(); };
  const Step steps[] = {
      {"save an edit", {}, save(30, "Site 7"), {}, {{"Parameter File Is Saved to Zr7!", MsgIcon::Default}},
       Bytes(edited), "Site 7"},
      {"a refused upload leaves the earlier file", sw("refuse_stor 1"), save(40, "Site 8"), {},
       // The cause names the link's own upload name, which changes: its start is checked.
       {{"Failed to Save Parameter File in Zr7!\n\nSTOR /ZR/Zr7StartUp.prm.*", MsgIcon::Error}}, Bytes(edited),
       "Site 8"},
      {"read another record", writeBox(Bytes(other)), read, {},
       {{"Parameter File Is Read From Zr7!", MsgIcon::Default}}, Bytes(other), "Ridge"},
      {"a short file is refused, without the success text", writeBox(Bytes(other).substr(0, 255)), read, {},
       {{"Failed to Read ZR7 Acquisition File!\n\n/ZR/Zr7StartUp.prm holds 255 bytes, not 256", MsgIcon::Error}},
       Bytes(other).substr(0, 255), "Ridge"},
      {"reset refused by the user", writeBox(Bytes(other)), reset, {MsgResult::No},
       {{" Do You Want Reset Parameter in Zr7?", MsgIcon::Question}}, Bytes(other), "Ridge"},
      {"reset", {}, reset, {MsgResult::Yes},
       {{" Do You Want Reset Parameter in Zr7?", MsgIcon::Question},
        {"Turn Off and Turn On Zr7 to Finish ZR7 Reset!", MsgIcon::Error}},
       missing, "Ridge"},
      {"reset without a file fails", {}, reset, {MsgResult::Yes},
       {{" Do You Want Reset Parameter in Zr7?", MsgIcon::Question},
        {"Failed to Reset Parameters in Zr7!\n\nDELE /ZR/Zr7StartUp.prm failed: the box answered \"550 No such file "
         "or directory.\"",
         MsgIcon::Error}},
       missing, "Ridge"},
      {"reading a missing file fails", {}, read, {},
       {{"Failed to Read Parameter File in Zr7!\n\nRETR /ZR/Zr7StartUp.prm failed: the box answered \"550 "
         "/ZR/Zr7StartUp.prm is not retrievable.\"",
         MsgIcon::Error}},
       missing, "Ridge"},
  };

  m_dialogs.acqPrm = [&](CZr7AcqPrmDlg& dlg) {
    FakeAcqPrmView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_bBoxRead);
    EXPECT_EQ(dlg.m_prm, m_startUp);
    EXPECT_EQ(dlg.m_siteName, "Site 7");
    EXPECT_EQ(view.boxButtons, true);
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      ASSERT_TRUE(m_box->Switch("clear"));
      if (s.before) s.before();
      m_ui.messages.clear();
      m_ui.answers.assign(s.answers.begin(), s.answers.end());
      s.act(dlg);
      // A text ending in "*" is the start of the one shown.
      std::vector<std::pair<std::string, MsgIcon>> shown;
      for (size_t i = 0; i < m_ui.messages.size(); ++i) {
        std::string text = m_ui.messages[i].text;
        if (i < s.messages.size() && !s.messages[i].first.empty() && s.messages[i].first.back() == '*' &&
            text.rfind(s.messages[i].first.substr(0, s.messages[i].first.size() - 1), 0) == 0) {
          text = s.messages[i].first;
        }
        shown.emplace_back(text, m_ui.messages[i].icon);
      }
      EXPECT_EQ(shown, s.messages);
      EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Zr7StartUp.prm")).value_or(""), s.boxAfter);
      EXPECT_EQ(dlg.m_siteName, s.siteShown);
      EXPECT_EQ(m_ui.waitDepth, 0);
    }
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::AcqPrm);
  EXPECT_EQ(m_dialogs.acqPrms, 1);
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, UpgradesPackTheImageAndReplaceTheBoxFiles) {
  const std::string image(5000, 'x');
  const fs::path imagePath = m_dir / "fw" / "ZR7EXE.zr7";
  fs::create_directories(imagePath.parent_path());
  ASSERT_TRUE(zr7test::WriteFileBytes(imagePath, image));
  const std::string page = "<html>new</html>";
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, page));
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>old</html>"));

  // The command packs the image beside itself under today's date and says
  // where.
  m_ui.openFiles = {{imagePath.string()}};
  m_router.Execute(Cmd::EncodeFirmware);
  ASSERT_EQ(m_ui.fileRequests.size(), 1u);
  EXPECT_EQ(m_ui.fileRequests[0].title, "Encode Zr7 Firmware");
  // Projects end in ".zr7" too: the picker lists the box's image by its name.
  EXPECT_EQ(m_ui.fileRequests[0].filter,
            "Zr7 Firmware Image (ZR7EXE*.zr7)|ZR7EXE*.zr7;Zr7Exe*.zr7|All Files (*.*)|*.*||");
  const fs::path package = m_dir / "fw" / ("Zr7FirmWare-" + TimeToDateString(GetLocalTimeT()) + ".bin");
  ASSERT_TRUE(fs::exists(package));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Zr7 Firmware Is Encoded!\n\nThe firmware package is " +
                                                     package.string()});

  // Today's package exists: packing again asks first, No the default; No
  // keeps the package as it was, Yes replaces it.
  const std::optional<std::string> madeFirst = zr7test::ReadFileBytes(package);
  for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    m_ui.messages.clear();
    m_ui.openFiles = {{imagePath.string()}};
    m_ui.answers = {answer};
    m_router.Execute(Cmd::EncodeFirmware);
    ASSERT_GE(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text,
              package.string() + " already exists (a package made today).\n\nDo you want to replace it?");
    EXPECT_EQ(m_ui.messages[0].defaultButton, std::optional<MsgResult>(MsgResult::No));
    EXPECT_EQ(zr7test::ReadFileBytes(package) == madeFirst, answer == MsgResult::No);
    EXPECT_EQ(m_ui.messages.size(), answer == MsgResult::No ? 1u : 2u);
  }
  // An image the upgrade would refuse (1 MiB or more) makes no package.
  const fs::path largeImage = m_dir / "large" / "ZR7EXE.zr7";
  fs::create_directories(largeImage.parent_path());
  ASSERT_TRUE(zr7test::WriteFileBytes(largeImage, std::string(1u << 20, 'x')));
  m_ui.messages.clear();
  m_ui.openFiles = {{largeImage.string()}};
  m_router.Execute(Cmd::EncodeFirmware);
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text, largeImage.string() +
                                       " holds 1048576 bytes: a firmware image of the box is smaller than 1048576 "
                                       "bytes (1 MiB); no package was made");
  EXPECT_EQ(std::distance(fs::directory_iterator(largeImage.parent_path()), fs::directory_iterator()), 1);
  m_ui.messages.clear();

  // A project picked in its picker (whose "*.zr7" matches "*.Zr7") is
  // refused, whatever its name, and nothing is packed.
  const std::string project = std::string("\x01\0\0\0", 4) + std::string(12, '\0') + std::string(420, '\0');
  for (const char* name : {"survey.Zr7", "survey.zr7"}) {
    SCOPED_TRACE(name);
    const fs::path projectPath = m_dir / ("projects-" + fs::path(name).extension().string().substr(1)) / name;
    fs::create_directories(projectPath.parent_path());
    ASSERT_TRUE(zr7test::WriteFileBytes(projectPath, project));
    m_ui.messages.clear();
    m_ui.openFiles = {{projectPath.string()}};
    m_router.Execute(Cmd::EncodeFirmware);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind(projectPath.string() + " is a Zr7Pro project, not a firmware image.", 0), 0u)
        << m_ui.messages[0].text;
    EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(projectPath.parent_path()), fs::directory_iterator()), 1);
  }
  m_ui.messages.clear();
  m_ui.fileRequests.clear();

  struct Step {
    const char* name;
    int command;
    std::optional<fs::path> chosen;  // nothing: the file dialog is cancelled
    std::vector<const char*> sw;
    std::vector<std::string> messages;
    const char* boxFile;
    std::optional<std::string> boxAfter;
  };
  // A package of its 132-byte head alone holds no firmware.
  const fs::path headOnly = m_dir / "fw" / "head.bin";
  ASSERT_TRUE(zr7test::WriteFileBytes(headOnly, zr7test::ReadFileBytes(package)->substr(0, 132)));
  const std::string refused = "\"553 Store operation not allowed.\"";
  const Step steps[] = {
      {"firmware", Cmd::UpgradeFirmware, package, {"clear"}, {"Shutdown Zr7 and Restart Zr7 to Finish Upgrade!"},
       "ZR7EXE.ZR7", image},
      {"an image instead of a package", Cmd::UpgradeFirmware, imagePath, {"clear"},
       {"Firmware File Is Corrupted!\n\n" + imagePath.string() +
        " is no firmware package of the box: it does not begin with \"firm\", the tag of a firmware package"},
       "ZR7EXE.ZR7", image},
      {"a package without firmware bytes", Cmd::UpgradeFirmware, headOnly, {"clear"},
       {"Firmware File Is Corrupted!\n\n" + headOnly.string() +
        " is no firmware package of the box: it holds only its head, no firmware bytes"},
       "ZR7EXE.ZR7", image},
      {"firmware refused", Cmd::UpgradeFirmware, package, {"refuse_stor on"},
       {"Failed to Upgrade Zr7!\n\nSTOR /ZR7EXE.ZR7.{T}.part failed: the box answered " + refused +
        "; nothing was replaced (the box did not take the new file)"},
       "ZR7EXE.ZR7", image},
      // A box that cuts the upload, answers 226 and gives the size it was
      // sent: the bytes read back tell, and the firmware stays.
      {"firmware cut, its size claimed whole", Cmd::UpgradeFirmware, package, {"claim_cut on", "cut_stor 2500"},
       {"Failed to Upgrade Zr7!\n\nSTOR /ZR7EXE.ZR7.{T}.part: 2500 bytes were read back after the upload of 5000; "
        "nothing was replaced (the box did not take the new file)"},
       "ZR7EXE.ZR7", image},
      {"no package chosen", Cmd::UpgradeFirmware, std::nullopt, {"clear"}, {}, "ZR7EXE.ZR7", image},
      // The box refuses the new page: the old one was never touched.
      {"web page refused", Cmd::UpgradeGui, pagePath, {"refuse_stor on"},
       {"Failed to Upgrade Zr7 Gui!\n\nSTOR /ZR/Gui.html.{T}.part failed: the box answered " + refused +
        "; nothing was replaced (the box did not take the new file)"},
       "ZR/Gui.html",
       "<html>old</html>"},
      {"web page cut, its size claimed whole", Cmd::UpgradeGui, pagePath, {"claim_cut on", "cut_stor 8"},
       {"Failed to Upgrade Zr7 Gui!\n\nSTOR /ZR/Gui.html.{T}.part: 8 bytes were read back after the upload of 16; "
        "nothing was replaced (the box did not take the new file)"},
       "ZR/Gui.html", "<html>old</html>"},
      {"web page", Cmd::UpgradeGui, pagePath, {"clear"}, {"Zr7 Web Based Gui Is Upgraded!"}, "ZR/Gui.html", page},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(m_box->Switch("clear"));
    for (const char* sw : s.sw) ASSERT_TRUE(m_box->Switch(sw));
    m_ui.messages.clear();
    m_ui.fileRequests.clear();
    m_ui.openFiles = {s.chosen ? std::vector<std::string>{s.chosen->string()} : std::vector<std::string>{}};
    m_router.Execute(s.command);
    ASSERT_EQ(m_ui.fileRequests.size(), 1u);
    EXPECT_EQ(m_ui.fileRequests[0].title, s.command == Cmd::UpgradeGui ? "Upgrade Zr7 Gui" : "Upgrade Zr7 Firmware");
    ASSERT_EQ(MessageTexts().size(), s.messages.size());
    for (std::size_t i = 0; i < s.messages.size(); ++i) {
      // A replacement's own names carry its token.
      const std::string& want = s.messages[i];
      const std::size_t t = want.find("{T}");
      const std::string got = MessageTexts()[i];
      if (t == std::string::npos || got.size() != want.size() + 5) {
        EXPECT_EQ(got, want);
      } else {
        EXPECT_EQ(got.substr(0, t), want.substr(0, t));
        EXPECT_EQ(got.substr(t + 8), want.substr(t + 3));
      }
    }
    EXPECT_EQ(zr7test::ReadFileBytes(BoxPath(s.boxFile)), s.boxAfter);
    EXPECT_EQ(m_ui.waitDepth, 0);
  }
  // The upgrades leave no file beside the program.
  EXPECT_TRUE(fs::is_empty(m_dir / "program"));

  // While a download holds the box link the upgrades are off; one that
  // comes anyway fails at once and says why.
  EXPECT_TRUE(m_router.Query(Cmd::UpgradeFirmware).enabled);
  EXPECT_TRUE(m_router.Query(Cmd::UpgradeGui).enabled);
  StartStalledBackgroundRun();
  EXPECT_FALSE(m_router.Query(Cmd::UpgradeFirmware).enabled);
  EXPECT_FALSE(m_router.Query(Cmd::UpgradeGui).enabled);
  m_ui.messages.clear();
  m_ui.fileRequests.clear();
  const auto t0 = Clock::now();
  m_doc->OnUpgradeGui();
  EXPECT_LT(Clock::now() - t0, 5s);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Failed to Upgrade Zr7 Gui!\n\nA download from Zr7 is going "
                                                     "on: upgrade once it has ended, or stop it first."});
  EXPECT_TRUE(m_ui.fileRequests.empty());
  (void)StopAndLogOut(*m_doc).get();  // waits for the log-out; its outcome is not under test here
  EXPECT_EQ(m_ui.unscripted, 0);
}

// The box drops the link in the middle of a web-page upgrade and refuses to
// answer for a while: the upgrade fails and says the replacement is finished
// at the next connection; the next command that talks to the box does so
// first, and the user is told.
// An upgrade a lost link cut is settled at the next connection to the box,
// before anything else, and the user is told: also when the program was
// closed meanwhile and the next connection is a new program's.
TEST_F(BoxPeer, AnUpgradeALostLinkCutIsFinishedAtTheNextConnectionAndSaid) {
  const std::string page = "<html>new</html>";
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, page));
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "a new program connects" : "the same program connects");
    ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>old</html>"));
    ASSERT_TRUE(m_box->Switch("clear"));
    m_ui.messages.clear();
    ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));  // the old page has stepped aside
    m_ui.openFiles = {{pagePath.string()}};
    m_router.Execute(Cmd::UpgradeGui);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind("Failed to Upgrade Zr7 Gui!\n\nThe link to the box was lost while "
                                          "/ZR/Gui.html was replaced",
                                          0),
              0u)
        << m_ui.messages[0].text;
    EXPECT_NE(
        m_ui.messages[0].text.find("the replacement is finished, or else undone, at the next connection to the box"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(BoxPath("ZR/Gui.html")));
    EXPECT_EQ(Beside("ZR/Gui.html").size(), 2u);  // the earlier page and the new one, whole

    if (restart) NewDocument();
    ASSERT_TRUE(m_box->Switch("greet_421 off"));
    m_ui.messages.clear();
    m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
      FakeDownloadView view;
      dlg.SetView(&view);
      dlg.OnInitDialog();
      dlg.SetView(nullptr);
    };
    m_router.Execute(Cmd::DownloadData);
    ASSERT_FALSE(m_ui.messages.empty());
    EXPECT_EQ(m_ui.messages[0].text,
              "The replacement of /ZR/Gui.html that was left half done was finished: the box holds the new file.");
    EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), page);
    EXPECT_TRUE(Beside("ZR/Gui.html").empty());
    m_dialogs.ftpDownload = {};
  }
}

// Two boxes at one address: an upgrade cut on box A is never settled on box
// B, whose user hears that it waits for box A; box A's next connection
// finishes it.
TEST_F(BoxPeer, AnUpgradeCutOnOneBoxIsSettledOnlyOnThatBox) {
  const std::string page = "<html>new</html>";
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, page));
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>A</html>"));
  const int64_t start = GetUtcTimeT() / 60 * 60 - 7200;
  AddFile(start, 100);  // box 0001
  zr7test::TempDir other;
  fs::create_directories(other.path() / "Data");
  fs::create_directories(other.path() / "ZR");
  ASSERT_TRUE(zr7test::WriteFileBytes(other.path() / "Data" / TsName(start, 2), "B"));
  ASSERT_TRUE(zr7test::WriteFileBytes(other.path() / "ZR" / "Gui.html", "<html>B</html>"));
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    dlg.SetView(nullptr);
  };

  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->Switch("rename_free_only on"));
  ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));  // A's page has stepped aside
  m_ui.openFiles = {{pagePath.string()}};
  m_router.Execute(Cmd::UpgradeGui);
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(BoxPath("ZR/Gui.html")));

  // Box B answers: it is told of, and never changed.
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_box->Switch("box " + other.path().string()));
  m_ui.messages.clear();
  m_router.Execute(Cmd::DownloadData);
  ASSERT_FALSE(m_ui.messages.empty());
  EXPECT_EQ(m_ui.messages[0].text,
            "The replacement of /ZR/Gui.html that was left half done on box 0001 is settled at a connection to that "
            "box: this is box 0002, and nothing on it was changed.");
  EXPECT_EQ(zr7test::ReadFileBytes(other.path() / "ZR" / "Gui.html"), "<html>B</html>");
  EXPECT_EQ(std::distance(fs::directory_iterator(other.path() / "ZR"), fs::directory_iterator()), 1);

  // Box A again, after the program was closed: finished there.
  NewDocument();
  ASSERT_TRUE(m_box->Switch("box off"));
  m_ui.messages.clear();
  m_router.Execute(Cmd::DownloadData);
  ASSERT_FALSE(m_ui.messages.empty());
  EXPECT_EQ(m_ui.messages[0].text,
            "The replacement of /ZR/Gui.html that was left half done was finished: the box holds the new file.");
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), page);
  EXPECT_TRUE(Beside("ZR/Gui.html").empty());
  EXPECT_EQ(zr7test::ReadFileBytes(other.path() / "ZR" / "Gui.html"), "<html>B</html>");
  m_dialogs.ftpDownload = {};
}

// In the program's own windows: box A closes the link in the middle of a
// web-page upgrade (its page stepped aside) and box B answers at the same
// address. The upgrade does not go on on B: its message says the link was
// lost and where A's pages are; B is never changed; the next connection to
// A finishes the upgrade there, and says so.
TEST_F(BoxPeer, AnUpgradeWhoseLinkIsRemadeOntoAnotherBoxStopsInTheWindow) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const std::string page = "<html>new</html>";
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, page));
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>old</html>"));
  const int64_t start = GetUtcTimeT() / 60 * 60 - 3600;
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + TsName(start, 1)), "A's recording"));
  zr7test::TempDir other;
  fs::create_directories(other.path() / "Data");
  fs::create_directories(other.path() / "ZR");
  ASSERT_TRUE(zr7test::WriteFileBytes(other.path() / "Data" / TsName(start, 1), "a copy of A's recording"));
  ASSERT_TRUE(zr7test::WriteFileBytes(other.path() / "ZR" / "Gui.html", "<html>B</html>"));
  const auto folderB = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(other.path())) {
      if (e.is_regular_file()) files[fs::relative(e.path(), other.path()).string()] = *zr7test::ReadFileBytes(e.path());
    }
    return files;
  };
  const std::map<std::string, std::string> bBefore = folderB();

  QtUiServices ui(nullptr);
  QtDocDialogs windows(ui, nullptr);
  QSettings ini(QString::fromStdString((m_settings / "Zr7Pro.ini").string()), QSettings::IniFormat);
  CZr7ProDoc doc(ui, windows, AppFolders{m_settings, m_dir / "program"}, LoadBoxLinkSettings(ini));
  CommandRouter router;
  router.SetTargets({&doc});
  std::vector<std::string> told;
  bool picked = false;
  ModalDriver driver(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          told.push_back(box->text().toStdString());
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          return false;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
          if (picked || !name || !buttons || !buttons->button(QDialogButtonBox::Open)) return false;
          picked = true;
          name->setText(QString::fromStdString(pagePath.string()));
          buttons->button(QDialogButtonBox::Open)->click();
        }
        return false;
      },
      std::chrono::seconds(120));

  ASSERT_TRUE(doc.ConnectAndListBoxFiles());
  // A's page steps aside (RNFR, RNTO), then A closes the link and B answers.
  ASSERT_TRUE(m_box->Switch("switch_after RNTO 1 " + other.path().string()));
  router.Execute(Cmd::UpgradeGui);
  EXPECT_TRUE(picked);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("Failed to Upgrade Zr7 Gui!\n\nThe link to the box was lost while /ZR/Gui.html was replaced",
                          0),
            0u)
      << told[0];
  // Where A's pages are: its own names, the earlier page and the new one.
  for (const std::string& name : Beside("ZR/Gui.html")) {
    EXPECT_NE(told[0].find("/ZR/" + name), std::string::npos) << name << "\n" << told[0];
  }
  EXPECT_FALSE(fs::exists(BoxPath("ZR/Gui.html")));
  EXPECT_EQ(Beside("ZR/Gui.html").size(), 2u);
  EXPECT_EQ(folderB(), bBefore);

  // B, looked at on its own connection, is told nothing of A's upgrade as
  // its own, and stays as it was.
  told.clear();
  EXPECT_TRUE(doc.ConnectAndListBoxFiles());
  for (const std::string& t : told) EXPECT_EQ(t.find("was finished"), std::string::npos) << t;
  EXPECT_EQ(folderB(), bBefore);

  // A again: finished there, and said.
  ASSERT_TRUE(m_box->Switch("box off"));
  told.clear();
  (void)doc.m_boxLink->Disconnect().get();
  EXPECT_TRUE(doc.ConnectAndListBoxFiles());
  EXPECT_EQ(told, std::vector<std::string>{
                      "The replacement of /ZR/Gui.html that was left half done was finished: the box holds the new "
                      "file."});
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), page);
  EXPECT_TRUE(Beside("ZR/Gui.html").empty());
  EXPECT_EQ(folderB(), bBefore);
  router.SetTargets({});
}

// Stopped during an upgrade, the command says at once what the box's file
// holds; the next connection settles what the stop left, and says so.
TEST_F(BoxPeer, StoppingAnUpgradeSaysAtOnceWhatTheBoxHolds) {
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, "<html>new</html>"));
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>old</html>"));
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->Switch("hold_226 STOR"));  // the upload's last reply never comes
  m_dialogs.boxWait = [&](const std::string& what) {
    return what == "Upgrading the web page of Zr7..." && m_box->WaitForStall(20000);
  };
  m_ui.openFiles = {{pagePath.string()}};
  const auto t0 = Clock::now();
  m_router.Execute(Cmd::UpgradeGui);
  EXPECT_LT(Clock::now() - t0, 30s);  // not the reply time-out of 100 s
  m_dialogs.boxWait = {};
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text,
            "Failed to Upgrade Zr7 Gui!\n\nStopped while /ZR/Gui.html was replaced: the box's /ZR/Gui.html was not "
            "changed; what was stored beside it is removed at the next connection to the box");
  EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), "<html>old</html>");

  ASSERT_TRUE(m_box->Switch("clear"));
  m_ui.messages.clear();
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"The replacement of /ZR/Gui.html that was left half done was "
                                                     "undone: the box holds its earlier file."});
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), "<html>old</html>");
  EXPECT_TRUE(Beside("ZR/Gui.html").empty());
  EXPECT_EQ(m_ui.unscripted, 0);
}

// Stopped while the connection looks at the box (its folders listed for
// what a replacement may have left), with no earlier replacement: the
// command says what is true, that nothing was stored and the box's file is
// as it was, and speaks of no earlier replacement.
TEST_F(BoxPeer, StoppingAnUpgradeWhileTheBoxIsLookedAtSaysWhatTheBoxHolds) {
  const fs::path pagePath = m_dir / "Gui.html";
  ASSERT_TRUE(zr7test::WriteFileBytes(pagePath, "<html>new</html>"));
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("ZR/Gui.html"), "<html>old</html>"));
  // Not connected: the upgrade's connection looks at the box first; the
  // listing of "/" never comes.
  ASSERT_TRUE(m_box->Switch("stall_cmd LIST"));
  m_dialogs.boxWait = [&](const std::string& what) {
    return what == "Upgrading the web page of Zr7..." && m_box->WaitForStall(20000);
  };
  m_ui.openFiles = {{pagePath.string()}};
  m_router.Execute(Cmd::UpgradeGui);
  m_dialogs.boxWait = {};
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text,
            "Failed to Upgrade Zr7 Gui!\n\nStopped before anything was stored: the box's /ZR/Gui.html was not "
            "changed");
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Gui.html")), "<html>old</html>");
  EXPECT_TRUE(Beside("ZR/Gui.html").empty());
  ASSERT_TRUE(m_box->Switch("clear"));
  EXPECT_EQ(m_ui.unscripted, 0);
}

// Stopped during a save or a read of the start-up parameters, the dialog
// says at once what the box's file holds.
TEST_F(BoxPeer, StoppingAParameterSaveOrReadSaysAtOnceWhatTheBoxHolds) {
  CZr7AcqPrm edited = m_startUp;
  edited.SetFileMinutes(30);
  struct Step {
    const char* name;
    const char* hold;  // the command whose last reply the box holds
    const char* wait;  // the wait that is cancelled
    std::function<void(CZr7AcqPrmDlg&)> act;
    std::string message;
  };
  const Step steps[] = {
      {"read", "hold_226 RETR", kWaitStartUp, [](CZr7AcqPrmDlg& d) { d.OnReadPrmFromBox(); },
       "Failed to Read Parameter File in Zr7!\n\nStopped: reading left /ZR/Zr7StartUp.prm on the box as it was"},
      {"save", "hold_226 STOR", "Saving the parameters to Zr7...",
       [](CZr7AcqPrmDlg& d) {
         d.m_fileMinutes = 30;
         d.OnSavePrmToBox();
       },
       "Failed to Save Parameter File in Zr7!\n\nStopped while /ZR/Zr7StartUp.prm was replaced: the box's "
       "/ZR/Zr7StartUp.prm was not changed; what was stored beside it is removed at the next connection to the box"},
  };
  m_dialogs.acqPrm = [&](CZr7AcqPrmDlg& dlg) {
    FakeAcqPrmView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_TRUE(dlg.m_bBoxRead);
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      ASSERT_TRUE(m_box->Switch("clear"));
      ASSERT_TRUE(m_box->Switch(s.hold));
      m_ui.messages.clear();
      m_dialogs.boxWait = [&](const std::string& what) { return what == s.wait && m_box->WaitForStall(20000); };
      const auto t0 = Clock::now();
      s.act(dlg);
      EXPECT_LT(Clock::now() - t0, 30s);  // not the reply time-out of 100 s
      m_dialogs.boxWait = {};
      ASSERT_FALSE(m_ui.messages.empty());
      EXPECT_EQ(m_ui.messages[0].text, s.message);
      EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Warning);
      EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Zr7StartUp.prm")), Bytes(m_startUp));
    }
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::AcqPrm);
  // The next connection removes what the stopped save stored beside the file.
  ASSERT_TRUE(m_box->Switch("clear"));
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  EXPECT_TRUE(Beside("ZR/Zr7StartUp.prm").empty());
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Zr7StartUp.prm")), Bytes(m_startUp));
  EXPECT_EQ(m_ui.unscripted, 0);
}

// A save cut by a lost link after the box's file stepped aside, and a read
// of a box that holds no start-up file: the dialog says what the box holds
// and where its earlier file lies, as the link says it.
TEST_F(BoxPeer, AFailedParameterSaveOrReadSaysWhatTheBoxHolds) {
  m_dialogs.acqPrm = [&](CZr7AcqPrmDlg& dlg) {
    FakeAcqPrmView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    ASSERT_TRUE(dlg.m_bBoxRead);
    ASSERT_TRUE(m_box->Switch("rename_free_only on"));
    ASSERT_TRUE(m_box->Switch("drop_after RNTO 1 refuse"));  // the earlier file has stepped aside
    m_ui.messages.clear();
    dlg.m_fileMinutes = 30;
    dlg.OnSavePrmToBox();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    const std::string& told = m_ui.messages[0].text;
    EXPECT_EQ(told.rfind("Failed to Save Parameter File in Zr7!\n\nThe link to the box was lost while "
                         "/ZR/Zr7StartUp.prm was replaced",
                         0),
              0u)
        << told;
    EXPECT_NE(told.find("the replacement is finished, or else undone, at the next connection to the box"),
              std::string::npos)
        << told;
    EXPECT_EQ(m_ui.messages[0].icon, MsgIcon::Error);
    // What the message speaks of: the box holds the start-up file under no
    // name of its own, only beside it; each name beside it is told.
    EXPECT_FALSE(fs::exists(BoxPath("ZR/Zr7StartUp.prm")));
    const std::vector<std::string> beside = Beside("ZR/Zr7StartUp.prm");
    ASSERT_EQ(beside.size(), 2u);
    const bool earlierNamed = std::any_of(beside.begin(), beside.end(), [&](const std::string& name) {
      return zr7test::ReadFileBytes(BoxPath("ZR/" + name)) == Bytes(m_startUp) && told.find(name) != std::string::npos;
    });
    EXPECT_TRUE(earlierNamed) << told;

    // The next connection settles it; a reset then leaves the box without
    // the file, and a read names the box's answer.
    ASSERT_TRUE(m_box->Switch("clear"));
    ASSERT_TRUE(m_box->Switch("greet_421 off"));
    ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
    ASSERT_TRUE(fs::exists(BoxPath("ZR/Zr7StartUp.prm")));
    m_ui.messages.clear();
    m_ui.answers = {MsgResult::Yes};
    dlg.OnResetBoxPrm();
    ASSERT_FALSE(fs::exists(BoxPath("ZR/Zr7StartUp.prm")));
    m_ui.messages.clear();
    dlg.OnReadPrmFromBox();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    const std::string& read = m_ui.messages[0].text;
    EXPECT_EQ(read, "Failed to Read Parameter File in Zr7!\n\nRETR /ZR/Zr7StartUp.prm failed: the box answered "
                    "\"550 /ZR/Zr7StartUp.prm is not retrievable.\"");
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::AcqPrm);
  EXPECT_EQ(m_dialogs.acqPrms, 1);
}

// The questions of the box whose Yes cannot be undone, in the program's own
// windows: "Reset Parameters in Zr7" and closing the main window during a
// download. No is the default of each, and a Return in the real box keeps
// the box's start-up file and the download going.
TEST_F(BoxPeer, ReturnKeepsTheStartUpFileAndTheRunningDownload) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  CZr7ProApp program(AppFolders{m_settings, m_dir / "program"});
  ASSERT_TRUE(program.InitInstance({QStringLiteral("zr7pro")}));
  CZr7ProDoc& doc = program.Document();
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  std::vector<std::string> asked;
  std::vector<bool> noIsDefault;
  const auto answerWithReturn = [&](QMessageBox* box) {
    asked.push_back(box->text().toStdString());
    noIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::No));
    QWidget* focus = box->focusWidget();
    QTest::keyClick(focus ? focus : box, Qt::Key_Return);
  };

  // "Reset Parameters in Zr7" in the parameter window, then "Exit".
  bool clicked = false;
  ModalDriver reset(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          answerWithReturn(box);
          return false;
        }
        auto* window = qobject_cast<QDialog*>(modal);
        if (window == nullptr) return false;
        if (!window->isActiveWindow()) {  // as the user's click on it makes it
          window->activateWindow();
          return false;
        }
        QPushButton* button = nullptr;
        QPushButton* exit = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
          if (b->text() == "Reset Parameters in Zr7") button = b;
          if (b->text() == "Exit") exit = b;
        }
        if (button == nullptr || exit == nullptr || !button->isEnabled()) return false;  // a wait window
        if (!clicked) {
          clicked = true;
          QTimer::singleShot(0, window, [button] { QTest::mouseClick(button, Qt::LeftButton); });
          return false;
        }
        if (asked.empty()) return false;
        QTest::mouseClick(exit, Qt::LeftButton);
        return true;
      },
      std::chrono::seconds(60));
  ClickMenuEntry(program.Frame().menuBar(), "&Process", "Zr7 Acquisition Parameters...");
  EXPECT_TRUE(reset.Done());
  EXPECT_EQ(asked, std::vector<std::string>{" Do You Want Reset Parameter in Zr7?"});
  EXPECT_EQ(zr7test::ReadFileBytes(BoxPath("ZR/Zr7StartUp.prm")), Bytes(m_startUp));

  // Closing the window while a download runs.
  const fs::path folder = m_dir / "local";
  fs::create_directories(folder);
  doc.WriteDataFolder(folder.string() + "/");
  AddFile(GetUtcTimeT() / 60 * 60 - 3600, 200000);
  ASSERT_TRUE(m_box->Switch("stall_retr 50000"));
  doc.m_boxLink->SetTodayOnly(false);
  ASSERT_TRUE(doc.ConnectAndListBoxFiles());
  ASSERT_TRUE(doc.DownloadInBackground());
  ModalDriver quit([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return false;
    answerWithReturn(box);
    return true;
  });
  EXPECT_FALSE(program.Frame().close());
  EXPECT_TRUE(quit.Done());
  EXPECT_TRUE(program.Frame().isVisible());
  EXPECT_TRUE(doc.m_boxLink->IsRunning());
  EXPECT_EQ(asked, (std::vector<std::string>{" Do You Want Reset Parameter in Zr7?",
                                             "Data is being Downloaded, Do You Still You Want to Quit?"}));
  EXPECT_EQ(noIsDefault, std::vector<bool>(2, true));
  (void)StopAndLogOut(doc).wait_for(20s);
  EXPECT_FALSE(doc.m_boxLink->IsRunning());
}

// "Download Done!" is said after every foreground download, also one that
// follows an import, a close or an opening of a project in the same run of
// the program.
TEST_F(BoxPeer, TheDownloadPaneTellsTheEndOfEveryDialogsRun) {
  const fs::path folder = UseLocalFolder();
  const fs::path edi = zr7test::DataDir() / "exchange" / "impedance.edi";
  const fs::path project = m_dir / "survey.Zr7";
  const int64_t now = GetUtcTimeT() / 60 * 60;
  int files = 0;
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    dlg.m_todayOnly = false;  // the file may lie on another local day
    dlg.OnTodayOnly();
    dlg.OnDownloadAll();
    dlg.SetView(nullptr);
  };
  const struct Way {
    const char* name;
    std::function<void()> act;
  } ways[] = {
      {"nothing between", [] {}},
      {"an EDI import",
       [&] {
         m_ui.openFiles = {{edi.string()}};
         m_router.Execute(Cmd::ImportEdi);
         ASSERT_FALSE(m_doc->Sites().empty());
       }},
      {"a save, then a close",
       [&] {
         m_ui.saveFiles = {project.string()};
         m_router.Execute(Cmd::FileSaveAs);
         ASSERT_TRUE(fs::exists(project));
         m_router.Execute(Cmd::Close);
         ASSERT_TRUE(m_doc->Sites().empty());
       }},
      {"an opening",
       [&] {
         m_ui.openFiles = {{project.string()}};
         m_router.Execute(Cmd::FileOpen);
         ASSERT_FALSE(m_doc->Sites().empty());
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    w.act();
    const std::string name = AddFile(now - 7200 + 600 * files++, 3000);
    m_ui.messages.clear();
    m_router.Execute(Cmd::DownloadData);
    EXPECT_TRUE(fs::exists(folder / name));
    const std::string pane = Pane().value_or("(none)");
    EXPECT_NE(pane.find("   Download Done!"), std::string::npos) << pane;
  }
  m_dialogs.ftpDownload = {};
  EXPECT_EQ(m_ui.unscripted, 0);
}

// The parameter dialog's read of the box stopped by "Cancel": the dialog
// opens with the program's defaults after a message that says they are not
// the box's, and its Zr7 buttons stay off.
TEST_F(BoxPeer, AStoppedParameterReadSaysTheDialogShowsNoBoxsValues) {
  ASSERT_TRUE(m_box->Switch("stall_cmd RETR"));  // the start-up file never comes
  m_dialogs.boxWait = [&](const std::string& what) { return what == kWaitStartUp && m_box->WaitForStall(20000); };
  bool shown = false;
  m_dialogs.acqPrm = [&](CZr7AcqPrmDlg& dlg) {
    FakeAcqPrmView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    shown = true;
    EXPECT_FALSE(dlg.m_bBoxRead);
    EXPECT_EQ(view.boxButtons, false);
    EXPECT_EQ(dlg.m_prm, CZr7AcqPrm::FailedReadDefaults());
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::AcqPrm);
  EXPECT_TRUE(shown);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Reading the parameters of Zr7 was stopped.\n\nThe dialog shows "
                                                     "the program's default parameters, not those of Zr7, and its "
                                                     "Zr7 buttons stay off."});
  m_dialogs.boxWait = {};
  ASSERT_TRUE(m_box->Switch("stall_cmd off"));
}

// A link left idle longer than the reply time-out is opened anew when the
// download dialog opens: the start-up file is read, and no failure of the
// box is told.
TEST_F(BoxPeer, ALinkLeftIdleIsOpenedAnewNotReportedAsAFailureOfTheBox) {
  UseLocalFolder();
  AddFile(GetUtcTimeT() / 60 * 60 - 3600, 5000);
  BoxLinkSettings quick = m_doc->m_boxLink->Settings();
  quick.replyTimeoutSec = 1;
  m_doc->m_boxLink->SetSettings(quick);
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->WaitForIdle(1500, 30000));  // nothing on the link for longer than the time-out
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    EXPECT_EQ(view.rows.size(), 1u);
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
  EXPECT_EQ(m_doc->m_boxLink->FileMinutes(), 10);  // read from the box's start-up file
  EXPECT_EQ(m_ui.unscripted, 0);
}

// A box that keeps an idle link open but no longer answers on it: the
// download dialog proves the link alive with a short wait, opens it anew,
// reads the start-up file and tells no failure (not after the reply
// time-out either).
TEST_F(BoxPeer, AMuteIdleLinkIsOpenedAnewWhenTheDownloadDialogOpens) {
  UseLocalFolder();
  AddFile(GetUtcTimeT() / 60 * 60 - 3600, 5000);
  BoxLinkSettings quick = m_doc->m_boxLink->Settings();
  quick.replyTimeoutSec = 60;
  quick.aliveCheckIdleMs = 300;
  quick.aliveReplySec = 1;
  m_doc->m_boxLink->SetSettings(quick);
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->Switch("mute_idle 1000"));
  ASSERT_TRUE(m_box->WaitForIdle(1200, 30000));  // the box is mute on that link now
  const auto t0 = Clock::now();
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) {
    FakeDownloadView view;
    dlg.SetView(&view);
    dlg.OnInitDialog();
    EXPECT_EQ(view.rows.size(), 1u);
    dlg.SetView(nullptr);
  };
  m_router.Execute(Cmd::DownloadData);
  EXPECT_LT(Clock::now() - t0, 30s);  // not the reply time-out of 60 s
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
  EXPECT_EQ(m_doc->m_boxLink->FileMinutes(), 10);  // read from the box's start-up file
  EXPECT_EQ(m_ui.unscripted, 0);
}

TEST_F(BoxPeer, TheWindowsDownloadUnderTheProgressWindowAndLogTheProtocol) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const fs::path folder = UseLocalFolder();
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string first = AddFile(now - 3600, 3 * 1024 * 1024);
  const std::string second = AddFile(now - 3300, 1000);
  BoxLinkRelay relay(*m_doc->m_boxLink, nullptr);
  QtDocDialogs windows(m_ui, nullptr);
  windows.SetBoxRelay(&relay);
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) { windows.RunFtpDownload(dlg); };
  // The window is shown before the box is listed: it is driven once its
  // grid holds the listing, from inside its own modal loop.
  ModalDriver driver([&](QWidget* modal) {
    auto* window = dynamic_cast<FtpDownloadWindow*>(modal);
    if (!window || window->Grid()->GetRowCount() < 3 || window->Grid()->GetItemText(1, 1).empty()) return false;
    EXPECT_EQ(window->Grid()->GetItemText(1, 1), first);
    EXPECT_EQ(window->Grid()->GetItemText(1, 2), "Last Site");
    window->TodayOnlyCheck()->click();  // the files may lie on another local day
    window->Button("Download All")->click();
    EXPECT_EQ(window->Grid()->GetItemText(1, 2), "Dwnld Last Site");
    EXPECT_EQ(window->Grid()->GetItemText(2, 2), "Dwnld Last Site");
    QApplication::processEvents();  // the protocol lines queued by the worker
    const std::string log = window->Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("USER ZR7"), std::string::npos) << log;
    EXPECT_NE(log.find("PASS **********"), std::string::npos);
    EXPECT_EQ(log.find("QT48062"), std::string::npos);
    window->Button("Hide")->click();
    return true;
  });
  m_router.Execute(Cmd::DownloadData);
  EXPECT_TRUE(driver.Done());
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(zr7test::ReadFileBytes(folder / name), zr7test::ReadFileBytes(BoxPath("Data/" + name))) << name;
  }
  EXPECT_FALSE(m_doc->m_boxLink->TodayOnly());
  EXPECT_TRUE(m_ui.messages.empty());
}

// The states the table shows are those of the folder the window shows: a
// file just downloaded says so at once, and a folder typed in its place (no
// copies there) shows every file as not downloaded, before and after
// "Refresh". Clicked and typed as the user does.
TEST_F(BoxPeer, TheDownloadTableShowsTheStatesOfTheFolderShown) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const fs::path folder = UseLocalFolder();
  const fs::path other = m_dir / "other";
  fs::create_directories(other);
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string older = AddFile(now - 3 * 3600, 5000);
  const std::string last = AddFile(now - 3600, 7000);
  QtDocDialogs windows(m_ui, nullptr);
  m_dialogs.ftpDownload = [&](CFtpDownloadDlg& dlg) { windows.RunFtpDownload(dlg); };
  std::vector<std::vector<std::string>> seen;  // the state column after each step
  ModalDriver driver([&](QWidget* modal) {
    auto* window = dynamic_cast<FtpDownloadWindow*>(modal);
    if (!window || window->Grid()->GetItemText(2, 1).empty() || !window->isActiveWindow()) return false;
    CLumGrid* grid = window->Grid();
    const auto states = [grid] { return std::vector<std::string>{grid->GetItemText(1, 2), grid->GetItemText(2, 2)}; };
    seen.push_back(states());
    // The older file's row, then "Download".
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    QTest::mouseClick(window->Button("Download"), Qt::LeftButton);
    seen.push_back(states());
    // Another folder, typed over the one shown.
    QLineEdit* edit = window->FolderEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(other.string() + "/"));
    seen.push_back(states());
    // The row chosen stays chosen while the states change.
    EXPECT_EQ(window->SelectedGridRows(), std::make_pair(1, 1));
    EXPECT_TRUE(window->Button("Download")->isEnabled());
    QTest::mouseClick(window->Button("Refresh"), Qt::LeftButton);
    seen.push_back(states());
    QTest::mouseClick(window->Button("Hide"), Qt::LeftButton);
    return true;
  });
  m_router.Execute(Cmd::DownloadData);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(zr7test::ReadFileBytes(folder / older), zr7test::ReadFileBytes(BoxPath("Data/" + older)));
  const std::vector<std::vector<std::string>> expected = {{"Acq. Done", "Last Site"},
                                                          {"Downloaded", "Last Site"},
                                                          {"Acq. Done", "Last Site"},
                                                          {"Acq. Done", "Last Site"}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages.front().text;
  // "Hide" keeps the folder shown.
  EXPECT_EQ(zr7test::ReadFileBytes(m_settings / "DataFolder.txt"), other.string() + "/");
}

// "Delete All" in the download window, with the program's own questions: No
// is the default of both, so that Return, Return deletes nothing; the second
// question says how many of the files are not in the download folder; Yes,
// Yes deletes every file but the one the box is recording ("Acquing..."),
// which is never deleted.
TEST_F(BoxPeer, DeleteAllAsksWithNoAsTheDefaultAndKeepsTheFileBeingRecorded) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const fs::path folder = m_dir / "local";
  fs::create_directories(folder);
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string kept = AddFile(now - 5 * 3600, 3000);     // downloaded
  const std::string older = AddFile(now - 4 * 3600, 4000);    // "Acq. Done"
  const std::string last = AddFile(now - 3600, 5000);         // "Last Site"
  const std::string recording = AddFile(now - 60, 6000);      // "Acquing..." (10-minute files)
  ASSERT_TRUE(zr7test::WriteFileBytes(folder / kept, *zr7test::ReadFileBytes(BoxPath("Data/" + kept))));
  const auto onBox = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(BoxPath("Data"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> all = {kept, older, last, recording};

  QtUiServices ui(nullptr);
  QtDocDialogs windows(ui, nullptr);
  QSettings ini(QString::fromStdString((m_settings / "Zr7Pro.ini").string()), QSettings::IniFormat);
  CZr7ProDoc doc(ui, windows, AppFolders{m_settings, m_dir / "program"}, LoadBoxLinkSettings(ini));
  doc.WriteDataFolder(folder.string() + "/");
  CommandRouter router;
  router.SetTargets({&doc});

  // Each round: "Delete All", then the answers to the questions that come,
  // by key or by click.
  enum Answer { kReturn, kYes };
  const std::vector<std::vector<Answer>> rounds = {{kReturn}, {kYes, kReturn}, {kYes, kYes}};
  size_t round = 0;
  size_t asked = 0;     // questions of this round answered
  bool clicked = false; // "Delete All" of this round clicked
  std::vector<std::vector<std::string>> boxAfter;
  std::vector<std::string> questions;
  std::vector<bool> noIsDefault;
  ModalDriver driver(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          if (!clicked || round >= rounds.size() || asked >= rounds[round].size()) {
            ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
            box->done(QMessageBox::Ok);
            return false;
          }
          questions.push_back(box->text().toStdString());
          noIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::No));
          if (rounds[round][asked++] == kReturn) {
            QWidget* focus = box->focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
          } else {
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
          }
          return false;
        }
        // The window is back once its handler has ended (a wait for the box
        // shows its own window only after a moment).
        auto* window = dynamic_cast<FtpDownloadWindow*>(modal);
        if (!window || WaitGoingOn() || window->Grid()->GetItemText(1, 1).empty()) return false;
        if (!window->isActiveWindow()) {  // as the user's click on it makes it
          window->activateWindow();
          return false;
        }
        if (clicked) {  // the round is over
          if (asked < rounds[round].size()) return false;
          boxAfter.push_back(onBox());
          ++round;
          clicked = false;
          asked = 0;
        }
        if (round == rounds.size()) {
          QTest::mouseClick(window->Button("Hide"), Qt::LeftButton);
          return true;
        }
        clicked = true;
        // The click opens the question's own modal loop: it is made after
        // this step has returned.
        QTimer::singleShot(0, window, [button = window->Button("Delete All")] {
          QTest::mouseClick(button, Qt::LeftButton);
        });
        return false;
      },
      std::chrono::seconds(60));
  router.Execute(Cmd::DownloadData);
  EXPECT_TRUE(driver.Done());

  const std::string second = "Do You Realy Like Delete Zr7 File(s)?\n\n3 file(s) to delete; 2 of them are not in the "
                             "download folder \"" + folder.string() + "/\" and will be lost.\n" + recording +
                             " is being recorded: it stays on Zr7.";
  EXPECT_EQ(questions, (std::vector<std::string>{"Do you like to delete ALL TS files in Zr7?",
                                                 "Do you like to delete ALL TS files in Zr7?", second,
                                                 "Do you like to delete ALL TS files in Zr7?", second}));
  EXPECT_EQ(noIsDefault, std::vector<bool>(5, true));
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(boxAfter, (std::vector<std::vector<std::string>>{sorted, sorted, {recording}}));
  // The download folder is untouched.
  EXPECT_TRUE(fs::exists(folder / kept));
}

// The run starts before its progress window: the file it fetches already is
// named at once, and after "Abort" the pane names no file of the run.
TEST_F(BoxPeer, TheProgressWindowNamesTheFileInTransferAndAbortClearsThePane) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  const fs::path folder = UseLocalFolder();
  const std::string name = AddFile(GetUtcTimeT() / 60 * 60 - 3600, 200000);
  ASSERT_TRUE(m_doc->ConnectAndListBoxFiles());
  ASSERT_TRUE(m_box->Switch("stall_retr 50000"));
  m_doc->m_boxLink->SetTodayOnly(false);  // the file may lie on another local day
  BoxLinkRelay relay(*m_doc->m_boxLink, nullptr);
  std::future<BoxResult> run = DownloadFiles(*m_doc, 0, 0);
  ASSERT_TRUE(run.valid());
  ASSERT_TRUE(WaitUntil([&] { return !Pane().value_or("").empty(); }, 20s));
  EXPECT_EQ(Pane(), (folder / name).string() + " ( Files: 0)");

  DownloadProgressWindow window(&relay, [&] { StopAndLogOut(*m_doc); }, nullptr);
  EXPECT_EQ(window.SourceLabel()->text().toStdString(), "Source: /Data/" + name);
  EXPECT_EQ(window.TargetLabel()->text().toStdString(), "Target: " + (folder / name).string());
  window.AbortButton()->click();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(run.get().ok);
  EXPECT_EQ(Pane(), "");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(BoxPeer, TheMainWindowsTimerShowsTheDownloadInItsPane) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  // The program's own start-up: the settings file names the box.
  CZr7ProApp program(AppFolders{m_settings, m_dir / "program"});
  ASSERT_TRUE(program.InitInstance({QStringLiteral("zr7pro")}));
  CZr7ProDoc& doc = program.Document();
  EXPECT_EQ(doc.m_boxLink->Settings().port, m_box->port());
  const fs::path folder = m_dir / "local";
  fs::create_directories(folder);
  doc.WriteDataFolder(folder.string() + "/");
  const int64_t now = GetUtcTimeT() / 60 * 60;
  const std::string first = AddFile(now - 3600, 5000);
  AddFile(now - 3300, 6000);
  doc.m_boxLink->SetTodayOnly(false);
  ASSERT_TRUE(doc.ConnectAndListBoxFiles());
  ASSERT_TRUE(doc.DownloadInBackground());
  ASSERT_TRUE(WaitUntil([&] { return !doc.m_boxLink->IsRunning(); }, 20s));
  QLabel* pane = program.Frame().DownloadPane();
  EXPECT_EQ(pane->text(), "");  // no event handled yet
  program.Frame().OnTimer();     // the box is still logged on: the panes follow
  EXPECT_EQ(pane->text().toStdString(), (folder / first).string() + " ( Files: 2)   Download Done!");
}

// The frame's timer tells the end of a background run once, on the
// user-interface thread, and waits while a modal window is open.
TEST_F(BoxPeer, TheMainWindowsTimerTellsTheEndOfABackgroundRunOnceNotOverADialog) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp();
  CZr7ProApp program(AppFolders{m_settings, m_dir / "program"});
  ASSERT_TRUE(program.InitInstance({QStringLiteral("zr7pro")}));
  CZr7ProDoc& doc = program.Document();
  const fs::path folder = m_dir / "local";
  fs::create_directories(folder);
  doc.WriteDataFolder(folder.string() + "/");
  const int64_t now = GetUtcTimeT() / 60 * 60;
  AddFile(now - 3600, 5000);
  const std::string cr = TsName(now - 7200);
  ASSERT_TRUE(zr7test::WriteFileBytes(BoxPath("Data/" + cr + "\r"), "cr"));
  doc.m_boxLink->SetTodayOnly(false);
  ASSERT_TRUE(doc.ConnectAndListBoxFiles());
  ASSERT_TRUE(doc.DownloadInBackground());
  ASSERT_TRUE(WaitUntil([&] { return !doc.m_boxLink->IsRunning(); }, 20s));

  // Every message box the program opens is read and closed, with whether a
  // dialog of the program was open under it.
  bool dialogOpen = false;
  std::vector<std::pair<std::string, bool>> told;
  ModalDriver boxes([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      told.emplace_back(box->text().toStdString(), dialogOpen);
      box->done(QMessageBox::Ok);
    }
    return false;
  });
  QDialog dialog(&program.Frame());
  ModalDriver ticks([&](QWidget* modal) {
    if (modal != &dialog) return false;
    program.Frame().OnTimer();
    dialog.done(QDialog::Rejected);
    return true;
  });
  dialogOpen = true;
  dialog.exec();
  dialogOpen = false;
  EXPECT_TRUE(ticks.Done());
  EXPECT_TRUE(told.empty());

  program.Frame().OnTimer();  // its message box runs its own loop until read
  program.Frame().OnTimer();
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{
                      {"1 File(s) Left on Zr7\n\n" + cr + "\\r: its name holds a control character", false}}));
}

}  // namespace
