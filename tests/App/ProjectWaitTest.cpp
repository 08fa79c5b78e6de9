// A project's open and save in the real main window on the offscreen
// platform, while the file is read or written: a click on the view and the
// keys typed meanwhile never reach the document, the file holds what the
// window showed when the save began, and "Cancel" stops an open (the
// document stays) or a save (the old file stays).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "App/core/Zr7ProDoc.h"
#include "App/ui/MainFrame.h"
#include "App/ui/ViewWidget.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/plot/MtCurvePlot.h"
#include "platform/qt/QtWait.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

namespace fs = std::filesystem;

// Runs act once, from the program's own loop, as soon as hold holds a
// project's bytes (the open or save is under way, in its wait). Not done
// within its bound: the test fails and the hold lets go, so nothing hangs.
class WhileHeld {
 public:
  WhileHeld(ScopedProjectIoHold& hold, std::function<void()> act)
      : m_hold(hold), m_act(std::move(act)), m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(60)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(5);
  }
  bool Done() const { return m_done; }

 private:
  void Tick() {
    if (m_done) return;
    if (m_hold.Holding()) {
      m_done = true;
      m_timer.stop();
      m_act();
    } else if (std::chrono::steady_clock::now() > m_deadline) {
      ADD_FAILURE() << "no open or save came to be held within its bound";
      m_timer.stop();
      m_hold.Release();
    }
  }

  ScopedProjectIoHold& m_hold;
  std::function<void()> m_act;
  std::chrono::steady_clock::time_point m_deadline;
  QTimer m_timer;
  bool m_done = false;
};

// In the file dialog of an open (modal), types path and presses "Open", once
// (picked then true); false when modal is no file dialog.
bool PickFile(QWidget* modal, const fs::path& path, bool& picked) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  if (!dialog) return false;
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
  if (picked || !name || !buttons || !buttons->button(QDialogButtonBox::Open)) return true;
  picked = true;
  name->setText(QString::fromStdString(path.string()));
  buttons->button(QDialogButtonBox::Open)->click();
  return true;
}

// The program in its main window, showing the site curves of one site with
// mouse editing on (a click on a point disables it).
class ProjectWait : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    m_program = std::make_unique<CZr7ProApp>(ProgramFoldersIn(m_dir.path()));
    ASSERT_TRUE(m_program->InitInstance({QStringLiteral("zr7pro")}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    Doc().Work().SetSites({MakeSite("A01", 45.5, 7.25, 4)});
    Doc().m_bMouseEdit = true;
    View()->Invalidate();
    View()->UpdateBuffer();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
  }

  CMainFrame& Frame() { return m_program->Frame(); }
  CZr7ProDoc& Doc() { return m_program->Document(); }
  ViewWidget* View() { return Frame().View(); }
  // Where point i of the site's XY resistivity curve is drawn.
  QPoint PointAt(int i) {
    View()->UpdateBuffer();
    const CPlotFrame& rho = Doc().m_curvePlot.m_frames[CMtCurvePlot::kRho];
    const PlotPoint& p = rho.m_curves.at(0).at(static_cast<size_t>(i));
    DcPoint pt;
    EXPECT_TRUE(rho.WorldToScreen(p.x, p.y, pt));
    return {pt.x, pt.y};
  }
  bool Enabled(int i) { return Doc().Sites().at(0).m_freqs.at(static_cast<size_t>(i)).m_bRhoX; }

  zr7test::TempDir m_dir;
  std::unique_ptr<CZr7ProApp> m_program;
};

// Ctrl+S, and while the file is written a click on a point and Ctrl+S
// again: neither reaches the document; the file holds the edit made before
// the save, the title is clean, and the same click edits once the save is
// over.
TEST_F(ProjectWait, InputDuringASaveNeverReachesTheDocument) {
  const fs::path project = m_dir / "survey.Zr7";
  ASSERT_TRUE(Doc().OnSaveDocument(project.string()));
  QTest::mouseClick(View(), Qt::LeftButton, {}, PointAt(1));
  ASSERT_FALSE(Enabled(1));
  ASSERT_TRUE(Frame().isWindowModified());

  const QPoint other = PointAt(2);
  bool waiting = false;
  ScopedProjectIoHold hold;
  WhileHeld during(hold, [&] {
    waiting = WaitGoingOn();
    QTest::mouseClick(View(), Qt::LeftButton, {}, other);
    // The file may be written to its end now: the keys still come while
    // the program waits.
    hold.Release();
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
  });
  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(during.Done());
  EXPECT_TRUE(waiting);
  QApplication::processEvents();

  EXPECT_TRUE(Enabled(2));
  EXPECT_FALSE(Enabled(1));
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_FALSE(Frame().isWindowModified());
  {
    DocFixture reader;
    ASSERT_TRUE(reader.doc.OnOpenDocument(project.string()));
    ASSERT_EQ(reader.doc.Sites().size(), 1u);
    EXPECT_FALSE(reader.doc.Sites()[0].m_freqs[1].m_bRhoX);
    EXPECT_TRUE(reader.doc.Sites()[0].m_freqs[2].m_bRhoX);
  }
  // The click that was dropped edits now.
  QTest::mouseClick(View(), Qt::LeftButton, {}, other);
  EXPECT_FALSE(Enabled(2));
  EXPECT_TRUE(Frame().isWindowModified());
}

