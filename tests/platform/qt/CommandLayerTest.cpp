// Command routing and enabling, its Qt binding, and file-dialog filters.
#include "platform/ui/CommandMap.h"
#include "platform/qt/QtCommandBinder.h"
#include "platform/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <stdexcept>

#include "support/QtTestApp.h"

namespace {

// Two targets in routing order, a view before a document.
struct Routing {
  // The view comes first in SetTargets, so its handlers are asked before the document's.
  CommandTarget view;
  CommandTarget doc;
  CommandRouter router;
  // Records each handler run in the order it happened, for the Execute test.
  std::vector<std::string> ran;
  // The router is given addresses of members of this same object.
  Routing() { router.SetTargets({&view, &doc}); }
};

// Query's rules, case by case: with no handler a command is unhandled and disabled; a command
// handler alone enables; an update handler that calls Enable decides, with or without a command
// handler; one that only sets the check leaves enabling to the command handler; only the first
// update handler in routing order runs.
TEST(CommandRouter, EnablesTheWayTheFrameworkDid) {
  struct Case {
    const char* name;
    std::function<void(Routing&)> setUp;
    // The CmdState fields Query(1) must return.
    bool handled, enabled, checked;
  } cases[] = {
      {"no handler: disabled", [](Routing&) {}, false, false, false},
      {"handler without update: enabled", [](Routing& r) { r.doc.OnCommand(1, [] {}); }, true, true, false},
      {"update handler alone decides", [](Routing& r) { r.doc.OnUpdate(1, [](CmdUI& ui) { ui.Enable(false); }); },
       true, false, false},
      {"update that only checks: enabled by the handler",
       [](Routing& r) {
         r.doc.OnCommand(1, [] {});
         // The view's update runs first but never calls Enable, so enabling falls to the
         // document's command handler.
         r.view.OnUpdate(1, [](CmdUI& ui) { ui.SetCheck(1); });
       },
       true, true, true},
      {"first update handler wins",
       [](Routing& r) {
         r.view.OnUpdate(1, [](CmdUI& ui) { ui.Enable(true); });
         // The document's Enable(false) has no effect: the view's update handler, earlier in the
         // order, is the one used.
         r.doc.OnUpdate(1, [](CmdUI& ui) { ui.Enable(false); });
       },
       true, true, false},
      {"update enables a command without handler",
       [](Routing& r) { r.doc.OnUpdate(1, [](CmdUI& ui) { ui.Enable(true); }); }, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Routing per case, so handlers from one case don't reach the next.
    Routing r;
    c.setUp(r);
    const CmdState s = r.router.Query(1);
    EXPECT_EQ(s.handled, c.handled);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(s.checked, c.checked);
  }
}

TEST(CommandRouter, ExecutesTheFirstHandlerInRoutingOrder) {
  Routing r;
  r.view.OnCommand(1, [&] { r.ran.push_back("view 1"); });
  r.doc.OnCommand(1, [&] { r.ran.push_back("doc 1"); });
  // A range handler receives the id it was run for.
  r.doc.OnCommandRange(57616, 57630, [&](int id) { r.ran.push_back("recent " + std::to_string(id)); });
  // Only the view's handler for id 1 runs; id 2 has no handler anywhere, so Execute returns false
  // and nothing runs.
  EXPECT_TRUE(r.router.Execute(1));
  EXPECT_TRUE(r.router.Execute(57617));
  EXPECT_FALSE(r.router.Execute(2));
  EXPECT_EQ(r.ran, (std::vector<std::string>{"view 1", "recent 57617"}));
}

TEST(QtCommandBinder, ShowsStatesRunsCommandsAndReportsFailures) {
  TestApp();
  Routing r;
  bool on = false;
  std::string error;
  r.doc.OnCommand(10, [&] { on = !on; });
  r.doc.OnUpdate(10, [&](CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(on);
  });
  r.doc.OnCommand(11, [] { throw std::runtime_error("Disk full"); });
  r.doc.OnUpdate(133, [&](CmdUI& ui) { ui.SetText(on ? "Downloading" : ""); });

  // The callback receives the message of an exception thrown by a handler.
  QtCommandBinder binder(r.router, [&](const std::string& e) { error = e; });
  QMenu menu;
  QAction* toggle = binder.AddAction(10, "Toggle", true, &menu);
  QAction* failing = binder.AddAction(11, "Fail", true, &menu);
  QAction* missing = binder.AddAction(12, "Not built", true, &menu);
  QAction* button = binder.AddAction(13, "Button", false, &menu);
  QLabel pane;
  binder.AddPane(133, &pane);
  // One update pass so the actions show their states before anything is triggered.
  binder.UpdateAll();

  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_TRUE(missing->isVisible());  // entries without handler stay, disabled
  EXPECT_FALSE(missing->isEnabled());
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(button->isEnabled());

  // Triggering runs the handler through the router; the check mark follows only on the next update
  // pass.
  toggle->trigger();
  EXPECT_TRUE(on);
  QApplication::processEvents();  // the idle pass
  EXPECT_TRUE(toggle->isChecked());
  // The pane's text comes from the SetText of its update handler.
  EXPECT_EQ(pane.text(), "Downloading");

  failing->trigger();  // the exception stops at the binder
  EXPECT_EQ(error, "Disk full");
}

// A "|"-separated list of description and pattern pairs ending in "||" becomes Qt filters: each
// extension gets its other letter cases (lower for an upper one, lower and upper for a mixed one),
// "*.*" becomes "*", ";" becomes a blank, a description without parentheses gets the patterns
// appended, and an unfinished or empty filter gives no entries.
TEST(FileFilter, ListsBothLetterCases) {
  struct Case {
    std::string filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"EDI File (*.EDI)|*.EDI|All Files (*.*)|*.*||", {"EDI File (*.EDI *.edi)", "All Files (*)"}},
      {"Zr7Pro Files (*.Zr7)|*.Zr7||", {"Zr7Pro Files (*.Zr7 *.zr7 *.ZR7)"}},
      {"TS File (*.TS)|*.TS?|All Files (*.*)|*.*||", {"TS File (*.TS? *.ts?)", "All Files (*)"}},
      {"Param|*.prm;*.txt||", {"Param (*.prm *.PRM *.txt *.TXT)"}},
      {"Broken|", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(ConvertFileFilter(c.filter), c.expected);
  }
}

}  // namespace
