// The processing windows on the offscreen platform: the processing dialog
// shows its logic's table and state and forwards edits, and the progress
// window keeps the program answering while the jobs run.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>

#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/ui/LumGrid.h"
#include "App/ui/MainFrame.h"
#include "App/ui/MtPrcesDlgWidget.h"
#include "App/ui/QtDocDialogs.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/common/FileHelpers.h"
#include "platform/qt/QtWait.h"
#include "support/DocTestKit.h"
#include "support/FifoTrap.h"
#include "support/QtTestApp.h"
#include "support/ScriptedUiServices.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TwoBoxes(const fs::path& dir) {
  std::vector<std::string> files;
  for (uint16_t serial : {12, 13}) {
    tsgen::Head head = tstest::TinyHead();
    head.serial = serial;
    const fs::path path = dir / ("box" + std::to_string(serial) + ".TS2");
    tstest::WritePattern(path, head, 2);
    files.push_back(path.string());
  }
  return files;
}

TEST(MtPrcesWindow, ShowsTheTableAndForwardsEdits) {
  TestApp();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(window.windowTitle(), "Add Zr7 Ts Files For MT Processing");
  EXPECT_EQ(grid->GetColumnCount(), 23);
  EXPECT_EQ(grid->GetRowCount(), 15);
  EXPECT_EQ(grid->GetItemText(0, 1), "File Name ");
  EXPECT_EQ(grid->GetItemText(1, 1), "box12.TS2");
  EXPECT_EQ(grid->GetItemText(2, 3), "13");
  EXPECT_EQ(grid->GetItemText(3, 1), "");
  // Every header reads in full: its column is wider than its text.
  const QFontMetrics metrics(grid->horizontalHeader()->font());
  for (int c = 0; c < grid->GetColumnCount(); ++c) {
    const QString header = QString::fromStdString(grid->GetItemText(0, c)).trimmed();
    EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(header) + 4) << header.toStdString();
  }
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.GpsErrEdit()->text(), "10");
  EXPECT_EQ(window.RefTypeGroup()->checkedId(), 1);
  EXPECT_EQ(window.SiteRuleGroup()->checkedId(), 1);

  // A refused length shows the stored one again; an accepted one is stored.
  grid->SetItemText(1, 7, "-5");
  emit grid->EndEdit(1, 7);
  QApplication::processEvents();
  EXPECT_EQ(grid->GetItemText(1, 7), "50.0");
  grid->SetItemText(1, 7, "75");
  emit grid->EndEdit(1, 7);
  QApplication::processEvents();
  EXPECT_EQ(grid->GetItemText(1, 7), "75.0");
  EXPECT_EQ(dlg.m_heads[0].m_exDipole, 75.0);

  // The second box becomes the remote one: the choice of reference follows.
  grid->SetItemText(2, 2, "Remote");
  emit grid->ComboCloseUp(2, 2);
  QApplication::processEvents();
  EXPECT_EQ(window.RefTypeGroup()->checkedId(), 4);
  EXPECT_EQ(grid->GetItemText(1, 2), "Base");
  EXPECT_EQ(grid->GetItemText(2, 2), "Remote");
}

// "Delete File" removes the file of the row the table shows selected, as the
// user selected it with the mouse or the keys; while no one file's row is
// selected (a header click, Ctrl+A, a drag, a spare row, a row taken out of
// the selection) it is greyed and removes nothing.
TEST(MtPrcesWindow, DeleteFileRemovesTheFileShownSelected) {
  TestApp();
  zr7test::TempDir dir;
  std::vector<std::string> files = TwoBoxes(dir.path());
  {
    tsgen::Head head = tstest::TinyHead();
    head.serial = 14;
    const fs::path path = dir.path() / "box14.TS2";
    tstest::WritePattern(path, head, 2);
    files.push_back(path.string());
  }
  using G = TableGesture;
  const struct Case {
    std::vector<std::pair<G, int>> gestures;
    std::vector<std::string> left;  // the files listed after "Delete File"
  } cases[] = {
      {{{G::ClickRow, 2}}, {"box12.TS2", "box14.TS2"}},
      {{{G::ClickRow, 1}, {G::Down, 0}, {G::Down, 0}}, {"box12.TS2", "box13.TS2"}},
      {{{G::ClickRow, 2}, {G::Header, 0}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 3}, {G::CtrlA, 0}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::DragToRow, 2}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 2}, {G::ClickRow, 6}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 2}, {G::CtrlClickRow, 2}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [g, row] : c.gestures) trace += std::string(GestureName(g)) + " " + std::to_string(row) + "; ";
    SCOPED_TRACE(trace);
    ScriptedUiServices ui;
    CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, files);
    MtPrcesDlgWidget window(dlg, ui, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CLumGrid* grid = window.Grid();
    ASSERT_EQ(grid->GetItemText(3, 1), "box14.TS2");
    for (const auto& [g, row] : c.gestures) MakeTableGesture(grid, g, row);
    EXPECT_EQ(window.DeleteButton()->isEnabled(), c.left.size() == 2u);
    QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
    std::vector<std::string> left;
    for (size_t i = 0; i < dlg.FileCount(); ++i) left.push_back(grid->GetItemText(static_cast<int>(i) + 1, 1));
    EXPECT_EQ(left, c.left);
  }
}

