// The windows of site editing: the main menu with every command reachable,
// the site list window, and the site-wide dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/ui/LumGrid.h"
#include "App/ui/MainFrame.h"
#include "App/ui/MenuTable.h"
#include "App/ui/MtStnListWindow.h"
#include "App/ui/SiteWideWindows.h"
#include "App/ui/StaticRefCalcDlg.h"
#include "App/ui/ViewWidget.h"
#include "App/ui/Zr7Bar.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/EdiSite.h"
#include "platform/qt/QtCommandBinder.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/TsTestFiles.h"

namespace fs = std::filesystem;

namespace {

// The program started on folders of its own; its box is a port of this
// machine that nothing serves.
class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    m_program = std::make_unique<CZr7ProApp>(ProgramFoldersIn(m_dir.path()));
    ASSERT_TRUE(m_program->InitInstance({QStringLiteral("zr7pro")}));
  }
  zr7test::TempDir m_dir;
  std::unique_ptr<CZr7ProApp> m_program;
};

TEST_F(MainMenu, EveryCommandHasAHandlerAndIsShown) {
  CZr7ProApp& program = *m_program;
  program.Frame().Binder().UpdateAll();
  int commands = 0;
  for (const MenuDef& menu : MainMenuTable()) {
    for (const MenuEntry& entry : menu.entries) {
      if (entry.id <= 0) continue;
      ++commands;
      SCOPED_TRACE(std::string(menu.title) + " " + entry.label);
      EXPECT_TRUE(program.Router().HasHandler(entry.id));
      QAction* action = program.Frame().Binder().Action(entry.id);
      ASSERT_NE(action, nullptr);
      EXPECT_TRUE(action->isVisible());
    }
  }
  EXPECT_GT(commands, 50);
  // Without sites the site commands are shown greyed.
  EXPECT_FALSE(program.Frame().Binder().Action(Cmd::SiteList)->isEnabled());
  program.Document().Work().SetSites({MakeSite("A", 45.0, 7.0, 2)});
  program.Frame().Binder().UpdateAll();
  EXPECT_TRUE(program.Frame().Binder().Action(Cmd::SiteList)->isEnabled());
  program.Document().Work().ClearSites();
}

// The commands that once had a handler but no way to reach them are in the
// window's menus, each enabled by its own rule.
TEST_F(MainMenu, TheStaticShiftViewAndTheBoxCommandsAreInTheMenus) {
  CZr7ProApp& program = *m_program;
  QtCommandBinder& binder = program.Frame().Binder();
  // Every action of every menu of the window's menu bar, with its menu.
  std::map<QAction*, QString> shown;
  for (QAction* top : program.Frame().menuBar()->actions()) {
    if (!top->menu()) continue;
    for (QAction* entry : top->menu()->actions()) shown[entry] = top->text();
  }
  for (const auto& [id, menu] : {std::pair{Cmd::StaticShiftView, "&View"}, std::pair{Cmd::Disconnect, "&Process"},
                                 std::pair{Cmd::EncodeFirmware, "&Process"}}) {
    QAction* action = binder.Action(id);
    ASSERT_NE(action, nullptr) << id;
    ASSERT_TRUE(shown.count(action)) << id << " is in no menu";
    EXPECT_EQ(shown[action], menu) << id;
    EXPECT_FALSE(action->text().isEmpty()) << id;
  }
  QAction* staticShift = binder.Action(Cmd::StaticShiftView);
  QAction* disconnect = binder.Action(Cmd::Disconnect);
  QAction* encode = binder.Action(Cmd::EncodeFirmware);
  EXPECT_TRUE(staticShift->isCheckable());

  // Static-shift view: three sites or more, in the modes that show apparent
  // resistivity or Bostick depths; checked while it is on.
  CZr7ProDoc& doc = program.Document();
  struct Case {
    size_t sites;
    int mode;
    bool on;
    bool enabled;
  } cases[] = {{2, 0, false, false}, {3, 0, false, true}, {3, 5, false, false}, {3, 6, true, true},
               {3, 13, false, true}, {3, 9, false, false}};
  for (const Case& c : cases) {
    doc.Work().ClearSites();
    for (size_t i = 0; i < c.sites; ++i) doc.Work().AddSite(MakeSite("S", 45.0 + 0.01 * i, 7.0, 2));
    doc.m_nDisplayMode = DisplayMode{c.mode};
    doc.m_bStaticShiftView = c.on;
    binder.UpdateAll();
    EXPECT_EQ(staticShift->isEnabled(), c.enabled) << c.sites << " sites, mode " << c.mode;
    EXPECT_EQ(staticShift->isChecked(), c.on) << c.sites << " sites, mode " << c.mode;
  }
  // Disconnect while a download runs (none here); packing a firmware image
  // needs no box.
  EXPECT_FALSE(disconnect->isEnabled());
  EXPECT_TRUE(encode->isEnabled());
  doc.Work().ClearSites();
}


std::vector<std::string> SiteNames(const CZr7ProDoc& doc) {
  std::vector<std::string> names;
  for (const CMtStn& s : doc.Sites()) names.push_back(s.m_siteName);
  return names;
}

