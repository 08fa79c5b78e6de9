// The program's table control on QTableWidget.
#include "App/ui/LumGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTimer>

#include <locale>
#include <sstream>

#include "libprs/common/TextHelpers.h"

namespace {

// The combo choices are stored on the item under this role; one past Qt::UserRole keeps them apart
// from Qt's own roles.
constexpr int kComboRole = Qt::UserRole + 1;
const QColor kFixedShade(224, 224, 224);

// Splits 0xRRGGBB into its bytes: 0x1E5AC8 gives (30, 90, 200).
QColor FromRgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// In-place editors: a line edit, or a list without typing for combo cells.
class LumGridDelegate : public QStyledItemDelegate {
 public:
  explicit LumGridDelegate(CLumGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  // The model's row is one less than the grid's, because grid row 0 is the header, so 1 is added
  // before asking CanEdit. Returning nullptr refuses the edit, and a cell with no stored choices
  // gets the ordinary line edit.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row() + 1;
    const int column = index.column();
    if (!m_grid->CanEdit(row, column)) return nullptr;
    const QStringList options = index.data(kComboRole).toStringList();
    if (options.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(options);
    // Text that is not among the choices gives indexOf -1, which is clamped to the first choice.
    combo->setCurrentIndex(std::max(0, static_cast<int>(options.indexOf(index.data().toString()))));
    // Fires on any pick, including the current item. It stores the text, closes the editor, then
    // reports ComboCloseUp with grid coordinates. The const_cast is needed because createEditor is
    // const but emitting needs a non-const object.
    QObject::connect(combo, &QComboBox::activated, combo, [this, combo, row, column](int) {
      auto* self = const_cast<LumGridDelegate*>(this);
      emit self->commitData(combo);
      emit self->closeEditor(combo);
      emit m_grid->ComboCloseUp(row, column);
    });
    // The popup opens on the next pass of the event loop, once the view has placed and shown the
    // editor.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int i = combo->findText(index.data().toString());
      // A cell text that matches no choice leaves the combo on the item createEditor chose.
      if (i >= 0) combo->setCurrentIndex(i);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, combo->currentText());
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
    // EndEdit is emitted here, inside Qt's commit, while the editor is still closing; listeners
    // that rebuild the table must defer that work.
    emit m_grid->EndEdit(index.row() + 1, index.column());
  }

 private:
  CLumGrid* m_grid;
};

// The classic locale keeps "." as the decimal mark whatever the user's locale is, and a negative
// decimals count is treated as 0. For example, (12.345, 1) gives "12.3".
std::string GridDoubleText(double value, int decimals) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(decimals < 0 ? 0 : decimals);
  out << value;
  return out.str();
}

// The sign is removed before grouping so that a comma never follows the "-". For 1234567 the loop
// inserts at i = 4, then at i = 1, giving "1,234,567"; -1000 gives "-1,000".
std::string GridIntText(int value, bool group) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  if (group) {
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  }
  return negative ? "-" + digits : digits;
}

CLumGrid::CLumGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new LumGridDelegate(this));
  setTabKeyNavigation(false);
  setSortingEnabled(false);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  SetGridLines(false);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    // m_quiet hides the grid's own moves. Qt reports -1 when the current cell is cleared, and that
    // is not passed on.
    if (!m_quiet && row >= 0 && column >= 0) emit SelChanged(row + 1, column);
  });
  connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) { emit CellClick(row + 1, column); });
  connect(this, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int column) { emit CellDblClick(row + 1, column); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { emit CellClick(0, column); });
}

// The count includes the header row, so 5 gives 4 Qt rows and 1 or less gives none. Each added row
// gets its shaded, read-only number cell.
void CLumGrid::SetRowCount(int rows) {
  const int old = rowCount();
  setRowCount(std::max(0, rows - 1));
  for (int r = old; r < rowCount(); ++r) EnsureCell(r + 1, 0);
}

void CLumGrid::SetColumnCount(int columns) {
  setColumnCount(std::max(0, columns));
  for (int c = 0; c < columnCount(); ++c) {
    if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem());
  }
  // Rows that existed before the column change also get a number cell; EnsureCell keeps any cell
  // that is already there.
  for (int r = 0; r < rowCount(); ++r) EnsureCell(r + 1, 0);
}

void CLumGrid::SetColumnWidth(int column, int pixels) { setColumnWidth(column, pixels); }