// The highlight of the file table goes with its file: after "Add Ts Files..."
// has put another file on its row, the highlighted file is still the one the
// user clicked, and "Delete File" removes it; after "Clear Ts Files" nothing
// is highlighted, also once files are added again.
TEST(MtPrcesWindow, TheHighlightFollowsItsFileWhenTheListChanges) {
  TestApp();
  zr7test::TempDir dir;
  std::map<int, std::string> box;
  for (uint16_t serial : {12, 13, 14}) {
    tsgen::Head head = tstest::TinyHead();
    head.serial = serial;
    const fs::path path = dir.path() / ("box" + std::to_string(serial) + ".TS2");
    tstest::WritePattern(path, head, 2);
    box[serial] = path.string();
  }
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, {box[12], box[14]});
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CLumGrid* grid = window.Grid();
  const auto listed = [&] {
    std::vector<std::string> names;
    for (size_t i = 0; i < dlg.FileCount(); ++i) names.push_back(grid->GetItemText(static_cast<int>(i) + 1, 1));
    return names;
  };
  ASSERT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box14.TS2"}));
  MakeTableGesture(grid, TableGesture::ClickRow, 2);  // box14

  // Box 13 takes row 2; the highlight moves on with box 14.
  ui.openFiles.push_back({box[13]});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  ASSERT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box13.TS2", "box14.TS2"}));
  EXPECT_EQ(grid->SelectedRow(), 3);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box13.TS2"}));
  // The file is gone, and so is its highlight.
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_FALSE(window.DeleteButton()->isEnabled());

  // Cleared, then filled again: no file is highlighted, none is deleted.
  MakeTableGesture(grid, TableGesture::ClickRow, 2);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.FileCount(), 0u);
  EXPECT_EQ(grid->SelectedRow(), 0);
  ui.openFiles.push_back({box[12], box[13], box[14]});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  ASSERT_EQ(dlg.FileCount(), 3u);
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.FileCount(), 3u);
}

// While it lasts, this thread may not pass over a file's permissions, as a
// user other than root cannot (the capabilities that let root read any file
// are taken out of the thread's effective set, and given back at the end).
class ScopedNoReadOverride {
 public:
  ScopedNoReadOverride() {
    if (::syscall(SYS_capget, &m_head, m_saved) != 0) return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_lowered = ::syscall(SYS_capset, &m_head, lowered) == 0;
  }
  ~ScopedNoReadOverride() {
    if (m_lowered) (void)::syscall(SYS_capset, &m_head, m_saved);
  }
  ScopedNoReadOverride(const ScopedNoReadOverride&) = delete;
  ScopedNoReadOverride& operator=(const ScopedNoReadOverride&) = delete;

 private:
  __user_cap_header_struct m_head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2] = {};
  bool m_lowered = false;
};

// A coil calibration file processing reads: a header and two points of a
// flat 0.3 V/nT.
constexpr const char* kCoilText = "Freq  Amp   Phz\n0.0010 0.300 0.0000\n1.0e+5 0.300 0.0000\n";

// Writes the coil files of ids into the folder cal, and gives the head of a
// tiny five-channel file of the coils H1, H2 and H3.
tsgen::Head CoilHead(const fs::path& cal, std::initializer_list<const char*> ids) {
  fs::create_directories(cal);
  for (const char* id : ids) EXPECT_TRUE(zr7test::WriteFileBytes(cal / (std::string(id) + ".rsp"), kCoilText));
  tsgen::Head head = tstest::TinyHead(5);
  head.hxCoil = "H1";
  head.hyCoil = "H2";
  head.hzCoil = "H3";
  return head;
}

