// Command table of the document's file commands.
#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"

void CZr7ProDoc::MapFileCommands() {
  OnCommand(Cmd::FileNew, [this] { OnFileNew(); });
  OnCommand(Cmd::FileOpen, [this] { OnFileOpen(); });
  OnCommand(Cmd::FileSave, [this] { OnFileSave(); });
  OnCommand(Cmd::FileSaveAs, [this] { OnFileSaveAs(); });
  // Save and Save As share one rule: both are enabled only while HasAnyList() holds, a different
  // test from Close's below.
  const auto anyList = [this](CmdUI& ui) { ui.Enable(HasAnyList()); };
  OnUpdate(Cmd::FileSave, anyList);
  OnUpdate(Cmd::FileSaveAs, anyList);
  OnCommand(Cmd::Close, [this] { OnClose(); });
  // Close is off while the site list is empty.
  OnUpdate(Cmd::Close, [this](CmdUI& ui) { ui.Enable(!Sites().empty()); });
}
