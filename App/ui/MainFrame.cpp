// The main window.
#include "App/ui/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "App/ui/BoxLinkRelay.h"
#include "App/ui/MenuTable.h"
#include "App/ui/ViewWidget.h"
#include "App/ui/Zr7Bar.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/box/BoxLink.h"
#include "platform/qt/QtWait.h"

namespace {

// The suffix is compared without regard to case, so "a.ZR7" matches, while "a.zr7.bak" has the
// suffix "bak" and does not.
bool IsProjectFile(const QString& path) { return QFileInfo(path).suffix().compare("zr7", Qt::CaseInsensitive) == 0; }

}  // namespace

CMainFrame::CMainFrame(CZr7ProApp& app, CZr7ProDoc& doc, CZr7ProView& view, CommandRouter& router)
    : m_app(app), m_doc(doc) {
  // The binder is built first because the view widget and the bar take callbacks into it. Errors
  // from guarded commands are shown as error messages.
  m_binder = std::make_unique<QtCommandBinder>(
      router, [this](const std::string& error) { m_doc.Ui().Message(error, MsgButtons::Ok, MsgIcon::Error); });
  // The view runs its input through the binder's guard and asks it for an idle update of the
  // command states.
  m_viewWidget = new ViewWidget(
      view, [this](const std::function<void()>& input) { m_binder->Guard(input); },
      [this] { m_binder->ScheduleIdleUpdate(); }, this);
  setCentralWidget(m_viewWidget);
  m_bar = new CZr7Bar(doc, *m_binder, [this] { m_viewWidget->setFocus(); }, this);
  addToolBar(Qt::TopToolBarArea, m_bar);

  m_downloadPane = new QLabel(this);
  // The download pane is about 48 average characters wide. The hint pane fits its longest text
  // plus 16 pixels.
  m_downloadPane->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
  m_hintPane = new QLabel(this);
  m_hintPane->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Ctrl + Click to Edit Stk")) + 16);
  // The message pane: command prompts while a menu item is under the mouse,
  // "Ready" otherwise.
  statusBar()->addWidget(new QLabel(QStringLiteral("Ready"), this), 1);
  statusBar()->addPermanentWidget(m_downloadPane);
  statusBar()->addPermanentWidget(m_hintPane);
  // The panes are tied to command ids, so update handlers such as PaneStackHint's in MapCommands
  // set their text.
  m_binder->AddPane(Cmd::PaneDownload, m_downloadPane);
  m_binder->AddPane(Cmd::PaneStackHint, m_hintPane);

  MapCommands();
  BuildMenus();
  setAcceptDrops(true);
  resize(1100, 780);
  OnDocTitleChanged();

  // A file done or a run ended: the download pane and the commands follow at once.
  m_boxRelay = new BoxLinkRelay(*m_doc.m_boxLink, this);
  connect(m_boxRelay, &BoxLinkRelay::StateChanged, m_binder.get(), &QtCommandBinder::ScheduleIdleUpdate);
  connect(m_boxRelay, &BoxLinkRelay::RunFinished, m_binder.get(), &QtCommandBinder::ScheduleIdleUpdate);

  // OnTimer runs every 3 seconds from here on.
  m_timer.setInterval(3000);
  connect(&m_timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
  m_timer.start();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::MapCommands() {
  m_target.OnCommand(Cmd::ViewToolbar, [this] { m_bar->setVisible(!m_bar->isVisible()); });
  m_target.OnUpdate(Cmd::ViewToolbar, [this](CmdUI& ui) { ui.SetCheck(m_bar->isVisible()); });
  m_target.OnCommand(Cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  m_target.OnUpdate(Cmd::ViewStatusBar, [this](CmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); });
  m_target.OnUpdate(Cmd::PaneStackHint, [this](CmdUI& ui) {
    ui.Enable(true);
    ui.SetText(m_doc.m_statusHint);
  });
  m_target.OnCommand(Cmd::AppExit, [this] { close(); });
}

void CMainFrame::BuildMenus() {
  for (const MenuDef& def : MainMenuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(def.title));
    m_binder->WatchMenu(menu);
    for (const MenuEntry& entry : def.entries) {
      // Id 0 marks a separator. Id -1 marks where the recent files go in that menu, which is
      // remembered as m_fileMenu.
      if (entry.id == 0) {
        menu->addSeparator();
        continue;
      }
      if (entry.id == -1) {
        m_fileMenu = menu;
        m_recentAnchor = menu->addSeparator();
        // The list as another window of the program may have left it.
        connect(menu, &QMenu::aboutToShow, this, [this] {
          m_app.ReloadRecentFiles();
          RebuildRecentMenu();
        });
        continue;
      }
      const QString label = QString::fromUtf8(entry.label);
      // A label such as "Open...\tCtrl+O" splits at the tab: "Open..." is the text and "Ctrl+O"
      // the shortcut.
      const qsizetype tab = label.indexOf('\t');
      QAction* action = m_binder->AddAction(entry.id, tab < 0 ? label : label.left(tab), true, this);
      if (tab >= 0) action->setShortcut(QKeySequence(label.mid(tab + 1)));
      if (entry.checkable) action->setCheckable(true);
      menu->addAction(action);
    }
  }
  // "New" has no menu entry, only its key.
  QAction* fileNew = m_binder->AddAction(Cmd::FileNew, QStringLiteral("New"), false, this);
  fileNew->setShortcut(QKeySequence::New);
  addAction(fileNew);
  RebuildRecentMenu();
}

// The old entries are removed and freed with deleteLater, since one of them may be the action
// being triggered. An empty list shows a disabled "Recent File". Entry i runs command FileMru1 +
// i, and entries are inserted in order before the anchor separator.
void CMainFrame::RebuildRecentMenu() {
  if (!m_fileMenu) return;
  for (QAction* a : m_recentActions) {
    m_fileMenu->removeAction(a);
    a->deleteLater();
  }
  m_recentActions.clear();
  const std::vector<std::string>& files = m_app.RecentFiles().Files();
  if (files.empty()) {
    auto* none = new QAction(QStringLiteral("Recent File"), this);
    none->setEnabled(false);
    m_recentActions.push_back(none);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i])), this);
    const int id = Cmd::FileMru1 + static_cast<int>(i);
    connect(action, &QAction::triggered, this, [this, id] { m_binder->Execute(id); });
    m_recentActions.push_back(action);
  }
  for (QAction* a : m_recentActions) m_fileMenu->insertAction(m_recentAnchor, a);
}