// A `before` outside 1..rowCount appends. With 3 data rows the default -1 gives qtRow 3 and
// returns grid row 4.
int CLumGrid::InsertRow(int before) {
  const int qtRow = (before >= 1 && before <= rowCount()) ? before - 1 : rowCount();
  insertRow(qtRow);
  EnsureCell(qtRow + 1, 0);
  return qtRow + 1;
}

// Row 0 is the header and cannot be removed, so it returns false like any row out of range.
bool CLumGrid::DeleteRow(int row) {
  if (row < 1 || row > rowCount()) return false;
  removeRow(row - 1);
  return true;
}

// The row may equal rowCount() because grid rows are Qt rows plus one; row 0 is the header item.
bool CLumGrid::CellExists(int row, int column) const {
  return row >= 0 && row <= rowCount() && column >= 0 && column < columnCount();
}

QTableWidgetItem* CLumGrid::Cell(int row, int column) const {
  if (!CellExists(row, column)) return nullptr;
  return row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
}

// Cells are made on first use. A number-column data cell lacks ItemIsEditable and is shaded, so it
// stays read-only even without CanEdit.
QTableWidgetItem* CLumGrid::EnsureCell(int row, int column) {
  if (!CellExists(row, column)) return nullptr;
  if (QTableWidgetItem* existing = Cell(row, column)) return existing;
  auto* cell = new QTableWidgetItem();
  if (row == 0) {
    setHorizontalHeaderItem(column, cell);
  } else {
    if (column == 0) {
      cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      cell->setBackground(kFixedShade);
    }
    setItem(row - 1, column, cell);
  }
  return cell;
}

// The header row and the number column are never editable; the handler is asked only after every
// other test passes.
bool CLumGrid::CanEdit(int row, int column) const {
  if (!m_editable || row < 1 || column < 1 || !CellExists(row, column)) return false;
  return !m_beginEdit || m_beginEdit(row, column);
}

bool CLumGrid::SetItemText(int row, int column, const std::string& text) {
  QTableWidgetItem* cell = EnsureCell(row, column);
  if (!cell) return false;
  cell->setText(QString::fromStdString(text));
  return true;
}

std::string CLumGrid::GetItemText(int row, int column) const {
  const QTableWidgetItem* cell = Cell(row, column);
  return cell ? cell->text().toStdString() : std::string();
}

std::string CLumGrid::GetItemTextStr(int row, int column) const {
  std::string text = GetItemText(row, column);
  return TrimChars(text, " \t");
}

bool CLumGrid::SetItemTextDouble(int row, int column, int decimals, double value) {
  return SetItemTextStr(row, column, GridDoubleText(value, decimals));
}

bool CLumGrid::SetItemTextInt(int row, int column, int value, bool group) {
  return SetItemTextStr(row, column, GridIntText(value, group));
}

bool CLumGrid::SetItemTextStr(int row, int column, const std::string& text) {
  if (!SetItemText(row, column, text)) return false;
  RedrawCell(row, column);
  return true;
}

void CLumGrid::SetItemFgColour(int row, int column, uint32_t rgb) {
  if (QTableWidgetItem* cell = EnsureCell(row, column)) cell->setForeground(FromRgb(rgb));
}

void CLumGrid::SetItemBkColour(int row, int column, uint32_t rgb) {
  if (QTableWidgetItem* cell = EnsureCell(row, column)) cell->setBackground(FromRgb(rgb));
}

void CLumGrid::RedrawCell(int row, int column) {
  // The header row is not part of the viewport, so asking to redraw it does nothing.
  if (row >= 1 && CellExists(row, column)) viewport()->update(visualRect(model()->index(row - 1, column)));
}

void CLumGrid::SetCellCombo(int row, int column, const std::vector<std::string>& options) {
  // Choices on the header or the number column are ignored. An empty options list stores an empty
  // list, and createEditor then falls back to the line edit.
  if (row < 1 || column < 1) return;
  QStringList list;
  for (const std::string& o : options) list << QString::fromStdString(o);
  if (QTableWidgetItem* cell = EnsureCell(row, column)) cell->setData(kComboRole, list);
}

std::pair<int, int> CLumGrid::GetFocusCell() const {
  const int r = currentRow();
  const int c = currentColumn();
  if (r < 0 || c < 0) return {-1, -1};
  return {r + 1, c};
}