// "MT Site List..." opened from the Edit menu of the program's window: the
// row shown selected is the one "Delete MT  Site" deletes and the one that is
// current after Close or Escape. The list's buttons and its question are
// clicked and its keys pressed as the user does.
TEST_F(MainMenu, TheSiteListActsOnTheRowItShowsSelected) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  const struct Case {
    int current;       // the current site when the list opens
    bool deleteIt;     // "Delete MT  Site", Yes
    bool escape;       // the list closed with Escape, else with "Close"
    std::vector<std::string> left;
    int currentAfter;
    bool header = false;  // a click on the "Latitude(deg)" header first: no row is chosen
  } cases[] = {
      {1, false, true, {"A01", "A02", "A03"}, 1},
      {2, false, false, {"A01", "A02", "A03"}, 2},
      {1, true, true, {"A01", "A03"}, 1},
      {2, true, false, {"A01", "A02"}, 1},  // the new last row takes the selection
      {0, true, true, {"A02", "A03"}, 0},
      // Delete is greyed, and the current site stays as it was.
      {2, false, false, {"A01", "A02", "A03"}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("site " + std::to_string(c.current) + (c.header ? ", header" : "") + (c.deleteIt ? ", deleted" : "") +
                 (c.escape ? ", Escape" : ", Close"));
    doc.Work().SetSites({MakeSite("A01", 45.0, 7.0, 2), MakeSite("A02", 45.01, 7.0, 2), MakeSite("A03", 45.02, 7.0, 2)});
    doc.Work().SelectStn(c.current);
    program.Frame().Binder().UpdateAll();

    int step = 0;
    int shownRow = -1;
    std::string question;
    ModalDriver driver([&](QWidget* modal) {
      auto* list = dynamic_cast<MtStnListWindow*>(modal);
      if (step == 0) {
        // The list is up, its table has the focus.
        if (!list || !list->isActiveWindow() || !list->Grid()->hasFocus()) return false;
        shownRow = list->Grid()->GetSelectedCellRange().minRow;
        if (c.header) {
          QHeaderView* header = list->Grid()->horizontalHeader();
          QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                            QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
          EXPECT_FALSE(list->DeleteButton()->isEnabled());
        }
        if (!c.deleteIt) {
          step = 2;
        } else {
          // The click opens the question's own modal loop: it is made after
          // this step has returned, so that the question is offered next.
          QTimer::singleShot(0, list, [button = list->DeleteButton()] { QTest::mouseClick(button, Qt::LeftButton); });
          step = 1;
          return false;
        }
      }
      if (step == 1) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        question = box->text().toStdString();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        step = 2;
        return false;
      }
      if (!list) return false;
      if (c.escape) {
        QTest::keyClick(list->Grid(), Qt::Key_Escape);
      } else {
        QPushButton* close = nullptr;
        for (QPushButton* b : list->findChildren<QPushButton*>())
          if (b->text() == "Close") close = b;
        if (!close) return false;
        QTest::mouseClick(close, Qt::LeftButton);
      }
      return true;
    });
    ClickMenuEntry(program.Frame().menuBar(), "&Edit", "MT Site List...");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(shownRow, c.current + 1);
    // The question names the site it deletes.
    const std::string named = "A0" + std::to_string(c.current + 1) + " (row " + std::to_string(c.current + 1) + " of 3)";
    EXPECT_EQ(question, c.deleteIt ? "Do You Want Delete This Site?\n\n" + named : "");
    EXPECT_EQ(SiteNames(doc), c.left);
    EXPECT_EQ(doc.CurStn(), c.currentAfter);
  }
  doc.Work().ClearSites();
}

// Types a name into a file picker of the program and presses its Open or
// Save button; false while the picker is not ready for it.
bool TypeIntoPicker(QFileDialog* picker, const std::string& name) {
  auto* edit = picker->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = picker->findChild<QDialogButtonBox*>("buttonBox");
  if (edit == nullptr || buttons == nullptr) return false;
  QPushButton* accept = buttons->button(QDialogButtonBox::Open);
  if (accept == nullptr) accept = buttons->button(QDialogButtonBox::Save);
  if (accept == nullptr) return false;
  edit->setText(QString::fromStdString(name));
  if (!accept->isEnabled()) return false;
  // The picker may ask a question of its own in a modal loop of its own: the
  // click is made after the driver's step has returned.
  QTimer::singleShot(0, picker, [accept] { QTest::mouseClick(accept, Qt::LeftButton); });
  return true;
}

