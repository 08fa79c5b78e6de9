// The window of "Display Settings": the fields of its logic (CPlotPrmDlg) as
// edits, a check box and the radio group "Site Label in Location Map", with
// "Default", OK and Cancel.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>

#include "App/core/PlotPrmDlg.h"
#include "platform/qt/DataExchange.h"

class PlotPrmWindow : public ExchangeDialog {
 public:
  PlotPrmWindow(CPlotPrmDlg& logic, UiServices& ui, QWidget* parent);

  // Edits by their label ("Max. Depth:", ...), the check box, the label
  // buttons (0 to 2) and the push buttons by text ("Default", "OK", "Cancel").
  QLineEdit* Edit(const QString& label) const;
  QCheckBox* AutoRange() const { return m_autoRange; }
  QAbstractButton* LabelButton(int mode) const { return m_labels->button(mode); }
  QPushButton* Button(const QString& text) const;

  // "Default": every field but the tipper magnitudes shows its default.
  void OnDefault();

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  CPlotPrmDlg& m_logic;
  QCheckBox* m_autoRange;
  QButtonGroup* m_labels;
  std::map<QString, QLineEdit*> m_edits;
  std::map<QString, QPushButton*> m_buttons;
};
