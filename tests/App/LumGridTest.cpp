// The grid control: text setters, editing, combo cells and focus behaviour.
#include "App/ui/LumGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/QtTestApp.h"

namespace {

TEST(LumGrid, TextForms) {
  const struct {
    int value;
    bool group;
    const char* text;
  } ints[] = {{0, true, "0"},      {-1, true, "-1"},           {1000000, true, "1,000,000"}, {-100, true, "-100"},
              {1234, true, "1,234"}, {-1234567, true, "-1,234,567"}, {123, true, "123"},      {1234, false, "1234"}};
  for (const auto& c : ints) EXPECT_EQ(GridIntText(c.value, c.group), c.text) << c.value;
  const struct {
    double value;
    int decimals;
    const char* text;
  } doubles[] = {{2.5, 3, "2.500"}, {2.5, 0, "2"}, {3.7, 0, "4"}, {-0.125, 2, "-0.12"}, {1e6, 1, "1000000.0"}};
  for (const auto& c : doubles) EXPECT_EQ(GridDoubleText(c.value, c.decimals), c.text) << c.value;
}

TEST(LumGrid, CellsAreAddressedWithTheFixedRowAndColumn) {
  TestApp();
  CLumGrid grid;
  grid.SetColumnCount(3);
  grid.SetRowCount(4);  // header + 3 rows
  EXPECT_EQ(grid.GetRowCount(), 4);
  EXPECT_TRUE(grid.SetItemTextStr(0, 1, "Site"));
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Site");
  EXPECT_TRUE(grid.SetItemTextInt(1, 0, 1, false));
  EXPECT_TRUE(grid.SetItemTextDouble(3, 2, 1, 12.25));
  EXPECT_EQ(grid.item(2, 2)->text(), "12.2");
  EXPECT_FALSE(grid.SetItemTextStr(4, 1, "x"));  // no such row
  EXPECT_FALSE(grid.SetItemTextStr(1, 3, "x"));  // no such column
  grid.SetItemText(2, 1, "  12.5\t");
  EXPECT_EQ(grid.GetItemTextStr(2, 1), "12.5");
  grid.SetItemText(2, 1, "  ");
  EXPECT_EQ(grid.GetItemTextStr(2, 1), "");
  EXPECT_EQ(grid.InsertRow(), 4);
  EXPECT_TRUE(grid.DeleteRow(1));
  EXPECT_EQ(grid.GetItemText(2, 2), "12.2");  // rows below moved up
  grid.SetSelectedRange(1, 1, 3, 2);
  const LumCellRange range = grid.GetSelectedCellRange();
  EXPECT_EQ(range.minRow, 1);
  EXPECT_EQ(range.maxRow, 3);
  EXPECT_EQ(range.maxCol, 2);
}

TEST(LumGrid, EditsEndWithANotificationAndCanBeRefused) {
  TestApp();
  CLumGrid grid;
  grid.SetColumnCount(3);
  grid.SetRowCount(3);
  grid.SetCellCombo(1, 2, {"YES", "NO"});
  grid.SetItemText(1, 2, "YES");
  grid.SetBeginEditHandler([](int row, int) { return row != 2; });
  grid.show();
  QApplication::setActiveWindow(&grid);
  QSignalSpy endEdit(&grid, &CLumGrid::EndEdit);
  QSignalSpy closeUp(&grid, &CLumGrid::ComboCloseUp);

  // A text cell: type and press Enter.
  grid.setFocus();
  grid.SetFocusCell(1, 1);
  QTest::keyClick(grid.viewport(), '4');
  auto* edit = grid.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  QTest::keyClick(edit, '2');
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid.GetItemText(1, 1), "42");
  ASSERT_EQ(endEdit.count(), 1);
  EXPECT_EQ(endEdit.at(0).at(0).toInt(), 1);
  EXPECT_EQ(endEdit.at(0).at(1).toInt(), 1);

  // Row 2 refuses editing; the number column never edits.
  grid.SetFocusCell(2, 1);
  QTest::keyClicks(grid.viewport(), "7");
  EXPECT_EQ(grid.GetItemText(2, 1), "");
  grid.SetFocusCell(1, 0);
  QTest::keyClicks(grid.viewport(), "7");
  EXPECT_EQ(grid.GetItemText(1, 0), "");

