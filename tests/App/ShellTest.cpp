// The window side: the toolbar boxes and the strike prompt.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidgetAction>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProView.h"
#include "App/ui/InputStrikeDlg.h"
#include "App/ui/MainFrame.h"
#include "App/ui/Zr7Bar.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/plot/MultiSitePlot.h"
#include "platform/qt/QtCommandBinder.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

// Forwards the document's box synchronisation to the toolbar, as the main
// window does, and counts repaints.
class BarListener : public DocListener {
 public:
  void OnDocRefresh() override { ++refreshes; }
  void OnBarSync(const BarSelection& s) override { bar->SyncSelections(s); }
  CZr7Bar* bar = nullptr;
  int refreshes = 0;
};

// A document with the main window's toolbar, the document's commands bound
// to it and its box synchronisation forwarded, as in the main window.
struct DocWithBar {
  DocWithBar() : binder(router, nullptr), bar(f.doc, binder, nullptr, nullptr) {
    router.SetTargets({&f.doc});
    listener.bar = &bar;
    f.doc.SetListener(&listener);
  }
  DocFixture f;
  CommandRouter router;
  QtCommandBinder binder;
  CZr7Bar bar;
  BarListener listener;
};

TEST(PlotToolbar, SynchronisingRunsNoHandlerAndChoicesDo) {
  TestApp();
  DocWithBar w;
  DocFixture& f = w.f;
  CZr7Bar& bar = w.bar;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1), MakeSite("B", 2, 2, 1)});
  f.doc.Work().EditSite(1).m_impRefType = ImpRefType{1};
  f.doc.Work().EditSite(1).m_rotateType = RotateType{2};

  f.doc.Work().SelectStn(1);
  f.doc.m_nDisplayMode = DisplayMode{9};
  f.doc.m_multiPlot.m_layout = 3;
  f.doc.UpdateBarCombos();
  EXPECT_EQ(bar.PlotTypeBox()->currentIndex(), 9);
  EXPECT_EQ(bar.PlotTypeBox()->currentText(), "Site Location Map");
  EXPECT_EQ(bar.RotationBox()->currentIndex(), 2);
  EXPECT_EQ(bar.RefTypeBox()->currentIndex(), 1);
  EXPECT_EQ(bar.LayoutBox()->currentText(), "2X3");
  EXPECT_EQ(w.listener.refreshes, 0);  // no handler ran
  EXPECT_FALSE(f.doc.IsModified());

  // The pages that are none of the box's items name themselves in it,
  // without an item of their own.
  struct Named {
    int32_t mode;
    const char* name;
  } named[] = {{200, "Stack Editing"}, {100, "Static Shift Reference"}, {1005, ""}};
  for (const Named& n : named) {
    SCOPED_TRACE(n.mode);
    f.doc.m_nDisplayMode = DisplayMode{n.mode};
    f.doc.UpdateBarCombos();
    EXPECT_EQ(bar.PlotTypeBox()->currentIndex(), -1);
    EXPECT_EQ(bar.PlotTypeBox()->placeholderText(), n.name);
    EXPECT_EQ(bar.PlotTypeBox()->count(), 13);
  }
  // The name is drawn in the colour of an item's text.
  EXPECT_EQ(bar.PlotTypeBox()->palette().color(QPalette::Active, QPalette::PlaceholderText),
            bar.PlotTypeBox()->palette().color(QPalette::Active, QPalette::ButtonText));
  f.doc.m_nDisplayMode = DisplayMode{9};
  f.doc.UpdateBarCombos();
  EXPECT_EQ(bar.PlotTypeBox()->currentText(), "Site Location Map");
  EXPECT_EQ(bar.PlotTypeBox()->placeholderText(), "");

  w.binder.UpdateAll();
  EXPECT_TRUE(bar.PlotTypeBox()->isEnabled());
  EXPECT_FALSE(bar.RotationBox()->isEnabled());  // only in display mode 0
  EXPECT_FALSE(bar.LayoutBox()->isEnabled());

  emit bar.PlotTypeBox()->activated(0);  // the user picks "Impedance Curves"
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(w.listener.refreshes, 1);
  w.binder.UpdateAll();
  EXPECT_TRUE(bar.RefTypeBox()->isEnabled());

  // "Remote" for a site without a remote box: the box turns to "Local E".
  bar.RefTypeBox()->setCurrentIndex(0);
  emit bar.RefTypeBox()->activated(0);
  EXPECT_EQ(ToInt(f.doc.Sites()[1].m_impRefType), 2);
  EXPECT_EQ(bar.RefTypeBox()->currentText(), "Local E");

  // A reference type the box does not list shows no item.
  f.doc.Work().EditSite(1).m_impRefType = ImpRefType{8};
  f.doc.UpdateBarCombos();
  EXPECT_EQ(bar.RefTypeBox()->currentIndex(), -1);
}

