// Qt implementation of the user-interface services.
#include "platform/qt/QtUiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace {

// Explicit icons map one to one. Default picks Question when the buttons ask yes or no and Warning
// otherwise, so Default with YesNoCancel shows Question and Default with OkCancel shows Warning.
QMessageBox::Icon ToIcon(MsgIcon icon, MsgButtons buttons) {
  switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Default: break;
  }
  return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? QMessageBox::Question
                                                                              : QMessageBox::Warning;
}

// Strings cross into Qt as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The names typed into the dialog's name field, as the dialog splits them
// ("a" "b" for several), each made a path in the dialog's folder, with the
// default suffix where the name has none (as the dialog adds it).
QStringList TypedPaths(const QFileDialog& dialog) {
  // Without a line edit of that object name in the dialog, nothing typed is seen and the list
  // comes back empty.
  const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (edit == nullptr) return {};
  const QString text = edit->text();
  QStringList names;
  if (!text.contains(u'"')) {
    if (!text.trimmed().isEmpty()) names << text;
  } else {
    // Splitting at quotes puts each name at an odd index: "a" "b" splits into "", "a", " ", "b",
    // "", so indexes 1 and 3 hold the names.
    const QStringList tokens = text.split(u'"');
    for (qsizetype i = 1; i < tokens.size(); i += 2) {  // the odd tokens are the names
      if (!tokens[i].isEmpty()) names << tokens[i];
    }
  }
  QStringList paths;
  const QString suffix = dialog.defaultSuffix();
  for (QString name : names) {
    const QFileInfo info(dialog.directory(), name);
    // The suffix is added only to a name without a dot that is not an existing folder: "notes"
    // with suffix txt becomes notes.txt, while "notes.md" stays as it is.
    if (!suffix.isEmpty() && !info.isDir() && !info.fileName().contains(u'.')) name += u'.' + suffix;
    // Cleaned paths let PickOpenFiles compare these names with the dialog's selected files.
    paths << QDir::cleanPath(dialog.directory().absoluteFilePath(name));
  }
  return paths;
}

// Empty request fields leave the dialog's own defaults. An initial folder opens the dialog there;
// an initial file opens its folder with the file's name already selected.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
  if (!request.title.empty()) dialog.setWindowTitle(Q(request.title));
  QStringList filters;
  for (const std::string& f : ConvertFileFilter(request.filter)) filters << Q(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExt.empty()) dialog.setDefaultSuffix(Q(request.defaultExt));
  if (!request.initialPath.empty()) {
    const QFileInfo info(Q(request.initialPath));
    if (info.isDir()) {
      dialog.setDirectory(info.absoluteFilePath());
    } else {
      dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  }
}

}  // namespace

QtUiServices::QtUiServices(QWidget* parent, std::string title) : m_parent(parent), m_title(std::move(title)) {}

MsgResult QtUiServices::Message(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& caption,
                                std::optional<MsgResult> defaultButton) {
  // The box starts with no buttons because the switch below sets the exact set. An empty caption
  // falls back to the title given at construction.
  QMessageBox box(ToIcon(icon, buttons), Q(caption.empty() ? m_title : caption), Q(text), QMessageBox::NoButton,
                  m_parent);
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  if (defaultButton) {
    switch (*defaultButton) {
      case MsgResult::Ok: box.setDefaultButton(QMessageBox::Ok); break;
      case MsgResult::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
      case MsgResult::Yes: box.setDefaultButton(QMessageBox::Yes); break;
      case MsgResult::No: box.setDefaultButton(QMessageBox::No); break;
    }
  }
  // The wait cursor of a running operation must not hide the box's buttons.
  const bool waiting = m_waitDepth > 0;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  // Yes, No and Cancel come back as pressed; any other code is settled by the button set below.
  switch (pressed) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: break;
  }
  return buttons == MsgButtons::YesNo ? MsgResult::No : (buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel);
}

std::vector<std::string> QtUiServices::PickOpenFiles(const FileDialogRequest& request) {
  QFileDialog dialog(m_parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  SetUpFileDialog(dialog, request);
  std::vector<std::string> files;
  // A cancelled dialog gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return files;
  QStringList chosen = dialog.selectedFiles();
  // The dialog takes typed names through the files it lists, which leave out
  // pipes, sockets and devices: a name typed beside others that it does not
  // list would be dropped without a word. Every typed name goes to the
  // caller, which names what it cannot read.
  if (request.multiSelect) {
    // Typed paths and chosen files are both compared cleaned. Typed names the dialog did not
    // return are appended after the chosen files, in the order they were typed.
    for (const QString& typed : TypedPaths(dialog)) {
      const bool listed = std::any_of(chosen.begin(), chosen.end(),
                                      [&](const QString& f) { return QDir::cleanPath(f) == typed; });
      if (!listed) chosen << typed;
    }
  }
  for (const QString& f : chosen) files.push_back(f.toStdString());
  return files;
}

std::optional<std::string> QtUiServices::PickSaveFile(const FileDialogRequest& request) {
  QFileDialog dialog(m_parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  SetUpFileDialog(dialog, request);
  // A cancelled dialog or an empty selection gives no path; otherwise only the first selected file
  // is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtUiServices::PickFolder(const std::string& title, const std::string& startFolder) {
  // The static dialog returns an empty string when cancelled, which becomes no folder.
  const QString folder = QFileDialog::getExistingDirectory(m_parent, Q(title), Q(startFolder));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::optional<uint32_t> QtUiServices::PickColor(uint32_t initialRgb) {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(initialRgb), m_parent);
  if (!chosen.isValid()) return std::nullopt;
  // The mask keeps red, green and blue and drops alpha: 0xFF336699 becomes 0x336699.
  return static_cast<uint32_t>(chosen.rgb() & 0xFFFFFFu);
}

void QtUiServices::BeginWaitCursor() {
  // Override cursors stack, so each Begin pushes one and each End pops one. Events are processed
  // only at the outermost level, because nested calls already show the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (m_waitDepth++ == 0) {
    // Let the cursor show before the caller blocks.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void QtUiServices::EndWaitCursor() {
  // An End without a matching Begin does nothing, so the override cursor stack is never popped
  // more often than it was pushed.
  if (m_waitDepth > 0) {
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
  }
}
