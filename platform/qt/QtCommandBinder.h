// Ties menu actions, toolbar widgets and status-bar panes to command ids and
// keeps their state current from a CommandRouter:
//  - a triggered action executes its command through the router;
//  - states are refreshed for a menu when it opens, for everything at idle
//    time after each command and each key or mouse input (one coalesced
//    pass), and whenever the owner calls UpdateAll (the frame's timer).
// Every action stays visible: one whose command no target handles is
// disabled, so that the user sees what exists.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/CommandMap.h"

class QtCommandBinder : public QObject {
  Q_OBJECT

 public:
  // errorSink shows what a handler threw (no exception leaves a slot).
  QtCommandBinder(CommandRouter& router, std::function<void(const std::string&)> errorSink,
                  QObject* parent = nullptr);
  ~QtCommandBinder() override;

  // An action for a command; disabled while no target handles it.
  QAction* AddAction(int id, const QString& text, bool menuItem, QObject* owner);
  QAction* Action(int id) const;
  // A widget (toolbar box) enabled by the command's state.
  void AddWidget(int id, QWidget* widget);
  // A status pane whose text comes from the command's update handler.
  void AddPane(int id, QLabel* pane);
  // Refresh the states of the menu's actions when it opens.
  void WatchMenu(QMenu* menu);

  // Runs a command as if its action was triggered.
  void Execute(int id);
  // Runs a handler of another control (a toolbar box) the way commands run:
  // what it throws goes to the error sink, then the idle update follows.
  void Guard(const std::function<void()>& handler);
  void UpdateAll();
  void ScheduleIdleUpdate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateAction(int id, QAction* action);

  CommandRouter& m_router;
  std::function<void(const std::string&)> m_errorSink;
  std::map<int, QPointer<QAction>> m_actions;
  std::map<QAction*, int> m_ids;
  std::map<QAction*, bool> m_menuItems;
  std::vector<std::pair<int, QPointer<QWidget>>> m_widgets;
  std::vector<std::pair<int, QPointer<QLabel>>> m_panes;
  std::vector<QPointer<QMenu>> m_menus;
  QTimer m_idle;
};