// The calibration folder typed into the window, then the file added with
// "Add Ts Files...".
void AddWithFolder(MtPrcesDlgWidget& window, ScriptedUiServices& ui, const fs::path& cal, const fs::path& file) {
  QTest::keyClicks(window.CalFolderEdit(), QString::fromStdString(cal.string()));
  ui.openFiles.push_back({file.string()});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
}

// A coil file that cannot be read (mode 000) greys OK with a note that says
// why, as a missing coil file does, and OK at once once it can be read.
TEST(MtPrcesWindow, AnUnreadableCoilFileGreysOkAndSaysWhy) {
  TestApp();
  zr7test::TempDir dir;
  const fs::path cal = dir.path() / "cal";
  tsgen::Head head = CoilHead(cal, {"H1", "H2", "H3"});
  const fs::path locked = cal / "H3.rsp";
  fs::permissions(locked, fs::perms::none);
  head.serial = 12;
  const fs::path file = dir.path() / "a.TS2";
  tstest::WritePattern(file, head, 2);

  ScopedNoReadOverride asUser;
  // The same open that reading the coil file makes: where the system still
  // lets this process read it, the file is readable and nothing is refused.
  if (ReadRefusal(locked).empty()) GTEST_SKIP() << "this process may read a file of mode 000";
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, {file.string()});
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  QTest::keyClicks(window.CalFolderEdit(), QString::fromStdString(cal.string()));
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: Fail to open File " +
                                                        locked.string() + ": it cannot be read (Permission denied).");
  // Made readable, the same folder typed again is taken.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  QTest::keyClick(window.CalFolderEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(window.CalFolderEdit(), QString::fromStdString(cal.string()));
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "");
  EXPECT_TRUE(ui.messages.empty());
}

