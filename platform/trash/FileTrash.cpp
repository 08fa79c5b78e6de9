// Removing files into the desktop's trash.
#include "platform/trash/FileTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The user's home trash ($XDG_DATA_HOME/Trash with its files and info
// folders), made when it is missing; false when there is none and none can be
// made. The toolkit's move
// into the trash must not run without one: it then takes the working folder
// for the trash.
bool EnsureHomeTrash() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || QDir::isRelativePath(data)) return false;
  const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
  const bool existed = QFileInfo(trash).isDir();
  QDir dir;
  if (!dir.mkpath(trash + QStringLiteral("/files")) || !dir.mkpath(trash + QStringLiteral("/info"))) return false;
  if (!existed) QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return true;
}

}  // namespace

FileRemoval RemoveFileToTrash(const std::string& path, std::string& error) {
  error.clear();
  QFile file(QString::fromStdString(path));
  if (!file.exists()) {
    error = "the file does not exist";
    return FileRemoval::Failed;
  }
  if (!EnsureHomeTrash()) {
    if (file.remove()) return FileRemoval::Deleted;
    error = file.errorString().toStdString();
    return FileRemoval::Failed;
  }
  if (file.moveToTrash()) return FileRemoval::Trashed;
  // The trash exists but refused this file: deleting it instead is not what
  // the user asked for.
  error = file.errorString().isEmpty() ? std::string("cannot be moved to the trash") : file.errorString().toStdString();
  return FileRemoval::Failed;
}