// Every question whose Yes deletes, merges or overwrites for good, met as the
// user meets it in the program's own windows: No is its default, and a Return
// in the real box answers No, so that nothing changes.
TEST_F(MainMenu, ReturnAnswersNoToEveryQuestionWhoseYesCannotBeUndone) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  const fs::path ts = m_dir.path() / "ts";
  fs::create_directories(ts);
  const fs::path recording = ts / "000120240501100.TS2";
  tstest::WritePattern(recording, tstest::TinyHead(5, 8, 100), 3);
  const std::string recorded = zr7test::ReadFileBytes(recording).value();
  ASSERT_TRUE(zr7test::WriteFileBytes(ts / "copy.TS2", "an earlier copy"));

  const auto threeSites = [&] {
    doc.Work().SetSites({MakeSite("A01", 45.0, 7.0, 2), MakeSite("A02", 45.01, 7.0, 2), MakeSite("A03", 45.02, 7.0, 2)});
    doc.Work().EditSite(1).m_freqs[1].m_bPhsY = false;  // turned off by hand
    doc.Work().SelectStn(1);
  };
  const auto sitesKept = [&] {
    EXPECT_EQ(SiteNames(doc), (std::vector<std::string>{"A01", "A02", "A03"}));
    EXPECT_FALSE(doc.Sites()[1].m_freqs[1].m_bPhsY);
  };
  const auto filesKept = [&] {
    EXPECT_EQ(zr7test::ReadFileBytes(recording), recorded);
    EXPECT_EQ(zr7test::ReadFileBytes(ts / "copy.TS2"), "an earlier copy");
  };
  struct Case {
    const char* name;
    std::function<void()> fill;
    const char* menu;
    const char* entry;
    const char* button;              // the button of the window the entry opens that asks; null: none
    std::vector<std::string> typed;  // the names typed into the pickers that come, in order
    std::string question;            // how the question begins
    std::function<void()> kept;
  };
  const Case cases[] = {
      {"delete a site", threeSites, "&Edit", "MT Site List...", "Delete MT  Site", {},
       "Do You Want Delete This Site?", sitesKept},
      {"combine duplicate sites",
       [&] {
         doc.Work().SetSites(
             {MakeSite("A01", 45.0, 7.0, 2), MakeSite("A01b", 45.000036, 7.0, 2), MakeSite("A03", 45.02, 7.0, 2)});
         doc.m_maxGpsErr = 10.0;
       },
       "&Edit", "MT Site List...", nullptr, {}, "Duplicate MT Sites:",
       [&] { EXPECT_EQ(SiteNames(doc), (std::vector<std::string>{"A01", "A01b", "A03"})); }},
      {"delete a parallel-noise test",
       [&] { doc.Work().SetParTests({MakeParTest("P1"), MakeParTest("P2"), MakeParTest("P3")}); }, "&Edit",
       "Parallel Noise List...", "Delete Test", {}, "Do You Want Delete This Test Data?",
       [&] { EXPECT_EQ(doc.ParTests().size(), 3u); }},
      {"delete a short-circuit test",
       [&] {
         doc.Work().SetShortTests(
             {MakeSite("S1", 45.0, 7.0, 1), MakeSite("S2", 45.0, 7.0, 1), MakeSite("S3", 45.0, 7.0, 1)});
       },
       "&Edit", "Short Circuit Noise List...", "Delete Test Data", {}, "Do You Want Delete This Test Data?",
       [&] { EXPECT_EQ(doc.ShortTests().size(), 3u); }},
      {"enable every frequency", threeSites, "&Edit", "Enable All Frequencies", nullptr, {},
       " Do You Like Enable All Frequencies?", sitesKept},
      // The picker's own question about the file it names comes first.
      {"replace the recording shown", {}, "&Time Series", "Save Time Series File ...", nullptr,
       {recording.string()}, recording.string() + " is the recording shown.", filesKept},
      {"replace a file the picker did not name", {}, "&Time Series", "Save Time Series File ...", nullptr,
       {(ts / "copy.TS3").string()}, (ts / "copy.TS2").string() + " already exists.", filesKept},
  };
  bool tsOpen = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Work().ClearSites();
    if (c.fill) c.fill();
    if (std::string(c.menu) == "&Time Series" && !tsOpen) {
      // The recording is shown, opened as the user opens it.
      ModalDriver open([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        return picker != nullptr && TypeIntoPicker(picker, recording.string());
      });
      ClickMenuEntry(program.Frame().menuBar(), "&Time Series", "Open Time Series File...");
      ASSERT_TRUE(open.Done());
      ASSERT_TRUE(doc.m_tsPlot.IsFileOpen());
      tsOpen = true;
    }
    program.Frame().Binder().UpdateAll();

    std::vector<std::string> asked;
    std::vector<bool> noIsDefault;
    size_t typed = 0;
    QFileDialog* lastPicker = nullptr;
    bool clicked = false;
    ModalDriver driver(
        [&](QWidget* modal) {
          if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const std::string text = box->text().toStdString();
            if (text.rfind(c.question, 0) == 0) {
              asked.push_back(text);
              noIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::No));
              QWidget* focus = box->focusWidget();
              QTest::keyClick(focus ? focus : box, Qt::Key_Return);
              return false;
            }
            if (text.find("already exists.\nDo you want to replace it?") != std::string::npos) {
              QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);  // the picker's own
              return false;
            }
            ADD_FAILURE() << "unexpected message: " << text;
            box->done(QMessageBox::Ok);
            return false;
          }
          if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
            // Once: the picker stays the modal window until its click is made.
            if (typed < c.typed.size() && picker != lastPicker && TypeIntoPicker(picker, c.typed[typed])) {
              ++typed;
              lastPicker = picker;
            }
            return false;
          }
          auto* window = qobject_cast<QDialog*>(modal);
          if (window == nullptr) return false;
          if (!window->isActiveWindow()) {  // as the user's click on it makes it
            window->activateWindow();
            return false;
          }
          if (c.button && asked.empty()) {
            if (clicked) return false;
            QPushButton* button = nullptr;
            for (QPushButton* b : window->findChildren<QPushButton*>())
              if (b->text() == c.button) button = b;
            if (button == nullptr || !button->isEnabled()) return false;
            clicked = true;
            // The click opens the question's own modal loop: it is made after
            // this step has returned.
            QTimer::singleShot(0, window, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return false;
          }
          if (asked.empty()) return false;
          window->reject();  // "Close"
          return true;
        },
        std::chrono::seconds(60));
    ClickMenuEntry(program.Frame().menuBar(), c.menu, c.entry);
    EXPECT_EQ(typed, c.typed.size());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(noIsDefault, std::vector<bool>{true}) << asked[0];
    c.kept();
  }
  doc.Work().ClearSites();
}

