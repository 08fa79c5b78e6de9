// The import commands' file pickers as the user sees them: Qt's file dialog
// with the requests the document makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>

#include "App/core/CommandIds.h"
#include "App/core/MtPrcesDlg.h"
#include "App/ui/MtPrcesDlgWidget.h"
#include "libprs/exchange/EdiSite.h"
#include "support/FifoTrap.h"
#include "support/TsTestFiles.h"
#include "platform/qt/QtUiServices.h"
#include "support/BoxTestKit.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

namespace {

// The names the dialog lists in its folder.
std::vector<std::string> ListedNames(QFileDialog& dialog) {
  std::vector<std::string> names;
  // Qt's own file dialog names its list view "listView"; when that child or its model is absent
  // the result is empty, so a caller's search finds nothing and its callback returns false.
  auto* view = dialog.findChild<QListView*>("listView");
  if (view == nullptr || view->model() == nullptr) return names;
  // Rows are read under the view's root index, which is the folder the dialog shows, and only
  // column 0, the name, is taken.
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(root); ++row) {
    names.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
  }
  return names;
}

TEST(ImportPicker, TheZr6PickerShowsAndTakesTheIndexFileNamedAt) {
  TestApp();
  zr7test::TempDir dir;
  const fs::path data = dir / "zr6";
  fs::create_directories(data);
  const fs::path fixture = zr7test::DataDir() / "exchange" / "zr6";
  // Only the site files zS1 and zS2 join the index file "@"; the test expects two sites and a
  // message that S3's line is left out.
  for (const char* name : {"@", "zS1", "zS2"}) fs::copy_file(fixture / name, data / name);
  // A second copy of the index under another name; the driver waits for it to appear in the list
  // before typing.
  fs::copy_file(fixture / "@", data / "@l");
  // A file the picker must not list, as the checks after the import require.
  ASSERT_TRUE(zr7test::WriteFileBytes(data / "notes.txt", "field notes"));
  fs::create_directories(dir / "settings");
  fs::create_directories(dir / "program");

  QtUiServices ui(nullptr);
  ScriptedDocDialogs dialogs;
  CZr7ProDoc doc(ui, dialogs, AppFolders{dir / "settings", dir / "program"}, LoopbackBox(9));
  // The user goes to the folder, waits for its files and types the index
  // file's name.
  bool moved = false;
  // moved and opened record the callback's progress between its calls, listed keeps the last names
  // read, and notes gets the final message's text.
  bool opened = false;
  std::vector<std::string> listed;
  std::string notes;
  // The callback returns true only after the message that follows the import is read and
  // dismissed; every other branch returns false and leaves the dialog for the next call.
  ModalDriver driver([&](QWidget* modal) {
    // After the import, the message of what the files left out.
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && opened) {
      notes = box->text().toStdString();
      box->done(QMessageBox::Ok);
      return true;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr || opened) return false;
    // The first call only moves the dialog to the data folder; its list fills later, so the name
    // is typed on a following call.
    if (!moved) {
      dialog->setDirectory(QString::fromStdString(data.string()));
      moved = true;
      return false;
    }
    listed = ListedNames(*dialog);
    if (std::find(listed.begin(), listed.end(), "@l") == listed.end()) return false;  // not listed yet
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr) return false;
    // "@" is typed though "@l" is listed too, so the file taken is the one with exactly that name.
    name->setText("@");
    buttons->button(QDialogButtonBox::Open)->click();
    opened = true;
    return false;
  }, std::chrono::seconds(60));
  // Execute shows the picker modally; the driver acts on it and on the closing message while the
  // command runs.
  doc.Execute(Cmd::ImportZr6);
  EXPECT_TRUE(driver.Done());
  EXPECT_THAT(listed, Contains("@"));
  EXPECT_THAT(listed, Not(Contains("notes.txt")));
  ASSERT_EQ(doc.Sites().size(), 2u);
  EXPECT_EQ(doc.Sites()[0].m_siteName, "S1");
  EXPECT_EQ(doc.Sites()[1].m_siteName, "S2");
  EXPECT_NE(notes.find("the line of S3 is left out"), std::string::npos) << notes;
}

