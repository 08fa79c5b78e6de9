// Removing files into the desktop's trash.
#include "platform/qt/FileTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The user's own trash folder of the desktop's trash specification.
bool HomeTrashExists() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return !data.isEmpty() && QFileInfo(QDir(data).filePath(QStringLiteral("Trash"))).isDir();
}

}  // namespace

FileRemoval RemoveFileToTrash(const std::string& path, std::string& error) {
  error.clear();
  QFile file(QString::fromStdString(path));
  if (file.moveToTrash()) return FileRemoval::Trashed;
  const QString trashError = file.errorString();
  // The move made the trash when it could; a trash that exists now refused
  // this file, and deleting it instead would not be what the user asked.
  if (!HomeTrashExists()) {
    if (file.remove()) return FileRemoval::Deleted;
    error = file.errorString().toStdString();
    return FileRemoval::Failed;
  }
  error = trashError.isEmpty() ? std::string("cannot be moved to the trash") : trashError.toStdString();
  return FileRemoval::Failed;
}