// Each coil file of the files added is read as processing reads it. One
// that processing would refuse (mode 000, a pipe, a folder, empty, 3000
// bytes of junk) is named with its reason, asks nothing and greys OK; a coil
// file or a head's coil id that is missing asks whether the dummy coil file
// may stand in, No by default, and No greys OK with what is missing; so
// does a missing coil file when no dummy could stand in. Return in the
// window then closes nothing and the list stays. A coil id typed into the
// table is checked at once.
TEST(MtPrcesWindow, EachCoilFileIsReadAsProcessingReadsIt) {
  TestApp();
  const std::string question = " Do you want use dummy Qx500 Cal File ?";
  std::string junk(3000, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) % 251u);
  struct Case {
    const char* name;
    std::function<bool(tsgen::Head&, const fs::path& coil)> make;  // false: the system lets it be read
    std::string missing;  // what the question names ("" none); PATH stands for the Hz coil file
    std::string refused;  // what the refusal says ("" none)
    bool dummy = true;    // the dummy coil file is beside the program
  };
  std::unique_ptr<zr7test::FifoTrap> pipe;
  const Case cases[] = {
      {"missing", [](tsgen::Head&, const fs::path& coil) { return fs::remove(coil); }, "PATH Does Not Exit!", ""},
      {"empty Hx coil id",
       [](tsgen::Head& head, const fs::path&) {
         head.hxCoil.clear();
         return true;
       },
       "No Hx coil id in the head of a.TS2!", ""},
      {"mode 000",
       [](tsgen::Head&, const fs::path& coil) {
         fs::permissions(coil, fs::perms::none);
         return !ReadRefusal(coil).empty();
       },
       "", "Fail to open File PATH: it cannot be read (Permission denied)."},
      {"pipe",
       [&pipe](tsgen::Head&, const fs::path& coil) {
         fs::remove(coil);
         pipe = std::make_unique<zr7test::FifoTrap>(coil);
         return pipe->ok();
       },
       "", "Fail to open File PATH: it is not a regular file."},
      {"folder",
       [](tsgen::Head&, const fs::path& coil) { return fs::remove(coil) && fs::create_directory(coil); }, "",
       "Fail to open File PATH: it is a folder."},
      {"empty", [](tsgen::Head&, const fs::path& coil) { return zr7test::WriteFileBytes(coil, ""); }, "",
       "PATH is bad coil calibration file!"},
      {"junk", [&junk](tsgen::Head&, const fs::path& coil) { return zr7test::WriteFileBytes(coil, junk); }, "",
       "PATH is bad coil calibration file!"},
      {"missing without a dummy", [](tsgen::Head&, const fs::path& coil) { return fs::remove(coil); }, "",
       "PATH Does Not Exit! The dummy coil file cannot stand in: No dummy coil file Qx500Dummy.rsp is beside the "
       "program",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    zr7test::ScopedDummyCoilFolder support(dir / "config", c.dummy);
    const fs::path cal = dir / "cal";
    tsgen::Head head = CoilHead(cal, {"H1", "H2", "H3"});
    const fs::path coil = cal / "H3.rsp";
    ScopedNoReadOverride asUser;
    if (!c.make(head, coil)) {
      ADD_FAILURE() << "the case could not be made";
      continue;
    }
    const fs::path file = dir / "a.TS2";
    tstest::WritePattern(file, head, 2);
    const auto withPath = [&](std::string text) {
      if (const size_t at = text.find("PATH"); at != std::string::npos) text.replace(at, 4, coil.string());
      return text;
    };

    ScriptedUiServices ui;
    CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
    MtPrcesDlgWidget window(dlg, ui, nullptr);
    window.show();
    if (!c.missing.empty()) ui.answers.push_back(MsgResult::No);
    AddWithFolder(window, ui, cal, file);
    ASSERT_EQ(dlg.FileCount(), 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    const ScriptedUiServices::ShownMessage& told = ui.messages[0];
    const std::string why = withPath(c.missing.empty() ? c.refused : c.missing);
    if (!c.missing.empty()) {
      EXPECT_EQ(told.text, why + question);
      EXPECT_EQ(told.buttons, MsgButtons::YesNo);
      EXPECT_EQ(told.defaultButton, std::optional<MsgResult>(MsgResult::No));
    } else {
      EXPECT_EQ(told.text, why);
      EXPECT_EQ(told.buttons, MsgButtons::Ok);
      EXPECT_EQ(told.icon, MsgIcon::Error);
    }
    EXPECT_FALSE(window.OkButton()->isEnabled());
    EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: " + why);
    // Return in the window presses its default button, OK, which waits.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.FileCount(), 1u);
    EXPECT_EQ(ui.messages.size(), 1u);
    if (std::string(c.name) == "empty Hx coil id") {
      // The coil id typed into its cell is checked at once.
      window.Grid()->SetItemText(1, 11, "H1");
      emit window.Grid()->EndEdit(1, 11);
      QApplication::processEvents();
      EXPECT_TRUE(window.OkButton()->isEnabled());
      EXPECT_EQ(window.CalNote()->text().toStdString(), "");
    }
    EXPECT_EQ(ui.unscripted, 0);
    if (pipe) {
      EXPECT_TRUE(pipe->Done()) << "the program waited for a writer of the pipe";
    }
    pipe.reset();
  }
}

// A coil file spoilt after the files were added (made junk, or taken away
// while the dummy was not accepted) is met at OK: named, or asked about
// with No as the default; the window stays open with its list.
TEST(MtPrcesWindow, OkReadsTheCoilFilesAgain) {
  TestApp();
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  const fs::path cal = dir / "cal";
  const tsgen::Head head = CoilHead(cal, {"H1", "H2", "H3"});
  const fs::path file = dir / "a.TS2";
  tstest::WritePattern(file, head, 2);
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  AddWithFolder(window, ui, cal, file);
  ASSERT_TRUE(window.OkButton()->isEnabled());
  ASSERT_TRUE(ui.messages.empty());

  ASSERT_TRUE(zr7test::WriteFileBytes(cal / "H2.rsp", "Freq Amp Phz\nnot a number\n"));
  QTest::mouseClick(window.OkButton(), Qt::LeftButton);
  const std::string bad = (cal / "H2.rsp").string() + " is bad coil calibration file!";
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, bad);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(dlg.FileCount(), 1u);
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: " + bad);

  // Mended, then the other coil file gone: Return answers No.
  ASSERT_TRUE(zr7test::WriteFileBytes(cal / "H2.rsp", kCoilText));
  fs::remove(cal / "H1.rsp");
  QTest::mouseClick(window.ClearButton(), Qt::LeftButton);
  ui.answers.push_back(MsgResult::Yes);  // after the add ...
  ui.openFiles.push_back({file.string()});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  ASSERT_EQ(ui.messages.size(), 2u);
  ASSERT_TRUE(window.OkButton()->isEnabled());
  ui.answers.push_back(MsgResult::No);  // ... and at OK
  QTest::mouseClick(window.OkButton(), Qt::LeftButton);
  ASSERT_EQ(ui.messages.size(), 3u);
  const std::string asked = (cal / "H1.rsp").string() + " Does Not Exit! Do you want use dummy Qx500 Cal File ?";
  EXPECT_EQ(ui.messages[1].text, asked);
  EXPECT_EQ(ui.messages[2].text, asked);
  EXPECT_EQ(ui.messages[2].defaultButton, std::optional<MsgResult>(MsgResult::No));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(dlg.FileCount(), 1u);
  EXPECT_FALSE(dlg.m_dummyCal);
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(ui.unscripted, 0);
}