// The site list and the two noise-test lists, opened from the Edit menu:
// after each gesture that leaves no one row selected their Delete button is
// greyed, and Close or Escape leaves the current site or test as it was
// (not the first), also where another row was clicked before the gesture
// took its highlight away.
TEST_F(MainMenu, ListsWithNoOneRowSelectedChooseNothing) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  struct List {
    const char* entry;
    std::function<void()> fill;  // three items, the second one current
    std::function<int()> current;
    std::function<size_t()> count;
  };
  const List lists[] = {
      {"MT Site List...",
       [&] {
         doc.Work().SetSites(
             {MakeSite("A01", 45.0, 7.0, 2), MakeSite("A02", 45.01, 7.0, 2), MakeSite("A03", 45.02, 7.0, 2)});
         doc.Work().SelectStn(1);
       },
       [&] { return doc.CurStn(); }, [&] { return doc.Sites().size(); }},
      {"Parallel Noise List...",
       [&] {
         doc.Work().SetParTests({MakeParTest("P1"), MakeParTest("P2"), MakeParTest("P3")});
         doc.Work().SelectPar(1);
       },
       [&] { return doc.CurPar(); }, [&] { return doc.ParTests().size(); }},
      {"Short Circuit Noise List...",
       [&] {
         doc.Work().SetShortTests(
             {MakeSite("S1", 45.0, 7.0, 1), MakeSite("S2", 45.0, 7.0, 1), MakeSite("S3", 45.0, 7.0, 1)});
         doc.Work().SelectShort(1);
       },
       [&] { return doc.CurShort(); }, [&] { return doc.ShortTests().size(); }},
  };
  int run = 0;
  for (const List& list : lists) {
    // Gestures that leave no one row selected: the third row is a spare one.
    for (const auto& [g, row] : {std::pair{TableGesture::Header, 1}, std::pair{TableGesture::CtrlA, 1},
                                 std::pair{TableGesture::DragToRow, 2}, std::pair{TableGesture::ClickRow, 5}})
    for (const bool clickFirst : {false, true}) {
      // Each gesture, with and without the click before it, ends with Escape
      // in one list and with "Close" in the next (four gestures a list).
      const bool escape = (run / 2 + run / 8 + clickFirst) % 2 == 0;
      ++run;
      SCOPED_TRACE(std::string(list.entry) + ", " + (clickFirst ? "row 3 clicked, then " : "") + GestureName(g) +
                   " " + std::to_string(row) + (escape ? ", Escape" : ", Close"));
      list.fill();
      program.Frame().Binder().UpdateAll();
      bool made = false;
      bool deleteGreyed = false;
      ModalDriver driver([&](QWidget* modal) {
        auto* window = qobject_cast<QDialog*>(modal);
        CLumGrid* grid = window ? window->findChild<CLumGrid*>() : nullptr;
        if (!grid || !window->isActiveWindow()) return false;
        QPushButton* close = nullptr;
        QPushButton* del = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
          if (b->text() == "Close") close = b;
          if (b->text().startsWith("Delete")) del = b;
        }
        if (!close || !del) return false;
        EXPECT_EQ(grid->SelectedRow(), 2);  // the current one is shown selected
        if (clickFirst) {
          MakeTableGesture(grid, TableGesture::ClickRow, 3);
          EXPECT_EQ(grid->SelectedRow(), 3);
          EXPECT_TRUE(del->isEnabled());
        }
        MakeTableGesture(grid, g, row);
        const LumCellRange shown = grid->GetSelectedCellRange();
        if (g == TableGesture::ClickRow) {
          EXPECT_EQ(grid->SelectedRow(), 5);
        } else {
          EXPECT_TRUE(shown.IsValid() && shown.maxRow > shown.minRow) << shown.minRow << " to " << shown.maxRow;
        }
        made = true;
        deleteGreyed = !del->isEnabled();
        if (escape) {
          QTest::keyClick(grid, Qt::Key_Escape);
        } else {
          QTest::mouseClick(close, Qt::LeftButton);
        }
        return true;
      });
      ClickMenuEntry(program.Frame().menuBar(), "&Edit", list.entry);
      EXPECT_TRUE(driver.Done());
      EXPECT_TRUE(made);
      EXPECT_TRUE(deleteGreyed);
      EXPECT_EQ(list.count(), 3u);
      EXPECT_EQ(list.current(), 1);
    }
  }
  doc.Work().ClearSites();
}

