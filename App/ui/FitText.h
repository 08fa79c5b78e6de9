// Room for what a field or a table column holds: the dialogs size their
// edits and columns so that the texts they show read in full in the
// window's own font, whatever the style and font size.
#pragma once

#include <QString>

class CLumGrid;
class QLineEdit;

// The edit is at least wide enough to show sample whole (its frame and
// margins included).
void FitLineEdit(QLineEdit* edit, const QString& sample);

// Columns first to last of the grid are widened, where needed, to their
// header's text and to the widest text of their cells; a column already
// wider keeps its width.
void WidenGridColumns(CLumGrid* grid, int first, int last);