void CMainFrame::OnDocRefresh() { m_viewWidget->Invalidate(); }

void CMainFrame::OnBarSync(const BarSelection& selection) { m_bar->SyncSelections(selection); }

void CMainFrame::OnDocTitleChanged() {
  // "[*]" is where Qt shows the modified mark that setWindowModified switches on.
  setWindowTitle(QString::fromStdString(m_doc.GetTitle()) + QStringLiteral("[*] - Zr7Pro"));
  setWindowModified(m_doc.IsModified());
}

void CMainFrame::OnRecentFile(const std::string& path) {
  m_app.AddRecentFile(path);
  RebuildRecentMenu();
}

void CMainFrame::OnTimer() {
  // While the box is connected, every command state is refreshed on each tick.
  if (m_doc.m_boxLink->IsConnected()) m_binder->UpdateAll();
  // How a background run ended is told here, on the user-interface thread,
  // also when the run lost the link; never over a modal window, an open
  // menu or a wait: a later tick tells it once they are closed.
  if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !WaitGoingOn()) {
    m_doc.ReportBackgroundRun();
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  bool close = false;
  // close starts false, so the window stays open unless the guarded call runs through and the
  // document allows closing.
  m_binder->Guard([&] { close = m_doc.CanCloseFrame(); });
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted here; the project-file check is made on the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Only the first local project file among the dropped URLs is opened. Non-local URLs give an
  // empty path and are skipped.
  for (const QUrl& url : event->mimeData()->urls()) {
    const QString path = url.toLocalFile();
    if (!path.isEmpty() && IsProjectFile(path)) {
      event->acceptProposedAction();
      const std::string file = path.toStdString();
      // A file that cannot be read is named in a message by the document.
      m_binder->Guard([&] { (void)m_doc.OpenDocumentFile(file); });
      return;
    }
  }
}
