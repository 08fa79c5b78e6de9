// The main window (CMainFrame): the main menu, the plot toolbar, the view,
// the status bar with its message, download and stack-hint panes, and a
// 3-second timer that keeps the panes current while the box is connected
// and tells the end of a background download.
// It closes only when the document agrees (running download, unsaved
// changes) and opens project files dropped on it.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

#include "App/core/DocListener.h"
#include "platform/ui/CommandMap.h"
#include "platform/qt/QtCommandBinder.h"

class BoxLinkRelay;
class CZr7ProApp;
class CZr7ProDoc;
class CZr7ProView;
class CZr7Bar;
class ViewWidget;
class QMenu;

class CMainFrame : public QMainWindow, public DocListener {
 public:
  CMainFrame(CZr7ProApp& app, CZr7ProDoc& doc, CZr7ProView& view, CommandRouter& router);
  ~CMainFrame() override;

  CommandTarget& Target() { return m_target; }
  QtCommandBinder& Binder() { return *m_binder; }
  CZr7Bar* Bar() const { return m_bar; }
  ViewWidget* View() const { return m_viewWidget; }
  QLabel* DownloadPane() const { return m_downloadPane; }
  QLabel* HintPane() const { return m_hintPane; }
  // The box link's notifications on the user-interface thread.
  BoxLinkRelay* BoxRelay() const { return m_boxRelay; }
  void RebuildRecentMenu();

  // DocListener
  void OnDocRefresh() override;
  void OnBarSync(const BarSelection& selection) override;
  void OnDocTitleChanged() override;
  void OnRecentFile(const std::string& path) override;

  // The frame's timer: refresh the panes while the box is connected, and
  // tell how a background run ended (CZr7ProDoc::ReportBackgroundRun).
  void OnTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void MapCommands();

  CZr7ProApp& m_app;
  CZr7ProDoc& m_doc;
  CommandTarget m_target;
  std::unique_ptr<QtCommandBinder> m_binder;
  CZr7Bar* m_bar = nullptr;
  ViewWidget* m_viewWidget = nullptr;
  QLabel* m_downloadPane = nullptr;
  QLabel* m_hintPane = nullptr;
  QMenu* m_fileMenu = nullptr;
  QAction* m_recentAnchor = nullptr;
  std::vector<QAction*> m_recentActions;
  QTimer m_timer;
  BoxLinkRelay* m_boxRelay = nullptr;
};