TEST(SiteListWindow, ShowsTheSitesAndRestoresARefusedValue) {
  TestApp();
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.0, 7.0, 2), MakeSite("B", 45.01, 7.0, 2), MakeSite("C", 45.02, 7.0, 2)});
  CMtStnListDlg logic(f.doc);
  logic.m_nCurItem = 1;
  MtStnListWindow window(logic, f.ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(window.windowTitle(), "MT Site List");
  EXPECT_EQ(grid->GetRowCount(), 1 + 3 + 8);
  EXPECT_EQ(grid->GetItemText(0, 2), "Latitude(deg)");
  EXPECT_EQ(grid->GetItemText(2, 10), "B");
  EXPECT_EQ(grid->GetSelectedCellRange().minRow, 2);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  EXPECT_FALSE(window.CombineButton()->isEnabled());
  EXPECT_EQ(window.DeleteButton()->text(), "Delete MT  Site");

  grid->SetItemText(2, 2, "123");
  emit grid->EndEdit(2, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->GetItemText(2, 2), "45.01000");
  ASSERT_EQ(f.ui.messages.size(), 1u);

  grid->setCurrentCell(8, 1);  // a cell of a spare row (table row 9)
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  grid->setCurrentCell(2, 1);  // the third site's row
  f.ui.answers = {MsgResult::Yes};
  window.DeleteButton()->click();
  EXPECT_EQ(grid->GetRowCount(), 1 + 2 + 8);
  EXPECT_EQ(grid->GetItemText(3, 10), "");
  EXPECT_EQ(grid->GetSelectedCellRange().minRow, 2);  // the new last row
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
}

// The start and end times read in full with their zone, the longest one
// included.
TEST(SiteListWindow, TimesReadInFullWithTheirZone) {
  TestApp();
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  DocFixture f;
  CMtStn site = MakeSite("A", 45.0, 7.0, 2);
  site.m_startTime = MakeTime(2024, 7, 3, 9, 46);
  site.m_endTime = MakeTime(2024, 7, 3, 10, 46) - 5;
  f.doc.Work().SetSites({site});
  CMtStnListDlg logic(f.doc);
  logic.m_bLocalTime = true;
  MtStnListWindow window(logic, f.ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(grid->GetItemText(1, CMtStnListDlg::kStartTime), "2024-07-03 15:16 UTC+5:30");
  EXPECT_EQ(grid->GetItemText(1, CMtStnListDlg::kEndTime), "2024-07-03 16:16 UTC+5:30");
  for (int c : {CMtStnListDlg::kStartTime, CMtStnListDlg::kEndTime}) {
    std::string why;
    EXPECT_TRUE(ColumnShowsWhole(grid, c, &why)) << "column " << c << ": " << why;
  }
}

TEST(SiteWideWindows, TheStrikeEditFollowsTheChoice) {
  TestApp();
  ScriptedUiServices ui;
  CRotAllSiteDlg values;
  values.m_strike = 12.5;
  values.m_profileAzimuth = 33;
  RotAllSiteWindow window(values, ui, nullptr);
  const auto choice = [&window](RotateAllChoice c) { return window.Choice(ToInt(c)); };
  window.show();
  EXPECT_EQ(window.AzimuthEdit()->text(), "33");
  EXPECT_TRUE(choice(RotateAllChoice::ToProfile)->isChecked());
  EXPECT_FALSE(window.StrikeEdit()->isEnabled());
  choice(RotateAllChoice::FixStrike)->click();
  EXPECT_TRUE(window.StrikeEdit()->isEnabled());
  choice(RotateAllChoice::MaxZxy)->click();
  EXPECT_FALSE(window.StrikeEdit()->isEnabled());
  choice(RotateAllChoice::FixStrike)->click();
  choice(RotateAllChoice::ToProfile)->click();  // leaves the edit as it was
  EXPECT_TRUE(window.StrikeEdit()->isEnabled());
  window.StrikeEdit()->setText("north");
  window.accept();
  EXPECT_EQ(ui.messages.back().text, "Enter a number.");
  EXPECT_EQ(window.result(), QDialog::Rejected);
  window.StrikeEdit()->setText("-15");
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(values.m_rotateType, RotateAllChoice::ToProfile);
  EXPECT_EQ(values.m_strike, -15.0);
}

TEST(SiteWideWindows, DeleteFrequenciesTakesAnyTwoNumbers) {
  TestApp();
  ScriptedUiServices ui;
  CDelFreqDlg values;
  DelFreqWindow window(values, ui, nullptr);
  window.show();
  EXPECT_EQ(window.MaxEdit()->text(), "70000");
  EXPECT_TRUE(window.Scope(1)->isChecked());
  window.MaxEdit()->setText("5");
  window.MinEdit()->setText("500");
  window.Scope(0)->click();
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(values.m_freqMax, 5.0);
  EXPECT_EQ(values.m_freqMin, 500.0);
  EXPECT_EQ(values.m_scope, 0);

  CSetImpModeDlg mode;
  SetImpModeWindow modeWindow(mode, ui, nullptr);
  modeWindow.show();
  EXPECT_EQ(modeWindow.windowTitle(), "Set All Sites Impedance Mode");
  EXPECT_TRUE(modeWindow.Choice(1)->isChecked());
  modeWindow.Choice(2)->click();
  modeWindow.accept();
  EXPECT_EQ(mode.m_mode, 2);
}

}  // namespace

