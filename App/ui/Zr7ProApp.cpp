// Application start-up.
#include "App/ui/Zr7ProApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "App/ui/AboutDlg.h"
#include "App/core/CommandIds.h"
#include "App/ui/MainFrame.h"
#include "App/ui/ViewWidget.h"
#include "App/core/Zr7ProDoc.h"
#include "App/core/Zr7ProView.h"

std::filesystem::path SettingsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
}

BoxLinkSettings LoadBoxLinkSettings(QSettings& settings) {
  BoxLinkSettings box;
  settings.beginGroup(QStringLiteral("Box"));
  const auto text = [&](const char* key, std::string& value) {
    const QString v = settings.value(QLatin1String(key)).toString();
    if (!v.isEmpty()) value = v.toStdString();
  };
  text("Host", box.host);
  text("User", box.user);
  text("Password", box.password);
  text("WifiPassword", box.wifiPassword);
  bool ok = false;
  const uint port = settings.value(QStringLiteral("Port")).toUInt(&ok);
  if (ok && port >= 1 && port <= 65535) box.port = static_cast<uint16_t>(port);
  if (settings.contains(QStringLiteral("Passive"))) box.passive = settings.value(QStringLiteral("Passive")).toBool();
  settings.endGroup();
  return box;
}

CZr7ProApp::CZr7ProApp(AppFolders folders)
    : m_folders(std::move(folders)),
      m_settings(QString::fromStdString((m_folders.settings / "Zr7Pro.ini").string()), QSettings::IniFormat),
      m_ui(nullptr),
      m_dialogs(m_ui, nullptr) {}

CZr7ProApp::~CZr7ProApp() {
  // The window goes first: it refers to the document and the view.
  m_frame.reset();
  m_view.reset();
  m_doc.reset();
}

bool CZr7ProApp::InitInstance(const QStringList& arguments) {
  std::error_code ec;
  std::filesystem::create_directories(m_folders.settings, ec);
  LoadRecentFiles();

  m_doc = std::make_unique<CZr7ProDoc>(m_ui, m_dialogs, m_folders, LoadBoxLinkSettings(m_settings));
  m_view = std::make_unique<CZr7ProView>(*m_doc);
  m_target.OnCommand(Cmd::AppAbout, [this] { OnAppAbout(); });
  m_target.OnCommandRange(Cmd::FileMru1, Cmd::FileMru1 + Cmd::FileMruCount - 1,
                          [this](int id) { OpenRecentFile(id - Cmd::FileMru1); });
  m_frame = std::make_unique<CMainFrame>(*this, *m_doc, *m_view, m_router);
  m_router.SetTargets({m_view.get(), m_doc.get(), &m_frame->Target(), &m_target});
  m_ui.SetParent(m_frame.get());
  m_dialogs.SetParent(m_frame.get());
  m_dialogs.SetBoxRelay(m_frame->BoxRelay());
  m_dialogs.SetSettings(&m_settings);
  m_doc->SetListener(m_frame.get());

  // The shell's command: open the named project, or start a new document.
  if (arguments.size() > 1) {
    // A project that cannot be opened ends the start; one whose open the
    // user stopped leaves an empty document.
    if (!m_doc->OnOpenDocument(arguments.at(1).toStdString())) {
      if (!m_doc->OpenCancelled()) return false;
      m_doc->OnNewDocument();
    }
  } else {
    m_doc->OnNewDocument();
  }
  m_frame->show();
  m_frame->View()->setFocus();
  m_frame->Binder().UpdateAll();
  return true;
}

void CZr7ProApp::LoadRecentFiles() {
  // Another window of the program may have changed the list since it was
  // read: the settings file is read again, and the list is what it holds.
  m_settings.sync();
  CRecentFileList stored(m_recent.Size());
  m_settings.beginGroup(QStringLiteral("Recent File List"));
  for (int i = m_recent.Size(); i >= 1; --i) {
    const QString file = m_settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!file.isEmpty()) stored.Add(file.toStdString());
  }
  m_settings.endGroup();
  m_recent = std::move(stored);
}

void CZr7ProApp::ReloadRecentFiles() { LoadRecentFiles(); }

void CZr7ProApp::SaveRecentFiles() {
  m_settings.beginGroup(QStringLiteral("Recent File List"));
  m_settings.remove(QString());
  const std::vector<std::string>& files = m_recent.Files();
  for (size_t i = 0; i < files.size(); ++i) {
    m_settings.setValue(QStringLiteral("File%1").arg(i + 1), QString::fromStdString(files[i]));
  }
  m_settings.endGroup();
  m_settings.sync();
}

void CZr7ProApp::AddRecentFile(const std::string& path) {
  // Changed on the list as the settings file holds it now, so that the
  // files another window added stay.
  LoadRecentFiles();
  m_recent.Add(std::filesystem::absolute(path).lexically_normal().string());
  SaveRecentFiles();
}

void CZr7ProApp::OpenRecentFile(int index) {
  if (index < 0 || index >= static_cast<int>(m_recent.Files().size())) return;
  const std::string path = m_recent.Files()[static_cast<size_t>(index)];
  if (!m_doc->SaveModified()) return;
  // Only a file that cannot be opened leaves the list; a stopped open keeps it.
  if (!m_doc->OnOpenDocument(path) && !m_doc->OpenCancelled()) {
    LoadRecentFiles();
    m_recent.Remove(path);
    SaveRecentFiles();
    m_frame->RebuildRecentMenu();
  }
}

void CZr7ProApp::OnAppAbout() {
  CAboutDlg about(m_frame.get());
  about.exec();
}