void CLumGrid::SetFocusCell(int row, int column) {
  // NoUpdate moves the current cell without touching the selection. Because m_quiet is not set,
  // this move reports SelChanged.
  if (row >= 1 && CellExists(row, column)) setCurrentCell(row - 1, column, QItemSelectionModel::NoUpdate);
}

// Returns the bounding box of every selected cell, so a Ctrl selection of (1, 2) and (3, 4) gives
// rows 1..3 and columns 2..4. With nothing selected the range stays at -1 and is invalid.
LumCellRange CLumGrid::GetSelectedCellRange() const {
  LumCellRange range;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
    const int r = index.row() + 1;
    const int c = index.column();
    if (!range.IsValid()) {
      range = {r, c, r, c};
      continue;
    }
    range.minRow = std::min(range.minRow, r);
    range.maxRow = std::max(range.maxRow, r);
    range.minCol = std::min(range.minCol, c);
    range.maxCol = std::max(range.maxCol, c);
  }
  return range;
}

void CLumGrid::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol) {
  clearSelection();
  // The old selection is cleared first, so a range that is out of bounds leaves nothing selected.
  // Only the lower-right corner is checked against the table.
  if (minRow < 1 || !CellExists(maxRow, maxCol)) return;
  // The keys go on from the cells shown selected, not from a cell chosen before.
  SetFocusCellQuietly(minRow - 1, minCol);
  setRangeSelected(QTableWidgetSelectionRange(minRow - 1, minCol, maxRow - 1, maxCol), true);
}

int CLumGrid::SelectedRow() const {
  // Cells of several rows selected (a click on a column's header, Ctrl+A,
  // a drag over rows) show no one row.
  const LumCellRange range = GetSelectedCellRange();
  if (!range.IsValid() || range.minRow != range.maxRow) return 0;
  return range.minRow;
}

// The previous m_quiet is saved and restored rather than set to false, so a call made inside
// focusInEvent, which is already quiet, does not turn reporting back on early.
void CLumGrid::SetFocusCellQuietly(int qtRow, int column) {
  const bool quiet = m_quiet;
  m_quiet = true;
  if (qtRow < 0 || column < 0) {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    setCurrentCell(qtRow, column, QItemSelectionModel::NoUpdate);
  }
  m_quiet = quiet;
}

void CLumGrid::SetGridLines(bool focused) {
  m_focusLines = focused;
  setStyleSheet(focused ? QStringLiteral("QTableView { gridline-color: rgb(255, 0, 0); }")
                        : QStringLiteral("QTableView { gridline-color: rgb(190, 190, 190); }"));
}

void CLumGrid::focusInEvent(QFocusEvent* event) {
  // A dialog takes a new focus cell for the user's choice of a row: gaining
  // the focus (a dialog opening, Tab) must not make one up. Without a focus
  // cell it goes to the first selected cell; with nothing selected there is
  // none, where the item view would take the first cell.
  const bool hadFocusCell = currentIndex().isValid();
  if (!hadFocusCell) {
    const LumCellRange range = GetSelectedCellRange();
    if (range.IsValid() && range.minRow >= 1) SetFocusCellQuietly(range.minRow - 1, range.minCol);
  }
  // True when there is still no focus cell, that is, nothing was selected. The base handler may
  // then make up a first cell, which is cleared again quietly below.
  const bool choose = !currentIndex().isValid();
  const bool quiet = m_quiet;
  m_quiet = true;
  QTableWidget::focusInEvent(event);
  m_quiet = quiet;
  if (choose && currentIndex().isValid()) SetFocusCellQuietly(-1, -1);
  SetGridLines(true);
  viewport()->update();
}

void CLumGrid::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  // Focus moving into the grid's own in-place editor keeps the red frame.
  if (event->reason() != Qt::PopupFocusReason && !isAncestorOf(QApplication::focusWidget())) SetGridLines(false);
  viewport()->update();
}

void CLumGrid::mousePressEvent(QMouseEvent* event) {
  m_pressing = true;
  QTableWidget::mousePressEvent(event);
}

void CLumGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableWidget::mouseReleaseEvent(event);
  // buttons() lists the buttons still held after this release, so PressEnded comes only when the
  // last one is up. With the left button held, a right click does not end the press.
  if (!m_pressing || event->buttons() != Qt::NoButton) return;
  m_pressing = false;
  emit PressEnded();
}