// "Cancel" in the wait of a save: the old file stays byte for byte, with no
// temporary file beside it, and the document stays modified; a message says
// that the save was stopped.
TEST_F(ProjectWait, CancelStopsASaveAndTheOldFileStays) {
  const fs::path project = m_dir / "survey.Zr7";
  ASSERT_TRUE(Doc().OnSaveDocument(project.string()));
  const std::string before = zr7test::ReadFileBytes(project).value_or("");
  QTest::mouseClick(View(), Qt::LeftButton, {}, PointAt(1));
  ASSERT_TRUE(Frame().isWindowModified());

  ScopedProjectIoHold hold(64);
  bool cancelled = false;
  std::string said;
  ModalDriver driver([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      said = box->text().toStdString();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return true;
    }
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (cancelled || !wait || !wait->isVisible() || !hold.Holding()) return false;
    EXPECT_EQ(wait->windowTitle(), "Save Project");
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    cancelled = true;
    return false;
  });
  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(said, "Saving \"" + project.string() +
                      "\" was stopped: the file holds what it held before, and the project is not saved.");

  EXPECT_TRUE(zr7test::ReadFileBytes(project) == before);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_dir.path())) ++files;
  EXPECT_EQ(files, 3);  // survey.Zr7, settings, program
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_TRUE(Frame().isWindowModified());
  EXPECT_FALSE(Enabled(1));
  // The next save goes through.
  hold.Release();
  Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(Frame().isWindowModified());
  EXPECT_FALSE(zr7test::ReadFileBytes(project) == before);
}

// Ctrl+O and a project picked; while it is read a click on the view and
// Ctrl+S are dropped, and "Cancel" stops the reading: the document is the
// one shown before, unchanged and unsaved, and a message says so.
TEST_F(ProjectWait, CancelStopsAnOpenAndTheDocumentStays) {
  const fs::path other = m_dir / "other.Zr7";
  {
    DocFixture writer;
    writer.doc.Work().SetSites({MakeSite("B01", 46.0, 7.0, 4), MakeSite("B02", 46.1, 7.0, 4)});
    ASSERT_TRUE(writer.doc.OnSaveDocument(other.string()));
  }
  const std::string path = Doc().GetPathName();
  const QPoint p = PointAt(2);

  ScopedProjectIoHold hold(400);
  bool picked = false;
  bool cancelled = false;
  std::string said;
  ModalDriver driver([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      said = box->text().toStdString();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return true;
    }
    if (PickFile(modal, other, picked)) return false;
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (cancelled || !wait || !wait->isVisible() || !hold.Holding()) return false;
    EXPECT_EQ(wait->windowTitle(), "Open Project");
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    cancelled = true;
    // The file may be read to its end now: the click and the keys still
    // come while the program waits, and the open stays cancelled.
    hold.Release();
    QTest::mouseClick(View(), Qt::LeftButton, {}, p);
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    return false;
  });
  QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(picked);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(said, "Opening \"" + other.string() + "\" was stopped: the project shown stays as it was.");
  QApplication::processEvents();

  ASSERT_EQ(Doc().Sites().size(), 1u);
  EXPECT_EQ(Doc().Sites()[0].m_siteName, "A01");
  EXPECT_TRUE(Enabled(2));
  EXPECT_EQ(Doc().GetPathName(), path);
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_FALSE(fs::exists(m_dir / "Untitled.Zr7"));
  // Opened again, the project comes.
  ASSERT_TRUE(Doc().OnOpenDocument(other.string()));
  EXPECT_EQ(Doc().Sites().size(), 2u);
}

