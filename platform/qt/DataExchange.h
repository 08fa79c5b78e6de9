// Dialog data exchange in the manner of the Windows framework: a dialog lists
// its fields once (DoDataExchange) and the same list loads the controls from
// its values and stores them back. Storing parses in the classic "C" locale
// (a full stop as decimal point whatever the user's locale), a number by the
// rules the program reads files with (ParseNumber of libprs/common), checks ranges,
// and at the first refused field shows the framework's message, gives that
// field the focus and stops; later fields are left alone.
//
// Messages: "Enter a number.", "Enter an integer.", "Enter a positive
// integer.", "Enter a number between %1 and %2.", "Enter an integer between
// %1 and %2.", "Enter no more than %1 characters." Doubles are shown and
// quoted in the form of printf's "%.15g".
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/UiServices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// A double as "%.15g" prints it in the "C" locale.
std::string DdxDoubleText(double value);

class DataExchange {
 public:
  DataExchange(UiServices& ui, bool save) : m_ui(ui), m_save(save) {}

  bool Saving() const { return m_save; }
  // True once a field was refused; the remaining calls do nothing.
  bool Failed() const { return m_failed; }

  // Numbers, optionally limited to [min, max].
  void Double(QLineEdit* edit, double& value) { DoubleIn(edit, value, std::nullopt); }
  void Double(QLineEdit* edit, double& value, double min, double max) { DoubleIn(edit, value, {{min, max}}); }
  void Int(QLineEdit* edit, int& value) { IntIn(edit, value, std::nullopt); }
  void Int(QLineEdit* edit, int& value, int min, int max) { IntIn(edit, value, {{min, max}}); }
  void UInt(QLineEdit* edit, unsigned& value) { UIntIn(edit, value, std::nullopt); }
  void UInt(QLineEdit* edit, unsigned& value, unsigned min, unsigned max) { UIntIn(edit, value, {{min, max}}); }
  // maxChars counts characters (not bytes); 0 means no limit.
  void Text(QLineEdit* edit, std::string& value, int maxChars = 0);
  void Check(QCheckBox* box, bool& value);
  // The index of the checked button of the group (its id), -1 for none.
  void Radio(QButtonGroup* group, int& index);
  void ComboIndex(QComboBox* box, int& index);

 private:
  template <typename T>
  using Range = std::optional<std::pair<T, T>>;
  void DoubleIn(QLineEdit* edit, double& value, Range<double> range);
  template <typename T>
  void IntegerIn(QLineEdit* edit, T& value, Range<T> range, const char* refusal);
  void IntIn(QLineEdit* edit, int& value, Range<int> range);
  void UIntIn(QLineEdit* edit, unsigned& value, Range<unsigned> range);
  void Refuse(QLineEdit* edit, const std::string& message);

  UiServices& m_ui;
  bool m_save;
  bool m_failed = false;
};

// A dialog that exchanges its fields on showing (load) and on OK (store).
class ExchangeDialog : public QDialog {
 public:
  ExchangeDialog(UiServices& ui, QWidget* parent);

  // Loads (save false) or stores (save true) every field; false when a field
  // was refused.
  [[nodiscard]] bool UpdateData(bool save);
  UiServices& Ui() { return m_ui; }

  void accept() override;

 protected:
  virtual void DoDataExchange(DataExchange& dx) = 0;
  // Further checks after a successful store on OK; false keeps the dialog open.
  [[nodiscard]] virtual bool ValidateOk() { return true; }
  void showEvent(QShowEvent* event) override;

 private:
  UiServices& m_ui;
  bool m_loaded = false;
};
