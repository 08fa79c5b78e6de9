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
  auto* view = dialog.findChild<QListView*>("listView");
  if (view == nullptr || view->model() == nullptr) return names;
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
  for (const char* name : {"@", "zS1", "zS2"}) fs::copy_file(fixture / name, data / name);
  fs::copy_file(fixture / "@", data / "@l");
  ASSERT_TRUE(zr7test::WriteFileBytes(data / "notes.txt", "field notes"));
  fs::create_directories(dir / "settings");
  fs::create_directories(dir / "program");

  QtUiServices ui(nullptr);
  ScriptedDocDialogs dialogs;
  CZr7ProDoc doc(ui, dialogs, AppFolders{dir / "settings", dir / "program"}, LoopbackBox(9));
  // The user goes to the folder, waits for its files and types the index
  // file's name.
  bool moved = false;
  bool opened = false;
  std::vector<std::string> listed;
  std::string notes;
  ModalDriver driver([&](QWidget* modal) {
    // After the import, the message of what the files left out.
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && opened) {
      notes = box->text().toStdString();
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
    listed = ListedNames(*dialog);
    if (std::find(listed.begin(), listed.end(), "@l") == listed.end()) return false;  // not listed yet
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (name == nullptr || buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr) return false;
    name->setText("@");
    buttons->button(QDialogButtonBox::Open)->click();
    opened = true;
    return false;
  }, std::chrono::seconds(60));
  doc.Execute(Cmd::ImportZr6);
  EXPECT_TRUE(driver.Done());
  EXPECT_THAT(listed, Contains("@"));
  EXPECT_THAT(listed, Not(Contains("notes.txt")));
  ASSERT_EQ(doc.Sites().size(), 2u);
  EXPECT_EQ(doc.Sites()[0].m_siteName, "S1");
  EXPECT_EQ(doc.Sites()[1].m_siteName, "S2");
  EXPECT_NE(notes.find("the line of S3 is left out"), std::string::npos) << notes;
}

}  // namespace