// A project whose site count was made 2 of its 3, opened with Ctrl+O in
// the main window: a message says how many bytes were left unread and what
// was read. Ctrl+S then asks before it replaces the file: Return keeps the
// file (Cancel is the default), Yes replaces it with the two sites shown.
TEST_F(ProjectWait, SavingOverBytesTheOpenLeftUnreadAsksFirst) {
  const fs::path damaged = m_dir / "damaged.Zr7";
  std::string bytes;
  {
    DocFixture writer;
    writer.doc.Work().SetSites(
        {MakeSite("B01", 46.0, 7.0, 4), MakeSite("B02", 46.1, 7.0, 4), MakeSite("B03", 46.2, 7.0, 4)});
    bytes = SavedBytes(writer.doc, damaged);
  }
  ASSERT_FALSE(bytes.empty());
  const int32_t two = 2;
  bytes.replace(4, 4, reinterpret_cast<const char*>(&two), 4);
  ASSERT_TRUE(zr7test::WriteFileBytes(damaged, bytes));

  std::vector<std::string> said;
  bool picked = false;
  ModalDriver opener([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      said.push_back(box->text().toStdString());
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return true;
    }
    (void)PickFile(modal, damaged, picked);
    return false;
  });
  QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(opener.Done());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(" bytes after the project its counts describe, which were not read"), std::string::npos)
      << said[0];
  EXPECT_NE(said[0].find("Shown is what was read: 2 sites, 0 short-circuit tests and 0 parallel-noise tests."),
            std::string::npos)
      << said[0];
  ASSERT_EQ(Doc().Sites().size(), 2u);
  ASSERT_EQ(Doc().GetPathName(), damaged.string());

  // Ctrl+S asks; Return takes the default answer.
  const auto save = [&](std::function<void(QMessageBox*)> answer) {
    std::string asked;
    ModalDriver driver([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box || !box->isVisible()) return false;
      asked = box->text().toStdString();
      answer(box);
      return true;
    });
    Frame().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(driver.Done());
    QApplication::processEvents();
    return asked;
  };
  bool cancelIsDefault = false;
  const std::string asked = save([&](QMessageBox* box) {
    cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_NE(asked.find("\"" + damaged.string() + "\" holds "), std::string::npos) << asked;
  EXPECT_NE(asked.find("Replace it with the project as shown, and lose them?"), std::string::npos) << asked;
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_TRUE(zr7test::ReadFileBytes(damaged) == bytes);

  // Yes replaces the file with what the window shows.
  EXPECT_EQ(save([](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); }), asked);
  DocFixture reader;
  reader.doc.OnNewDocument();
  ASSERT_TRUE(reader.doc.OnOpenDocument(damaged.string()));
  EXPECT_TRUE(reader.ui.messages.empty());
  ASSERT_EQ(reader.doc.Sites().size(), 2u);
  EXPECT_EQ(reader.doc.Sites()[1].m_siteName, "B02");
}

// "Cancel" in the wait of an open picked from the recent files: the project
// stays in the list for the next try (only a file that cannot be opened
// leaves it).
TEST_F(ProjectWait, CancellingAnOpenOfARecentFileKeepsItInTheList) {
  const fs::path other = m_dir / "other.Zr7";
  {
    DocFixture writer;
    writer.doc.Work().SetSites({MakeSite("B01", 46.0, 7.0, 4), MakeSite("B02", 46.1, 7.0, 4)});
    ASSERT_TRUE(writer.doc.OnSaveDocument(other.string()));
  }
  m_program->AddRecentFile(other.string());
  ASSERT_EQ(m_program->RecentFiles().Files(), std::vector<std::string>{other.string()});

  ScopedProjectIoHold hold(400);
  bool cancelled = false;
  ModalDriver driver([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {  // the open was stopped
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return true;
    }
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (cancelled || !wait || !wait->isVisible() || !hold.Holding()) return false;
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    cancelled = true;
    hold.Release();
    return false;
  });
  ClickMenuEntry(Frame().menuBar(), "&File", QString::fromStdString("&1 " + other.string()));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(Doc().Sites().size(), 1u);
  EXPECT_EQ(Doc().Sites()[0].m_siteName, "A01");
  EXPECT_EQ(m_program->RecentFiles().Files(), std::vector<std::string>{other.string()});
}