// Names typed into a picker of several files, a pipe among them: the files
// are taken and the pipe is named with its reason, in "Add Ts Files..." of
// the processing dialog and in "Import EDI Files...".
TEST(ImportPicker, APipeTypedAmongOtherNamesIsNamedWithItsReason) {
  TestApp();
  zr7test::TempDir dir;
  const fs::path data = dir / "data";
  fs::create_directories(data);
  fs::create_directories(dir / "settings");
  fs::create_directories(dir / "program");
  tsgen::Head head = tstest::TinyHead();
  head.serial = 12;
  tstest::WritePattern(data / "box12.TS2", head, 2);
  CMtStn x = MakeSite("X", 1.0, 2.0, 3);
  for (CMtFreq& r : x.m_freqs) r.m_tensor.VarZyx = 0.01;  // an error of 0 read back is named
  // The export must report nothing, and its X.EDI is the file the EDI import should take.
  ASSERT_TRUE(ExportEdiFiles({x}, data.string()).empty());
  ASSERT_TRUE(fs::exists(data / "X.EDI"));

  QtUiServices ui(nullptr);
  // In the picker: its folder, the file listed, then the names typed and
  // "Open"; then the message that comes, read and closed.
  const auto pick = [&](const std::string& listedName, const QString& typed, std::string& told) {
    bool moved = false;
    bool opened = false;
    return std::make_unique<ModalDriver>(
        [&, listedName, typed, moved, opened](QWidget* modal) mutable {
          if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && opened) {
            told = box->text().toStdString();
            box->done(QMessageBox::Ok);
            return true;
          }
          auto* dialog = qobject_cast<QFileDialog*>(modal);
          if (dialog == nullptr || opened) return false;
          if (!moved) {
            dialog->setDirectory(QString::fromStdString(data.string()));
            moved = true;
            return false;
          }
          const std::vector<std::string> listed = ListedNames(*dialog);
          if (std::find(listed.begin(), listed.end(), listedName) == listed.end()) return false;
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
          if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr) return false;
          name->setText(typed);
          buttons->button(QDialogButtonBox::Open)->click();
          opened = true;
          return false;
        },
        std::chrono::seconds(60));
  };

  {
    SCOPED_TRACE("Add Ts Files...");
    // A named pipe beside the TS file; the check after the picker expects that nothing was left
    // waiting on it for a writer.
    zr7test::FifoTrap pipe(data / "pipe.TS2");
    ASSERT_TRUE(pipe.ok());
    CMtPrcesDlg dlg(ui, CMtPrcesDlg::kShortNoise, false);
    MtPrcesDlgWidget window(dlg, ui, nullptr);
    window.show();
    std::string told;
    // Quoted names separated by a space are how Qt's file dialog takes several files typed at
    // once.
    const auto driver = pick("box12.TS2", "\"box12.TS2\" \"pipe.TS2\"", told);
    QTest::mouseClick(window.AddButton(), Qt::LeftButton);
    EXPECT_TRUE(driver->Done());
    EXPECT_TRUE(pipe.Done()) << "the program waited for a writer of the pipe";
    ASSERT_EQ(dlg.FileCount(), 1u);
    EXPECT_EQ(dlg.m_heads[0].m_path, (data / "box12.TS2").string());
    // Only the pipe is refused, named by its bare file name with the reason.
    EXPECT_EQ(told, "These files were left out:\npipe.TS2: it is not a regular file");
  }
  {
    SCOPED_TRACE("Import EDI Files...");
    zr7test::FifoTrap pipe(data / "pipe.edi");
    ASSERT_TRUE(pipe.ok());
    ScriptedDocDialogs dialogs;
    CZr7ProDoc doc(ui, dialogs, AppFolders{dir / "settings", dir / "program"}, LoopbackBox(9));
    std::string told;
    const auto driver = pick("X.EDI", "\"X.EDI\" \"pipe.edi\"", told);
    doc.Execute(Cmd::ImportEdi);
    EXPECT_TRUE(driver->Done());
    EXPECT_TRUE(pipe.Done()) << "the program waited for a writer of the pipe";
    ASSERT_EQ(doc.Sites().size(), 1u);
    EXPECT_EQ(doc.Sites()[0].m_siteName, "X");
    // The EDI import's message names the pipe by its full path, unlike the processing dialog's
    // bare file name.
    EXPECT_NE(told.find((data / "pipe.edi").string() + ": Fail to Open EDI file: it is not a regular file."),
              std::string::npos)
        << told;
  }
}

}  // namespace
