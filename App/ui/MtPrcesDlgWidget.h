// The processing dialog's window: a thin view of CMtPrcesDlg. It shows the
// logic's table and values, stores its controls into the logic before each
// handler and shows what the handler changed. OK stores the controls (with
// the limits' messages) and closes only when the logic's OnOK accepts.
#pragma once

#include "platform/qt/DataExchange.h"

class CLumGrid;
class CMtPrcesDlg;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class MtPrcesDlgWidget : public ExchangeDialog {
 public:
  MtPrcesDlgWidget(CMtPrcesDlg& dialog, UiServices& ui, QWidget* parent);

  CLumGrid* Grid() const { return m_grid; }
  QPushButton* AddButton() const { return m_add; }
  QPushButton* ClearButton() const { return m_clear; }
  QPushButton* BrowseButton() const { return m_browse; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* DeleteButton() const { return m_delete; }
  QButtonGroup* RefTypeGroup() const { return m_refType; }
  QButtonGroup* SiteRuleGroup() const { return m_siteRule; }
  QLineEdit* GpsErrEdit() const { return m_gpsErr; }
  QLineEdit* MinFreqEdit() const { return m_minFreq; }
  QLineEdit* CalFolderEdit() const { return m_calFolder; }
  QCheckBox* LocalTimeBox() const { return m_localTime; }
  // Beside OK: why it waits for the coil calibration (empty when it does not).
  QLabel* CalNote() const { return m_calNote; }
  // "Keep segments for stack editing" (MT mode only) and, beside it, what
  // keeping them costs.
  QCheckBox* KeepSegmentsBox() const { return m_keepSegments; }
  QLabel* KeepSegmentsCost() const { return m_keepCost; }

 protected:
  void DoDataExchange(DataExchange& dx) override;
  [[nodiscard]] bool ValidateOk() override;

 private:
  // Writes the logic's table into the grid: blanks the rows in use, then one
  // row per file (rows are added when the grid has too few).
  void FillGrid();
  // After a handler: the table and the OK button.
  void ShowState();
  // The OK button and the calibration note.
  void ShowOk();

  CMtPrcesDlg& m_dlg;
  CLumGrid* m_grid;
  QPushButton* m_add;
  QPushButton* m_clear;
  QPushButton* m_delete;
  QPushButton* m_browse;
  QPushButton* m_ok;
  QLineEdit* m_calFolder;
  QLineEdit* m_gpsErr;
  QLineEdit* m_minFreq;
  QCheckBox* m_localTime;
  QCheckBox* m_updateBySn;
  QCheckBox* m_keepSegments;
  QLabel* m_keepCost;
  QLabel* m_calNote;
  QButtonGroup* m_refType;
  QButtonGroup* m_siteRule;
};
