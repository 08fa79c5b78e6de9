// The window of the acquisition parameter dialog ("ZR7 Data Acquisition
// Parameters"): the record's fields as edits and combo boxes, the file and box
// buttons and "Exit"; it shows what its logic (CZr7AcqPrmDlg) holds and
// forwards the buttons to it.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>

#include "App/core/Zr7AcqPrmDlg.h"
#include "platform/qt/DataExchange.h"

class AcqPrmWindow : public ExchangeDialog, public AcqPrmView {
 public:
  AcqPrmWindow(CZr7AcqPrmDlg& logic, UiServices& ui, QWidget* parent);
  ~AcqPrmWindow() override;

  // AcqPrmView
  [[nodiscard]] bool UpdateData(bool save) override { return ExchangeDialog::UpdateData(save); }
  void EnableBoxButtons(bool enable) override;
  void EnableSchedule(bool enable) override;

  // Controls by their label ("Site Name:", "E Gain:", ...) and buttons by text.
  QLineEdit* Edit(const QString& label) const;
  QComboBox* Combo(const QString& label) const;
  QPushButton* Button(const QString& text) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void showEvent(QShowEvent* event) override;

 private:
  CZr7AcqPrmDlg& m_logic;
  std::map<QString, QLineEdit*> m_edits;
  std::map<QString, QComboBox*> m_combos;
  std::map<QString, QPushButton*> m_buttons;
  bool m_initialised = false;
};
