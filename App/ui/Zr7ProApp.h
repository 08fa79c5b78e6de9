// The application (CZr7ProApp): start-up, the settings file with the
// recent-file list, the one document, view and main window, and the
// application's commands (about, exit, recent files).
//
// Settings: an INI file "Zr7Pro.ini" in the settings folder
// ($XDG_CONFIG_HOME/Zr7Pro); the recent files are "File1" to "File15" of
// its "Recent File List" section, the box connection its "Box" section, the
// processing dialog's last "Keep segments for stack editing" its
// "Processing" section.
#pragma once

#include <QSettings>
#include <QStringList>

#include <memory>

#include "App/core/AppFolders.h"
#include "App/ui/QtDocDialogs.h"
#include "App/core/RecentFileList.h"
#include "libprs/box/BoxLinkSettings.h"
#include "platform/ui/CommandMap.h"
#include "platform/qt/QtUiServices.h"

class CMainFrame;
class CZr7ProDoc;
class CZr7ProView;

class CZr7ProApp {
 public:
  explicit CZr7ProApp(AppFolders folders);
  ~CZr7ProApp();

  // Builds the document, view and main window; opens the project named by the
  // first argument (or starts a new document); shows the window. False ends
  // the program (a named project that cannot be opened).
  [[nodiscard]] bool InitInstance(const QStringList& arguments);

  CZr7ProDoc& Document() { return *m_doc; }
  CMainFrame& Frame() { return *m_frame; }
  // The routing of every command: view, document, main window, application.
  CommandRouter& Router() { return m_router; }
  // The recent files as last read from the settings file, which every
  // window of the program shares: each change reads it again first.
  const CRecentFileList& RecentFiles() const { return m_recent; }
  // Reads the list again (other windows may have changed it).
  void ReloadRecentFiles();
  void AddRecentFile(const std::string& path);
  // Opens entry index of the recent files; an entry that fails to open leaves the list.
  void OpenRecentFile(int index);
  void OnAppAbout();

 private:
  void LoadRecentFiles();
  void SaveRecentFiles();

  AppFolders m_folders;
  QSettings m_settings;
  QtUiServices m_ui;
  QtDocDialogs m_dialogs;
  std::unique_ptr<CZr7ProDoc> m_doc;
  std::unique_ptr<CZr7ProView> m_view;
  CommandTarget m_target;
  CommandRouter m_router;
  CRecentFileList m_recent{15};
  std::unique_ptr<CMainFrame> m_frame;
};

// The settings folder: $XDG_CONFIG_HOME/Zr7Pro (or ~/.config/Zr7Pro).
std::filesystem::path SettingsFolder();

// The box connection of the settings file's "Box" section: Host, Port, User,
// Password, WifiPassword, Passive; each missing or unusable key keeps the
// box's default.
BoxLinkSettings LoadBoxLinkSettings(QSettings& settings);