// "MT Process..." in the program's own window, a coil file missing: Return
// to the question after "Add Ts Files..." answers No, and OK waits with the
// file listed. With Yes there, OK asks again: Return answers No, and the
// window stays open with its file, OK waiting. No site is made either way.
TEST(MtPrcesWindow, ReturnAnswersNoToTheDummyCoilQuestionInTheProgram) {
  TestApp();
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  const fs::path cal = dir / "cal";
  const tsgen::Head head = CoilHead(cal, {"H1", "H2"});
  const fs::path file = dir / "0007202405011000.TS2";
  tstest::WritePattern(file, head, 2);
  const std::string question = (cal / "H3.rsp").string() + " Does Not Exit! Do you want use dummy Qx500 Cal File ?";

  CZr7ProApp program(ProgramFoldersIn(dir / "program"));
  ASSERT_TRUE(program.InitInstance({QStringLiteral("zr7pro")}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  for (const bool yesAtAdd : {false, true}) {
    SCOPED_TRACE(yesAtAdd ? "Yes after the add" : "Return after the add");
    std::vector<bool> noIsDefault;
    bool typed = false, picked = false, pressed = false;
    ModalDriver driver(
        [&](QWidget* modal) {
          if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            EXPECT_EQ(box->text().toStdString(), question);
            noIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::No));
            if (yesAtAdd && noIsDefault.size() == 1) {
              QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            } else {
              QWidget* focus = box->focusWidget();
              QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            }
            return false;
          }
          if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
            auto* edit = picker->findChild<QLineEdit*>("fileNameEdit");
            auto* buttons = picker->findChild<QDialogButtonBox*>("buttonBox");
            if (picked || edit == nullptr || buttons == nullptr) return false;
            // The user goes to the file's folder and types its name.
            if (picker->directory().absolutePath().toStdString() != dir.path().string()) {
              picker->setDirectory(QString::fromStdString(dir.path().string()));
              return false;
            }
            edit->setText(QString::fromStdString(file.filename().string()));
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            if (open == nullptr || !open->isEnabled()) return false;
            picked = true;
            QTimer::singleShot(0, picker, [open] { QTest::mouseClick(open, Qt::LeftButton); });
            return false;
          }
          auto* window = dynamic_cast<MtPrcesDlgWidget*>(modal);
          if (window == nullptr) return false;
          if (!window->isActiveWindow()) {  // as the user's click on it makes it
            window->activateWindow();
            return false;
          }
          if (!typed) {
            typed = true;
            QTest::keyClicks(window->CalFolderEdit(), QString::fromStdString(cal.string()));
            QTimer::singleShot(0, window, [window] { QTest::mouseClick(window->AddButton(), Qt::LeftButton); });
            return false;
          }
          if (noIsDefault.empty()) return false;
          EXPECT_EQ(window->Grid()->GetItemText(1, 1), file.filename().string());
          if (yesAtAdd && !pressed) {
            EXPECT_TRUE(window->OkButton()->isEnabled());
            pressed = true;
            // OK asks in a modal loop of its own, after this step.
            QTimer::singleShot(0, window, [window] { QTest::mouseClick(window->OkButton(), Qt::LeftButton); });
            return false;
          }
          if (yesAtAdd && noIsDefault.size() < 2) return false;
          EXPECT_TRUE(window->isVisible());
          EXPECT_FALSE(window->OkButton()->isEnabled());
          EXPECT_EQ(window->CalNote()->text().toStdString(),
                    "OK waits for the coil calibration: " + (cal / "H3.rsp").string() + " Does Not Exit!");
          window->reject();
          return true;
        },
        std::chrono::seconds(60));
    ClickMenuEntry(program.Frame().menuBar(), "&Process", "MT Process...");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(noIsDefault, std::vector<bool>(yesAtAdd ? 2 : 1, true));
    EXPECT_TRUE(program.Document().Sites().empty());
  }
}

