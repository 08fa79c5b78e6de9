// The window of "Section Display Settings": a thin view of CSetImgColorDlg.
// The colour table is a grid of two columns (the colours as cell
// backgrounds, the levels as editable texts); a double click on a colour
// opens the colour picker, one on the level column's header the level range.
#pragma once

#include <QString>

#include "platform/qt/DataExchange.h"

class CLumGrid;
class CSetImgColorDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SetImgColorWindow : public ExchangeDialog {
 public:
  SetImgColorWindow(CSetImgColorDlg& dialog, UiServices& ui, QWidget* parent);

  CLumGrid* Grid() const { return m_grid; }
  QPushButton* ReverseButton() const { return m_reverse; }
  QCheckBox* DefaultTableBox() const { return m_defaultTable; }
  QCheckBox* LogDepthBox() const { return m_logDepth; }
  QCheckBox* TopographyBox() const { return m_topography; }
  QCheckBox* SitesBox() const { return m_sites; }
  QLineEdit* StartEdit() const { return m_start; }
  QLineEdit* EndEdit() const { return m_end; }
  QLabel* StartLabel() const { return m_startLabel; }
  QLabel* EndLabel() const { return m_endLabel; }

 protected:
  void DoDataExchange(DataExchange& dx) override;
  [[nodiscard]] bool ValidateOk() override;

 private:
  // One row per level under the header: its colour and its level text.
  void FillColorGrid();
  void ShowRangeLabels();
  void OnSetColorLevel();
  // A start or end value: shown with the digits that mean something
  // (CSetImgColorDlg::RangeText); stored from the edit only when the user
  // changed its text, so an untouched range keeps its exact value.
  void ExchangeRange(DataExchange& dx, QLineEdit* edit, QString& shown, double& value);
  void ShowRange(QLineEdit* edit, QString& shown, double value);

  CSetImgColorDlg& m_dlg;
  CLumGrid* m_grid;
  QPushButton* m_reverse;
  QPushButton* m_setLevels;
  QCheckBox* m_defaultTable;
  QCheckBox* m_logDepth;
  QCheckBox* m_topography;
  QCheckBox* m_sites;
  QLabel* m_startLabel;
  QLabel* m_endLabel;
  QLineEdit* m_start;
  QLineEdit* m_end;
  QString m_startShown;  // the texts the range edits were given
  QString m_endShown;
};
