// Dialog data exchange.
#include "platform/qt/DataExchange.h"

#include "libprs/common/NumberHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractButton>

#include <charconv>
#include <limits>
#include <cmath>

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text as a decimal integer within [lo, hi].
bool ParseInteger(std::string_view text, long long lo, long long hi, long long& out) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

std::string Format(std::string message, const std::string& a, const std::string& b = {}) {
  const size_t p1 = message.find("%1");
  if (p1 != std::string::npos) message.replace(p1, 2, a);
  const size_t p2 = message.find("%2");
  if (p2 != std::string::npos) message.replace(p2, 2, b);
  return message;
}

}  // namespace

std::string DdxDoubleText(double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

void DataExchange::Refuse(QLineEdit* edit, const std::string& message) {
  m_failed = true;
  m_ui.Message(message, MsgButtons::Ok, MsgIcon::Default);
  if (edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  }
}

void DataExchange::DoubleIn(QLineEdit* edit, double& value, Range<double> range) {
  if (m_failed) return;
  if (!m_save) {
    edit->setText(QString::fromStdString(DdxDoubleText(value)));
    return;
  }
  // The program's one reader of numbers, as files are read.
  const std::optional<double> number = ParseNumber(edit->text().toStdString());
  if (!number) return Refuse(edit, "Enter a number.");
  const double v = *number;
  if (range && (v < range->first || v > range->second)) {
    return Refuse(edit, Format("Enter a number between %1 and %2.", DdxDoubleText(range->first),
                               DdxDoubleText(range->second)));
  }
  value = v;
}

template <typename T>
void DataExchange::IntegerIn(QLineEdit* edit, T& value, Range<T> range, const char* refusal) {
  if (m_failed) return;
  if (!m_save) {
    edit->setText(QString::number(value));
    return;
  }
  long long v = 0;
  if (!ParseInteger(edit->text().toStdString(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) {
    return Refuse(edit, refusal);
  }
  if (range && (v < range->first || v > range->second)) {
    return Refuse(edit, Format("Enter an integer between %1 and %2.", std::to_string(range->first),
                               std::to_string(range->second)));
  }
  value = static_cast<T>(v);
}

void DataExchange::IntIn(QLineEdit* edit, int& value, Range<int> range) {
  IntegerIn(edit, value, range, "Enter an integer.");
}

void DataExchange::UIntIn(QLineEdit* edit, unsigned& value, Range<unsigned> range) {
  IntegerIn(edit, value, range, "Enter a positive integer.");
}

void DataExchange::Text(QLineEdit* edit, std::string& value, int maxChars) {
  if (m_failed) return;
  if (!m_save) {
    edit->setText(QString::fromStdString(value));
    return;
  }
  const QString text = edit->text();
  if (maxChars > 0 && text.size() > maxChars) {
    return Refuse(edit, Format("Enter no more than %1 characters.", std::to_string(maxChars)));
  }
  value = text.toStdString();
}

void DataExchange::Check(QCheckBox* box, bool& value) {
  if (m_failed) return;
  if (m_save) {
    value = box->isChecked();
  } else {
    box->setChecked(value);
  }
}

void DataExchange::Radio(QButtonGroup* group, int& index) {
  if (m_failed) return;
  if (m_save) {
    index = group->checkedId();
    return;
  }
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group->checkedButton()) {
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(exclusive);
  }
}

void DataExchange::ComboIndex(QComboBox* box, int& index) {
  if (m_failed) return;
  if (m_save) {
    index = box->currentIndex();
  } else {
    box->setCurrentIndex(index);
  }
}

ExchangeDialog::ExchangeDialog(UiServices& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {}

bool ExchangeDialog::UpdateData(bool save) {
  DataExchange dx(m_ui, save);
  DoDataExchange(dx);
  return !dx.Failed();
}

void ExchangeDialog::accept() {
  if (UpdateData(true) && ValidateOk()) QDialog::accept();
}

void ExchangeDialog::showEvent(QShowEvent* event) {
  if (!m_loaded) {
    m_loaded = true;
    // Loading the fields refuses none; only storing checks them.
    (void)UpdateData(false);
  }
  QDialog::showEvent(event);
}