// A calibration folder typed into its edit counts as a picked one: OK
// follows the folder as it is typed, and while it waits for coil files the
// window says which.
TEST(MtPrcesWindow, ATypedCalibrationFolderEnablesOk) {
  TestApp();
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  (void)CoilHead(dir / "cal", {"H1", "H2"});
  tsgen::Head head = CoilHead(dir / "full", {"H1", "H2", "H3"});
  head.serial = 12;
  const fs::path file = dir / "a.TS2";
  tstest::WritePattern(file, head, 2);
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  // Added with no calibration folder; the dummy coil file declined.
  ui.openFiles.push_back({file.string()});
  ui.answers.push_back(MsgResult::No);
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: Cal Folder Is Empty!");

  QLineEdit* edit = window.CalFolderEdit();
  QTest::keyClicks(edit, QString::fromStdString((dir / "cal").string()));
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(),
            "OK waits for the coil calibration: " + (dir / "cal" / "H3.rsp").string() + " Does Not Exit!");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QString::fromStdString((dir / "full").string()));
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "");
  EXPECT_EQ(ui.messages.size(), 1u);  // the question when the file was added, no more

  QTest::mouseClick(window.OkButton(), Qt::LeftButton);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_calFolder, (dir / "full").string());
  EXPECT_EQ(dlg.m_datasets.size(), 1u);
  EXPECT_EQ(ui.unscripted, 0);
}

// The start and end times name their zone, local or UTC as "Local Time"
// says, and read in full with it.
TEST(MtPrcesWindow, TheTimesNameTheirZoneAndReadInFull) {
  TestApp();
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));  // 2024-05-01 10:00 UTC, 2 s
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  ASSERT_TRUE(window.LocalTimeBox()->isChecked());
  const struct {
    const char* start;
    const char* end;
  } shown[] = {{"2024-05-01 15:30 UTC+5:30", "2024-05-01 15:30 UTC+5:30"},
               {"2024-05-01 10:00 UTC", "2024-05-01 10:00 UTC"}};
  for (const auto& want : shown) {
    if (&want != shown) window.LocalTimeBox()->click();  // UTC
    EXPECT_EQ(grid->GetItemText(1, CMtPrcesDlg::kStartTimeColumn), want.start);
    EXPECT_EQ(grid->GetItemText(2, CMtPrcesDlg::kEndTimeColumn), want.end);
    for (int c : {CMtPrcesDlg::kStartTimeColumn, CMtPrcesDlg::kEndTimeColumn}) {
      std::string why;
      EXPECT_TRUE(ColumnShowsWhole(grid, c, &why)) << "column " << c << ": " << why;
    }
  }
  EXPECT_FALSE(dlg.m_localTime);
}

// "Keep segments for stack editing": off unless chosen, shown and stored by
// the window, with what keeping them costs beside it; MT mode only.
TEST(MtPrcesWindow, TheKeepSegmentsBoxSaysWhatItCosts) {
  TestApp();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));
  EXPECT_FALSE(dlg.m_keepSegments);
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  QCheckBox* keep = window.KeepSegmentsBox();
  EXPECT_EQ(keep->text(), "Keep segments for stack editing");
  EXPECT_TRUE(keep->isEnabled());
  EXPECT_FALSE(keep->isChecked());
  const QString cost = window.KeepSegmentsCost()->text();
  EXPECT_TRUE(cost.contains("MB") && cost.contains("per site-hour")) << cost.toStdString();
  keep->click();
  EXPECT_TRUE(window.UpdateData(true));
  EXPECT_TRUE(dlg.m_keepSegments);

  // Checked before the window opens: shown checked.
  CMtPrcesDlg again(ui, CMtPrcesDlg::kMt, true);
  again.m_keepSegments = true;
  MtPrcesDlgWidget second(again, ui, nullptr);
  second.show();
  EXPECT_TRUE(second.KeepSegmentsBox()->isChecked());

  CMtPrcesDlg parallel(ui, CMtPrcesDlg::kParNoise, false);
  MtPrcesDlgWidget noise(parallel, ui, nullptr);
  EXPECT_FALSE(noise.KeepSegmentsBox()->isEnabled());
}