namespace {

// "Static Shift Corrected Curves" from the View menu of the program's window:
// checked while it is on; turned on for sites not yet corrected it runs the
// correction once, and not again on every later turn.
TEST_F(MainMenu, TheStaticShiftViewShowsItsCheckMarkAndAsksForTheCorrectionOnce) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  doc.Work().SetSites({MakeSite("A01", 45.0, 7.0, 4), MakeSite("A02", 45.01, 7.0, 4), MakeSite("A03", 45.02, 7.0, 4),
                       MakeSite("A04", 45.03, 7.0, 4)});
  doc.Work().SelectStn(0);
  doc.ShowMode(DisplayMode::SiteCurves);
  QtCommandBinder& binder = program.Frame().Binder();
  binder.UpdateAll();
  QAction* view = binder.Action(Cmd::StaticShiftView);
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->isChecked());

  int corrections = 0;
  const auto toggle = [&](bool answerCorrection) {
    ModalDriver driver([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CStaticRefCalcDlg*>(modal);
      if (!dialog) return false;
      ++corrections;
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == (answerCorrection ? "Correct" : "Exit")) QTest::mouseClick(b, Qt::LeftButton);
      }
      return true;
    }, std::chrono::seconds(60));
    doc.ShowMode(DisplayMode::SiteCurves);
    binder.UpdateAll();
    ClickMenuEntry(program.Frame().menuBar(), "&View", "Static Shift Corrected Curves");
    QCoreApplication::processEvents();
    binder.UpdateAll();
  };
  // On: the correction's dialog comes (Exit: the reference is computed, no
  // factor changed); the entry is checked.
  toggle(false);
  EXPECT_EQ(corrections, 1);
  EXPECT_TRUE(doc.m_bStaticShiftView);
  EXPECT_TRUE(view->isChecked());
  // Off, and on again: no second correction dialog.
  toggle(false);
  EXPECT_FALSE(doc.m_bStaticShiftView);
  EXPECT_FALSE(view->isChecked());
  toggle(false);
  EXPECT_EQ(corrections, 1);
  EXPECT_TRUE(doc.m_bStaticShiftView);
  EXPECT_TRUE(view->isChecked());
  doc.Work().ClearSites();
}

// The section chosen in the toolbar's plot-type box over sites not turned to
// the profile: a Return to the question keeps every site's rotation and its
// static-shift factors (rotating all sites sets them back to 1).
TEST_F(MainMenu, ReturnToTheSectionsRotateQuestionKeepsTheStaticShift) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  // Three sites along an east-west line, their records in the north-south axes.
  doc.Work().SetSites({MakeSite("A01", 45.0, 7.0, 2), MakeSite("A02", 45.0, 7.01, 2), MakeSite("A03", 45.0, 7.02, 2)});
  doc.Work().EditSites([](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_staticShift[CMtStn::kSsXyFactor] = 2.0;
  });
  doc.Work().SelectStn(0);
  doc.ShowMode(DisplayMode::SiteCurves);
  program.Frame().Binder().UpdateAll();
  QComboBox* plotType = program.Frame().Bar()->PlotTypeBox();
  ASSERT_NE(plotType, nullptr);
  std::vector<bool> noIsDefault;
  ModalDriver driver([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    EXPECT_EQ(box->text().toStdString().rfind("Not All Sites Rotated in Profile Azimuth", 0), 0u);
    noIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::No));
    QWidget* focus = box->focusWidget();
    QTest::keyClick(focus ? focus : box, Qt::Key_Return);
    return false;
  }, std::chrono::seconds(60));
  // Down the box with the keys, as far as the EMAP section.
  plotType->setFocus();
  for (int step = 0; step < 20 && plotType->currentIndex() != 8; ++step) QTest::keyClick(plotType, Qt::Key_Down);
  ASSERT_EQ(plotType->currentIndex(), 8);
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 8);
  ASSERT_EQ(noIsDefault.size(), 1u);
  EXPECT_TRUE(noIsDefault[0]);
  for (const CMtStn& s : doc.Sites()) {
    EXPECT_EQ(s.m_staticShift[CMtStn::kSsXyFactor], 2.0) << s.m_siteName;
    EXPECT_EQ(s.m_rotateType, RotateType::OrigAxis) << s.m_siteName;
  }
  doc.Work().ClearSites();
}

