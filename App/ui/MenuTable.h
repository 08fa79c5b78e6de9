// The main menu as a table: menus with their entries (command id and label),
// separators, and the place of the recent-file entries. Labels are the
// program's own; a tab separates a label from its shortcut. A checkable
// entry shows its command's check mark (a view that is on or off).
#pragma once

#include <vector>

struct MenuEntry {
  int id;             // 0: separator; -1: the recent files
  const char* label;
  bool checkable = false;
};

struct MenuDef {
  const char* title;
  std::vector<MenuEntry> entries;
};

const std::vector<MenuDef>& MainMenuTable();
