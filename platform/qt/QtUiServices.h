// The user-interface services on Qt: QMessageBox, QFileDialog, QColorDialog
// and the application's override cursor.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/UiServices.h"

class QtUiServices : public UiServices {
 public:
  // Dialogs are parented to `parent` (may be null); message boxes without a
  // caption of their own carry `title`.
  explicit QtUiServices(QWidget* parent, std::string title = "Zr7Pro");

  void SetParent(QWidget* parent) { m_parent = parent; }

  MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& caption,
                    std::optional<MsgResult> defaultButton) override;
  std::vector<std::string> PickOpenFiles(const FileDialogRequest& request) override;
  [[nodiscard]] std::optional<std::string> PickSaveFile(const FileDialogRequest& request) override;
  [[nodiscard]] std::optional<std::string> PickFolder(const std::string& title, const std::string& startFolder) override;
  std::optional<uint32_t> PickColor(uint32_t initialRgb) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

 private:
  QPointer<QWidget> m_parent;
  std::string m_title;
  int m_waitDepth = 0;
};