// "Spline Filter Static Shift Correction..." from the Edit menu: the mode
// the user picks in the dialog decides which factors are set, the range
// typed decides which records measure the shift, and the dialog opens again
// on the mode last chosen.
TEST_F(MainMenu, TheStaticShiftDialogsModeAndRangeDecideTheCorrection) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  // Four sites 1.1 km apart with records at 2000, 1000, 500 and 250 Hz; the
  // third reads 100 times the others' resistivity at 2000 Hz only.
  std::vector<CMtStn> sites;
  for (int k = 0; k < 4; ++k) {
    CMtStn s = MakeSite("A0" + std::to_string(k + 1), 45.0 + 0.01 * k, 7.0, 4);
    for (CMtFreq& r : s.m_freqs) {
      r.m_freq *= 20.0;
      r.m_tensor.Zxy = std::sqrt(100.0 * r.m_freq / 0.4) * std::complex<double>(1, 1);
      r.m_tensor.Zyx = -r.m_tensor.Zxy;
      if (k == 2 && r.m_freq > 1500.0) {
        r.m_tensor.Zxy *= 10.0;
        r.m_tensor.Zyx *= 10.0;
      }
    }
    sites.push_back(s);
  }
  doc.Work().SetSites(sites);
  doc.Work().SelectStn(0);
  doc.ShowMode(DisplayMode::SiteCurves);

  const auto correct = [&](const char* mode, const char* min, const char* max, bool* modeShown = nullptr,
                           const char* shownMode = nullptr) {
    ModalDriver driver([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CStaticRefCalcDlg*>(modal);
      if (!dialog) return false;
      for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (modeShown && b->text() == shownMode) *modeShown = b->isChecked();
      }
      for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->text() == mode) QTest::mouseClick(b, Qt::LeftButton);
      }
      for (auto [edit, text] : {std::pair{dialog->MinEdit(), min}, std::pair{dialog->MaxEdit(), max}}) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
      }
      // Clicked once the step has returned: a refusal's message box would
      // be a modal window of its own, which the driver's bound closes.
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == "Correct") {
          QMetaObject::invokeMethod(b, [b] { QTest::mouseClick(b, Qt::LeftButton); }, Qt::QueuedConnection);
        }
      }
      return true;
    }, std::chrono::seconds(60));
    program.Frame().Binder().UpdateAll();
    ClickMenuEntry(program.Frame().menuBar(), "&Edit", "Spline Filter Static Shift Correction...");
    QCoreApplication::processEvents();
    EXPECT_TRUE(driver.Done());
  };
  const auto factor = [&](size_t site, int mode) {
    return doc.Sites()[site].m_staticShift[static_cast<size_t>(CMtStn::kSsXyFactor + mode)];
  };

  // "YX Mode" over 250 to 2000 Hz, every record: the YX factors are set,
  // the XY ones stay.
  correct("YX Mode", "250", "2000");
  EXPECT_EQ(doc.m_ssMode, 1);
  EXPECT_LT(factor(2, 1), 0.5);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(factor(k, 0), 1.0) << k;

  // "XY Mode" over 250 to 1000 Hz, below the third site's shallow body: no
  // shift to take out there; the dialog opened on "YX Mode".
  bool yxShown = false;
  correct("XY Mode", "250", "1000", &yxShown, "YX Mode");
  EXPECT_TRUE(yxShown);
  EXPECT_EQ(doc.m_ssMode, 0);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(factor(k, 0), 1.0, 1e-9) << k;
  EXPECT_LT(factor(2, 1), 0.5);  // the YX factors of the first run
  doc.Work().ClearSites();
}

}  // namespace

namespace {

// Ctrl+click on the site curves of a site that keeps no segments: the
// program says why no stack page comes (with the edit flag off the click
// would do nothing at all).
TEST_F(MainMenu, ACtrlClickOnASiteWithoutSegmentsSaysWhy) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  doc.Work().SetSites({MakeSite("A01", 45.0, 7.0, 4)});
  doc.Work().SelectStn(0);
  doc.ShowMode(DisplayMode::SiteCurves);
  doc.m_bMouseEdit = false;
  ASSERT_FALSE(doc.HasStackData());
  QWidget* view = program.Frame().View();
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    std::string said;
    ModalDriver driver([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return false;
      said = box->text().toStdString();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      return true;
    }, std::chrono::seconds(60));
    QTest::mouseClick(view, button, Qt::ControlModifier, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Done(); }, 60000));
    EXPECT_EQ(said.rfind("A01 keeps no segments, so it cannot be stack-edited.", 0), 0u) << said;
    EXPECT_EQ(doc.m_nDisplayMode, DisplayMode::SiteCurves);
  }
  // The application keeps the modifiers of the last input event: a plain
  // click (which does nothing here) leaves none held for later tests.
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
  doc.Work().ClearSites();
}

}  // namespace

