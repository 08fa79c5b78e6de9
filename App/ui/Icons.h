// The toolbar's button images, drawn by the program.
#pragma once

#include <QIcon>

// The icon of a toolbar command (Cmd ids); an empty icon for others.
QIcon ToolbarIcon(int id);
