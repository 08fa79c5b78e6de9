// The window of "Ts File Information": the head of the displayed TS file;
// the coil ids, dipole lengths, Ex azimuth, declination, site name, comment
// and operator take input, the other fields are shown only.
#pragma once

#include <QLineEdit>

#include <string>
#include <vector>

#include "App/core/TsFileInfoDlg.h"
#include "platform/qt/DataExchange.h"

class QGridLayout;

class TsFileInfoWindow : public ExchangeDialog {
 public:
  TsFileInfoWindow(CTsFileInfoDlg& logic, UiServices& ui, QWidget* parent);

  // The edit of a field by its label ("Ex Length:", "Site Name:", ...).
  QLineEdit* Edit(const std::string& label) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  void AddField(QGridLayout* grid, const char* label, bool editable, int row, int column);

  CTsFileInfoDlg& m_logic;
  std::vector<std::pair<std::string, QLineEdit*>> m_edits;
};