// A Return, an Enter or a Space typed while a project is written or read
// stops nothing: "Cancel" is no default button and never has the focus, and
// the save or open goes through.
TEST_F(ProjectWait, AKeyTypedIntoTheWaitStopsNothing) {
  const fs::path project = m_dir / "survey.Zr7";
  ASSERT_TRUE(Doc().OnSaveDocument(project.string()));
  const fs::path other = m_dir / "other.Zr7";
  {
    DocFixture writer;
    writer.doc.Work().SetSites({MakeSite("B01", 46.0, 7.0, 4), MakeSite("B02", 46.1, 7.0, 4)});
    ASSERT_TRUE(writer.doc.OnSaveDocument(other.string()));
  }
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    if (save) {
      QTest::mouseClick(View(), Qt::LeftButton, {}, PointAt(1));
      ASSERT_TRUE(Frame().isWindowModified());
    }
    ScopedProjectIoHold hold(400);
    bool typed = false;
    std::vector<std::string> said;
    // Answers any message (none is expected) until the test's end.
    ModalDriver answer(
        [&](QWidget* modal) {
          if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said.push_back(box->text().toStdString());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          }
          return false;
        },
        std::chrono::seconds(60));
    ModalDriver driver([&](QWidget* modal) {
      auto* wait = dynamic_cast<WaitWindow*>(modal);
      if (typed || !wait || !wait->isVisible() || !hold.Holding()) return false;
      EXPECT_FALSE(wait->CancelButton()->isDefault());
      EXPECT_NE(wait->focusWidget(), wait->CancelButton());
      // The keys go where the window sends them: to its focus widget.
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QWidget* focus = wait->focusWidget();
        QTest::keyClick(focus ? focus : wait, key);
      }
      EXPECT_FALSE(wait->CancelPressed());
      typed = true;
      hold.Release();
      return true;
    });
    if (save) {
      QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    } else {
      ASSERT_TRUE(Doc().OpenDocumentFile(other.string()));
    }
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(typed);
    EXPECT_EQ(said, std::vector<std::string>{});
    if (save) {
      EXPECT_FALSE(Frame().isWindowModified());
      DocFixture reader;
      ASSERT_TRUE(reader.doc.OnOpenDocument(project.string()));
      EXPECT_FALSE(reader.doc.Sites().at(0).m_freqs.at(1).m_bRhoX);
    } else {
      EXPECT_EQ(Doc().Sites().size(), 2u);
      EXPECT_EQ(Doc().GetPathName(), other.string());
    }
  }
}

// "Save As", and "Cancel" pressed once the new file has taken its name: the
// save is done (the stop came too late): the window's title is clean, the
// project is the new file's, which holds it, and no stop is told.
TEST_F(ProjectWait, ACancelAfterTheFileHasTakenItsNameLeavesTheSaveDone) {
  const fs::path project = m_dir / "survey.Zr7";
  ASSERT_TRUE(Doc().OnSaveDocument(project.string()));
  const fs::path renamed = m_dir / "renamed.Zr7";
  QTest::mouseClick(View(), Qt::LeftButton, {}, PointAt(1));
  ASSERT_TRUE(Frame().isWindowModified());

  ScopedProjectIoHold hold{ScopedProjectIoHold::AfterRename{}};
  bool picked = false;
  bool cancelled = false;
  std::vector<std::string> said;
  // Answers any message (none is expected) until the test's end.
  ModalDriver answer(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          said.push_back(box->text().toStdString());
          if (box->button(QMessageBox::Ok)) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          else box->reject();
        }
        return false;
      },
      std::chrono::seconds(60));
  ModalDriver driver([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      if (picked || !name || !buttons || !buttons->button(QDialogButtonBox::Save)) return false;
      // The dialog picks the project's own file in its list once its folder
      // is read, and a picked file goes before the typed name: the list's
      // choice is cleared as a click beside it clears it, the new name typed,
      // and Save pressed only while the dialog holds the new name.
      for (QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>()) {
        if (list->selectionModel()) list->selectionModel()->clearSelection();
      }
      name->setText(QString::fromStdString(renamed.string()));
      const QStringList chosen = dialog->selectedFiles();
      if (chosen.size() != 1 || chosen.front().toStdString() != renamed.string()) return false;
      picked = true;
      buttons->button(QDialogButtonBox::Save)->click();
      return false;
    }
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (!wait || !wait->isVisible() || !hold.Holding()) return false;
    // The new file has its name already.
    EXPECT_TRUE(fs::exists(renamed));
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    cancelled = true;
    hold.Release();
    return true;
  });
  ClickMenuEntry(Frame().menuBar(), "&File", "Save &As...");
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(picked);
  EXPECT_TRUE(cancelled);
  QApplication::processEvents();
  EXPECT_EQ(said, std::vector<std::string>{});
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_FALSE(Frame().isWindowModified());
  EXPECT_EQ(Doc().GetPathName(), renamed.string());
  DocFixture reader;
  ASSERT_TRUE(reader.doc.OnOpenDocument(renamed.string()));
  EXPECT_FALSE(reader.doc.Sites().at(0).m_freqs.at(1).m_bRhoX);
}

}  // namespace