namespace {

// A stack of the program's own processing with unit, unrelated H: Ex = Zxy
// Hy, Ey = Zyx Hx and Hz = Tx Hx + Ty Hy, each with noise of its own.
CCrossPow StackOf(std::complex<double> zxy, std::complex<double> zyx, std::complex<double> tx,
                  std::complex<double> ty) {
  using enum ChannelSlot::Index;
  CCrossPow s(7, 8.0);
  s.SetElement(Ex, Ex, std::norm(zxy) + 0.1);
  s.SetElement(Ey, Ey, std::norm(zyx) + 0.1);
  s.SetElement(Hx, Hx, 1.0);
  s.SetElement(Hy, Hy, 1.0);
  s.SetElement(Hz, Hz, std::norm(tx) + std::norm(ty) + 0.01);
  s.SetElement(Ex, Hy, zxy);
  s.SetElement(Ey, Hx, zyx);
  s.SetElement(Hz, Hx, tx);
  s.SetElement(Hz, Hy, ty);
  s.SetElement(Ex, Hz, zxy * std::conj(ty));
  s.SetElement(Ey, Hz, zyx * std::conj(tx));
  return s;
}

// A processed site and another program's impedances 4 m away, combined in
// the site list opened from the Edit menu ("Combine Duplicate MT Sites?"
// answered Yes with a click), then exported with "Export EDI Files... " into
// the folder chosen in the window's own picker: the one file written holds
// every record of the combined site, which reads back with its points and
// values, and the processed records' tipper in its tipper blocks.
TEST_F(MainMenu, ACombinedSiteIsExportedWholeFromTheWindow) {
  CZr7ProApp& program = *m_program;
  CZr7ProDoc& doc = program.Document();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  const std::complex<double> tx(0.15, -0.05);
  const std::complex<double> ty(-0.1, 0.25);
  CMtStn own = MakeSite("C01", 45.0, 7.0, 3);  // 100, 50 and 25 Hz
  own.m_hzCoil = "Z1";
  for (CMtFreq& r : own.m_freqs) {
    r.m_crossPow = StackOf(r.m_tensor.Zxy, r.m_tensor.Zyx, tx, ty);
    r.m_tensor = CImpTensor();
  }
  own.m_freqs[1].m_bRhoY = false;  // turned off by hand
  CMtStn theirs = MakeSite("T01", 45.000036, 7.0, 4);
  for (CMtFreq& r : theirs.m_freqs) {
    r.m_freq *= 1.5;  // 150 to 18.75 Hz
    r.m_tensor.VarZyx = 0.02;
  }
  theirs.m_freqs[2].m_bPhsX = false;  // turned off by hand
  doc.Work().SetSites({own, theirs});
  doc.m_maxGpsErr = 10.0;
  program.Frame().Binder().UpdateAll();

  std::string question;
  ModalDriver combine(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          question = box->text().toStdString();
          QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
          return false;
        }
        auto* list = dynamic_cast<MtStnListWindow*>(modal);
        if (list == nullptr || question.empty() || !list->isActiveWindow()) return false;
        QPushButton* close = nullptr;
        for (QPushButton* b : list->findChildren<QPushButton*>())
          if (b->text() == "Close") close = b;
        if (close == nullptr) return false;
        QTest::mouseClick(close, Qt::LeftButton);
        return true;
      },
      std::chrono::seconds(60));
  ClickMenuEntry(program.Frame().menuBar(), "&Edit", "MT Site List...");
  ASSERT_TRUE(combine.Done());
  EXPECT_NE(question.find("Do You Like to Combine Duplicate MT Sites?"), std::string::npos) << question;
  ASSERT_EQ(doc.Sites().size(), 1u);
  const CMtStn combined = doc.Sites()[0];
  ASSERT_EQ(combined.m_freqs.size(), 7u);

  const fs::path out = m_dir.path() / "export";
  fs::create_directories(out);
  std::vector<std::string> said;
  ModalDriver pick(
      [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          said.push_back(box->text().toStdString());
          box->done(QMessageBox::Ok);
          return false;
        }
        auto* picker = qobject_cast<QFileDialog*>(modal);
        return picker != nullptr && TypeIntoPicker(picker, out.string());
      },
      std::chrono::seconds(60));
  ClickMenuEntry(program.Frame().menuBar(), "&File", "Export EDI Files... ");
  ASSERT_TRUE(pick.Done());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 60000));
  EXPECT_EQ(said, std::vector<std::string>());

  // The one file, read back: every record, its points and values.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(out)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string text = zr7test::ReadFileBytes(files[0]).value_or("");
  CMtStn back;
  std::vector<std::string> warnings;
  ASSERT_EQ(ImportEdiFile(files[0].string(), 50.0, back, warnings), "");
  ExpectRecordsReadBack(combined, back);
  // The tipper of the processed records (100, 50 and 25 Hz: the second,
  // fourth and sixth), the EMPTY value at the others.
  const auto block = [&](const std::string& key) {
    std::vector<double> values(7);
    const std::size_t at = text.find(">" + key + " ");
    if (at == std::string::npos) return std::vector<double>();
    std::istringstream in(text.substr(text.find('\n', at) + 1));
    for (double& v : values) in >> v;
    return values;
  };
  const std::pair<const char*, double> parts[] = {
      {"TXR.EXP", tx.real()}, {"TXI.EXP", tx.imag()}, {"TYR.EXP", ty.real()}, {"TYI.EXP", ty.imag()}};
  for (const auto& [key, value] : parts) {
    SCOPED_TRACE(key);
    const std::vector<double> values = block(key);
    ASSERT_EQ(values.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      const bool processed = combined.m_freqs[i].HasStack();
      EXPECT_EQ(processed, i % 2 == 1) << i;
      if (processed) {
        EXPECT_NEAR(values[i], value, 1e-6) << i;  // seven digits written
      } else {
        EXPECT_EQ(values[i], 1.0e32) << i;
      }
    }
  }
  doc.Work().ClearSites();
}

}  // namespace