// Every button of the toolbar says on hover what it does and runs a command;
// the resource's button without a command is not there. The boxes say what
// they choose.
TEST(PlotToolbar, EveryButtonSaysWhatItDoes) {
  TestApp();
  DocFixture f;
  CZr7ProView view(f.doc);
  CommandRouter router;
  router.SetTargets({&view, &f.doc});
  QtCommandBinder binder(router, nullptr);
  CZr7Bar bar(f.doc, binder, nullptr, nullptr);
  std::map<QAction*, int> ids;
  for (int id = Cmd::TsDisplayGain; id <= Cmd::ReverseZyxPhase; ++id)
    if (QAction* action = binder.Action(id)) ids[action] = id;
  EXPECT_EQ(binder.Action(Cmd::ToolbarSpare), nullptr);
  int buttons = 0;
  std::set<QString> tips;
  for (QAction* action : bar.actions()) {
    if (action->isSeparator()) continue;
    if (auto* box = qobject_cast<QWidgetAction*>(action)) {
      EXPECT_FALSE(box->defaultWidget()->toolTip().isEmpty()) << box->defaultWidget()->objectName().toStdString();
      continue;
    }
    ++buttons;
    ASSERT_TRUE(ids.count(action)) << action->toolTip().toStdString();
    const int id = ids[action];
    EXPECT_TRUE(router.HasHandler(id)) << id;
    EXPECT_GE(action->toolTip().size(), 4) << id;
    tips.insert(action->toolTip());
  }
  EXPECT_EQ(buttons, 6);
  EXPECT_EQ(tips.size(), 6u);  // each says something of its own
}

TEST(StrikePrompt, TakesAnAngleWithinOneTurn) {
  TestApp();
  struct Case {
    const char* text;
    bool accepted;
    double strike;
  } cases[] = {{"12.5", true, 12.5}, {"-360", true, -360.0}, {"400", false, 0.0}, {"1,5", false, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedUiServices ui;
    CInputStrikeDlg dialog(ui, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.StrikeEdit()->text(), "0");
    EXPECT_EQ(dialog.windowTitle(), "Input Fix Strike");
    dialog.StrikeEdit()->setText(c.text);
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dialog.m_dStrike, c.strike);
    if (!c.accepted) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_TRUE(ui.messages[0].text == "Enter a number between -360 and 360." ||
                  ui.messages[0].text == "Enter a number.");
    }
  }
}

