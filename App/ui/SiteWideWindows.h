// The windows of the site-wide commands' dialogs, over their values
// (App/core/SiteWideDlgs.h): "Rotate All Sites", "Set All Sites Imp. Ref.
// Type", "Set All Sites Impedance Mode" and "Delete Frequencies". OK stores
// every field (a refused number keeps the window open with the framework's
// message); Cancel leaves the values as they were.
#pragma once

#include "App/core/SiteWideDlgs.h"
#include "platform/qt/DataExchange.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

class RotAllSiteWindow : public ExchangeDialog {
 public:
  RotAllSiteWindow(CRotAllSiteDlg& values, UiServices& ui, QWidget* parent);
  QAbstractButton* Choice(int index) const;
  QLineEdit* StrikeEdit() const { return m_strike; }
  QLineEdit* AzimuthEdit() const { return m_azimuth; }

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  CRotAllSiteDlg& m_values;
  QButtonGroup* m_choices;
  QLineEdit* m_strike;
  QLineEdit* m_azimuth;
};

// One radio group of codes with OK and Cancel.
class RadioChoiceWindow : public ExchangeDialog {
 public:
  RadioChoiceWindow(const QString& title, const QStringList& labels, int32_t& value, UiServices& ui,
                    QWidget* parent);
  QAbstractButton* Choice(int index) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  int32_t& m_value;
  QButtonGroup* m_choices;
};

class SetImpRefTypeWindow : public RadioChoiceWindow {
 public:
  SetImpRefTypeWindow(CSetImpRefTypeDlg& values, UiServices& ui, QWidget* parent);
};

class SetImpModeWindow : public RadioChoiceWindow {
 public:
  SetImpModeWindow(CSetImpModeDlg& values, UiServices& ui, QWidget* parent);
};

class DelFreqWindow : public ExchangeDialog {
 public:
  DelFreqWindow(CDelFreqDlg& values, UiServices& ui, QWidget* parent);
  QLineEdit* MaxEdit() const { return m_max; }
  QLineEdit* MinEdit() const { return m_min; }
  QAbstractButton* Scope(int index) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  CDelFreqDlg& m_values;
  QLineEdit* m_max;
  QLineEdit* m_min;
  QButtonGroup* m_scope;
};
