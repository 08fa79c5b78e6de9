// Room for what a field or a table column holds.
#include "App/ui/FitText.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "App/ui/LumGrid.h"

void FitLineEdit(QLineEdit* edit, const QString& sample) {
  // As the edit sizes itself (QLineEdit::sizeHint): the text, the text
  // margins, the edit's own 2-pixel margin each side and a pixel for the
  // cursor, then the style's frame.
  const QFontMetrics metrics = edit->fontMetrics();
  const QMargins margins = edit->textMargins();
  const int width = metrics.horizontalAdvance(sample) + margins.left() + margins.right() + 2 * 2 + 1;
  const int height = std::max(metrics.height(), 14) + margins.top() + margins.bottom();
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->contentsRect();
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), edit);
  edit->setMinimumWidth(std::max(edit->minimumWidth(), size.width()));
}

void WidenGridColumns(CLumGrid* grid, int first, int last) {
  QHeaderView* header = grid->horizontalHeader();
  for (int c = std::max(first, 0); c <= last && c < grid->columnCount(); ++c) {
    // The view's own measures: the header section's text with its margins,
    // and the widest cell with the item's margins.
    const int needed = std::max(header->sectionSizeHint(c),
                                static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c));
    if (grid->columnWidth(c) < needed) grid->setColumnWidth(c, needed);
  }
}