// The recent files of a settings file, File1 first.
std::vector<std::string> RecentInFile(const std::filesystem::path& ini) {
  std::ifstream in(ini);
  std::map<int, std::string> files;
  const std::regex entry("File([0-9]+)=(.*)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, entry)) files[std::stoi(m[1])] = m[2];
  std::vector<std::string> list;
  for (const auto& [n, file] : files) list.push_back(file);
  return list;
}

// The entries of the File menu's recent-file list, opened with the mouse.
std::vector<std::string> RecentInMenu(CMainFrame& frame) {
  QMenuBar* bar = frame.menuBar();
  QAction* file = bar->actions().value(0);
  std::vector<std::string> entries;
  if (!file || !file->menu()) return entries;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
  if (!QTest::qWaitFor([&] { return file->menu()->isVisible(); }, 60000)) return entries;
  for (QAction* a : file->menu()->actions())
    if (a->text().startsWith('&') && a->text().at(1).isDigit()) entries.push_back(a->text().toStdString());
  QTest::keyClick(file->menu(), Qt::Key_Escape);
  return entries;
}

// Two windows of the program on one settings folder, and another program
// run writing the settings file meanwhile: every window adds its file to
// the list as it is then, so that no file another one added is lost and
// none is listed twice; each window's menu shows that list.
TEST(RecentFiles, TwoWindowsKeepEachOthersFiles) {
  TestApp();
  zr7test::TempDir dir;
  const AppFolders folders = ProgramFoldersIn(dir.path());
  const std::filesystem::path ini = folders.settings / "Zr7Pro.ini";
  const auto project = [&](const char* name) { return (dir / name).string(); };
  CZr7ProApp first(folders);
  CZr7ProApp second(folders);
  ASSERT_TRUE(first.InitInstance({QStringLiteral("zr7pro")}));
  ASSERT_TRUE(second.InitInstance({QStringLiteral("zr7pro")}));

  // What opening or saving a project tells the window.
  first.Frame().OnRecentFile(project("a.Zr7"));
  second.Frame().OnRecentFile(project("b.Zr7"));
  first.Frame().OnRecentFile(project("c.Zr7"));
  EXPECT_EQ(RecentInFile(ini), (std::vector<std::string>{project("c.Zr7"), project("b.Zr7"), project("a.Zr7")}));
  EXPECT_EQ(RecentInMenu(second.Frame()),
            (std::vector<std::string>{"&1 " + project("c.Zr7"), "&2 " + project("b.Zr7"), "&3 " + project("a.Zr7")}));

  // Another run of the program wrote the list its way.
  std::ofstream(ini) << "[Box]\nHost=127.0.0.1\nPort=9\n\n[Recent File List]\nFile1=" << project("d.Zr7")
                     << "\nFile2=" << project("c.Zr7") << "\n";
  second.Frame().OnRecentFile(project("a.Zr7"));
  EXPECT_EQ(RecentInFile(ini), (std::vector<std::string>{project("a.Zr7"), project("d.Zr7"), project("c.Zr7")}));
  EXPECT_EQ(RecentInMenu(first.Frame()),
            (std::vector<std::string>{"&1 " + project("a.Zr7"), "&2 " + project("d.Zr7"), "&3 " + project("c.Zr7")}));
}

TEST(Settings, TheBoxConnectionComesFromTheSettingsFile) {
  zr7test::TempDir dir;
  std::ofstream(dir / "Zr7Pro.ini") << "[Box]\nHost=127.0.0.1\nPort=2121\nPassive=true\nUser=\n";
  QSettings settings(QString::fromStdString((dir / "Zr7Pro.ini").string()), QSettings::IniFormat);
  const BoxLinkSettings box = LoadBoxLinkSettings(settings);
  const BoxLinkSettings defaults;
  EXPECT_EQ(box.host, "127.0.0.1");
  EXPECT_EQ(box.port, 2121);
  EXPECT_TRUE(box.passive);
  EXPECT_EQ(box.user, defaults.user);  // empty: the box's own
  EXPECT_EQ(box.password, defaults.password);
}

}  // namespace

namespace {

TEST(PlotToolbar, CloseLeavesThePlotTypeBoxBlankAsAtStartUp) {
  // Blank at start-up; "Impedance Curves" once a project is shown; blank
  // again after Close, whichever page was shown before (an item of the box
  // or a page that names itself there), as nothing is left to show.
  for (const int32_t shown : {0, 4, 100}) {
    SCOPED_TRACE(shown);
    TestApp();
    DocWithBar w;
    DocFixture& f = w.f;
    CZr7Bar& bar = w.bar;
    EXPECT_EQ(bar.PlotTypeBox()->currentText(), "");

    f.doc.Work().SetSites({MakeSite("A", 1, 1, 1), MakeSite("B", 2, 2, 1)});
    f.doc.m_nDisplayMode = DisplayMode{shown};
    f.doc.UpdateBarCombos();
    EXPECT_NE(bar.PlotTypeBox()->currentText().toStdString() + bar.PlotTypeBox()->placeholderText().toStdString(), "");

    f.doc.SetModifiedFlag(false);
    f.doc.OnClose();
    w.binder.UpdateAll();
    EXPECT_EQ(bar.PlotTypeBox()->currentIndex(), -1);
    EXPECT_EQ(bar.PlotTypeBox()->currentText(), "");
    EXPECT_EQ(bar.PlotTypeBox()->placeholderText(), "");
  }
}

}  // namespace
