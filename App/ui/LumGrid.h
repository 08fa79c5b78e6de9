// The program's table control (CLumGrid): every table of its dialogs. Cells
// are addressed the way the Windows grid kit addressed them: row 0 is the
// fixed header row (shown as the table's header), column 0 the fixed number
// column (read-only, shaded); data cells start at (1, 1). Rows beyond the
// data are spare empty rows.
//
// Behaviour of the program's own: Tab leaves the grid for the next control;
// the grid lines are red while the grid has the focus and light grey
// otherwise; a combo cell offers a list without typing and reports the
// choice when its list closes; in-place editing can be refused per cell.
// Only the user moves the focus cell to a cell of his choosing: gaining the
// focus puts it on the first selected cell (none when nothing is selected),
// a selection made by the program takes it along, and neither reports
// SelChanged.
#pragma once

#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

struct LumCellRange {
  int minRow = -1;
  int minCol = -1;
  int maxRow = -1;
  int maxCol = -1;
  bool IsValid() const { return minRow >= 0 && minCol >= 0; }
};

class CLumGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit CLumGrid(QWidget* parent = nullptr);

  // Counts include the fixed header row and number column.
  void SetRowCount(int rows);
  void SetColumnCount(int columns);
  int GetRowCount() const { return rowCount() + 1; }
  int GetColumnCount() const { return columnCount(); }
  void SetColumnWidth(int column, int pixels);
  // Appends an empty row (or inserts it before `before`); returns its index.
  int InsertRow(int before = -1);
  bool DeleteRow(int row);

  bool SetItemText(int row, int column, const std::string& text);
  std::string GetItemText(int row, int column) const;
  // The cell's text without blanks and tabs at either end.
  std::string GetItemTextStr(int row, int column) const;
  // The value in fixed notation with exactly `decimals` decimals ("C" locale).
  bool SetItemTextDouble(int row, int column, int decimals, double value);
  // The value in decimal; with group a "," before every third digit from the right.
  bool SetItemTextInt(int row, int column, int value, bool group);
  bool SetItemTextStr(int row, int column, const std::string& text);
  // Text and background colours as 0xRRGGBB.
  void SetItemFgColour(int row, int column, uint32_t rgb);
  void SetItemBkColour(int row, int column, uint32_t rgb);
  void RedrawCell(int row, int column);

  // Makes a data cell a combo cell with these choices (no typing).
  void SetCellCombo(int row, int column, const std::vector<std::string>& options);
  // The whole grid's in-place editing (off for read-only tables).
  void SetEditable(bool editable) { m_editable = editable; }
  bool IsEditable() const { return m_editable; }
  // Asked before a cell's in-place edit starts; false refuses it.
  void SetBeginEditHandler(std::function<bool(int row, int column)> handler) { m_beginEdit = std::move(handler); }

  // The focus cell (-1, -1 when none).
  std::pair<int, int> GetFocusCell() const;
  void SetFocusCell(int row, int column);
  LumCellRange GetSelectedCellRange() const;
  // Selects the cells and puts the focus cell on the first of them.
  void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
  // The row the grid shows selected: the row of the selected cells; 0 (the
  // header row, no item) when nothing is selected or the selected cells lie
  // in several rows.
  int SelectedRow() const;

  bool HasFocusColours() const { return m_focusLines; }
  // A mouse button went down on the cells and is still held: the selection
  // it makes (a click, a drag over rows) is not settled yet.
  bool Pressing() const { return m_pressing; }

 signals:
  void SelChanged(int row, int column);     // the focus cell moved
  void EndEdit(int row, int column);        // an in-place edit stored its text
  void ComboCloseUp(int row, int column);   // a combo cell's list closed on a choice
  void CellClick(int row, int column);
  void CellDblClick(int row, int column);
  void PressEnded();                        // the button held on the cells came up

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class LumGridDelegate;
  QTableWidgetItem* Cell(int row, int column) const;
  QTableWidgetItem* EnsureCell(int row, int column);
  bool CellExists(int row, int column) const;
  bool CanEdit(int row, int column) const;
  void SetGridLines(bool focused);

  // Moves the focus cell without reporting it: the grid's own moves.
  void SetFocusCellQuietly(int qtRow, int column);

  bool m_editable = true;
  bool m_focusLines = false;
  bool m_quiet = false;  // the focus cell moves by the grid's own doing
  bool m_pressing = false;
  std::function<bool(int, int)> m_beginEdit;
};

// The grid's text forms, shared with its tests.
std::string GridDoubleText(double value, int decimals);
std::string GridIntText(int value, bool group);
