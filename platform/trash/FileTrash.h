// Removing a file the way the desktop does: into the user's trash, from where
// it can be restored. Plain C++ interface.
#pragma once

#include <string>

enum class FileRemoval {
  Trashed,  // moved into the trash
  Deleted,  // the user has no trash: deleted
  Failed,   // still there; error says why
};

// Moves the file at path (UTF-8) into the trash; deletes it only when no
// trash exists and none can be made. On failure error holds the reason.
FileRemoval RemoveFileToTrash(const std::string& path, std::string& error);