  // A combo cell: no typing; choosing from the list ends the edit at once.
  grid.editItem(grid.item(0, 2));
  auto* combo = grid.findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  EXPECT_EQ(grid.GetItemText(1, 2), "NO");
  ASSERT_EQ(closeUp.count(), 1);
  EXPECT_EQ(closeUp.at(0).at(0).toInt(), 1);
  EXPECT_EQ(closeUp.at(0).at(1).toInt(), 2);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(grid.findChild<QComboBox*>(), nullptr);  // the editor closed

  grid.SetEditable(false);
  grid.SetFocusCell(1, 1);
  QTest::keyClicks(grid.viewport(), "9");
  EXPECT_EQ(grid.GetItemText(1, 1), "42");
}

TEST(LumGrid, TabLeavesTheGridAndFocusFramesItInRed) {
  TestApp();
  QWidget dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* first = new CLumGrid(&dialog);
  auto* second = new CLumGrid(&dialog);
  auto* after = new QLineEdit(&dialog);
  for (CLumGrid* g : {first, second}) {
    g->SetColumnCount(3);
    g->SetRowCount(3);
    layout->addWidget(g);
  }
  layout->addWidget(after);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  first->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(first->HasFocusColours());
  EXPECT_EQ(first->GetFocusCell(), std::make_pair(-1, -1));  // the focus chooses no cell
  EXPECT_FALSE(second->HasFocusColours());

  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_FALSE(first->HasFocusColours());
  EXPECT_TRUE(second->HasFocusColours());
  QTest::keyClick(second, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  EXPECT_FALSE(second->HasFocusColours());
}

// Only the user chooses a cell: gaining the focus puts the focus cell on the
// first selected cell (none when nothing is selected), a selection the
// program makes takes the focus cell along, and neither is reported as the
// user's choice. The keys then go on from the cell shown selected.
TEST(LumGrid, TheFocusNeverChoosesACell) {
  TestApp();
  QWidget dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* before = new QLineEdit(&dialog);
  auto* grid = new CLumGrid(&dialog);
  layout->addWidget(before);
  layout->addWidget(grid);
  grid->SetColumnCount(4);
  grid->SetRowCount(6);
  QSignalSpy chosen(grid, &CLumGrid::SelChanged);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  before->setFocus();

  // Nothing selected: Tab into the grid chooses nothing; Down takes the first row.
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(grid->GetFocusCell(), std::make_pair(-1, -1));
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_EQ(chosen.count(), 0);
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
  EXPECT_EQ(grid->SelectedRow(), 1);

  // The program selects row 3: the focus cell goes along, unreported, and
  // leaving and entering the grid keeps it there.
  grid->SetSelectedRange(3, 1, 3, 3);
  EXPECT_EQ(grid->GetFocusCell(), std::make_pair(3, 1));
  EXPECT_EQ(grid->SelectedRow(), 3);
  QTest::keyClick(grid, Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), before);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(grid->GetFocusCell(), std::make_pair(3, 1));
  EXPECT_EQ(chosen.count(), 1);
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen.at(1).at(0).toInt(), 4);

  // A selection the focus cell is no longer in: the row shown selected is
  // the selection's, or none.
  grid->SetSelectedRange(2, 1, 2, 3);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    grid->visualRect(grid->model()->index(1, 1)).center());  // takes (2, 1) out
  EXPECT_EQ(grid->GetFocusCell(), std::make_pair(2, 1));
  EXPECT_EQ(grid->SelectedRow(), 2);  // its other cells stay selected
  grid->clearSelection();
  EXPECT_EQ(grid->SelectedRow(), 0);

  // Cells of several rows show no one row: a click on a column's header
  // (the column), Ctrl+A (everything).
  grid->SetSelectedRange(3, 1, 3, 3);
  QHeaderView* header = grid->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
  EXPECT_GT(grid->GetSelectedCellRange().maxRow, grid->GetSelectedCellRange().minRow);
  EXPECT_EQ(grid->SelectedRow(), 0);
  grid->SetSelectedRange(3, 1, 3, 3);
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->SelectedRow(), 0);
}

}  // namespace