TEST(MtPrcesWindow, NoiseModesAndReprocessingLeaveOutWhatTheyDoNotUse) {
  TestApp();
  ScriptedUiServices ui;
  CMtPrcesDlg shortNoise(ui, CMtPrcesDlg::kShortNoise, false);
  MtPrcesDlgWidget noise(shortNoise, ui, nullptr);
  EXPECT_EQ(noise.Grid()->GetItemText(0, 14), "Test ID");
  EXPECT_FALSE(noise.RefTypeGroup()->button(0)->isEnabled());
  EXPECT_FALSE(noise.SiteRuleGroup()->button(3)->isEnabled());
  EXPECT_FALSE(noise.GpsErrEdit()->isEnabled());
  EXPECT_FALSE(noise.MinFreqEdit()->isEnabled());
  EXPECT_FALSE(noise.BrowseButton()->isEnabled());
  EXPECT_FALSE(noise.OkButton()->isEnabled());
  EXPECT_TRUE(noise.AddButton()->isEnabled());

  CMtPrcesDlg site(ui, CMtPrcesDlg::kMt, true);
  MtPrcesDlgWidget again(site, ui, nullptr);
  EXPECT_EQ(again.windowTitle(), "Re-Precessing MT Site");
  EXPECT_FALSE(again.AddButton()->isEnabled());
  EXPECT_FALSE(again.ClearButton()->isEnabled());
  EXPECT_TRUE(again.BrowseButton()->isEnabled());
}

TEST(ProgressWindow, AnswersWhileTheJobsRunAndStaysUntilTheyEnd) {
  TestApp();
  ScriptedUiServices ui;
  QtDocDialogs dialogs(ui, nullptr);
  std::atomic<bool> release{false};
  // The jobs hold until the window lets them go, or give up long after the
  // driver's bound has failed the test.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  std::vector<CJobPool::Job> jobs;
  for (int i = 0; i < 3; ++i) {
    jobs.push_back([&]() -> std::string {
      while (!release && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      return {};
    });
  }
  CJobPool pool(std::move(jobs), 2);
  // Only the window's event loop drives the window, and only it lets the
  // jobs end; closing the window on the way is refused.
  bool closedEarly = false;
  ModalDriver driver([&](QWidget* modal) {
    auto* progress = dynamic_cast<WaitWindow*>(modal);
    if (progress == nullptr) return false;
    EXPECT_EQ(progress->windowTitle(), "MT Processing");
    EXPECT_EQ(progress->TextLabel()->text(), "0 of 3 MT Sites Processed");
    EXPECT_FALSE(progress->CancelButton()->isVisible());
    progress->close();
    closedEarly = !progress->isVisible();
    release = true;
    return true;
  }, std::chrono::minutes(2));
  dialogs.WaitForJobs(pool, "MT Processing", "MT Sites");
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(pool.Finished());
  EXPECT_TRUE(release);
  EXPECT_FALSE(closedEarly);
}

// A long task (a project opened or saved): the window comes up once the task
// has lasted a moment, with the task's text, its megabytes and its bar.
TEST(ProgressWindow, ShowsALongTasksBytesUntilItEnds) {
  TestApp();
  ScriptedUiServices ui;
  QtDocDialogs dialogs(ui, nullptr);
  std::atomic<bool> release{false};
  std::atomic<int64_t> done{0};
  const int64_t total = int64_t{8} << 20;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  CJobPool pool({[&]() -> std::string {
                  done = total / 4;
                  while (!release && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
                  done = total;
                  return {};
                }},
                1);
  ModalDriver driver([&](QWidget* modal) {
    auto* progress = dynamic_cast<WaitWindow*>(modal);
    if (progress == nullptr || progress->Bar()->value() != 250) return false;
    EXPECT_EQ(progress->windowTitle(), "Save Project");
    EXPECT_EQ(progress->TextLabel()->text(), "Writing p.Zr7\n2 of 8 MB");
    EXPECT_TRUE(progress->Bar()->isVisible());
    progress->close();
    EXPECT_TRUE(progress->isVisible());
    release = true;
    return true;
  }, std::chrono::minutes(2));
  EXPECT_TRUE(dialogs.WaitForTask(pool, "Save Project", [&] { return TaskProgress{"Writing p.Zr7", done.load(), total}; },
                                  {}));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(pool.Finished());
}

}  // namespace
